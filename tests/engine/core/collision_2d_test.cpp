#include "engine/core/collision_2d.h"

#include <gtest/gtest.h>

#include <cmath>

using vask::circle;
using vask::oriented_box;
using d3dx::vector2;

namespace {

const float k_s = std::sqrt(0.5f);

oriented_box square(float x, float y, float half = 1.0f)
{
    return oriented_box::axis_aligned({x, y}, {half, half});
}

// A square turned by 45 degrees.
oriented_box diamond(float x, float y, float half = 1.0f)
{
    return {{x, y}, {k_s, k_s}, {-k_s, k_s}, {half, half}};
}

void expect_vec2(const vector2& actual, const vector2& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

}  // namespace

TEST(oriented_box, corner_offsets_go_round_from_minus_minus)
{
    const oriented_box box = oriented_box::axis_aligned({5, 5}, {2, 1});
    const vector2 expected[4] = {{-2, -1}, {-2, 1}, {2, 1}, {2, -1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(box.corner_offset(i), expected[i]) << i;

    const oriented_box turned({0, 0}, {0, 1}, {-1, 0}, {2, 1});
    EXPECT_EQ(turned.corner_offset(0), (vector2{1, -2}));
}

TEST(boxes_overlap, separating_axes)
{
    struct row {
        const char* what;
        oriented_box a, b;
        bool expected;
    };
    const row rows[] = {
        {"edges touching", square(0, 0), square(2, 0), true},
        {"corners touching", square(0, 0), square(2, 2), true},
        {"just apart", square(0, 0), square(2.01f, 0), false},
        {"one inside the other", square(0, 0, 3), square(0.5f, 0.5f), true},
        // The bounding squares overlap, the turned square's own axis separates.
        {"turned square off the corner", square(0, 0), diamond(2.3f, 2.3f), false},
        {"turned square on the edge", square(0, 0), diamond(2.3f, 0), true},
        // A long flat box: each of its axes has its own half extent.
        {"flat box reaching a square by its end", oriented_box::axis_aligned({0, 0}, {3, 0.5f}), square(3.5f, 0, 0.6f),
         true},
        {"flat box below a turned square", oriented_box::axis_aligned({0, 0}, {3, 0.5f}), diamond(0, 2), false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(vask::boxes_overlap(r.a, r.b), r.expected) << r.what;
        EXPECT_EQ(vask::boxes_overlap(r.b, r.a), r.expected) << r.what << " (swapped)";
    }
}

TEST(box_circle_overlap, uses_the_centre_axis_at_corners)
{
    struct row {
        const char* what;
        circle c;
        bool expected;
    };
    const row rows[] = {
        {"touching the edge", {2, 0, 1}, true},
        {"near the corner but apart", {1.8f, 1.8f, 1}, false},
        {"over the edge", {1.5f, 0.3f, 0.6f}, true},
        {"centred", {0, 0, 0.1f}, true},
        {"beyond the edge", {2.1f, 0, 1}, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(vask::box_circle_overlap(square(0, 0), r.c), r.expected) << r.what;
}

TEST(sweep_circle_box, reports_the_entry_time_and_normal)
{
    // Edge to edge 5 units apart, speed 10.
    vask::sweep_result result{1.0f, {}, {}};
    ASSERT_TRUE(vask::sweep_circle_box(result, square(10, 0), {3, 0, 1}, {1, 0}, 10, 1));
    EXPECT_FLOAT_EQ(result.m_t, 0.5f);
    EXPECT_EQ(result.m_normal, (vector2{-1, 0}));
    EXPECT_EQ(result.m_motion, (vector2{10, 0}));

    // The same from above, moving down: the normal points up to the circle.
    ASSERT_TRUE(vask::sweep_circle_box(result, square(0, 0), {0, 8, 1}, {0, -1}, 12, 1));
    EXPECT_FLOAT_EQ(result.m_t, 0.5f);
    EXPECT_EQ(result.m_normal, (vector2{0, 1}));
    EXPECT_EQ(result.m_motion, (vector2{0, -12}));
}

TEST(sweep_circle_box, meets_a_turned_box_at_its_corner)
{
    // The corner of the diamond lies at x = 10 - sqrt(2); the circle's front reaches it
    // after 8.586 - 1 units.
    vask::sweep_result result;
    ASSERT_TRUE(vask::sweep_circle_box(result, diamond(10, 0), {0, 0, 1}, {1, 0}, 10, 1));
    EXPECT_NEAR(result.m_t, (10.0f - std::sqrt(2.0f) - 1.0f) / 10.0f, 1e-5f);
    expect_vec2(result.m_normal, {-1, 0});
}

TEST(sweep_circle_box, misses)
{
    struct row {
        const char* what;
        circle c;
        vector2 direction;
        float limit;
    };
    const row rows[] = {
        {"limit before the contact", {3, 0, 1}, {1, 0}, 0.4f},
        {"moving away", {3, 0, 1}, {-1, 0}, 1},
        {"parallel to the face, apart on its normal", {0, 3, 1}, {1, 0}, 5},
        {"passing just above the face", {0, 2.001f, 1}, {1, 0}, 5},
        {"not moving, apart", {3, 0, 1}, {0, 0}, 1},
    };
    for (const auto& r : rows) {
        vask::sweep_result result{7.0f, {}, {}};
        EXPECT_FALSE(vask::sweep_circle_box(result, square(10, 0), r.c, r.direction, 10, r.limit)) << r.what;
        EXPECT_EQ(result.m_t, 7.0f) << r.what << ": result left untouched";
    }
}

TEST(sweep_circle_box, grazing_the_face_counts)
{
    // The circle slides along the top face line: touching is contact, somewhere between
    // the front edge meeting the box's side line and the circle reaching the corner.
    vask::sweep_result result;
    ASSERT_TRUE(vask::sweep_circle_box(result, square(10, 0), {0, 2, 1}, {1, 0}, 10, 1));
    EXPECT_GE(result.m_t, 0.8f);
    EXPECT_LE(result.m_t, 0.9f);
    EXPECT_LT(result.m_normal.x, 0.0f);
    EXPECT_NEAR(d3dx::vec2_length(result.m_normal), 1.0f, 1e-5f);
    // The last axis to be entered is the one through the centres at the start, along
    // (5, -1) / sqrt(26): the box spans [44, 56] / sqrt(26) on it and the circle's
    // near side starts at 1 - 2 / sqrt(26), closing at 50 / sqrt(26) per unit time.
    const float root26 = std::sqrt(26.0f);
    EXPECT_FLOAT_EQ(result.m_t, (46.0f - root26) / 50.0f);
    EXPECT_FLOAT_EQ(result.m_normal.x, -5.0f / root26);
    EXPECT_FLOAT_EQ(result.m_normal.y, 1.0f / root26);
    EXPECT_EQ(result.m_motion, (vector2{10, 0}));
}

TEST(sweep_circle_box, starting_inside_gives_the_push_out_of_the_nearest_face)
{
    struct row {
        const char* what;
        circle c;
        vector2 direction;
        float penetration;
        vector2 normal;
    };
    const oriented_box box = oriented_box::axis_aligned({0, 0}, {2, 1});
    const row rows[] = {
        {"near the top", {0.5f, 0.2f, 0.1f}, {1, 0}, 0.9f, {0, 1}},
        {"near the bottom", {0.5f, -0.5f, 0.1f}, {0, 1}, 0.6f, {0, -1}},
        {"near the right end", {1.7f, 0, 0.1f}, {0, 1}, 0.4f, {1, 0}},
        {"not moving", {-1.9f, 0, 0.2f}, {0, 0}, 0.3f, {-1, 0}},
        {"touching the left end from outside", {-3, 0, 1}, {1, 0}, 0.0f, {-1, 0}},
    };
    for (const auto& r : rows) {
        vask::sweep_result result{1.0f, {}, {}};
        ASSERT_TRUE(vask::sweep_circle_box(result, box, r.c, r.direction, 5, 1)) << r.what;
        EXPECT_NEAR(result.m_t, r.penetration, 1e-5f) << r.what;
        expect_vec2(result.m_normal, r.normal);
        // The motion is the push-out axis itself, so centre + t x motion leaves the box.
        EXPECT_EQ(result.m_motion, result.m_normal) << r.what;
    }
}

TEST(sweep_circle_circle, closing_circles)
{
    const circle still{0, 0, 1};
    vask::circle_contact contact;
    ASSERT_TRUE(vask::sweep_circle_circle(contact, still, {5, 0, 1}, {-2, 0}, 2));
    EXPECT_FLOAT_EQ(contact.m_t, 1.5f);
    EXPECT_FLOAT_EQ(contact.m_x, 1.0f);
    EXPECT_FLOAT_EQ(contact.m_y, 0.0f);

    // The contact point divides the centres by the radii.
    ASSERT_TRUE(vask::sweep_circle_circle(contact, {0, 0, 3}, {0, 10, 1}, {0, -6}, 2));
    EXPECT_FLOAT_EQ(contact.m_t, 1.0f);
    EXPECT_FLOAT_EQ(contact.m_x, 0.0f);
    EXPECT_FLOAT_EQ(contact.m_y, 3.0f);
}

TEST(sweep_circle_circle, touching_at_the_start_meets_at_the_midpoint)
{
    struct row {
        const char* what;
        circle moving;
        vector2 motion;
    };
    const row rows[] = {
        {"closing", {2, 0, 1}, {-1, 0}},
        {"still and overlapping", {1, 1, 1}, {0, 0}},
        {"moving apart but touching", {2, 0, 1}, {1, 0}},
    };
    for (const auto& r : rows) {
        vask::circle_contact contact{9, 9, 9};
        ASSERT_TRUE(vask::sweep_circle_circle(contact, {0, 0, 1}, r.moving, r.motion, 1)) << r.what;
        EXPECT_EQ(contact.m_t, 0.0f) << r.what;
        EXPECT_FLOAT_EQ(contact.m_x, r.moving.m_x / 2) << r.what;
        EXPECT_FLOAT_EQ(contact.m_y, r.moving.m_y / 2) << r.what;
    }
}

// Two points meet where the moving one arrives; dividing by the summed radii would
// give no point at all.
TEST(sweep_circle_circle, two_points_meet_where_the_moving_one_arrives)
{
    vask::circle_contact contact;
    ASSERT_TRUE(vask::sweep_circle_circle(contact, {0, 0, 0}, {4, 0, 0}, {-2, 0}, 5));
    EXPECT_FLOAT_EQ(contact.m_t, 2.0f);
    EXPECT_FLOAT_EQ(contact.m_x, 0.0f);
    EXPECT_FLOAT_EQ(contact.m_y, 0.0f);
    EXPECT_FALSE(vask::sweep_circle_circle(contact, {0, 0, 0}, {4, 1, 0}, {-2, 0}, 5)) << "passing by";
}

TEST(sweep_circle_circle, misses)
{
    struct row {
        const char* what;
        circle moving;
        vector2 motion;
        float limit;
    };
    const row rows[] = {
        {"limit too short", {5, 0, 1}, {-2, 0}, 1},
        {"passing by", {5, 3, 1}, {-2, 0}, 5},
        {"moving apart", {5, 0, 1}, {2, 0}, 5},
        {"still and apart", {5, 0, 1}, {0, 0}, 5},
    };
    for (const auto& r : rows) {
        vask::circle_contact contact;
        EXPECT_FALSE(vask::sweep_circle_circle(contact, {0, 0, 1}, r.moving, r.motion, r.limit)) << r.what;
    }
}

TEST(circle_contains, compares_the_radius_difference_with_the_squared_distance)
{
    struct row {
        float distance;
        float outer, inner;
        bool expected;
    };
    const row rows[] = {
        {1.5f, 3, 1, false},  // 2.25 > 2
        {1.4f, 3, 1, true},   // 1.96 <= 2
        {4.0f, 10, 1, false}, // inside by plain geometry, but 16 > 9
        {0.0f, 1, 1, true},
        {0.0f, 1, 2, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(vask::circle_contains({0, 0, r.outer}, {r.distance, 0, r.inner}), r.expected)
            << r.distance << " " << r.outer << " " << r.inner;
}

TEST(circle_bounce_direction, reflects_about_the_unnormalised_contact_offset)
{
    const circle s{0, 0, 2};
    expect_vec2(vask::circle_bounce_direction({2, 0}, s, {-1, 0}), {1, 0});
    // Not a mirror reflection: the offset of length 2 quadruples the correction.
    const vector2 r{4.2f, -0.8f};
    expect_vec2(vask::circle_bounce_direction({2, 0}, s, {-0.6f, -0.8f}), r / d3dx::vec2_length(r));
    // The reflection vanishes: the direction is turned back.
    expect_vec2(vask::circle_bounce_direction({k_s, 0}, {0, 0, 1}, {1, 0}), {-1, 0});
}
