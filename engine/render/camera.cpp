/*
 * Turns a camera's stored pose and projection settings into the matrix set that drawing code
 * takes. Both cameras work it out afresh on each get_matrices call, so their setters need no
 * update step. One builds its axes from a quaternion and inverts them for the view; the other
 * starts from a look-at view and inverts that for camera-to-world.
 */
#include "engine/render/camera.h"

#include "engine/core/vector_math.h"

#include <cmath>

namespace vask {

void camera_matrices::set(const d3dx::matrix& projection, const d3dx::matrix& camera_to_world,
                          const d3dx::matrix& view)
{
    m_projection = projection;
    m_camera_to_world = camera_to_world;
    m_view = view;
    m_view_projection = d3dx::matrix_multiply(m_view, m_projection);
}

void camera_matrices::set_projection(const d3dx::matrix& projection)
{
    m_projection = projection;
    // The cached product has to follow the new projection; the view and camera-to-world stay as
    // they were.
    m_view_projection = d3dx::matrix_multiply(m_view, m_projection);
}

d3dx::matrix perspective::matrix() const { return d3dx::matrix_perspective_fov_lh(m_fov, m_aspect, m_near, m_far); }

camera::camera(float z_near, float z_far)
{
    m_projection.m_near = z_near;
    m_projection.m_far = z_far;
}

camera_matrices camera::get_matrices() const
{
    const d3dx::vector3 x = rotate_by_quaternion(m_orientation, {1, 0, 0});
    const d3dx::vector3 y = rotate_by_quaternion(m_orientation, {0, 1, 0});
    const d3dx::vector3 z = rotate_by_quaternion(m_orientation, {0, 0, 1});
    // The rows X, Y, Z: matrix_from_axes puts its last argument first.
    const d3dx::matrix r = matrix_from_axes(z, y, x);
    const d3dx::matrix to_world = r * d3dx::matrix_translation(m_position.x, m_position.y, m_position.z);
    // The inverse of to_world: the translation is undone first, then the rotation. For an unturned
    // camera at (0, 0, -5) the world origin lands at view z = 5.
    const d3dx::matrix view =
        d3dx::matrix_translation(-m_position.x, -m_position.y, -m_position.z) * d3dx::matrix_transpose(r);
    camera_matrices out;
    out.set(m_projection.matrix(), to_world, view);
    return out;
}

look_at_camera::look_at_camera(float z_near, float z_far, float aspect, float field_of_view)
    : m_projection{field_of_view, aspect, z_near, z_far}
{
}

camera_matrices look_at_camera::get_matrices() const
{
    const d3dx::matrix projection = m_projection.matrix();
    // Roll 0 gives (0, 1, 0) and a quarter turn gives (1, 0, 0). The view direction must not be
    // parallel to this vector.
    const d3dx::vector3 up{std::sin(m_roll), std::cos(m_roll), 0};
    const d3dx::matrix view = d3dx::matrix_look_at_lh(m_eye, m_target, up);
    // The rotation is orthonormal, so its transpose undoes it; the camera stands at the eye.
    d3dx::matrix to_world = d3dx::matrix_transpose(view);
    // Transposing moved the view's translation row into the fourth column, which must be zero in
    // an affine matrix.
    to_world.m[0][3] = to_world.m[1][3] = to_world.m[2][3] = 0;
    to_world.m[3][0] = m_eye.x;
    to_world.m[3][1] = m_eye.y;
    to_world.m[3][2] = m_eye.z;
    camera_matrices out;
    out.set(projection, to_world, view);
    return out;
}

}  // namespace vask
