/*
 * Builds the live form of an effect definition and passes time and drawing down to its emitters.
 * The effect turns the clock into time since its start and picks components by layer; an active
 * component hands that time, or the camera and world matrix, to each of its emitters. Textures and
 * the shader effect are looked up once, at construction.
 */
#include "engine/render/particle_effect.h"

#include "engine/core/log_channels.h"
#include "engine/render/particle_renderer.h"

namespace vask {

particle_x01_component::particle_x01_component(std::shared_ptr<const particle_entry> entry,
                                               particle_renderer& renderer, const d3dx::matrix* world)
    : m_renderer(&renderer), m_world(world), m_entry(std::move(entry))
{
    // The key is read through m_entry because the parameter entry has been moved from.
    const particle_system_list* systems = renderer.find_systems(m_entry->m_system);
    if (!systems) {
        log_record(log_error()) << "particle_x01_component: no " << m_entry->m_system << " particle component\n";
        return;
    }
    m_emitters.reserve(systems->size());
    for (const auto& def : *systems) {
        const particle_material& material = *def->m_material;
        auto info = std::make_shared<particle_render_info>();
        info->m_texture = renderer.textures().get(material.m_texture_id, 0);
        info->m_frame_cells = material.m_frame_cells;
        info->m_frame_count = material.m_frames;
        info->m_blend = blend_value(material.m_material_id);
        info->m_orient_type = material.m_orient_type;
        resource_entry<d3dx::effect>* effect = renderer.effects().get(L"p1", 1);
        m_emitters.emplace_back(def->m_look, *def->m_emission, *def->m_timing, std::move(info), effect);
    }
}

void particle_x01_component::update(time_stamp elapsed)
{
    if (!m_active)
        return;
    // An inactive component returns before this, so its elapsed time stays at the last active
    // update.
    m_elapsed = elapsed;
    for (particle_emitter& e : m_emitters)
        e.update(elapsed);
}

void particle_x01_component::draw(const camera_matrices& camera)
{
    if (!m_active)
        return;
    for (const particle_emitter& e : m_emitters)
        e.draw(m_renderer->buffers(), camera, *m_world);
}

particle_effect::particle_effect(const particle_effect_def& def, particle_renderer& renderer)
{
    m_components.reserve(def.m_entries.size());
    // Components get the address of m_world, not a copy, so a later set_transform reaches them
    // all. The effect must therefore stay at one address.
    for (const auto& entry : def.m_entries)
        m_components.push_back(std::make_unique<particle_x01_component>(entry, renderer, &m_world));
}

void particle_effect::update(time_stamp now, std::int32_t layer)
{
    const time_stamp elapsed = now - m_start;
    for (const auto& c : m_components) {
        if (layer == -1 || c->layer() == layer)
            c->update(elapsed);
    }
}

void particle_effect::draw(const camera_matrices& camera, std::int32_t layer)
{
    for (const auto& c : m_components) {
        if (layer == -1 || c->layer() == layer)
            c->draw(camera);
    }
}

void particle_effect::set_transform(std::int32_t mode, const d3dx::matrix& world)
{
    // The matrix is copied; the caller's may go away afterwards.
    if (mode == 0)
        m_world = world;
}

}  // namespace vask
