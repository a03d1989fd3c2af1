#pragma once

// The flight of a menu camera: key frames read from an entry of "camera_config.sp"
// and a closed uniform Catmull-Rom spline through them that loops with the period
// of the last key's time.

#include "platform/d3dx/maths.h"

#include <string_view>
#include <vector>

namespace vask::props {
class composite;
}

// One degree in radians, as the camera file's angles are converted.
inline constexpr float k_degree = 0.017453292f;

struct camera_key {
    float m_time = 0.0f;  // seconds from the start of the loop
    float m_roll = 0.0f;  // radians; the pair (roll, roll) is what is interpolated
    float m_roll_copy = 0.0f;
    d3dx::vector3 m_eye;
    d3dx::vector3 m_target;
};

struct camera_path {
    float m_fov = 20.0f * k_degree;  // vertical, radians
    float m_near = 1.0f;
    float m_far = 200.0f;
    std::vector<camera_key> m_keys;
    // False when the keys cannot make a loop (fewer than two, the first not at 0,
    // times not rising): the camera then holds still at the first key.
    bool m_moving = false;
};

struct camera_pose {
    d3dx::vector3 m_eye{0.0f, 0.0f, -1.0f};
    d3dx::vector3 m_target;
    float m_roll = 0.0f;
};

// The entry of the root (none: the file did not load). Throws std::runtime_error
// "Bad menu_camera" when the entry is missing or no composite, its "path" missing or
// no array, or a key frame not an array of eight numbers. A path that cannot loop
// is kept but refused for motion, with a line on "warning".
camera_path read_camera_path(const vask::props::composite* root, std::wstring_view entry);

// Whether the keys make a loop: at least two, the first at time 0, times rising.
bool path_can_loop(const std::vector<camera_key>& keys);

// The pose t seconds into the flight; a refused path gives its first key (the
// default pose without keys).
camera_pose sample_camera_path(const camera_path& path, double t);

// 0.5 (2 p1 + (p2 - p0) s + (2 p0 - 5 p1 + 4 p2 - p3) s^2 + (3 p1 - p0 - 3 p2 + p3) s^3).
float catmull_rom(float p0, float p1, float p2, float p3, float s);
