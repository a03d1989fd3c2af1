/*
 * Checks the vector, matrix and quaternion functions against known values and against each other.
 * The tests fix the conventions the rest depends on: row vectors, left-handed axes and products
 * that apply their left operand first. Rotations are mostly compared as matrices, because a
 * quaternion and its negative stand for the same turn. The two expect_near helpers compare element
 * by element and label failures with the given name.
 */
#include "platform/d3dx/maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace d3dx;

namespace {

// Absolute tolerance, suited to the small values compared here.
constexpr float k_eps = 1e-5f;

void expect_near(const vector3& a, const vector3& b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, k_eps) << what;
    EXPECT_NEAR(a.y, b.y, k_eps) << what;
    EXPECT_NEAR(a.z, b.z, k_eps) << what;
}

// The label counts rows and columns from 1, so "at 12" is row 1, column 2.
void expect_near(const matrix& a, const matrix& b, const std::string& what, float eps = k_eps)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), eps) << what << " at " << r + 1 << c + 1;
}

}  // namespace

TEST(d3dx_maths, transforms_of_the_unit_x_vector)
{
    // Row vectors times the matrix, left-handed: a positive turn about y takes x to -z.
    struct row {
        const char* name;
        matrix m;
        vector3 expected;
    };
    const float h = k_pi / 2;
    // The last two rows show the order of a product. Rotating first takes x to (0, 0, -1) and then
    // to (5, 0, -1); translating first gives (6, 0, 0) and then (0, 0, -6). The axis {0, 2, 0} is
    // not of unit length, so its length must not affect the turn.
    const row rows[] = {
        {"rotation_y", matrix_rotation_y(h), {0, 0, -1}},
        {"rotation_z", matrix_rotation_z(h), {0, 1, 0}},
        {"rotation_x", matrix_rotation_x(h), {1, 0, 0}},
        {"rotation_axis y", matrix_rotation_axis({0, 2, 0}, h), {0, 0, -1}},
        {"rotation_quaternion y", matrix_rotation_quaternion(quaternion_rotation_axis({0, 1, 0}, h)), {0, 0, -1}},
        {"yaw_pitch_roll yaw", matrix_rotation_yaw_pitch_roll(h, 0, 0), {0, 0, -1}},
        {"yaw_pitch_roll roll", matrix_rotation_yaw_pitch_roll(0, 0, h), {0, 1, 0}},
        {"scaling", matrix_scaling(2, 3, 4), {2, 0, 0}},
        {"translation", matrix_translation(1, 2, 3), {2, 2, 3}},
        {"rotate then translate", matrix_rotation_y(h) * matrix_translation(5, 0, 0), {5, 0, -1}},
        {"translate then rotate", matrix_translation(5, 0, 0) * matrix_rotation_y(h), {0, 0, -6}},
    };
    for (const auto& r : rows)
        expect_near(vec3_transform_coord({1, 0, 0}, r.m), r.expected, r.name);
}

TEST(d3dx_maths, normals_ignore_translation)
{
    // A point moved by the same matrix would end at (4, 6, 6).
    expect_near(vec3_transform_normal({0, 1, 0}, matrix_translation(4, 5, 6)), {0, 1, 0}, "normal");
}

TEST(d3dx_maths, yaw_pitch_roll_applies_roll_then_pitch_then_yaw)
{
    // The arguments come as yaw, pitch, roll but are applied in reverse. Three different angles
    // make a swapped pair show.
    const matrix m = matrix_rotation_yaw_pitch_roll(0.3f, -0.7f, 1.1f);
    expect_near(m, matrix_rotation_z(1.1f) * matrix_rotation_x(-0.7f) * matrix_rotation_y(0.3f), "matrix");
    expect_near(matrix_rotation_quaternion(quaternion_rotation_yaw_pitch_roll(0.3f, -0.7f, 1.1f)), m, "quaternion");
}

TEST(d3dx_maths, quaternion_product_is_first_then_second)
{
    // The axes are not parallel, as turns about one shared axis would commute and hide a wrong
    // order.
    const quaternion q1 = quaternion_rotation_axis({1, 2, 3}, 0.8f);
    const quaternion q2 = quaternion_rotation_axis({-2, 0.5f, 1}, -1.3f);
    expect_near(matrix_rotation_quaternion(quaternion_multiply(q1, q2)),
                matrix_rotation_quaternion(q1) * matrix_rotation_quaternion(q2), "product");
    // Not commutative: the other order is the other product.
    expect_near(matrix_rotation_quaternion(quaternion_multiply(q2, q1)),
                matrix_rotation_quaternion(q2) * matrix_rotation_quaternion(q1), "reversed");
}

