/*
 * Turns a packed FVF code into a list of vertex elements and measures vertices from such lists.
 * fvf_declaration reads the code's fields in the order the vertex holds them, and a running offset
 * starts an element where the one before it ends. fvf_vertex_size passes that list to
 * declaration_vertex_size, so both rest on the sizes of decl_type_size. primitive_vertex_count
 * stands apart and needs no layout. No state is kept between calls.
 */
#include "platform/d3d9/fvf.h"

#include <algorithm>

namespace d3d9 {

std::uint32_t decl_type_size(decl_type t)
{
    switch (t) {
    case decl_type::k_float1:
    case decl_type::k_d3dcolor:
    case decl_type::k_ubyte4:
    case decl_type::k_short2:
    case decl_type::k_ubyte4n:
    case decl_type::k_short2n:
    case decl_type::k_ushort2n:
    case decl_type::k_udec3:
    case decl_type::k_dec3n:
    case decl_type::k_float16_2:
        return 4;
    case decl_type::k_float2:
    case decl_type::k_short4:
    case decl_type::k_short4n:
    case decl_type::k_ushort4n:
    case decl_type::k_float16_4:
        return 8;
    case decl_type::k_float3:
        return 12;
    case decl_type::k_float4:
        return 16;
    case decl_type::k_unused:
        return 0;
    }
    return 0;
}

std::vector<vertex_element> fvf_declaration(std::uint32_t fvf)
{
    std::vector<vertex_element> out;
    std::uint16_t offset = 0;
    auto add = [&](decl_type type, decl_usage usage, std::uint8_t index) {
        out.push_back({0, offset, type, decl_method::k_default, usage, index});
        offset = static_cast<std::uint16_t>(offset + decl_type_size(type));
    };

    const std::uint32_t position = fvf & k_fvf_position_mask;
    if (position == k_fvf_xyzrhw) {
        add(decl_type::k_float4, decl_usage::k_position_t, 0);
    } else if (position == k_fvf_xyzw) {
        add(decl_type::k_float4, decl_usage::k_position, 0);
    } else if (position >= k_fvf_xyz && position <= k_fvf_xyzb5 && position % 2 == 0) {
        add(decl_type::k_float3, decl_usage::k_position, 0);
        // Each beta adds 2 to the position code: with three betas it is 10, and (10 - 4) / 2 = 3.
        // Plain xyz is 2 and is set apart, since 2 - 4 would wrap in unsigned arithmetic.
        const std::uint32_t betas = position == k_fvf_xyz ? 0 : (position - k_fvf_xyzrhw) / 2;
        const bool last_is_index = (fvf & (k_fvf_lastbeta_ubyte4 | k_fvf_lastbeta_d3dcolor)) != 0 && betas > 0;
        const std::uint32_t weights = last_is_index ? betas - 1 : betas;
        // Relies on the float types being consecutive enumerators: two weights give k_float1 + 1,
        // which is k_float2.
        if (weights > 0)
            add(static_cast<decl_type>(static_cast<std::uint8_t>(decl_type::k_float1) + weights - 1),
                decl_usage::k_blend_weight, 0);
        if (last_is_index)
            add((fvf & k_fvf_lastbeta_d3dcolor) ? decl_type::k_d3dcolor : decl_type::k_ubyte4,
                decl_usage::k_blend_indices, 0);
    } else {
        return {};
    }

    if (fvf & k_fvf_normal)
        add(decl_type::k_float3, decl_usage::k_normal, 0);
    if (fvf & k_fvf_psize)
        add(decl_type::k_float1, decl_usage::k_psize, 0);
    if (fvf & k_fvf_diffuse)
        add(decl_type::k_d3dcolor, decl_usage::k_color, 0);
    if (fvf & k_fvf_specular)
        add(decl_type::k_d3dcolor, decl_usage::k_color, 1);

    const std::uint32_t sets = std::min<std::uint32_t>((fvf & k_fvf_texcount_mask) >> k_fvf_texcount_shift, 8);
    for (std::uint32_t i = 0; i < sets; ++i) {
        // The two bits of a set are not its float count: 0 means two floats, 1 three, 2 four and 3
        // one.
        static constexpr decl_type k_sizes[4] = {decl_type::k_float2, decl_type::k_float3, decl_type::k_float4,
                                                 decl_type::k_float1};
        add(k_sizes[(fvf >> (16 + 2 * i)) & 3], decl_usage::k_texcoord, static_cast<std::uint8_t>(i));
    }
    out.push_back(k_decl_end);
    return out;
}

std::uint32_t fvf_vertex_size(std::uint32_t fvf)
{
    return declaration_vertex_size(fvf_declaration(fvf), 0);
}

std::uint32_t declaration_vertex_size(const std::vector<vertex_element>& elements, std::uint16_t stream)
{
    std::uint32_t size = 0;
    for (const vertex_element& e : elements) {
        if (is_decl_end(e))
            break;
        // Takes the furthest end instead of a sum, so gaps and elements out of offset order still
        // measure right.
        if (e.m_stream == stream)
            size = std::max(size, static_cast<std::uint32_t>(e.m_offset) + decl_type_size(e.m_type));
    }
    return size;
}

std::uint32_t primitive_vertex_count(primitive_type type, std::uint32_t count)
{
    switch (type) {
    case primitive_type::k_point_list:
        return count;
    case primitive_type::k_line_list:
        return count * 2;
    case primitive_type::k_line_strip:
        return count + 1;
    case primitive_type::k_triangle_list:
        return count * 3;
    // The first triangle takes three vertices and each later one adds a single vertex: 5 triangles
    // need 7.
    case primitive_type::k_triangle_strip:
    case primitive_type::k_triangle_fan:
        return count + 2;
    }
    return 0;
}

}  // namespace d3d9
