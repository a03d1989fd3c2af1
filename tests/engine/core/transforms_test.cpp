/*
 * Checks the matrices and oriented boxes built from a rotation, a position and a scale. Most tests
 * send a probe point through the finished matrix and compare where it lands, so the order of the
 * steps is tested rather than single matrix elements. The box tests then check that its axes turn
 * the same way as a placement matrix made from the same quaternion.
 */
#include "engine/core/transforms.h"

#include <gtest/gtest.h>

#include <string>

using namespace vask;
using d3dx::quaternion;
using d3dx::vector3;

namespace {

// Quarter turns go through sine and cosine in float, so zeros come out only nearly zero.
constexpr float k_eps = 1e-5f;
const float k_quarter = d3dx::k_pi / 2;

// Left-handed, row vectors: a quarter turn about y takes x to -z and z to x.
const quaternion k_quarter_about_y = d3dx::quaternion_rotation_axis({0, 1, 0}, k_quarter);
// Takes x to y and y to -x.
const quaternion k_quarter_about_z = d3dx::quaternion_rotation_axis({0, 0, 1}, k_quarter);

// The text in what names the table row, since the rows of a table share one call.
void expect_near(const vector3& actual, const vector3& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, k_eps) << what;
    EXPECT_NEAR(actual.y, expected.y, k_eps) << what;
    EXPECT_NEAR(actual.z, expected.z, k_eps) << what;
}

struct point_case {
    const char* name;
    vector3 point;
    vector3 expected;
};

}  // namespace

TEST(transforms, transform_to_matrix_rotates_then_scales_then_translates)
{
    struct row {
        const char* name;
        transform t;
        point_case probe;
    };
    // The three factors differ on purpose: with equal ones, turning first or scaling first would
    // give the same point.
    const vector3 scale{2, 3, 4};
    const vector3 position{10, 20, 30};
    // In the first turning row x goes to (0, 0, -1), the z factor makes it (0, 0, -4), and the
    // position moves it to (10, 20, 26).
    const row rows[] = {
        {"identity", {{}, {}, {1, 1, 1}}, {"point", {1, 2, 3}, {1, 2, 3}}},
        {"scale, move", {{}, position, scale}, {"point", {1, 1, 1}, {12, 23, 34}}},
        {"origin goes to the position", {k_quarter_about_y, position, scale}, {"origin", {0, 0, 0}, position}},
        // Scaling first would give (10, 20, 28) and (14, 20, 30).
        {"turn, scale, move", {k_quarter_about_y, position, scale}, {"x", {1, 0, 0}, {10, 20, 26}}},
        {"turn, scale, move", {k_quarter_about_y, position, scale}, {"z", {0, 0, 1}, {12, 20, 30}}},
    };
    for (const auto& r : rows)
        expect_near(d3dx::vec3_transform_coord(r.probe.point, transform_to_matrix(r.t)), r.probe.expected,
                    std::string(r.name) + ", " + r.probe.name);
}

TEST(transforms, a_default_transform_gives_the_identity)
{
    // Passes only if the default scale is 1 on each axis; a zero scale would collapse the matrix.
    EXPECT_TRUE(d3dx::matrix_is_identity(transform_to_matrix({})));
}

TEST(transforms, matrix_rotation_translation_rotates_then_translates)
{
    struct row {
        const char* name;
        vector3 translation;
        quaternion rotation;
        point_case probe;
    };
    // The turned x is (0, 0, -1), and moving it by (5, 0, 0) gives (5, 0, -1).
    const row rows[] = {
        {"identity rotation", {1, 2, 3}, {}, {"x", {1, 0, 0}, {2, 2, 3}}},
        // Moving first would give (0, 0, -6).
        {"quarter turn about y", {5, 0, 0}, k_quarter_about_y, {"x", {1, 0, 0}, {5, 0, -1}}},
        {"quarter turn about y", {5, 0, 0}, k_quarter_about_y, {"origin", {0, 0, 0}, {5, 0, 0}}},
    };
    for (const auto& r : rows)
        expect_near(d3dx::vec3_transform_coord(r.probe.point, matrix_rotation_translation(r.translation, r.rotation)),
                    r.probe.expected, std::string(r.name) + ", " + r.probe.name);
}

// The rotation shows up in the axes only. Half extents are measured along those axes, so they stay
// as given, and the centre is not turned about the origin.
TEST(transforms, oriented_box3_turns_the_unit_axes_and_keeps_extents_and_centre)
{
    struct row {
        const char* name;
        quaternion rotation;
        vector3 axes[3];
    };
    const row rows[] = {
        {"identity", {}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"quarter turn about y", k_quarter_about_y, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
        {"quarter turn about z", k_quarter_about_z, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
    };
    const vector3 half_extents{0.99f, 0.5f, 0.99f};
    const vector3 centre{3, 0, 4};
    for (const auto& r : rows) {
        const oriented_box3 box(half_extents, r.rotation, centre);
        expect_near(box.m_half_extents, half_extents, std::string(r.name) + ", half extents");
        expect_near(box.m_centre, centre, std::string(r.name) + ", centre");
        for (int i = 0; i < 3; ++i)
            expect_near(box.m_axes[i], r.axes[i], std::string(r.name) + ", axis " + std::to_string(i));
    }
}

TEST(transforms, oriented_box3_axes_follow_the_placement_matrix)
{
    // The box and the model it bounds must turn alike for any rotation.
    const quaternion q = d3dx::quaternion_rotation_yaw_pitch_roll(0.3f, 0.5f, 0.7f);
    const oriented_box3 box({1, 1, 1}, q, {});
    // The scale is 1, so the turned unit vectors keep their length and can be compared with the
    // box axes directly.
    const d3dx::matrix m = transform_to_matrix({q, {7, 8, 9}, {1, 1, 1}});
    const vector3 units[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        // vec3_transform_normal leaves out the translation, so the position (7, 8, 9) does not
        // disturb the comparison.
        expect_near(box.m_axes[i], d3dx::vec3_transform_normal(units[i], m), "axis " + std::to_string(i));
        EXPECT_NEAR(d3dx::vec3_length(box.m_axes[i]), 1.0f, k_eps);
        // The index wraps round, which covers the pairs 0-1, 1-2 and 2-0.
        EXPECT_NEAR(d3dx::vec3_dot(box.m_axes[i], box.m_axes[(i + 1) % 3]), 0.0f, k_eps);
    }
}

TEST(transforms, a_default_oriented_box3_has_the_unit_axes)
{
    const oriented_box3 box;
    expect_near(box.m_axes[0], {1, 0, 0}, "axis 0");
    expect_near(box.m_axes[1], {0, 1, 0}, "axis 1");
    expect_near(box.m_axes[2], {0, 0, 1}, "axis 2");
}
