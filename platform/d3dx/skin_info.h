#pragma once

// ID3DXSkinInfo: the bones of a skinned mesh (names, offset matrices, the vertices
// each one moves and by how much) and the non-indexed blended-mesh conversion. Indexed
// blending (ConvertToIndexedBlendedMesh) is not provided: the program's palette is
// empty.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/buffer.h"
#include "platform/d3dx/maths.h"
#include "platform/d3dx/mesh.h"

namespace d3dx {

// D3DXBONECOMBINATION. m_bone_id points into the same buffer; unused slots hold
// k_unused_bone.
struct bone_combination {
    std::uint32_t m_attrib_id = 0;
    std::uint32_t m_face_start = 0;
    std::uint32_t m_face_count = 0;
    std::uint32_t m_vertex_start = 0;
    std::uint32_t m_vertex_count = 0;
    std::uint32_t* m_bone_id = nullptr;
};

constexpr std::uint32_t k_unused_bone = 0xFFFFFFFFu;
// Bone slots of every combination in the conversion's table.
constexpr std::uint32_t k_combination_slots = 4;
// Bones one face of a blended mesh may use.
constexpr std::uint32_t k_max_face_influences = 4;

class skin_info : public d3d9::unknown {
public:
    virtual std::uint32_t get_num_bones() = 0;
    virtual std::uint32_t get_num_vertices() = 0;
    // Null past the bones; a bone without a name has "".
    virtual const char* get_bone_name(std::uint32_t bone) = 0;
    virtual hresult set_bone_name(std::uint32_t bone, const char* name) = 0;
    // Null past the bones; identity until set.
    virtual const matrix* get_bone_offset_matrix(std::uint32_t bone) = 0;
    virtual hresult set_bone_offset_matrix(std::uint32_t bone, const matrix* offset) = 0;
    // Replaces the bone's influences; every vertex below the vertex count and
    // every weight finite, else D3DERR_INVALIDCALL.
    virtual hresult set_bone_influence(std::uint32_t bone, std::uint32_t count, const std::uint32_t* vertices,
                                       const float* weights) = 0;
    virtual std::uint32_t get_num_bone_influences(std::uint32_t bone) = 0;
    virtual hresult get_bone_influence(std::uint32_t bone, std::uint32_t* vertices, float* weights) = 0;

    // D3DX's non-indexed conversion of a mesh of get_num_vertices() vertices:
    // - a vertex keeps its four largest positive weights, scaled to sum 1; a face
    //   touched by more than four bones keeps the four of its largest weight sums;
    // - max_face_influences: the most bones any face keeps (at least 1), n below;
    // - faces are grouped into bone combinations of at most n bones, within each
    //   attribute of the mesh (attributes in ascending order); the new mesh holds
    //   the faces combination by combination, with the combination's index as their
    //   attribute and in the attribute table, and its own copy of every vertex they
    //   use;
    // - vertices are laid out as the mesh's, with n - 1 FLOAT blend weights after
    //   the position (none for n = 1): weight j belongs to the combination's bone
    //   slot j, the last one being 1 minus their sum;
    // - the table holds one bone_combination per combination, each with
    //   k_combination_slots bone ids in ascending order, unused ones k_unused_bone.
    // face_remap gets each new face's old index, vertex_remap a buffer of each new
    // vertex's old index, adjacency_out (which needs adjacency_in) the adjacency
    // over the new faces. The mesh needs a FLOAT3 position in stream 0.
    virtual hresult convert_to_blended_mesh(mesh* in, std::uint32_t options, const std::uint32_t* adjacency_in,
                                            std::uint32_t* adjacency_out, std::uint32_t* face_remap,
                                            buffer** vertex_remap, std::uint32_t* max_face_influences,
                                            std::uint32_t* num_bone_combinations, buffer** bone_combination_table,
                                            mesh** out) = 0;
};

// D3DXCreateSkinInfo for a mesh of num_vertices vertices: bones without names,
// influences or offsets yet (the vertex declaration is not needed here).
hresult create_skin_info(std::uint32_t num_vertices, std::uint32_t num_bones, skin_info** out);

}  // namespace d3dx
