#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// The geometry of a ".x" file as D3DX lays it out: polygons fanned into triangles,
// one vertex per distinct (position, normal) of the corners, the first of every
// position at the position's own index and the others after all positions, and
// adjacency over the file's positions, so that split vertices still join their
// neighbours.

#include <cstdint>
#include <vector>

#include "platform/d3dx/detail/xfile_mesh.h"
#include "platform/d3dx/maths.h"

namespace d3dx {

struct mesh_vertex {
    vector3 m_position;
    vector3 m_normal;
    vector2 m_texcoord;
};

struct mesh_geometry {
    bool m_has_normals = false;
    bool m_has_texcoords = false;
    std::vector<mesh_vertex> m_vertices;
    // The vertex whose position each vertex was split from (itself when not split).
    std::vector<std::uint32_t> m_point_reps;
    // Three per triangle; one attribute per triangle.
    std::vector<std::uint32_t> m_indices;
    std::vector<std::uint32_t> m_attributes;
    std::vector<xfile::material_data> m_materials;

    std::uint32_t face_count() const { return static_cast<std::uint32_t>(m_attributes.size()); }
};

// Adds one mesh after those already in geometry; its materials follow theirs and
// its face attributes are numbered after them.
void append_mesh(const xfile::mesh_data& data, mesh_geometry& geometry);

// For each triangle edge (v0-v1, v1-v2, v2-v0) the triangle across it, or
// k_no_neighbour; edges meet where their point representatives do.
std::vector<std::uint32_t> generate_adjacency(const std::vector<std::uint32_t>& indices,
                                              const std::vector<std::uint32_t>& point_reps);

}  // namespace d3dx
