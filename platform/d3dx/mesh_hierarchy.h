#pragma once

// D3DXLoadMeshHierarchyFromXInMemory and D3DXFrameDestroy over text ".x" files: the
// frames, their meshes and skins are made through the program's allocation callbacks
// (ID3DXAllocateHierarchy), the animation sets into an animation controller.

#include <cstdint>

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/animation.h"
#include "platform/d3dx/maths.h"
#include "platform/d3dx/mesh.h"
#include "platform/d3dx/skin_info.h"

namespace d3dx {

struct mesh_container;

// D3DXFRAME.
struct frame {
    char* m_name = nullptr;
    matrix m_transformation_matrix = matrix::identity();
    mesh_container* m_mesh_container = nullptr;
    frame* m_frame_sibling = nullptr;
    frame* m_frame_first_child = nullptr;
};

// D3DXMESHDATATYPE: only plain meshes are made here.
enum class mesh_data_type : std::uint32_t { k_mesh = 1, k_pmesh = 2, k_patch_mesh = 3 };

// D3DXMESHDATA.
struct mesh_data {
    mesh_data_type m_type = mesh_data_type::k_mesh;
    mesh* m_mesh = nullptr;
};

// D3DXMESHCONTAINER.
struct mesh_container {
    char* m_name = nullptr;
    mesh_data m_mesh_data;
    material* m_materials = nullptr;
    effect_instance* m_effects = nullptr;
    std::uint32_t m_num_materials = 0;
    std::uint32_t* m_adjacency = nullptr;
    skin_info* m_skin_info = nullptr;
    mesh_container* m_next_mesh_container = nullptr;
};

// ID3DXAllocateHierarchy, implemented by the program. What a callback is handed
// belongs to the loader: a container keeps its own references and copies.
class allocate_hierarchy {
public:
    // name is null for a frame without one.
    virtual hresult create_frame(const char* name, frame** out) = 0;
    // materials and effect_instances hold num_materials records (null for none);
    // adjacency three entries per face; skin_info is null for a mesh without skin.
    virtual hresult create_mesh_container(const char* name, const mesh_data* data, const material* materials,
                                          const effect_instance* effect_instances, std::uint32_t num_materials,
                                          const std::uint32_t* adjacency, skin_info* skin_info,
                                          mesh_container** out) = 0;
    virtual hresult destroy_frame(frame* f) = 0;
    virtual hresult destroy_mesh_container(mesh_container* c) = 0;

protected:
    ~allocate_hierarchy() = default;
};

// Top-level Frames become the root and its siblings in file order, a top-level Mesh
// an unnamed frame of its own. In a frame: its first FrameTransformMatrix, child
// Frames in order, each Mesh (inline or a `{ Name }` reference to one) a container
// in order; references to frames are not followed, so no frame is reached twice.
// A mesh's skin (XSkinMeshHeader, SkinWeights) becomes its skin information, the
// weights following vertices split from their position. The file's AnimationSets
// give the controller; without one *controller is null. Any failure, the
// callbacks' included, destroys what was made and leaves both outs null. No
// user-data loader is taken: the program passes none.
hresult load_mesh_hierarchy_from_x_in_memory(const void* data, std::uint32_t size, std::uint32_t options,
                                             d3d9::device* device, allocate_hierarchy* allocator, frame** root,
                                             animation_controller** controller);

// Destroys the frames from root (its siblings and children, each frame's
// containers first) through the callbacks; gives the first failure and goes on.
// Works without recursion, whatever the depth or the length of the sibling chains.
hresult frame_destroy(frame* root, allocate_hierarchy* allocator);

}  // namespace d3dx
