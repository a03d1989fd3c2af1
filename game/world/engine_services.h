#pragma once

// The play field's engine services in the program: the resource manager's caches,
// the material manager and the particle-effect manager. While the resource manager
// has no skinned-mesh cache of its own, the services load skinned models from their
// folder through a cache they own.

#include "game/world/world_services.h"

#include <memory>
#include <string>

namespace vask {
class material_manager;
class particle_effect_manager;
class resource_manager;
template <class T>
class releasing_cache;
class skin_mesh_loader;
}  // namespace vask

class engine_services final : public world_services {
public:
    // All borrowed; without a particle manager every effect is the empty handle.
    // skin_folder (with the manager's base path in front) serves skinned models when
    // the manager has no skinned-mesh cache.
    engine_services(vask::resource_manager& resources, vask::material_manager& materials,
                    vask::particle_effect_manager* particles, const std::wstring& skin_folder,
                    std::int32_t palette_size = 32);
    ~engine_services() override;
    engine_services(const engine_services&) = delete;
    engine_services& operator=(const engine_services&) = delete;

    vask::dx9_device* device() override;
    effect_handle create_effect(const std::wstring& name, vask::time_stamp start) override;
    mesh_entry* mesh(const std::wstring& name) override;
    texture_entry* texture(const std::wstring& name) override;
    // A missing or unusable file raises the cache's load failure: there is no
    // fallback model.
    skin_entry* skin_model(const std::wstring& name, std::int32_t parameter) override;
    // Null while the resource manager has no static-sound cache.
    sound_entry* sound(const std::wstring& name) override;
    vask::material* material(const std::wstring& name) override;
    int bone_index(const skin_entry* model, const std::string& bone) override;
    float animation_length(const skin_entry* model) override;
    void sample_pose(const skin_entry* model, float time, bone_pose& pose) override;
    void draw_effects(const vask::camera_matrices& camera, int layer) override;

private:
    vask::resource_manager* m_resources;
    vask::material_manager* m_materials;
    vask::particle_effect_manager* m_particles;
    std::unique_ptr<vask::skin_mesh_loader> m_skin_loader;
    std::unique_ptr<vask::releasing_cache<vask::skin_model>> m_skin_cache;
};
