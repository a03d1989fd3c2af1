#include "game/world/arena.h"

#include "play_field.h"

#include <cmath>

namespace {

using world_test::seconds;

class arena_update : public world_test::play_field {};

TEST_F(arena_update, a_ball_running_along_x_leaves_a_wall_at_an_angle)
{
    const struct {
        float dx;
        d3dx::vector2 after;
    } cases[] = {
        {1.0f, {-0.957826f, -0.287348f}},
        // The replaced direction still points into the left wall, so a second bounce
        // in the same frame sends it back to the right.
        {-1.0f, {0.957826f, -0.287348f}},
    };
    for (const auto& k : cases) {
        field();
        const auto b = add_ball(8.0f * k.dx, 15.0f, {k.dx, 0.0f});
        step(0.2);
        EXPECT_NEAR(b->m_direction.x, k.after.x, 1e-4f) << k.dx;
        EXPECT_NEAR(b->m_direction.y, k.after.y, 1e-4f) << k.dx;
        EXPECT_LT(std::fabs(b->m_x), 10.0f);
        EXPECT_EQ(pending(2), L"sound/ball_bounce_border");
    }
}

TEST_F(arena_update, a_ball_at_top_speed_never_passes_through_a_thin_brick)
{
    const struct {
        d3dx::vector2 direction;
        double dt;
    } cases[] = {
        {{0.0f, 1.0f}, 0.5}, {{0.0f, 1.0f}, 1.0 / 60.0}, {{0.3f, 1.0f}, 0.5}, {{-0.2f, 1.0f}, 0.25},
    };
    for (const auto& k : cases) {
        field();
        const auto target = add_brick(0.0f, 20.0f, 6.0f, 0.5f);
        const auto b = add_ball(0.0f, 3.0f, k.direction, ball::k_max_speed);
        for (int i = 0; i < 40 && m_arena->m_dying_bricks.empty(); ++i) {
            step(k.dt);
            EXPECT_LT(b->m_y, 20.0f) << k.dt;
        }
        EXPECT_TRUE(target->m_destroying) << k.dt;
        EXPECT_LT(b->m_direction.y, 0.0f) << k.dt;
    }
}

TEST_F(arena_update, the_bat_bounces_by_where_it_was_hit_or_holds_with_the_magnet)
{
    for (const bool magnet : {false, true}) {
        field();
        add_brick(0.0f, 28.0f);
        m_arena->m_bat->update(m_now);
        if (magnet)
            m_arena->m_bat->m_flags |= bat::k_magnet;
        const auto b = add_ball(1.0f, 3.0f, {0.0f, -1.0f}, 10.0f);
        step(0.25);
        EXPECT_EQ(b->m_free, !magnet);
        EXPECT_EQ(pending(4), magnet ? L"sound/ball_attach" : L"sound/ball_bounce_bat");
        EXPECT_TRUE(m_arena->m_lost_balls.empty());
        if (!magnet) {
            const d3dx::vector2 expected = vask::normalize2({1.0f, 0.1f + 2.01f});
            EXPECT_NEAR(b->m_direction.x, expected.x, 1e-5f);
            EXPECT_GT(b->m_y, 1.1f);
        }
    }
}

TEST_F(arena_update, balls_behind_the_bat_line_are_lost_only_while_moving_away)
{
    field();
    add_brick(0.0f, 28.0f);
    const auto away = add_ball(-5.0f, 0.5f, {0.0f, -1.0f});
    const auto back = add_ball(5.0f, 0.5f, {0.2f, 1.0f}, 1.0f);
    step(0.01);
    ASSERT_EQ(m_arena->m_lost_balls.size(), 1u);
    EXPECT_EQ(m_arena->m_lost_balls.front(), away);
    EXPECT_EQ(away->m_lost_state, 1);
    EXPECT_EQ(m_arena->m_balls.front(), back);
    EXPECT_EQ(pending(3), L"sound/ball_gone");
    run(2.1);
    EXPECT_TRUE(m_arena->m_lost_balls.empty());
}

TEST_F(arena_update, the_last_ball_lost_plays_the_loss_sound)
{
    // Two in one frame: the first is "gone", the second (the last) "lost"; the slot
    // keeps the later request.
    for (const int count : {1, 2}) {
        field();
        for (int i = 0; i < count; ++i)
            add_ball(static_cast<float>(i), 0.3f, {0.0f, -1.0f});
        step(0.01);
        EXPECT_TRUE(m_arena->m_balls.empty());
        EXPECT_EQ(m_arena->m_lost_balls.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(pending(3), L"sound/ball_lost");
    }
}

TEST_F(arena_update, a_ball_lost_behind_the_bat_and_outside_the_field_is_lost_once)
{
    field();
    add_ball(150.0f, 0.5f, {0.0f, -1.0f});
    const auto kept = add_ball(0.0f, 15.0f, {0.0f, 1.0f});
    step(0.01);
    EXPECT_EQ(m_arena->m_lost_balls.size(), 1u);
    ASSERT_EQ(m_arena->m_balls.size(), 1u);
    EXPECT_EQ(m_arena->m_balls.front(), kept);
}

TEST_F(arena_update, the_update_calls_the_modifiers_and_routes_the_button)
{
    field();
    std::vector<std::string> journal;
    auto timed = std::make_shared<world_test::recording_modifier>("timed", journal, 2, 1, 1, 0.05);
    auto silent = std::make_shared<world_test::recording_modifier>("silent", journal, 3, 2, 2);
    m_arena->add_modifier(timed);
    m_arena->add_modifier(silent);
    timed->start(m_now);
    silent->start(m_now);
    journal.clear();
    step(0.04);
    m_arena->on_button(m_now, true);
    step(0.04);
    m_arena->clear_modifiers();
    EXPECT_EQ(journal, (std::vector<std::string>{"timed.update@10.04", "silent.update@10.04", "timed.press@10.04",
                                                  "timed.update@10.08", "timed.activate-none@10.08",
                                                  "silent.update@10.08", "silent.activate-none@10.08"}));
    EXPECT_TRUE(m_arena->m_modifiers.empty());
}

}  // namespace
