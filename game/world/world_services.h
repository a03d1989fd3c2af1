#pragma once

// What the play field's objects ask of the engine: models, textures, materials and
// sounds by name, particle effects, and the bones and poses of skinned models. The
// program answers from the resource manager, the material manager and the
// particle-effect manager; tests answer with entries of their own and record what
// was asked. The rules never read a resource: they keep the entries for drawing.

#include "engine/core/resource_cache.h"
#include "engine/core/time.h"
#include "platform/d3dx/maths.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace d3d9 {
class texture;
}
namespace d3dx {
class mesh;
}
namespace vask {
class dx9_device;
class static_sound;
struct camera_matrices;
class skin_model;
struct material;
}  // namespace vask

using mesh_entry = vask::resource_entry<d3dx::mesh>;
using texture_entry = vask::resource_entry<d3d9::texture>;
using skin_entry = vask::resource_entry<vask::skin_model>;
using sound_entry = vask::resource_entry<vask::static_sound>;

// A live particle effect that a game object holds; the empty pointer is the empty
// handle, and dropping the last holder ends the effect.
class world_effect {
public:
    virtual ~world_effect() = default;
    virtual void set_transform(const d3dx::matrix& world) = 0;
};
using effect_handle = std::shared_ptr<world_effect>;

// The empty handle ignores the placement.
void place_effect(const effect_handle& effect, const d3dx::matrix& world);

using bone_pose = std::vector<d3dx::matrix>;

class world_services {
public:
    virtual ~world_services() = default;

    virtual vask::dx9_device* device() = 0;
    // An unknown name gives the empty handle.
    virtual effect_handle create_effect(const std::wstring& name, vask::time_stamp start) = 0;
    // The caches' entries (parameter 0 unless given); missing files give the caches'
    // fallbacks, never null.
    virtual mesh_entry* mesh(const std::wstring& name) = 0;
    virtual texture_entry* texture(const std::wstring& name) = 0;
    virtual skin_entry* skin_model(const std::wstring& name, std::int32_t parameter) = 0;
    virtual sound_entry* sound(const std::wstring& name) = 0;
    // The "__default" material for a name the material file does not define.
    virtual vask::material* material(const std::wstring& name) = 0;

    // -1 for a null model or a skeleton without the bone.
    virtual int bone_index(const skin_entry* model, const std::string& bone) = 0;
    // Seconds; 0 for a null model or one without animation.
    virtual float animation_length(const skin_entry* model) = 0;
    // The model's animation at time seconds, combined into one matrix per bone.
    virtual void sample_pose(const skin_entry* model, float time, bone_pose& pose) = 0;
    // Every live particle effect of the layer (-1: all layers); nothing without effects.
    virtual void draw_effects(const vask::camera_matrices& camera, int layer);
};
