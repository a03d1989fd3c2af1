/*
 * Checks the bat by itself: how m_control places it on its track, where it sends or holds balls,
 * how its width and pose change over time, and which matrices it gives for drawing. The track runs
 * along x from -10 to 10 at z = 0.5, and that z is the y of the flat play field in which balls
 * move. update() takes the absolute time and stores it, and hits, width changes and clips are
 * timed from the stored value, so an update has to come before the call that depends on it.
 */
#include "game/world/bat.h"

#include "game/world/ball.h"
#include "world_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using world_test::seconds;

class bat_test : public ::testing::Test {
protected:
    bat make_bat(const std::wstring& model_name = L"bat/simple_bat")
    {
        bat_model model;
        // Each clip is a start and a length on one common time line, so the third runs from 5 to
        // 7.4375.
        model.m_clips = {{{0.0f, 2.25f}, {2.28125f, 2.6875f}, {5.0f, 2.4375f}}};
        model.m_skin_model = m_services.skin_model(model_name, 2);
        return bat(m_services, model, {-10.0f, 0.0f, 0.5f}, {10.0f, 0.0f, 0.5f});
    }
    std::shared_ptr<ball> make_ball(float x, float y)
    {
        return std::make_shared<ball>(d3dx::vector2(x, y), d3dx::vector2(0.3f, -1.0f), 10.0f,
                                      std::make_shared<ball_config>(), m_services);
    }

    world_test::services m_services;
};

// The capture must exist before the bat is made, since the lookup and its log lines happen in the
// constructor. The index is the bone's place in the model's list.
TEST_F(bat_test, bones_are_looked_up_and_logged)
{
    m_services.m_bones[L"bat/simple_bat"] = {"root", "bat", "powerUp"};
    const world_test::log_capture logs({"game"});
    make_bat();
    EXPECT_EQ(logs.text(), "game: bat bone index: 1\ngame: powerUp bone index: 2\n");
}

TEST_F(bat_test, the_bounce_depends_only_on_where_the_ball_hit)
{
    bat b = make_bat();
    b.m_control = 0.5f;
    const struct {
        float x;
        float degrees_right;
        float u;
    } cases[] = {
        {0.0f, 0.0f, 0.5f},
        {2.15f, 45.53f, 1.0f},
        {-2.15f, -45.53f, 0.0f},
        {5.0f, 67.12f, 1.0f},
        {-1.075f, -27.0f, 0.25f},
    };
    for (const auto& k : cases) {
        const bat::bounce out = b.bounce_direction(k.x);
        EXPECT_NEAR(d3dx::vec2_length(out.m_direction), 1.0f, 1e-6f);
        EXPECT_NEAR(std::atan2(out.m_direction.x, out.m_direction.y) * 180.0f / d3dx::k_pi, k.degrees_right, 0.1f)
            << k.x;
        EXPECT_NEAR(out.m_hit_position, k.u, 1e-6f) << k.x;
    }
}

// The centre stays half a width, 2.15, away from the ends of the track, so it reaches 7.85 at
// most. Steering values outside 0 to 1 are held at an end, and one that is not a number lands on
// an end too; the absolute value leaves open which.
TEST_F(bat_test, the_centre_stays_on_the_track)
{
    bat b = make_bat();
    for (float control : {0.0f, 1.0f, -3.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()}) {
        b.m_control = control;
        EXPECT_NEAR(std::fabs(b.position().x), 10.0f - 2.15f, 1e-5f) << control;
    }
    const vask::oriented_box box = b.box();
    EXPECT_EQ(box.m_half_extents.x, 2.15f);
    EXPECT_EQ(box.m_half_extents.y, 0.1f);
    EXPECT_EQ(box.m_centre.y, 0.5f);
}

