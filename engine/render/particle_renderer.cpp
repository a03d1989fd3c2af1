/*
 * Holds what emitters share for drawing and a map of system lists. Pointers from find_systems stay
 * usable while the renderer lives, since std::map never moves its nodes and nothing here erases
 * them.
 */
#include "engine/render/particle_renderer.h"

namespace vask {

particle_renderer::particle_renderer(dx9_device& device, resource_cache<d3dx::effect>& effects,
                                     resource_cache<d3d9::texture>& textures, material_manager* materials,
                                     std::int32_t quad_capacity)
    : m_device(device),
      m_effects(effects),
      m_textures(textures),
      m_materials(materials),
      m_buffers(std::make_unique<particle_buffers>(device, quad_capacity))
{
}

particle_renderer::~particle_renderer()
{
    m_buffers.reset();
}

bool particle_renderer::add_systems(const std::wstring& key, particle_system_list systems)
{
    // emplace leaves an existing entry untouched, so a list already handed out is not replaced.
    return m_systems.emplace(key, std::move(systems)).second;
}

const particle_system_list* particle_renderer::find_systems(const std::wstring& key) const
{
    const auto it = m_systems.find(key);
    return it == m_systems.end() ? nullptr : &it->second;
}

}  // namespace vask
