/*
 * Turns a camera entry of a parsed props tree into key frames and gives the interpolated pose for
 * a time. Malformed entries throw while reading; well-formed keys that cannot loop are kept, and
 * sampling then returns the first one. path_can_loop is the shared test, and the sampler's
 * divisions and indexing depend on it.
 */
#include "game/menu/camera_path.h"

#include "engine/core/log_channels.h"
#include "engine/core/logging.h"
#include "engine/core/props_reader.h"
#include "engine/core/props_tree.h"
#include "engine/core/string_convert.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void bad_camera()
{
    throw std::runtime_error("Bad menu_camera");
}

// The numbers are time, eye x y z, target x y z and roll in degrees; those after the eighth are
// ignored. A last number of 90 becomes a roll of about 1.5708.
camera_key read_key(const vask::props::value& element)
{
    const vask::props::array* numbers = element.array_value();
    if (!numbers || numbers->size() < 8)
        bad_camera();
    float f[8];
    for (std::size_t i = 0; i < 8; ++i) {
        if (!vask::props::value_to_float((*numbers)[i], f[i]))
            bad_camera();
    }
    camera_key key;
    key.m_time = f[0];
    key.m_eye = {f[1], f[2], f[3]};
    key.m_target = {f[4], f[5], f[6]};
    key.m_roll = f[7] * k_degree;
    key.m_roll_copy = key.m_roll;
    return key;
}

camera_pose pose_of(const camera_key& key)
{
    return {key.m_eye, key.m_target, key.m_roll};
}

}  // namespace

// The curve passes through p1 at s = 0 and p2 at s = 1; p0 and p3 only shape the slopes. For 0, 0,
// 1, 0 at s = 0.5 it gives 0.5625.
float catmull_rom(float p0, float p1, float p2, float p3, float s)
{
    const float s2 = s * s;
    const float s3 = s2 * s;
    return 0.5f * (2.0f * p1 + (p2 - p0) * s + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * s2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * s3);
}

bool path_can_loop(const std::vector<camera_key>& keys)
{
    if (keys.size() < 2 || keys.front().m_time != 0.0f)
        return false;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        // Written as a negation so that NaN is refused as well as equal times, which would make
        // the sampler divide by zero.
        if (!(keys[i].m_time > keys[i - 1].m_time))
            return false;
    }
    // Only an infinite last time can still get this far.
    return std::isfinite(keys.back().m_time);
}

camera_path read_camera_path(const vask::props::composite* root, std::wstring_view entry)
{
    if (!root)
        bad_camera();
    const auto found = root->find(entry);
    if (found == root->end() || !found->second.composite_value())
        bad_camera();
    const vask::props::composite& member = *found->second.composite_value();

    camera_path path;
    vask::props::reader(member)
        .read_float(L"fov", path.m_fov, 20.0f)
        .read_float(L"znear", path.m_near, 1.0f)
        .read_float(L"zfar", path.m_far, 200.0f);
    // The fallback of 20 is in degrees like the file's value, so one conversion serves both.
    path.m_fov *= k_degree;

    const auto keys = member.find(L"path");
    if (keys == member.end() || !keys->second.array_value())
        bad_camera();
    for (const vask::props::value& element : *keys->second.array_value())
        path.m_keys.push_back(read_key(element));

    path.m_moving = path_can_loop(path.m_keys);
    if (!path.m_moving) {
        vask::log_record(vask::log_warning())
            << "Camera path " << vask::narrow(std::wstring(entry))
            << " needs two or more keys from time 0 with rising times; the camera holds still\n";
    }
    return path;
}

camera_pose sample_camera_path(const camera_path& path, double t)
{
    const std::vector<camera_key>& keys = path.m_keys;
    // The keys are tested again because the struct is open to change after reading; below, two
    // keys and a positive period are taken for granted.
    if (!path.m_moving || !path_can_loop(keys))
        return keys.empty() ? camera_pose{} : pose_of(keys.front());

    const std::size_t n = keys.size();
    const float period = keys.back().m_time;
    // The remainder is taken in double so that a long flight keeps its precision. With keys at 0,
    // 4 and 10, t = 27 gives 7, so i becomes 1 and s is (7 - 4) / 6 = 0.5. A negative or NaN
    // remainder is set to 0 below.
    float time = static_cast<float>(std::fmod(t, static_cast<double>(period)));
    if (!(time >= 0.0f))
        time = 0.0f;
    // The last key only closes the loop: its time is the period, so fmod never
    // reaches it and the segment always has a following key.
    std::size_t i = 0;
    while (i + 2 < n && keys[i + 1].m_time <= time)
        ++i;

    // Neighbours wrap round the key list: the first segment takes the last key as p0, and the last
    // segment takes the first key as p3.
    const camera_key& p0 = keys[(i + n - 1) % n];
    const camera_key& p1 = keys[i];
    const camera_key& p2 = keys[i + 1];
    const camera_key& p3 = keys[(i + 2) % n];
    const float s = (time - p1.m_time) / (p2.m_time - p1.m_time);

    camera_pose pose;
    pose.m_eye = d3dx::vec3_catmull_rom(p0.m_eye, p1.m_eye, p2.m_eye, p3.m_eye, s);
    pose.m_target = d3dx::vec3_catmull_rom(p0.m_target, p1.m_target, p2.m_target, p3.m_target, s);
    // Both components are equal, so x is the roll. Angles are blended as plain numbers: from 350
    // to 10 degrees the camera turns back through 180.
    pose.m_roll = d3dx::vec2_catmull_rom({p0.m_roll, p0.m_roll_copy}, {p1.m_roll, p1.m_roll_copy},
                                         {p2.m_roll, p2.m_roll_copy}, {p3.m_roll, p3.m_roll_copy}, s)
                      .x;
    return pose;
}
