#pragma once

// An allocation-callback set that keeps what D3DX hands it (name copies, a reference
// to the mesh and the skin, a copy of the adjacency), counts what lives, and can be
// told to fail its n-th creation.

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx/mesh_hierarchy.h"

namespace d3dx_test {

class test_allocator final : public d3dx::allocate_hierarchy {
public:
    d3dx::hresult create_frame(const char* name, d3dx::frame** out) override
    {
        if (fails_now())
            return d3d9::k_e_outofmemory;
        auto* f = new d3dx::frame;
        f->m_name = copy(name);
        ++m_frames;
        *out = f;
        return d3d9::k_ok;
    }

    d3dx::hresult create_mesh_container(const char* name, const d3dx::mesh_data* data, const d3dx::material*,
                                        const d3dx::effect_instance*, std::uint32_t num_materials,
                                        const std::uint32_t* adjacency, d3dx::skin_info* skin,
                                        d3dx::mesh_container** out) override
    {
        if (fails_now())
            return d3d9::k_e_outofmemory;
        auto* c = new d3dx::mesh_container;
        c->m_name = copy(name);
        c->m_mesh_data = *data;
        data->m_mesh->add_ref();
        const std::size_t entries = std::size_t{data->m_mesh->get_num_faces()} * 3;
        c->m_adjacency = new std::uint32_t[entries];
        std::memcpy(c->m_adjacency, adjacency, entries * 4);
        c->m_skin_info = skin;
        if (skin)
            skin->add_ref();
        m_material_counts.push_back(num_materials);
        ++m_containers;
        *out = c;
        return d3d9::k_ok;
    }

    d3dx::hresult destroy_frame(d3dx::frame* f) override
    {
        delete[] f->m_name;
        delete f;
        --m_frames;
        return d3d9::k_ok;
    }

    d3dx::hresult destroy_mesh_container(d3dx::mesh_container* c) override
    {
        delete[] c->m_name;
        delete[] c->m_adjacency;
        c->m_mesh_data.m_mesh->release();
        if (c->m_skin_info)
            c->m_skin_info->release();
        delete c;
        --m_containers;
        return d3d9::k_ok;
    }

    // Creation number n (from 0, frames and containers counted together) fails.
    int m_fail_at = -1;
    int m_created = 0;
    int m_frames = 0;
    int m_containers = 0;
    std::vector<std::uint32_t> m_material_counts;

private:
    bool fails_now() { return m_created++ == m_fail_at; }

    static char* copy(const char* name)
    {
        if (!name)
            return nullptr;
        char* c = new char[std::strlen(name) + 1];
        std::strcpy(c, name);
        return c;
    }
};

}  // namespace d3dx_test
