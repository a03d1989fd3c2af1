#pragma once

// The drawable half of a skinned model: the kept frames as bones, and the mesh D3DX
// blended for them, split into bone combinations. Combinations the device cannot
// blend may be drawn from a software-processing copy.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/resource_cache.h"
#include "engine/render/com_ptr.h"
#include "platform/d3dx/maths.h"
#include "platform/d3dx/mesh.h"

namespace d3d9 {
class texture;
}

namespace vask {

class dx9_device;
struct camera_matrices;
struct material;
struct skin_mesh_data;
class skin_model;
class skin_pose;

// One kept frame; parents precede their children.
struct skin_bone {
    std::string m_name;
    // The skin's offset matrix, identity for a frame that is no bone.
    d3dx::matrix m_offset = d3dx::matrix::identity();
    std::int32_t m_parent = -1;
    // The bone's index in the skin information, -1 for a frame that is no bone.
    std::int32_t m_skin_bone = -1;
};

struct bone_combination {
    std::uint32_t m_attrib_id = 0;
    std::uint32_t m_face_start = 0;
    std::uint32_t m_face_count = 0;
    std::uint32_t m_vertex_start = 0;
    std::uint32_t m_vertex_count = 0;
    // The combination's used bone ids in slot order, and for each the skin_bone
    // whose skin bone index it is.
    std::vector<std::int32_t> m_skin_bone_ids;
    std::vector<std::int32_t> m_bone_record_indices;
};

// Mode bits of skin_mesh.
constexpr std::uint32_t k_skin_indexed = 1;
constexpr std::uint32_t k_skin_allow_software = 2;

class skin_mesh {
public:
    // Converts the data's mesh (non-indexed; indexed blending is not available and
    // throws). With k_skin_allow_software the first combination that uses at least
    // the device's MaxVertexBlendMatrices bones, and every one after it, is drawn
    // from a software-processing clone. Bone slots are read up to the smaller of 4
    // and the maximum face influences. Conversion and clone failures throw the
    // Direct3D error.
    skin_mesh(dx9_device& device, const skin_mesh_data& data, std::int32_t palette_size, std::uint32_t mode);
    ~skin_mesh();
    skin_mesh(const skin_mesh&) = delete;
    skin_mesh& operator=(const skin_mesh&) = delete;

    // Applies the material, sets the camera matrices and the texture on its effect,
    // and draws every combination with its bones' offset x pose x world as world
    // matrices 0..n-1 and "weight_count" n - 1; the software range between
    // SetSoftwareVertexProcessing(TRUE) and (FALSE). Throws on a failing draw.
    static void draw(const camera_matrices& matrices, dx9_device& device, const d3dx::matrix& world,
                     material* const& material, const skin_pose& pose, resource_entry<skin_model>& model,
                     resource_entry<d3d9::texture>* texture);

    // The first bone of that exact name, or -1.
    std::int32_t find_bone(const std::string& name) const;
    std::int32_t bone_count() const { return static_cast<std::int32_t>(m_bones.size()); }

    const std::vector<skin_bone>& bones() const { return m_bones; }
    const std::vector<bone_combination>& combinations() const { return m_combinations; }
    d3dx::mesh* mesh() const { return m_mesh.get(); }
    d3dx::mesh* software_mesh() const { return m_software_mesh.get(); }
    std::int32_t max_influences() const { return m_max_influences; }
    // Read only with a software mesh.
    std::int32_t first_software_combination() const { return m_first_software_combination; }
    bool indexed() const { return m_indexed; }

private:
    void draw_combinations(dx9_device& device, const d3dx::matrix& world,
                           material& material, const skin_pose& pose, std::size_t first, std::size_t end,
                           d3dx::mesh& mesh, const wchar_t* failure) const;

    std::vector<skin_bone> m_bones;
    std::vector<bone_combination> m_combinations;
    com_ptr<d3dx::mesh> m_mesh;
    com_ptr<d3dx::mesh> m_software_mesh;
    std::int32_t m_max_influences = 0;
    std::int32_t m_first_software_combination = 0;
    bool m_indexed = false;
};

}  // namespace vask
