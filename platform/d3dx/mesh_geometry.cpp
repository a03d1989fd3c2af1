#include "platform/d3dx/detail/mesh_geometry.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

#include "platform/d3dx/mesh.h"

namespace d3dx {

namespace {

struct corner_key {
    std::uint32_t m_position;
    std::uint32_t m_x, m_y, m_z;
    friend bool operator==(const corner_key&, const corner_key&) = default;
};

struct corner_key_hash {
    std::size_t operator()(const corner_key& k) const
    {
        std::size_t h = k.m_position;
        for (std::uint32_t part : {k.m_x, k.m_y, k.m_z})
            h = h * 0x9E3779B97F4A7C15ull + part;
        return h ^ (h >> 29);
    }
};

corner_key key_of(std::uint32_t position, const vector3& n)
{
    return {position, std::bit_cast<std::uint32_t>(n.x), std::bit_cast<std::uint32_t>(n.y),
            std::bit_cast<std::uint32_t>(n.z)};
}

}  // namespace

void append_mesh(const xfile::mesh_data& data, mesh_geometry& geometry)
{
    const auto base = static_cast<std::uint32_t>(geometry.m_vertices.size());
    const auto material_base = static_cast<std::uint32_t>(geometry.m_materials.size());
    geometry.m_has_normals = geometry.m_has_normals || data.m_has_normals;
    geometry.m_has_texcoords = geometry.m_has_texcoords || data.m_has_texcoords;

    for (std::size_t i = 0; i < data.m_positions.size(); ++i) {
        mesh_vertex v;
        v.m_position = data.m_positions[i];
        if (data.m_has_texcoords)
            v.m_texcoord = data.m_texcoords[i];
        geometry.m_vertices.push_back(v);
        geometry.m_point_reps.push_back(base + static_cast<std::uint32_t>(i));
    }

    // The vertex of every corner: without normals the position's own, otherwise the
    // position's own for its first normal and a split copy for each further one.
    std::vector<std::uint32_t> corner_vertex(data.m_corners.size());
    if (!data.m_has_normals) {
        for (std::size_t c = 0; c < data.m_corners.size(); ++c)
            corner_vertex[c] = base + data.m_corners[c];
    } else {
        std::vector<bool> taken(data.m_positions.size(), false);
        std::unordered_map<corner_key, std::uint32_t, corner_key_hash> seen;
        for (std::size_t c = 0; c < data.m_corners.size(); ++c) {
            const std::uint32_t p = data.m_corners[c];
            const vector3& n = data.m_normals[data.m_normal_corners[c]];
            const corner_key key = key_of(p, n);
            if (!taken[p]) {
                taken[p] = true;
                geometry.m_vertices[base + p].m_normal = n;
                seen.emplace(key, base + p);
                corner_vertex[c] = base + p;
                continue;
            }
            const auto [found, added] = seen.emplace(key, static_cast<std::uint32_t>(geometry.m_vertices.size()));
            if (added) {
                mesh_vertex v = geometry.m_vertices[base + p];
                v.m_normal = n;
                geometry.m_vertices.push_back(v);
                geometry.m_point_reps.push_back(base + p);
            }
            corner_vertex[c] = found->second;
        }
    }

    for (std::uint32_t f = 0; f < data.face_count(); ++f) {
        const std::uint32_t first = data.m_face_starts[f];
        const std::uint32_t end = data.m_face_starts[f + 1];
        const std::uint32_t attribute = material_base + (data.m_face_materials.empty() ? 0 : data.m_face_materials[f]);
        for (std::uint32_t c = first + 1; c + 1 < end; ++c) {
            geometry.m_indices.insert(geometry.m_indices.end(),
                                      {corner_vertex[first], corner_vertex[c], corner_vertex[c + 1]});
            geometry.m_attributes.push_back(attribute);
        }
    }
    geometry.m_materials.insert(geometry.m_materials.end(), data.m_materials.begin(), data.m_materials.end());
}

std::vector<std::uint32_t> generate_adjacency(const std::vector<std::uint32_t>& indices,
                                              const std::vector<std::uint32_t>& point_reps)
{
    struct edge {
        std::uint32_t m_low, m_high, m_slot;
    };
    std::vector<edge> edges;
    edges.reserve(indices.size());
    for (std::size_t slot = 0; slot < indices.size(); ++slot) {
        const std::size_t face = slot / 3;
        const std::uint32_t a = point_reps[indices[slot]];
        const std::uint32_t b = point_reps[indices[face * 3 + (slot + 1) % 3]];
        if (a != b)
            edges.push_back({std::min(a, b), std::max(a, b), static_cast<std::uint32_t>(slot)});
    }
    std::sort(edges.begin(), edges.end(), [](const edge& l, const edge& r) {
        return l.m_low != r.m_low ? l.m_low < r.m_low : l.m_high != r.m_high ? l.m_high < r.m_high : l.m_slot < r.m_slot;
    });
    // Edges met by more than two faces pair up in face order; a face never neighbours itself.
    std::vector<std::uint32_t> adjacency(indices.size(), k_no_neighbour);
    for (std::size_t i = 0; i + 1 < edges.size();) {
        const edge& l = edges[i];
        const edge& r = edges[i + 1];
        if (l.m_low == r.m_low && l.m_high == r.m_high && l.m_slot / 3 != r.m_slot / 3) {
            adjacency[l.m_slot] = r.m_slot / 3;
            adjacency[r.m_slot] = l.m_slot / 3;
            i += 2;
        } else {
            ++i;
        }
    }
    return adjacency;
}

}  // namespace d3dx
