#pragma once

// Cameras and the matrices every 3-D draw routine receives. All matrices follow
// D3DX's conventions: row vectors, left-handed, depth 0..1.

#include "platform/d3dx/maths.h"

namespace vask {

struct camera_matrices {
    d3dx::matrix m_projection;
    d3dx::matrix m_view;
    d3dx::matrix m_camera_to_world;  // "matrix_tex1" of mesh drawing; camera-facing particles
    d3dx::matrix m_view_projection;  // view x projection

    void set(const d3dx::matrix& projection, const d3dx::matrix& camera_to_world, const d3dx::matrix& view);
    void set_projection(const d3dx::matrix& projection);
};

// The projection both cameras share: a left-handed perspective.
struct perspective {
    float m_fov = d3dx::k_pi / 2;  // vertical, radians
    float m_aspect = 4.0f / 3.0f;
    float m_near = 0.0f;
    float m_far = 0.0f;

    d3dx::matrix matrix() const;
};

// A free camera: a position and an orientation.
class camera {
public:
    camera(float z_near, float z_far);

    camera_matrices get_matrices() const;

    const d3dx::vector3& position() const { return m_position; }
    void set_position(const d3dx::vector3& p) { m_position = p; }
    const d3dx::quaternion& orientation() const { return m_orientation; }
    void set_orientation(const d3dx::quaternion& q) { m_orientation = q; }
    float field_of_view() const { return m_projection.m_fov; }
    void set_field_of_view(float radians) { m_projection.m_fov = radians; }
    float aspect() const { return m_projection.m_aspect; }
    void set_aspect(float aspect) { m_projection.m_aspect = aspect; }
    float near_plane() const { return m_projection.m_near; }
    float far_plane() const { return m_projection.m_far; }

private:
    d3dx::vector3 m_position;
    d3dx::quaternion m_orientation;
    perspective m_projection;
};

// A camera looking from an eye at a target, turned by a roll about its view axis.
class look_at_camera {
public:
    look_at_camera(float z_near, float z_far, float aspect, float field_of_view);

    camera_matrices get_matrices() const;

    const d3dx::vector3& eye() const { return m_eye; }
    void set_eye(const d3dx::vector3& eye) { m_eye = eye; }
    const d3dx::vector3& target() const { return m_target; }
    void set_target(const d3dx::vector3& target) { m_target = target; }
    float roll() const { return m_roll; }
    void set_roll(float radians) { m_roll = radians; }
    float field_of_view() const { return m_projection.m_fov; }
    void set_field_of_view(float radians) { m_projection.m_fov = radians; }
    float aspect() const { return m_projection.m_aspect; }
    void set_aspect(float aspect) { m_projection.m_aspect = aspect; }
    float near_plane() const { return m_projection.m_near; }
    float far_plane() const { return m_projection.m_far; }

private:
    d3dx::vector3 m_eye{0, 0, -1};
    d3dx::vector3 m_target;
    float m_roll = 0;
    perspective m_projection;
};

}  // namespace vask