TEST_F(bat_test, a_magnet_holds_balls_at_their_offset_inside_the_track_until_released)
{
    bat b = make_bat();
    b.m_control = 0.5f;
    b.m_flags = bat::k_magnet;
    auto held = make_ball(1.5f, 1.0f);
    b.on_ball_hit(held, {1.5f, 1.0f}, {0.0f, 1.0f});
    EXPECT_FALSE(held->m_free);
    // Track, ball radius, half height of the bat and a gap of 0.01 add up to 1.01.
    EXPECT_NEAR(held->m_y, 0.5f + 0.4f + 0.1f + 0.01f, 1e-6f);

    b.m_control = 0.75f;
    b.update(seconds(1));
    EXPECT_NEAR(held->m_x, b.position().x + 1.5f, 1e-5f);
    b.m_control = 1.0f;
    // The offset is written directly to push the ball past the end: 7.85 + 2 = 9.85 is beyond 10 -
    // 0.4 = 9.6, so the ball is held at 9.6. On the left, -7.85 - 2.5 is held at -9.6 in the same
    // way.
    b.m_held_balls[0].m_offset = 2.0f;
    b.update(seconds(1.1));
    EXPECT_NEAR(held->m_x, 10.0f - held->m_radius, 1e-5f);
    b.m_control = 0.0f;
    b.m_held_balls[0].m_offset = -2.5f;
    b.update(seconds(1.2));
    EXPECT_NEAR(held->m_x, -10.0f + held->m_radius, 1e-5f);

    b.release_balls();
    EXPECT_TRUE(held->m_free);
    EXPECT_TRUE(b.m_held_balls.empty());
    EXPECT_EQ(held->m_direction.x, b.bounce_direction(held->m_x).m_direction.x);
}

// The ball is placed at the x of the contact, 2.0, but its direction and hit position come from
// where it was before, 2.15. That gives nearly 45 degrees and a position of 1; 2.0 would give
// about 0.965.
TEST_F(bat_test, without_the_magnet_a_ball_is_put_on_the_face_and_sent_off)
{
    bat b = make_bat();
    b.m_control = 0.5f;
    b.update(seconds(2));
    auto hit = make_ball(2.15f, 0.7f);
    b.on_ball_hit(hit, {2.0f, 0.9f}, {0.0f, 1.0f});
    EXPECT_TRUE(hit->m_free);
    EXPECT_EQ(hit->m_x, 2.0f);
    EXPECT_NEAR(hit->m_y, 0.5f + 0.1f + 0.4f + 0.011f, 1e-6f);
    EXPECT_NEAR(hit->m_direction.x, hit->m_direction.y, 0.02f);
    EXPECT_EQ(b.m_last_hit, seconds(2));
    EXPECT_EQ(b.m_last_hit_position, 1.0f);
}

// A blend runs from the scale of the moment to that of the target level in 0.3 s. Two steps up aim
// at level 4 with scale 1.2, so halfway it is 1.1, and the half width ends at 2.15 * 1.2 = 2.58. A
// target of -1 means that no blend is running.
TEST_F(bat_test, width_levels_blend_over_three_tenths_and_stay_within_the_table)
{
    bat b = make_bat();
    b.update(seconds(1));
    EXPECT_EQ(b.m_width_level, 2);
    EXPECT_EQ(b.m_target_width_level, -1);
    b.change_width(+1);
    b.change_width(+1);
    b.update(seconds(1.15));
    EXPECT_NEAR(b.m_scale, 1.1f, 1e-5f);
    b.update(seconds(1.3));
    EXPECT_EQ(b.m_width_level, 4);
    EXPECT_NEAR(b.m_half_width, 2.58f, 1e-5f);
    b.change_width(+1);
    b.update(seconds(2));
    EXPECT_EQ(b.m_width_level, 4);

    b.change_width(-1);
    b.update(seconds(2.15));
    const float midway = b.m_scale;
    EXPECT_NEAR(midway, (1.2f + 1.125f) / 2, 1e-5f);
    // A change during a blend starts again from the current scale, so the width does not jump:
    // 1.1625 and 1.0 give 1.08125 halfway.
    b.change_width(-1);
    EXPECT_EQ(b.m_target_width_level, 2);
    b.update(seconds(2.3));
    EXPECT_NEAR(b.m_scale, (midway + 1.0f) / 2, 1e-5f);

    b.reset();
    b.update(seconds(2.75));
    EXPECT_EQ(b.m_width_level, 2);
    EXPECT_NEAR(b.m_scale, 1.0f, 1e-6f);
}

