/*
 * Checks the free camera, the look-at camera, the matrix set they hand out and the controller that
 * drags a camera with a pointer. The matrix tests compare with matrices built by hand in D3DX's
 * row-vector convention, where a product applies its left factor first and the translation sits in
 * the last row. The drag tests follow one call order: begin_drag names the camera and the mode,
 * the first update_drag fixes the start point, later updates move the camera, and accept_drag or
 * cancel_drag ends the drag. Expected axes come from rotate_by_quaternion, whose direction of turn
 * has its own test.
 */
#include "engine/render/camera.h"
#include "engine/render/camera_drag.h"

#include "engine/core/vector_math.h"

#include <gtest/gtest.h>

#include <string>

using namespace vask;
using d3dx::matrix;
using d3dx::quaternion;
using d3dx::vector3;

namespace {

constexpr float k_eps = 1e-5f;

void expect_near(const vector3& a, const vector3& b, const std::string& what = "")
{
    EXPECT_NEAR(a.x, b.x, k_eps) << what;
    EXPECT_NEAR(a.y, b.y, k_eps) << what;
    EXPECT_NEAR(a.z, b.z, k_eps) << what;
}

// Elements of a matrix product sum several rounded terms, so the tolerance here is ten times
// k_eps. A failure names the element counted from one, as D3D does: row 3, column 1 prints as 42.
void expect_near(const matrix& a, const matrix& b, const std::string& what = "")
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), 1e-4f) << what << " at " << r + 1 << c + 1;
}

// Gives the world direction of a camera-space vector, so {0, 0, 1} yields where the camera looks.
vector3 axis_of(const camera& c, const vector3& v) { return rotate_by_quaternion(c.orientation(), v); }

}  // namespace

TEST(camera, a_fresh_camera_has_the_identity_view_and_the_default_lens)
{
    const camera c(0.1f, 1000);
    const camera_matrices m = c.get_matrices();
    expect_near(m.m_view, d3dx::matrix_identity(), "view");
    expect_near(m.m_camera_to_world, d3dx::matrix_identity(), "camera to world");
    // With an aspect of 4 / 3 and a vertical scale of 1, the horizontal scale comes to 0.75.
    EXPECT_FLOAT_EQ(m.m_projection(0, 0), m.m_projection(1, 1) / (4.0f / 3.0f));
    EXPECT_NEAR(m.m_projection(1, 1), 1, k_eps);  // a field of view of pi/2
    expect_near(m.m_view_projection, m.m_view * m.m_projection, "view x projection");
}

TEST(camera, view_undoes_camera_to_world)
{
    camera c(1, 500);
    c.set_position({0, 0, -10});
    camera_matrices m = c.get_matrices();
    // The view moves the world against the camera: with the camera at z = -10, the origin lands 10
    // units ahead of it.
    expect_near(m.m_view, d3dx::matrix_translation(0, 0, 10), "view of a moved camera");
    expect_near(m.m_camera_to_world, d3dx::matrix_translation(0, 0, -10), "its camera to world");

    c.set_position({3, -2, 7});
    c.set_orientation(d3dx::quaternion_rotation_axis({1, 2, -1}, 0.7f));
    m = c.get_matrices();
    expect_near(m.m_camera_to_world * m.m_view, d3dx::matrix_identity(), "turned camera");
    // The camera's axes are the rows of camera-to-world.
    const vector3 z = axis_of(c, {0, 0, 1});
    expect_near({m.m_camera_to_world(2, 0), m.m_camera_to_world(2, 1), m.m_camera_to_world(2, 2)}, z, "z row");
}

TEST(camera, rotate_uses_the_products_in_the_given_order)
{
    // q x (v, 0) x conjugate (q) with D3DX's product, which applies its first
    // argument first: the turn opposite to the quaternion's own matrix.
    const quaternion q = d3dx::quaternion_rotation_axis({0, 1, 0}, d3dx::k_pi / 2);
    expect_near(rotate_by_quaternion(q, {1, 0, 0}), {0, 0, 1});
    expect_near(d3dx::vec3_transform_normal({1, 0, 0}, d3dx::matrix_rotation_quaternion(q)), {0, 0, -1});
    expect_near(rotate_by_quaternion(d3dx::quaternion_identity(), {1, 2, 3}), {1, 2, 3});
}

TEST(camera_matrices, set_projection_recomputes_the_product)
{
    camera_matrices m;
    // The view is the one matrix here that is not the identity, so the expected product shows both
    // that it was kept and that it stands to the left of the new projection.
    m.set(d3dx::matrix_identity(), d3dx::matrix_identity(), d3dx::matrix_translation(1, 2, 3));
    const matrix projection = d3dx::matrix_perspective_fov_lh(1, 2, 1, 10);
    m.set_projection(projection);
    expect_near(m.m_view_projection, d3dx::matrix_translation(1, 2, 3) * projection);
}

TEST(look_at_camera, defaults_look_from_minus_z_at_the_origin)
{
    // The aspect comes before the field of view here, the reverse of matrix_perspective_fov_lh,
    // which takes the 0.8 first.
    const look_at_camera c(1, 100, 1.5f, 0.8f);
    const camera_matrices m = c.get_matrices();
    expect_near(m.m_view, d3dx::matrix_translation(0, 0, 1), "view");
    expect_near(m.m_projection, d3dx::matrix_perspective_fov_lh(0.8f, 1.5f, 1, 100), "projection");
    expect_near(m.m_camera_to_world, d3dx::matrix_translation(0, 0, -1), "camera to world");
}

