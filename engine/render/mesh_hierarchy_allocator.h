#pragma once

// The allocation callbacks the skinned-mesh loader hands to D3DX: frames and mesh
// containers with their own copies of the names. A container keeps its mesh, its
// skin information and an adjacency array of its own, which the loader may take
// over before the tree is destroyed.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx/mesh_hierarchy.h"

namespace vask {

struct hierarchy_frame : d3dx::frame {
    std::string m_name_copy;
};

struct hierarchy_mesh_container : d3dx::mesh_container {
    std::string m_name_copy;
    std::vector<std::uint32_t> m_adjacency_copy;
};

class mesh_hierarchy_allocator final : public d3dx::allocate_hierarchy {
public:
    // A frame named by a copy of name ("" for none), identity transformation, no links.
    d3dx::hresult create_frame(const char* name, d3dx::frame** out) override;
    // Only a plain mesh is taken (E_FAIL otherwise): a reference to it and to the skin
    // information, no materials or effect instances, and an adjacency array made by
    // the mesh's generate_adjacency (epsilon 0.000001), not the one handed in.
    d3dx::hresult create_mesh_container(const char* name, const d3dx::mesh_data* data,
                                        const d3dx::material* materials, const d3dx::effect_instance* effect_instances,
                                        std::uint32_t num_materials, const std::uint32_t* adjacency,
                                        d3dx::skin_info* skin_info, d3dx::mesh_container** out) override;
    d3dx::hresult destroy_frame(d3dx::frame* f) override;
    // Releases the mesh and the skin information the container still holds.
    d3dx::hresult destroy_mesh_container(d3dx::mesh_container* c) override;
};

}  // namespace vask