// The wobble peaks 0.15 s after the hit with a push of 0.125 and is over at 0.3 s. It tilts by 8
// degrees at either edge, with opposite signs, and not at all for a hit in the middle.
TEST_F(bat_test, a_hit_wobbles_the_bat_bone_toward_its_side)
{
    EXPECT_NEAR(wobble_at(0.15f, 1.0f).m_degrees, 8.0f, 1e-5f);
    EXPECT_NEAR(wobble_at(0.15f, 0.0f).m_degrees, -8.0f, 1e-5f);
    EXPECT_NEAR(wobble_at(0.15f, 0.5f).m_degrees, 0.0f, 1e-5f);
    EXPECT_NEAR(wobble_at(0.075f, 1.0f).m_push, 0.0625f, 1e-6f);
    EXPECT_NEAR(wobble_at(0.3f, 1.0f).m_push, 0.0f, 1e-6f);

    m_services.m_bones[L"bat/simple_bat"] = {"bat", "powerUp"};
    bat b = make_bat();
    b.m_control = 0.5f;
    b.update(seconds(5));
    b.on_ball_hit(make_ball(2.15f, 0.7f), {2.15f, 0.7f}, {0.0f, 1.0f});
    b.update(seconds(5.15));
    ASSERT_EQ(b.m_pose.size(), 2u);
    EXPECT_NEAR(b.m_pose[0].m[3][2], 0.5f + 0.125f, 1e-5f);
    EXPECT_NEAR(b.m_pose[0].m[0][2], -std::sin(8.0f * d3dx::k_pi / 180), 1e-5f);
}

// A looping clip takes the time modulo its length: 3 - 2.25 = 0.75. Without looping, the time
// stops at the end of the clip, 5 + 2.4375, however long ago it was over.
TEST_F(bat_test, clips_loop_or_hold_their_last_frame)
{
    bat b = make_bat();
    b.update(seconds(3));
    EXPECT_NEAR(m_services.m_sampled_times.back(), 0.75f, 1e-5f);
    b.set_animation(2, false);
    b.update(seconds(13));
    EXPECT_NEAR(m_services.m_sampled_times.back(), 5.0f + 2.4375f, 1e-5f);
}

TEST_F(bat_test, shadows_and_the_power_up_place_use_zero_for_missing_bones)
{
    bat bare = make_bat(L"bat/no_bones");
    bare.m_control = 0.5f;
    bare.update(seconds(1));
    EXPECT_EQ(bare.m_bat_bone, -1);
    const auto shadows = bare.shadow_matrices();
    EXPECT_NEAR(shadows[0].m[3][2], 0.5f, 1e-6f);
    EXPECT_NEAR(shadows[1].m[3][2], 0.5f, 1e-6f);
    EXPECT_NEAR(shadows[0].m[0][0], 5.0f, 1e-6f);
    EXPECT_EQ(bare.power_up_matrix().m[3][2], bare.model_matrix().m[3][2]);

    // The bones are listed in the other order here, so a fixed index would mix them up. The
    // sampled pose puts bone 0 at 0.5 and bone 1 at 1.5, which the shadows add to the track's 0.5.
    m_services.m_bones[L"bat/boned"] = {"powerUp", "bat"};
    bat boned = make_bat(L"bat/boned");
    boned.update(seconds(1));
    EXPECT_NEAR(boned.shadow_matrices()[0].m[3][2], 0.5f + 1.5f, 1e-6f);
    EXPECT_NEAR(boned.shadow_matrices()[1].m[3][2], 0.5f + 0.5f, 1e-6f);
    EXPECT_NEAR(boned.power_up_matrix().m[3][2], 0.5f - 0.2f + 0.5f, 1e-6f);
}

}  // namespace
