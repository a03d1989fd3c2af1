/*
 * Implements the world's services on top of the engine's resource caches, material manager and
 * particle manager. Lookups go straight to the matching cache, and effects are wrapped so that the
 * world sees only the world_effect interface. The particle manager, skin cache and sound cache may
 * be absent, and each method that uses one decides what its absence means.
 */
#include "game/world/engine_services.h"

#include "engine/audio/static_sound.h"
#include "engine/render/device_resource_caches.h"
#include "engine/render/material.h"
#include "engine/render/particle_effect_manager.h"
#include "engine/render/resource_manager.h"
#include "engine/render/skin_model.h"
#include "engine/render/skin_pose.h"

namespace {

// Owns the particle handle for as long as a shared effect_handle refers to it.
class particle_world_effect final : public world_effect {
public:
    explicit particle_world_effect(vask::particle_effect_handle handle) : m_handle(std::move(handle)) {}
    void set_transform(const d3dx::matrix& world) override { m_handle.set_transform(world); }

private:
    vask::particle_effect_handle m_handle;
};

}  // namespace

// Only pointers are kept, so the managers must outlive this object. particles may be null, which
// turns effects off.
engine_services::engine_services(vask::resource_manager& resources, vask::material_manager& materials,
                                 vask::particle_effect_manager* particles)
    : m_resources(&resources), m_materials(&materials), m_particles(particles)
{
}

vask::dx9_device* engine_services::device() { return m_resources->m_device; }

effect_handle engine_services::create_effect(const std::wstring& name, vask::time_stamp start)
{
    if (!m_particles)
        return nullptr;
    // An empty particle handle becomes a null effect_handle, so callers have one kind of failure
    // to test for.
    vask::particle_effect_handle handle = m_particles->create_effect(name, start);
    if (!handle.get())
        return nullptr;
    return std::make_shared<particle_world_effect>(std::move(handle));
}

mesh_entry* engine_services::mesh(const std::wstring& name) { return m_resources->m_mesh_cache->get(name, 0); }

texture_entry* engine_services::texture(const std::wstring& name)
{
    return m_resources->m_texture_cache->get(name, 0);
}

skin_entry* engine_services::skin_model(const std::wstring& name, std::int32_t parameter)
{
    // A missing skin cache is reported as a load failure, whereas sound() answers a missing cache
    // with null and the game goes on silently.
    if (!m_resources->m_skin_mesh_cache)
        vask::detail::throw_load_failure(name, parameter);
    return m_resources->m_skin_mesh_cache->get(name, parameter);
}

sound_entry* engine_services::sound(const std::wstring& name)
{
    return m_resources->m_static_sound_cache ? m_resources->m_static_sound_cache->get(name, 0) : nullptr;
}

vask::material* engine_services::material(const std::wstring& name) { return m_materials->get(name); }

int engine_services::bone_index(const skin_entry* model, const std::string& bone)
{
    if (!model || !model->m_object)
        return -1;
    return model->m_object->mesh().find_bone(bone);
}

// Without a loaded model the length is 0, so check it before dividing by it.
float engine_services::animation_length(const skin_entry* model)
{
    if (!model || !model->m_object)
        return 0.0f;
    return model->m_object->anim().period();
}

void engine_services::sample_pose(const skin_entry* model, float time, bone_pose& pose)
{
    // Cleared before the check so that a missing model yields an empty pose, not the one from the
    // previous call.
    pose.clear();
    if (!model || !model->m_object)
        return;
    vask::skin_pose p;
    // The matrices are moved into the sampler's pose and back again, which avoids copying them for
    // each animated brick on each update.
    p.m_matrices = std::move(pose);
    // The sampler reads the entry only; the cache hands entries out mutable.
    vask::skin_pose::update(const_cast<skin_entry&>(*model), time, p);
    pose = std::move(p.m_matrices);
}

void engine_services::draw_effects(const vask::camera_matrices& camera, int layer)
{
    if (m_particles)
        m_particles->draw(camera, layer);
}
