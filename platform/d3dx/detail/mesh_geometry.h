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

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/buffer.h"
#include "platform/d3dx/detail/xfile_mesh.h"
#include "platform/d3dx/maths.h"

namespace d3dx {

class mesh;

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

// A mesh of the geometry: position [+ normal] [+ texcoord0] as the data has them,
// 32-bit indices added to the options when more than 65535 vertices need them.
hresult create_mesh_from_geometry(const mesh_geometry& geometry, std::uint32_t options, d3d9::device* device,
                                  mesh** out);

// The D3DXMATERIAL records with their texture names behind them, and one empty
// effect instance per material; both null without materials.
hresult make_material_buffers(const std::vector<xfile::material_data>& materials, buffer** materials_out,
                              buffer** instances_out);

// The point each position stands for: the first earlier position within epsilon of it
// on every axis, else itself (epsilon 0: equal positions).
std::vector<std::uint32_t> point_representatives(const std::vector<vector3>& positions, float epsilon);

// For each triangle edge (v0-v1, v1-v2, v2-v0) the triangle across it, or
// k_no_neighbour; edges meet where their point representatives do.
std::vector<std::uint32_t> generate_adjacency(const std::vector<std::uint32_t>& indices,
                                              const std::vector<std::uint32_t>& point_reps);

}  // namespace d3dx
