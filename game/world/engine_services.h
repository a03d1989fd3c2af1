#pragma once

// The play field's engine services in the program: the resource manager's caches
// (skinned models included), the material manager and the particle-effect manager.

#include "game/world/world_services.h"

#include <string>

namespace vask {
class material_manager;
class particle_effect_manager;
class resource_manager;
}  // namespace vask

class engine_services final : public world_services {
public:
    // All borrowed; without a particle manager every effect is the empty handle.
    engine_services(vask::resource_manager& resources, vask::material_manager& materials,
                    vask::particle_effect_manager* particles);
    engine_services(const engine_services&) = delete;
    engine_services& operator=(const engine_services&) = delete;

    vask::dx9_device* device() override;
    effect_handle create_effect(const std::wstring& name, vask::time_stamp start) override;
    mesh_entry* mesh(const std::wstring& name) override;
    texture_entry* texture(const std::wstring& name) override;
    // A missing or unusable file raises the cache's load failure, and so does every
    // name when the manager has no skinned-mesh cache: there is no fallback model.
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
};