TEST(d3dx_maths, quaternion_multiply_applies_the_left_operand_first)
{
    // a x b is the Hamilton product b a: with a = i and b = j that is j i = -k.
    const quaternion r = quaternion_multiply({1, 0, 0, 0}, {0, 1, 0, 0});
    EXPECT_FLOAT_EQ(r.x, 0.0f);
    EXPECT_FLOAT_EQ(r.y, 0.0f);
    // The sign is the point of the test: the textbook order i j would give +1.
    EXPECT_FLOAT_EQ(r.z, -1.0f);
    EXPECT_FLOAT_EQ(r.w, 0.0f);
}

TEST(d3dx_maths, quaternion_rotates_vector_like_its_matrix)
{
    // q x (v, 0) x conjugate (q) with Hamilton products; with D3DX's product order
    // that is multiply (conjugate (q), multiply ((v, 0), q)).
    const quaternion q = quaternion_rotation_axis({0, 1, 0}, k_pi / 2);
    // The vector travels as a quaternion with w = 0.
    const quaternion v{1, 0, 0, 0};
    const quaternion r = quaternion_multiply(quaternion_conjugate(q), quaternion_multiply(v, q));
    // The same result as rotation_y gives for a quarter turn of the x axis.
    expect_near({r.x, r.y, r.z}, {0, 0, -1}, "rotated");
    // A rotation keeps the scalar part at 0, so anything else means the product is wrong.
    EXPECT_NEAR(r.w, 0, k_eps);
}

TEST(d3dx_maths, quaternion_from_matrix_round_trips)
{
    // One rotation for each branch of the conversion (trace positive, then x, y or z largest).
    const quaternion samples[] = {
        quaternion_rotation_axis({1, 1, 0}, 0.5f),
        quaternion_rotation_axis({1, 0, 0}, 3.0f),
        quaternion_rotation_axis({0, 1, 0.1f}, 3.0f),
        quaternion_rotation_axis({0.1f, 0, 1}, 3.0f),
    };
    for (const auto& q : samples) {
        const matrix m = matrix_rotation_quaternion(q);
        expect_near(matrix_rotation_quaternion(quaternion_rotation_matrix(m)), m, "round trip");
    }
}

TEST(d3dx_maths, perspective_fov_lh)
{
    const matrix p = matrix_perspective_fov_lh(k_pi / 2, 4.0f / 3.0f, 1, 101);
    // The y scale is cot(45 degrees) = 1 and the x scale is 1 / (4/3) = 0.75. Depth uses 101 /
    // (101 - 1) = 1.01 and -1 * 1.01.
    const matrix expected{0.75f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0};
    expect_near(p, expected, "projection");
    // The near plane maps to depth 0, the far plane to 1.
    EXPECT_NEAR(vec3_transform_coord({0, 0, 1}, p).z, 0, k_eps);
    // After the divide by w = 101 this is (101 * 1.01 - 1.01) / 101 = 1.
    EXPECT_NEAR(vec3_transform_coord({0, 0, 101}, p).z, 1, k_eps);
}

