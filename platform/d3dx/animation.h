#pragma once

// ID3DXAnimationController and ID3DXKeyframedAnimationSet as the ".x" hierarchy
// loader makes them: one keyframed set per AnimationSet of the file, one animation
// per Animation, named after the frame it targets, with its scale, rotation and
// translation keys (matrix keys decomposed into the three). Rotation keys are the
// file's quaternions, unchanged, in (x, y, z, w) order. Key times are in ticks;
// the ticks per second come from AnimTicksPerSecond, 4800 without one.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/maths.h"

namespace d3dx {

using d3d9::hresult;

// D3DXKEY_VECTOR3 and D3DXKEY_QUATERNION.
struct key_vector3 {
    float m_time = 0;
    vector3 m_value;
    friend bool operator==(const key_vector3&, const key_vector3&) = default;
};

struct key_quaternion {
    float m_time = 0;
    quaternion m_value;
    friend bool operator==(const key_quaternion&, const key_quaternion&) = default;
};

// Ticks per second of a file without AnimTicksPerSecond.
constexpr double k_default_ticks_per_second = 4800;

class keyframed_animation_set : public d3d9::unknown {
public:
    virtual const char* get_name() = 0;
    // Seconds: the largest key time of any animation over the ticks per second.
    virtual double get_period() = 0;
    virtual double get_source_ticks_per_second() = 0;
    virtual std::uint32_t get_num_animations() = 0;
    // The name of the frame the animation targets; D3DERR_INVALIDCALL past the count.
    virtual hresult get_animation_name_by_index(std::uint32_t animation, const char** name) = 0;

    // Counts are 0 past the animations; the reads and writes below give
    // D3DERR_INVALIDCALL for an animation or a key past its count.
    virtual std::uint32_t get_num_scale_keys(std::uint32_t animation) = 0;
    virtual std::uint32_t get_num_rotation_keys(std::uint32_t animation) = 0;
    virtual std::uint32_t get_num_translation_keys(std::uint32_t animation) = 0;
    // The whole array of one kind into room for its count (null for none).
    virtual hresult get_scale_keys(std::uint32_t animation, key_vector3* keys) = 0;
    virtual hresult get_rotation_keys(std::uint32_t animation, key_quaternion* keys) = 0;
    virtual hresult get_translation_keys(std::uint32_t animation, key_vector3* keys) = 0;
    virtual hresult get_scale_key(std::uint32_t animation, std::uint32_t key, key_vector3* out) = 0;
    virtual hresult get_rotation_key(std::uint32_t animation, std::uint32_t key, key_quaternion* out) = 0;
    virtual hresult get_translation_key(std::uint32_t animation, std::uint32_t key, key_vector3* out) = 0;
    virtual hresult set_scale_key(std::uint32_t animation, std::uint32_t key, const key_vector3* value) = 0;
    virtual hresult set_rotation_key(std::uint32_t animation, std::uint32_t key, const key_quaternion* value) = 0;
    virtual hresult set_translation_key(std::uint32_t animation, std::uint32_t key, const key_vector3* value) = 0;
};

class animation_controller : public d3d9::unknown {
public:
    virtual std::uint32_t get_num_animation_sets() = 0;
    // One reference to the set; D3DERR_INVALIDCALL past the count.
    virtual hresult get_animation_set(std::uint32_t index, keyframed_animation_set** out) = 0;
};

// The keys of one animation, times in ticks.
struct animation_keys {
    std::string m_name;
    std::vector<key_vector3> m_scale;
    std::vector<key_quaternion> m_rotation;
    std::vector<key_vector3> m_translation;
};

struct animation_set_keys {
    std::string m_name;
    std::vector<animation_keys> m_animations;
};

// A controller over the sets (D3DXCreateAnimationController with the sets
// registered); ticks must be above 0.
hresult create_animation_controller(std::vector<animation_set_keys> sets, double ticks_per_second,
                                    animation_controller** out);

}  // namespace d3dx
