#pragma once

// What every particle emitter draws with: the effect and texture caches, the
// particle systems of the loaded particle-system files by key, and the shared
// particle buffers.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/resource_cache.h"
#include "engine/render/particle_buffers.h"
#include "engine/render/particle_system_def.h"

namespace d3d9 {
class texture;
}

namespace d3dx {
class effect;
}

namespace vask {

class dx9_device;
class material_manager;

class particle_renderer {
public:
    // The caches and the material manager are borrowed; the buffers register with the
    // device at once.
    particle_renderer(dx9_device& device, resource_cache<d3dx::effect>& effects,
                      resource_cache<d3d9::texture>& textures, material_manager* materials,
                      std::int32_t quad_capacity = k_particle_quad_capacity);
    // The buffers go first, then the system lists.
    ~particle_renderer();
    particle_renderer(const particle_renderer&) = delete;
    particle_renderer& operator=(const particle_renderer&) = delete;

    // False, and the list dropped, when the key already has one: the first stays.
    bool add_systems(const std::wstring& key, particle_system_list systems);
    // Null for a key without a list.
    const particle_system_list* find_systems(const std::wstring& key) const;

    dx9_device& device() const { return m_device; }
    resource_cache<d3dx::effect>& effects() const { return m_effects; }
    resource_cache<d3d9::texture>& textures() const { return m_textures; }
    material_manager* materials() const { return m_materials; }
    particle_buffers& buffers() const { return *m_buffers; }

private:
    dx9_device& m_device;
    resource_cache<d3dx::effect>& m_effects;
    resource_cache<d3d9::texture>& m_textures;
    std::map<std::wstring, particle_system_list> m_systems;
    material_manager* m_materials;
    std::unique_ptr<particle_buffers> m_buffers;
};

}  // namespace vask
