/*
 * Reads a static mesh by name, mirrors it into the renderer's coordinates and optimises it. The
 * stream's bytes are parsed into a system-memory or managed mesh, which then passes through
 * convert_to_left_handed and an in-place optimisation. A stream that does not open, a failed parse
 * and a failed conversion all fall through to one exit, which returns the error mesh kept in the
 * loader. A failed optimisation is just logged, and the converted mesh is still returned.
 */
#include "engine/render/mesh_loader.h"

#include <cstring>
#include <utility>

#include "engine/core/log_channels.h"
#include "engine/core/logging.h"
#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"
#include "engine/render/error_mesh.h"

namespace vask {

namespace {

constexpr std::uint32_t k_optimize_flags =
    d3dx::k_meshopt_compact | d3dx::k_meshopt_attr_sort | d3dx::k_meshopt_vertex_cache;

// The offset of the stream-0 FLOAT3 element of the usage (index 0), or -1.
int float3_offset(const d3d9::vertex_element* elements, d3d9::decl_usage usage)
{
    // The search is bounded by the array's size as well as by the end marker, so a declaration
    // without a marker cannot run it past the array.
    for (std::uint32_t i = 0; i < d3dx::k_max_fvf_decl_size && !d3d9::is_decl_end(elements[i]); ++i) {
        const d3d9::vertex_element& e = elements[i];
        if (e.m_stream == 0 && e.m_type == d3d9::decl_type::k_float3 && e.m_method == d3d9::decl_method::k_default &&
            e.m_usage == usage && e.m_usage_index == 0)
            return e.m_offset;
    }
    // Minus one marks absence because 0 is a valid offset; negate_z then leaves the vertices
    // alone.
    return -1;
}

void negate_z(std::byte* vertices, std::uint32_t count, std::uint32_t stride, int offset)
{
    if (offset < 0)
        return;
    for (std::uint32_t v = 0; v < count; ++v) {
        // z is the third float of the element, 8 bytes in: with a stride of 32 and a normal at
        // offset 12, vertex 2 has its z at byte 84.
        std::byte* z = vertices + std::size_t{v} * stride + offset + 8;
        float value = 0;
        // Copying through a local float avoids reading raw vertex bytes through a float pointer,
        // which would need suitable alignment.
        std::memcpy(&value, z, sizeof value);
        value = -value;
        std::memcpy(z, &value, sizeof value);
    }
}

template <class Index>
void swap_corners(void* indices, std::uint32_t faces)
{
    // A face (4, 5, 6) becomes (4, 6, 5). Mirroring alone would reverse the winding and turn the
    // faces inside out for culling.
    auto* i = static_cast<Index*>(indices);
    for (std::uint32_t f = 0; f < faces; ++f)
        std::swap(i[f * 3 + 1], i[f * 3 + 2]);
}

void release_buffer(d3dx::buffer* b)
{
    if (b)
        b->release();
}

}  // namespace

d3d9::hresult convert_to_left_handed(d3dx::mesh& mesh)
{
    void* vertices = nullptr;
    if (const d3d9::hresult hr = mesh.lock_vertex_buffer(0, &vertices); d3d9::failed(hr))
        return hr;
    void* indices = nullptr;
    if (const d3d9::hresult hr = mesh.lock_index_buffer(0, &indices); d3d9::failed(hr)) {
        // The vertex buffer is already locked here and must not stay so on the way out.
        mesh.unlock_vertex_buffer();
        return hr;
    }
    const std::uint32_t stride = mesh.get_num_bytes_per_vertex();
    d3d9::vertex_element elements[d3dx::k_max_fvf_decl_size];
    mesh.get_declaration(elements);
    auto* bytes = static_cast<std::byte*>(vertices);
    negate_z(bytes, mesh.get_num_vertices(), stride, float3_offset(elements, d3d9::decl_usage::k_position));
    negate_z(bytes, mesh.get_num_vertices(), stride, float3_offset(elements, d3d9::decl_usage::k_normal));
    if (mesh.get_options() & d3dx::k_mesh_32bit)
        swap_corners<std::uint32_t>(indices, mesh.get_num_faces());
    else
        swap_corners<std::uint16_t>(indices, mesh.get_num_faces());
    mesh.unlock_index_buffer();
    mesh.unlock_vertex_buffer();
    return d3d9::k_ok;
}

mesh_loader::mesh_loader(dx9_device& device, std::wstring folder) : m_device(&device), m_folder(std::move(folder)) {}

d3dx::mesh* mesh_loader::load(const std::wstring& name, std::int32_t parameter)
{
    const std::wstring path = m_folder + name + L".x";
    log_record(log_resource()) << "Loading static mesh `" << narrow(path) << "'" << '\n';
    const read_stream_ptr stream = open_stream(path, false);
    if (stream && stream->is_open()) {
        const std::uint32_t options = (parameter & 1) ? d3dx::k_mesh_systemmem : d3dx::k_mesh_managed;
        d3dx::buffer* adjacency = nullptr;
        d3dx::buffer* materials = nullptr;
        d3dx::buffer* effect_instances = nullptr;
        std::uint32_t material_count = 0;
        d3dx::mesh* loaded = nullptr;
        const auto bytes = stream->data();
        if (d3d9::succeeded(d3dx::load_mesh_from_x_in_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                                             options, m_device->device(), &adjacency, &materials,
                                                             &effect_instances, &material_count, &loaded))) {
            com_ptr<d3dx::mesh> mesh(loaded);
            if (d3d9::succeeded(convert_to_left_handed(*mesh))) {
                const auto* adjacent = static_cast<const std::uint32_t*>(adjacency->get_buffer_pointer());
                // The adjacency buffer has to live until this call returns, so the three buffers
                // are released after it.
                if (d3d9::failed(mesh->optimize_inplace(k_optimize_flags, adjacent, nullptr, nullptr, nullptr)))
                    log_record(log_resource()) << "Failed to optimize mesh" << '\n';
                release_buffer(adjacency);
                release_buffer(materials);
                release_buffer(effect_instances);
                return mesh.detach();
            }
            release_buffer(adjacency);
            release_buffer(materials);
            release_buffer(effect_instances);
        }
    }
    log_record(log_resource()) << "Failed to load `" << narrow(path) << "', creating error-mesh" << '\n';
    // Made at the first failure. If creation gives null, the next failing load tries again.
    if (!m_error_mesh)
        m_error_mesh.reset(create_error_mesh(m_device->device()));
    return com_ptr<d3dx::mesh>::share(m_error_mesh.get()).detach();
}

}  // namespace vask