TEST(d3dx_maths, look_at_lh)
{
    // From (0, 0, -5) toward the origin: the view only moves the world by 5 along z.
    expect_near(matrix_look_at_lh({0, 0, -5}, {0, 0, 0}, {0, 1, 0}), matrix_translation(0, 0, 5), "ahead");
    // Looking along +x from the origin: +x is ahead (z), +z is to the left (-x).
    const matrix v = matrix_look_at_lh({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // The three checks together fix each axis of the view, so a mirrored basis would fail.
    expect_near(vec3_transform_coord({1, 0, 0}, v), {0, 0, 1}, "ahead axis");
    expect_near(vec3_transform_coord({0, 0, 1}, v), {-1, 0, 0}, "left axis");
    expect_near(vec3_transform_coord({0, 1, 0}, v), {0, 1, 0}, "up axis");
}

TEST(d3dx_maths, inverse)
{
    const matrix m = matrix_scaling(2, 4, 0.5f) * matrix_rotation_axis({1, 2, 3}, 0.9f) * matrix_translation(3, -1, 7);
    float determinant = 0;
    const auto inverse = matrix_inverse(m, &determinant);
    ASSERT_TRUE(inverse.has_value());
    // Only the scaling contributes: 2 * 4 * 0.5 = 4, while rotation and translation have
    // determinant 1.
    EXPECT_NEAR(determinant, 4.0f, 1e-4f);
    expect_near(m * *inverse, matrix_identity(), "m x inverse");

    // A zero scale flattens one axis, so no inverse exists and the result is empty.
    EXPECT_FALSE(matrix_inverse(matrix_scaling(1, 0, 1)).has_value());
}

TEST(d3dx_maths, decompose_gives_scale_rotation_translation)
{
    const quaternion q = quaternion_rotation_axis({0, 1, 1}, 1.2f);
    // The factors are in the order the decomposition assumes: scale, then rotation, then
    // translation.
    const matrix m = matrix_scaling(2, 3, 4) * matrix_rotation_quaternion(q) * matrix_translation(1, 2, 3);
    vector3 scale, translation;
    quaternion rotation;
    ASSERT_TRUE(matrix_decompose(scale, rotation, translation, m));
    expect_near(scale, {2, 3, 4}, "scale");
    expect_near(translation, {1, 2, 3}, "translation");
    expect_near(matrix_rotation_quaternion(rotation), matrix_rotation_quaternion(q), "rotation");
    // With one axis scaled to zero, its direction is lost and no rotation can be recovered.
    EXPECT_FALSE(matrix_decompose(scale, rotation, translation, matrix_scaling(0, 1, 1)));
}

TEST(d3dx_maths, slerp_takes_the_shorter_arc)
{
    const quaternion a = quaternion_identity();
    const quaternion b = quaternion_rotation_axis({0, 0, 1}, k_pi / 2);
    // Halfway between no turn and 90 degrees is 45 degrees about z.
    const quaternion half = quaternion_slerp(a, b, 0.5f);
    expect_near(matrix_rotation_quaternion(half), matrix_rotation_z(k_pi / 4), "half way");
    // -b is the same rotation; the blend still goes the short way.
    const quaternion nb{-b.x, -b.y, -b.z, -b.w};
    // The dot product of a and -b is about -0.71. Without a sign flip the blend would take the
    // long arc and stop at a turn of -135 degrees.
    expect_near(matrix_rotation_quaternion(quaternion_slerp(a, nb, 0.5f)), matrix_rotation_z(k_pi / 4), "negated");
}

TEST(d3dx_maths, vector_helpers)
{
    expect_near(vec3_cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1}, "cross");
    EXPECT_FLOAT_EQ(vec3_dot({1, 2, 3}, {4, 5, 6}), 32);
    expect_near(vec3_normalize({3, 0, 4}), {0.6f, 0, 0.8f}, "normalize");
    // The zero vector has no direction; it comes back as zero and not as a division by zero.
    expect_near(vec3_normalize({0, 0, 0}), {0, 0, 0}, "normalize zero");
    expect_near(vec3_lerp({0, 0, 0}, {2, 4, 6}, 0.25f), {0.5f, 1, 1.5f}, "lerp");
    // Catmull-Rom passes through the inner points.
    const vector3 p0{0, 0, 0}, p1{1, 2, 0}, p2{3, 3, 1}, p3{4, 0, 2};
    expect_near(vec3_catmull_rom(p0, p1, p2, p3, 0), p1, "at 0");
    expect_near(vec3_catmull_rom(p0, p1, p2, p3, 1), p2, "at 1");
    // Evenly spaced points on a line keep the curve on that line, so the middle lies at 1.5.
    const vector2 c = vec2_catmull_rom({0, 0}, {1, 1}, {2, 2}, {3, 3}, 0.5f);
    EXPECT_NEAR(c.x, 1.5f, k_eps);
    EXPECT_NEAR(c.y, 1.5f, k_eps);
    // Compared exactly, with no tolerance.
    EXPECT_EQ(-vector2(1, -2), vector2(-1, 2));
    EXPECT_EQ(vector2(3, -6) / 3, vector2(1, -2));
}

TEST(d3dx_maths, ortho_off_center_maps_the_box_to_clip_space)
{
    // Bottom is 768 and top is 0, so y grows downwards as in screen pixels. The y scale is 2 / (0
    // - 768), which takes y = 0 to 1 and y = 768 to -1.
    const matrix m = matrix_ortho_off_center_lh(0, 1024, 768, 0, 0, 1);
    expect_near(vec3_transform_coord({0, 0, 0}, m), {-1, 1, 0}, "top left");
    // The opposite corner lies on the far plane, so this also checks that depth 1 stays 1.
    expect_near(vec3_transform_coord({1024, 768, 1}, m), {1, -1, 1}, "bottom right");
}
