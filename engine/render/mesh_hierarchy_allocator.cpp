/*
 * Creates and destroys the frames and mesh containers of a D3DX mesh hierarchy. What a create
 * method allocates or references, the matching destroy method gives back, so objects must return
 * to this allocator.
 */
#include "engine/render/mesh_hierarchy_allocator.h"

#include <memory>

namespace vask {

namespace {

constexpr float k_adjacency_epsilon = 0.000001f;

}  // namespace

d3dx::hresult mesh_hierarchy_allocator::create_frame(const char* name, d3dx::frame** out)
{
    auto* f = new hierarchy_frame;
    f->m_name_copy = name ? name : "";
    // Points into the string beside it, so the copy must not be changed while the name is in use.
    f->m_name = f->m_name_copy.data();
    *out = f;
    return d3d9::k_ok;
}

d3dx::hresult mesh_hierarchy_allocator::create_mesh_container(const char* name, const d3dx::mesh_data* data,
                                                              const d3dx::material*, const d3dx::effect_instance*,
                                                              std::uint32_t, const std::uint32_t*,
                                                              d3dx::skin_info* skin_info, d3dx::mesh_container** out)
{
    *out = nullptr;
    if (!data || data->m_type != d3dx::mesh_data_type::k_mesh || !data->m_mesh)
        return d3d9::k_e_fail;
    d3dx::mesh* mesh = data->m_mesh;
    // The container's own reference; each failure below has to release it.
    mesh->add_ref();
    d3d9::device* device = nullptr;
    if (d3d9::failed(mesh->get_device(&device))) {
        mesh->release();
        return d3d9::k_e_fail;
    }
    auto c = std::make_unique<hierarchy_mesh_container>();
    c->m_name_copy = name ? name : "";
    c->m_name = c->m_name_copy.data();
    c->m_mesh_data = {d3dx::mesh_data_type::k_mesh, mesh};
    // Three entries per face, one for each edge: 12 faces need 36.
    c->m_adjacency_copy.resize(std::size_t{mesh->get_num_faces()} * 3);
    if (d3d9::failed(mesh->generate_adjacency(k_adjacency_epsilon, c->m_adjacency_copy.data()))) {
        device->release();
        // Deleting the unfinished container does not release its mesh, because that happens in
        // destroy_mesh_container, so it is done by hand.
        mesh->release();
        return d3d9::k_e_fail;
    }
    c->m_adjacency = c->m_adjacency_copy.data();
    if (skin_info) {
        skin_info->add_ref();
        c->m_skin_info = skin_info;
    }
    device->release();
    *out = c.release();
    return d3d9::k_ok;
}

d3dx::hresult mesh_hierarchy_allocator::destroy_frame(d3dx::frame* f)
{
    // The cast restores the type create_frame allocated, so that the name copy is destroyed too.
    delete static_cast<hierarchy_frame*>(f);
    return d3d9::k_ok;
}

d3dx::hresult mesh_hierarchy_allocator::destroy_mesh_container(d3dx::mesh_container* c)
{
    auto* container = static_cast<hierarchy_mesh_container*>(c);
    // Null once someone has taken the mesh over and cleared the field.
    if (container->m_mesh_data.m_mesh)
        container->m_mesh_data.m_mesh->release();
    if (container->m_skin_info)
        container->m_skin_info->release();
    delete container;
    return d3d9::k_ok;
}

}  // namespace vask
