#pragma once

// The game's camera: an eye and a target that move between two positions as the bat
// moves from the left end of its track to the right end, read from
// "camera_config.sp".

#include "engine/render/camera.h"

#include <array>
#include <memory>

namespace vask::props {
class composite;
}

struct camera_rig {
    float m_aspect = 4.0f / 3.0f;
    float m_bat_value = 0.0f;  // the bat's control value, 0..1
    float m_fov = 70.0f * 0.017453292f;  // radians
    d3dx::vector3 m_c0;
    d3dx::vector3 m_c1;
    d3dx::vector3 m_t0;
    d3dx::vector3 m_t1;
    float m_near = 0.5f;
    float m_far = 500.0f;
    std::array<float, 2> m_yaw{};  // kept, not used by the view

    // The camera's right and up are not normalised, so a tilted view narrows the
    // picture like a longer lens; the data is tuned with this. A degenerate view (the
    // eye straight above the target) keeps the last matrices.
    void matrices(vask::camera_matrices& out) const;
};

// The member "fixed_camera" (fixed set) or "game_camera" of root; a missing member,
// or none that is a composite, gives every key its default. Without a root (the file
// did not load) the eyes are (0, 14, -20) and the targets (0, 0, -5), the rest the
// keys' defaults.
std::unique_ptr<camera_rig> read_camera_rig(const vask::props::composite* root, float aspect, bool fixed);
// From config_folder + "camera_config.sp".
std::unique_ptr<camera_rig> load_camera_rig(float aspect, bool fixed);
