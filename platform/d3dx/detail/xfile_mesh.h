#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// The readers of the mesh templates of a text ".x" file: Mesh with its MeshNormals,
// MeshTextureCoords and MeshMaterialList children, Material and TextureFilename.
// Other children of a Mesh (vertex colours, duplication indices, skin data) are
// passed over. Indices are checked against the arrays they index.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/types.h"
#include "platform/d3dx/detail/xfile_document.h"
#include "platform/d3dx/maths.h"

namespace d3dx::xfile {

struct material_data {
    d3d9::material m_material;
    // Empty without a TextureFilename.
    std::string m_texture_filename;
};

// One Mesh as written: polygons of any corner count over the position array.
struct mesh_data {
    std::vector<vector3> m_positions;
    // Corner c of polygon f is m_corners[m_face_starts[f] + c]; the last entry
    // closes the last polygon.
    std::vector<std::uint32_t> m_face_starts;
    std::vector<std::uint32_t> m_corners;
    // MeshNormals: the normal of every corner, shaped like m_corners.
    bool m_has_normals = false;
    std::vector<vector3> m_normals;
    std::vector<std::uint32_t> m_normal_corners;
    // MeshTextureCoords: one pair per position.
    bool m_has_texcoords = false;
    std::vector<vector2> m_texcoords;
    // MeshMaterialList: the material of every polygon (empty without a list).
    std::vector<std::uint32_t> m_face_materials;
    std::vector<material_data> m_materials;

    std::uint32_t face_count() const { return static_cast<std::uint32_t>(m_face_starts.size()) - 1; }
};

// One SkinWeights: the bone's frame name, its weights over the file's positions and
// its offset matrix.
struct skin_weights_data {
    std::string m_transform_node_name;
    std::vector<std::uint32_t> m_vertices;
    std::vector<float> m_weights;
    matrix m_matrix_offset;
};

// The skin of a Mesh: present with an XSkinMeshHeader or any SkinWeights; one bone
// per SkinWeights, in file order.
struct skin_data {
    bool m_present = false;
    std::vector<skin_weights_data> m_bones;
};

hresult read_mesh(const document& doc, const object& mesh, mesh_data& out);
// The skin children of a Mesh whose positions read_mesh counted. A header whose bone
// count is not the number of SkinWeights, or a weight of a position past the count,
// is invalid data.
hresult read_skin(const object& mesh, std::uint32_t position_count, skin_data& out);
hresult read_material(const object& material, material_data& out);

}  // namespace d3dx::xfile