TEST(look_at_camera, camera_to_world_stands_at_the_eye_and_undoes_the_view)
{
    look_at_camera c(1, 100, 4.0f / 3.0f, 1);
    c.set_eye({4, 3, -6});
    c.set_target({1, -1, 2});
    c.set_roll(0.4f);
    const camera_matrices m = c.get_matrices();
    // Row 3 of camera-to-world is the eye itself, whatever the target and the roll are.
    expect_near({m.m_camera_to_world(3, 0), m.m_camera_to_world(3, 1), m.m_camera_to_world(3, 2)}, {4, 3, -6}, "eye");
    expect_near(m.m_camera_to_world * m.m_view, d3dx::matrix_identity(), "inverse");
    // The roll tilts the up axis toward +x.
    EXPECT_GT(m.m_camera_to_world(1, 0), 0);
}

TEST(camera_drag, update_without_a_drag_does_nothing)
{
    camera c(1, 500);
    camera_drag_controller drag;
    // With no begin_drag before them, these three calls have no camera to work on and must return
    // quietly.
    drag.update_drag(5, 5);
    drag.accept_drag();
    drag.cancel_drag();
    expect_near(c.position(), {0, 0, 0});
    EXPECT_FALSE(drag.dragging());
}

TEST(camera_drag, turning_by_pi_turns_half_round_the_vertical_in_place)
{
    camera c(1, 500);
    c.set_position({0, 0, -10});
    camera_drag_controller drag;
    drag.begin_drag(c, drag_controller::k_turn);
    drag.update_drag(1, 2);  // the start
    // Pointer units are radians when turning: the distance from the start is pi in x and 0 in y,
    // which gives a half turn. Right and ahead flip their signs while up stays.
    drag.update_drag(1 + d3dx::k_pi, 2);
    expect_near(c.position(), {0, 0, -10}, "position");
    expect_near(axis_of(c, {1, 0, 0}), {-1, 0, 0}, "right");
    expect_near(axis_of(c, {0, 1, 0}), {0, 1, 0}, "up");
    expect_near(axis_of(c, {0, 0, 1}), {0, 0, -1}, "ahead");
}

TEST(camera_drag, vertical_turn_pitches_about_the_right_axis)
{
    camera c(1, 500);
    camera_drag_controller drag;
    drag.begin_drag(c, drag_controller::k_turn);
    drag.update_drag(0, 0);
    drag.update_drag(0, d3dx::k_pi / 2);
    expect_near(axis_of(c, {1, 0, 0}), {1, 0, 0}, "right stays");
    // The absolute value leaves the sign open, so the test fixes the quarter turn but not its
    // direction.
    EXPECT_NEAR(std::abs(axis_of(c, {0, 0, 1}).y), 1, k_eps);  // now looking straight up or down
}

TEST(camera_drag, pan_and_dolly_move_along_the_start_axes)
{
    struct row {
        int mode;
        vector3 expected;
    };
    // Turned a quarter round y, the camera's axes are not the world's.
    const quaternion q = d3dx::quaternion_rotation_axis({0, 1, 0}, d3dx::k_pi / 2);
    // The pointer goes from (10, 20) to (12, 23), a distance of (2, 3). A pan moves against x and
    // along y, by (-2, 3, 0); a dolly adds both parts and moves 5 ahead. The quarter turn maps x
    // to z and z to -x, so the pan ends at (1, 4, -1) and the dolly at (-4, 1, 1). Mode 7 matches
    // no move and leaves the position alone.
    const row rows[] = {
        {drag_controller::k_pan, vector3{1, 1, 1} + rotate_by_quaternion(q, {-2, 3, 0})},
        {drag_controller::k_dolly, vector3{1, 1, 1} + rotate_by_quaternion(q, {0, 0, 5})},
        {7, {1, 1, 1}},
    };
    for (const auto& r : rows) {
        camera c(1, 500);
        c.set_position({1, 1, 1});
        c.set_orientation(q);
        camera_drag_controller drag;
        drag.begin_drag(c, r.mode);
        drag.update_drag(10, 20);
        // If each update added its whole distance from the start to the current position, this
        // point would count twice and the pan would come to (-3, 4, 0).
        drag.update_drag(11, 21);  // only the last point counts, from the start
        drag.update_drag(12, 23);
        expect_near(c.position(), r.expected, "mode " + std::to_string(r.mode));
    }
}

TEST(camera_drag, cancel_restores_and_accept_keeps)
{
    camera c(1, 500);
    camera_drag_controller drag;
    drag.begin_drag(c, drag_controller::k_dolly);
    drag.update_drag(0, 0);
    drag.update_drag(1, 1);
    // The dolly had moved the camera by 1 + 1 = 2, and the cancel puts back the pose saved when
    // the drag began.
    drag.cancel_drag();
    expect_near(c.position(), {0, 0, 0}, "cancelled");

    drag.begin_drag(c, drag_controller::k_dolly);
    drag.update_drag(0, 0);
    drag.update_drag(1, 1);
    drag.accept_drag();
    expect_near(c.position(), {0, 0, 2}, "accepted");
    drag.update_drag(5, 5);
    expect_near(c.position(), {0, 0, 2}, "after the drag");

    // A new drag starts from the pose the camera has now.
    drag.begin_drag(c, drag_controller::k_dolly);
    drag.update_drag(0, 0);
    drag.begin_drag(c, drag_controller::k_dolly);
    // The second begin_drag forgets the start at (0, 0), so this point is the new start and the
    // next adds 1 + 0 to z, from 2 to 3. With the old start kept, the camera would end at 9.
    drag.update_drag(3, 3);
    drag.update_drag(4, 3);
    expect_near(c.position(), {0, 0, 3}, "started over");
}
