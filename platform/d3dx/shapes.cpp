/*
 * Computes the vertices and triangles of a box or a sphere in memory and turns them into a device
 * mesh. Both shapes check their arguments, clear the out, build a vertex list and a 16-bit index
 * list, and hand them to one shared helper. That helper creates the mesh, fills its buffers one
 * after another, and sorts it by attribute once the attributes are written. The out receives the
 * mesh only when every step has worked.
 */
#include "platform/d3dx/shapes.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace d3dx {

namespace {

// Copied as it stands into the vertex buffer, so its layout must match k_declaration: position at
// byte 0, normal at byte 12, 24 bytes in all.
struct vertex {
    std::array<float, 3> m_position;
    std::array<float, 3> m_normal;
};

// Fills a new managed mesh with the vertices and triangles.
hresult make_mesh(d3d9::device* device, const std::vector<vertex>& vertices,
                  const std::vector<std::uint16_t>& indices, mesh** out)
{
    using d3d9::decl_method;
    using d3d9::decl_type;
    using d3d9::decl_usage;
    static constexpr d3d9::vertex_element k_declaration[] = {
        {0, 0, decl_type::k_float3, decl_method::k_default, decl_usage::k_position, 0},
        {0, 12, decl_type::k_float3, decl_method::k_default, decl_usage::k_normal, 0},
        d3d9::k_decl_end,
    };
    const auto faces = static_cast<std::uint32_t>(indices.size() / 3);
    mesh* m = nullptr;
    hresult hr = create_mesh(faces, static_cast<std::uint32_t>(vertices.size()), k_mesh_managed, k_declaration,
                             device, &m);
    if (d3d9::failed(hr))
        return hr;
    // Gathers the steps that can fail, so each can return at once while the mesh is released in a
    // single place below.
    const auto fill = [&]() -> hresult {
        void* data = nullptr;
        hresult r = m->lock_vertex_buffer(0, &data);
        if (d3d9::failed(r))
            return r;
        std::copy(vertices.begin(), vertices.end(), static_cast<vertex*>(data));
        m->unlock_vertex_buffer();
        r = m->lock_index_buffer(0, &data);
        if (d3d9::failed(r))
            return r;
        std::copy(indices.begin(), indices.end(), static_cast<std::uint16_t*>(data));
        m->unlock_index_buffer();
        std::uint32_t* attributes = nullptr;
        r = m->lock_attribute_buffer(0, &attributes);
        if (d3d9::failed(r))
            return r;
        std::fill(attributes, attributes + faces, 0u);
        m->unlock_attribute_buffer();
        // Has to come after the attributes are written, since it sorts by them. No adjacency or
        // remap is passed or asked for.
        return m->optimize_inplace(k_meshopt_attr_sort, nullptr, nullptr, nullptr, nullptr);
    };
    hr = fill();
    if (d3d9::failed(hr)) {
        m->release();
        return hr;
    }
    *out = m;
    return d3d9::k_ok;
}

}  // namespace

hresult create_box(d3d9::device* device, float width, float height, float depth, mesh** out)
{
    // The negated comparisons refuse NaN as well, because NaN >= 0 is false. Zero passes and gives
    // a flat box.
    if (!device || !out || !(width >= 0.0f) || !(height >= 0.0f) || !(depth >= 0.0f))
        return d3d9::k_err_invalid_call;
    *out = nullptr;
    const float half[3] = {width / 2, height / 2, depth / 2};
    std::vector<vertex> vertices;
    std::vector<std::uint16_t> indices;
    // Each side: its outward axis and the next two axes along it; the corners (-,-),
    // (-,+), (+,+), (+,-) of (a, b) run clockwise seen from outside on the positive
    // side, and with a and b swapped on the negative side.
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            // The remainders keep the axes in cyclic order: for x they are y and z, for y they are
            // z and x.
            const int a = (axis + 1) % 3;
            const int b = (axis + 2) % 3;
            const auto first = static_cast<std::uint16_t>(vertices.size());
            const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
            for (const auto& c : corners) {
                vertex v{};
                v.m_normal[axis] = sign;
                v.m_position[axis] = sign * half[axis];
                // Swapping the two coordinates by sign reverses the winding between opposite
                // sides. On the +x side (y, z) runs (-,-), (+,-), (+,+), (-,+); on the -x side it
                // runs (-,-), (-,+), (+,+), (+,-).
                v.m_position[a] = c[sign > 0 ? 1 : 0] * half[a];
                v.m_position[b] = c[sign > 0 ? 0 : 1] * half[b];
                vertices.push_back(v);
            }
            // Two triangles sharing the diagonal from corner 0 to corner 2. The second side starts
            // at vertex 4 and gives 4, 5, 6 and 4, 6, 7.
            for (int i : {0, 1, 2, 0, 2, 3})
                indices.push_back(static_cast<std::uint16_t>(first + i));
        }
    }
    return make_mesh(device, vertices, indices, out);
}

