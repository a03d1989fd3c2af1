/*
 * Turns camera settings from a property tree, together with the bat's control value, into camera,
 * view and projection matrices. Loading passes the parsed tree on, null when there is none, and
 * reading fills a rig whose field of view is already in radians. The matrices are worked out from
 * the rig's fields at each call, so a change of m_bat_value shows only after matrices is called
 * again.
 */
#include "game/session/camera_rig.h"

#include "engine/core/paths.h"
#include "engine/core/props_parser.h"
#include "engine/core/props_reader.h"
#include "engine/core/vector_math.h"

namespace {

constexpr float k_degrees_to_radians = 0.017453292f;

d3dx::vector3 vec(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }

}  // namespace

std::unique_ptr<camera_rig> read_camera_rig(const vask::props::composite* root, float aspect, bool fixed)
{
    // The shared empty composite stands in for a missing member, so the reads below have an object
    // to search and fall back to their defaults.
    static const vask::props::composite empty;
    const vask::props::composite* member = &empty;
    if (root) {
        const auto it = root->find(fixed ? L"fixed_camera" : L"game_camera");
        if (it != root->end() && it->second.composite_value())
            member = it->second.composite_value();
    }
    float fov = 70.0f;
    std::array<float, 2> zdist{};
    std::array<float, 2> yaw{};
    std::array<float, 3> c0{}, c1{}, t0{}, t1{};
    // Without the file the eyes and targets keep their pre-set places.
    const std::array<float, 3> eye = root ? std::array<float, 3>{0.0f, 10.0f, -10.0f} : std::array<float, 3>{0.0f, 14.0f, -20.0f};
    const std::array<float, 3> target = root ? std::array<float, 3>{0.0f, 0.0f, 0.0f} : std::array<float, 3>{0.0f, 0.0f, -5.0f};
    vask::props::reader r(*member);
    // Both eyes share one default and so do both targets, so a member without these keys gives a
    // camera that does not move with the bat.
    r.read_float(L"fov", fov, 70.0f)
        .read_vec2(L"zdist", zdist, {0.5f, 500.0f})
        .read_vec2(L"yaw", yaw, {0.0f, 0.0f})
        .read_vec3(L"c0", c0, eye)
        .read_vec3(L"c1", c1, eye)
        .read_vec3(L"t0", t0, target)
        .read_vec3(L"t1", t1, target);

    auto rig = std::make_unique<camera_rig>();
    rig->m_aspect = aspect;
    rig->m_fov = fov * k_degrees_to_radians;
    rig->m_c0 = vec(c0);
    rig->m_c1 = vec(c1);
    rig->m_t0 = vec(t0);
    rig->m_t1 = vec(t1);
    rig->m_near = zdist[0];
    rig->m_far = zdist[1];
    rig->m_yaw = yaw;
    return rig;
}

std::unique_ptr<camera_rig> load_camera_rig(float aspect, bool fixed)
{
    const auto root = vask::props::load_stream(vask::config_folder + L"camera_config.sp");
    return read_camera_rig(root.get(), aspect, fixed);
}

void camera_rig::matrices(vask::camera_matrices& out) const
{
    const d3dx::vector3 eye = vask::lerp3(m_c0, m_c1, m_bat_value);
    const d3dx::vector3 target = vask::lerp3(m_t0, m_t1, m_bat_value);
    const d3dx::vector3 forward = d3dx::vec3_normalize(target - eye);
    const d3dx::vector3 right = vask::cross3({0.0f, 1.0f, 0.0f}, forward);
    const d3dx::vector3 up = vask::cross3(forward, right);
    // The rows are right, up, forward and position, in Direct3D's row-vector layout; the view is
    // the inverse of this matrix.
    const d3dx::matrix camera(right.x, right.y, right.z, 0.0f, up.x, up.y, up.z, 0.0f, forward.x, forward.y,
                              forward.z, 0.0f, eye.x, eye.y, eye.z, 1.0f);
    // A vertical forward makes right and up zero vectors, and such a matrix has no inverse.
    const auto view = d3dx::matrix_inverse(camera);
    if (!view)
        return;
    out.set(d3dx::matrix_perspective_fov_lh(m_fov, m_aspect, m_near, m_far), camera, *view);
}