hresult create_sphere(d3d9::device* device, float radius, std::uint32_t slices, std::uint32_t stacks, mesh** out)
{
    // The count is taken in 64 bits so that the product cannot wrap, and after the stacks test so
    // that stacks - 1 cannot either. 256 slices and 257 stacks would need 65538 vertices and are
    // refused.
    if (!device || !out || !(radius >= 0.0f) || slices < 2 || stacks < 2 ||
        static_cast<std::uint64_t>(slices) * (stacks - 1) + 2 > 0xFFFF)
        return d3d9::k_err_invalid_call;
    *out = nullptr;
    std::vector<vertex> vertices;
    vertices.push_back({{0, 0, radius}, {0, 0, 1}});
    for (std::uint32_t i = 1; i < stacks; ++i) {
        // The angle from the +z pole: with 4 stacks, ring 2 lies at pi / 2, the equator.
        const double phi = std::numbers::pi * i / stacks;
        for (std::uint32_t j = 0; j < slices; ++j) {
            const double theta = 2 * std::numbers::pi * j / slices;
            const std::array<float, 3> n{static_cast<float>(std::sin(phi) * std::cos(theta)),
                                         static_cast<float>(std::sin(phi) * std::sin(theta)),
                                         static_cast<float>(std::cos(phi))};
            // The normal is the unit direction itself, so it stays valid even at radius 0.
            vertices.push_back({{n[0] * radius, n[1] * radius, n[2] * radius}, n});
        }
    }
    vertices.push_back({{0, 0, -radius}, {0, 0, -1}});

    // Vertex 0 is the north pole, hence the 1. The remainder closes the ring without a duplicate
    // vertex: with 8 slices, ring(2, 8) is 9, the same as ring(2, 0).
    const auto ring = [slices](std::uint32_t i, std::uint32_t j) {
        return static_cast<std::uint16_t>(1 + (i - 1) * slices + j % slices);
    };
    const auto south = static_cast<std::uint16_t>(vertices.size() - 1);
    std::vector<std::uint16_t> indices;
    // Slice j to j + 1 after the pole (or the upper ring) is clockwise seen from
    // outside in this left-handed space.
    for (std::uint32_t j = 0; j < slices; ++j)
        indices.insert(indices.end(), {0, ring(1, j), ring(1, j + 1)});
    // Two triangles for each quad between neighbouring rings. With 2 stacks there is one ring, so
    // this loop does not run and the caps meet at it. 8 slices and 4 stacks give 8 + 32 + 8 = 48
    // faces.
    for (std::uint32_t i = 1; i + 1 < stacks; ++i) {
        for (std::uint32_t j = 0; j < slices; ++j) {
            indices.insert(indices.end(), {ring(i, j), ring(i + 1, j), ring(i, j + 1)});
            indices.insert(indices.end(), {ring(i, j + 1), ring(i + 1, j), ring(i + 1, j + 1)});
        }
    }
    // The pole stands in the middle here, which keeps the winding of the upper faces.
    for (std::uint32_t j = 0; j < slices; ++j)
        indices.insert(indices.end(), {ring(stacks - 1, j), south, ring(stacks - 1, j + 1)});
    return make_mesh(device, vertices, indices, out);
}

}  // namespace d3dx
