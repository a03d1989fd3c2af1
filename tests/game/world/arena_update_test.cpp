/*
 * Runs whole arena frames on a small field and checks what they leave behind: ball directions and
 * places, bricks and balls moved to other lists, counters and pending sounds. A case calls
 * field(), adds bricks, balls or shots, and then lets step() or run() move the clock m_now on
 * while the arena updates. Sounds are read back by slot number through pending(). Effects are read
 * from the record in m_services, which outlives a call of field(), so a case that counts effects
 * in a loop has to empty that record itself.
 */
#include "game/world/arena.h"

#include "play_field.h"

#include <cmath>
#include <limits>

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

// At 66 units a second a frame of 0.5 s covers 33 units, while the brick is 17 units from the
// start, so a check of the end position alone would miss it. The contact has to be found along the
// path. The short frame of 1/60 s moves the ball 1.1 units and covers the ordinary case.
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
        // The loop ends at the first dying brick. Forty frames are enough even for the shortest
        // step: 40 / 60 s at 66 units a second is 44 units.
        for (int i = 0; i < 40 && m_arena->m_dying_bricks.empty(); ++i) {
            step(k.dt);
            EXPECT_LT(b->m_y, 20.0f) << k.dt;
        }
        EXPECT_TRUE(target->m_destroying) << k.dt;
        EXPECT_LT(b->m_direction.y, 0.0f) << k.dt;
    }
}

// The ball falls from y = 3 at speed 10, so 0.25 s would carry it 2.5 units, down to the bat. The
// same hit then either sends it off or leaves it held, and in neither case may it count as lost.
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
            // The bounce points from a spot 2.01 below the bat's half height of 0.1 toward the
            // ball. One unit right of the centre gives (1, 2.11), which has x = 0.428 after
            // scaling to length 1.
            const d3dx::vector2 expected = vask::normalize2({1.0f, 0.1f + 2.01f});
            EXPECT_NEAR(b->m_direction.x, expected.x, 1e-5f);
            EXPECT_GT(b->m_y, 1.1f);
        }
    }
}

// Both balls are equally far behind the bat line at y = 0.5, and the direction alone decides: the
// one going down is lost, the one going up stays in play. As a ball remains, the sound is
// "ball_gone" and not "ball_lost".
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
    // A lost ball stays in m_lost_balls for two seconds so that its loss can play out. After 2.1 s
    // the arena must have dropped it.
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

// At x = 150 and y = 0.5 the ball meets two conditions for a loss in the same frame. It must move
// to the lost list once, and the second ball must not be taken along with it.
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
    // This modifier starts at 10.00 with a lifetime of 0.05 s, so it outlives the frame at 10.04
    // and ends in the one at 10.08.
    auto timed = std::make_shared<world_test::recording_modifier>("timed", journal, 2, 1, 1, 0.05);
    auto silent = std::make_shared<world_test::recording_modifier>("silent", journal, 3, 2, 2);
    m_arena->add_modifier(timed);
    m_arena->add_modifier(silent);
    timed->start(m_now);
    silent->start(m_now);
    // Starting the modifiers has already written to the journal; those entries are dropped so that
    // the comparison begins with the first frame.
    journal.clear();
    step(0.04);
    m_arena->on_button(m_now, true);
    step(0.04);
    m_arena->clear_modifiers();
    // The order is part of the check. A modifier that runs out is ended right after its own
    // update, before the next one is updated, and the press reaches "timed" but not "silent". The
    // last entry still carries 10.08 because the clock does not move after the second step.
    EXPECT_EQ(journal, (std::vector<std::string>{"timed.update@10.04", "silent.update@10.04", "timed.press@10.04",
                                                  "timed.update@10.08", "timed.activate-none@10.08",
                                                  "silent.update@10.08", "silent.activate-none@10.08"}));
    EXPECT_TRUE(m_arena->m_modifiers.empty());
}

}  // namespace

namespace {

class arena_shots : public world_test::play_field {
protected:
    // Makes a shot with a kind of its own, so that changing strength or damage in one call cannot
    // alter another shot. It is started at the current clock before the arena gets it. At speed 30
    // a step of 0.2 s carries it 6 units.
    std::shared_ptr<projectile> fire(float x, float y, int strength, int damage = 1)
    {
        auto kind = std::make_shared<projectile_kind>();
        kind->m_radius = 0.1f;
        kind->m_speed = 30.0f;
        kind->m_damage = damage;
        kind->m_strength = strength;
        auto shot = std::make_shared<projectile>(kind, d3dx::vector2(x, y), m_services, 0);
        shot->start(m_now);
        m_arena->add_projectile(shot);
        return shot;
    }
};

// The shot flies from y = 8 to at most 14, past the bricks at 10 and 12, and the one at (8, 25) is
// out of its way. With strength 2 the second brick uses it up, so the projectile list is empty
// afterwards.
TEST_F(arena_shots, a_piercing_shot_destroys_the_recorded_bricks_farthest_first)
{
    field();
    // The collecting sweep records the shapes that came nearer in shape order, so the
    // far brick is made first.
    const auto far = add_brick(0.0f, 12.0f);
    const auto near = add_brick(0.0f, 10.0f);
    add_brick(8.0f, 25.0f);
    fire(0.0f, 8.0f, 2);
    step(0.2);
    EXPECT_TRUE(far->m_destroying);
    EXPECT_TRUE(near->m_destroying);
    EXPECT_TRUE(m_arena->m_projectiles.empty());
    EXPECT_TRUE(m_arena->m_brick_shot);
    ASSERT_EQ(m_arena->m_carriers.size(), 2u);
    // A shot throws its carriers straight on.
    EXPECT_EQ(m_arena->m_carriers.front()->m_velocity.x, 0.0f);
    // m_brick_shot tells about one frame: a step without a hit clears it again.
    step(0.01);
    EXPECT_FALSE(m_arena->m_brick_shot);
}

// Damage 1 against resistance 3 leaves 2, so the brick stands and plays its hit sound. The shot
// has used one of its two hits and flies on, while the other shot, fired at y = 28 with strength
// 0, ends at the wall.
TEST_F(arena_shots, a_strong_brick_takes_the_damage_and_a_wall_spends_the_shot)
{
    field();
    m_type->m_resistance = 3;
    const auto strong = add_brick(0.0f, 10.0f);
    const auto shot = fire(0.0f, 8.0f, 2);
    fire(5.0f, 28.0f, 0);
    step(0.2);
    EXPECT_FALSE(strong->m_destroying);
    EXPECT_EQ(strong->m_resistance_left, 2);
    EXPECT_EQ(pending(brick::k_hit_slot), L"brick_hit");
    ASSERT_EQ(m_arena->m_projectiles.size(), 1u);
    EXPECT_EQ(m_arena->m_projectiles.front(), shot);
    EXPECT_EQ(shot->m_pierce_count, 1);
    EXPECT_GT(shot->m_y, 13.0f);  // flew on through the brick
}

class arena_balls : public world_test::play_field {};

// An acid ball destroys the brick and keeps its direction; an explosive one turns and takes the
// neighbour 2.2 units away with it. The neighbour counts in m_bricks_destroyed but not in
// m_bricks_by_ball, which stays 1. The brick at x = 8 is beyond the explosion.
TEST_F(arena_balls, acid_passes_through_bricks_and_explosions_take_the_neighbours)
{
    const struct {
        bool acid;
        bool explosive;
        int destroyed;
        bool turned;
    } cases[] = {
        {false, false, 1, true},
        {true, false, 1, false},
        {false, true, 2, true},
    };
    for (const auto& k : cases) {
        m_services.m_effects.clear();
        field();
        // A ball's hit destroys a brick whatever its hit points.
        m_type->m_resistance = 5;
        const auto hit = add_brick(0.0f, 10.0f);
        const auto neighbour = add_brick(2.2f, 10.0f);
        add_brick(8.0f, 10.0f);
        const auto b = add_ball(0.0f, 8.0f, {0.0f, 1.0f}, 10.0f);
        b->m_acid = k.acid;
        b->m_explosive = k.explosive;
        step(0.2);
        EXPECT_TRUE(hit->m_destroying);
        EXPECT_EQ(m_arena->m_bricks_destroyed, k.destroyed) << k.acid << k.explosive;
        EXPECT_EQ(m_arena->m_bricks_by_ball, 1);
        EXPECT_EQ(b->m_direction.y < 0.0f, k.turned) << k.acid << k.explosive;
        EXPECT_EQ(m_services.effects_named(L"expl_hit").size(), k.explosive ? 1u : 0u);
        if (k.explosive) {
            EXPECT_TRUE(neighbour->m_destroying);
            // The neighbour's carrier is pushed away from the explosion.
            EXPECT_NEAR(m_arena->m_carriers.back()->m_velocity.x, 1.0f, 1e-5f);
        }
    }
}

// The drop has a part that grows with the fall time and one that grows with its square. At 0.1 s
// it is 0.02 + 0.003, which gives 4.977; at 0.2 s it is 0.04 + 0.012, which gives 4.925. At the
// ground the height is set to exactly 0 and the fall ends.
TEST_F(arena_balls, a_falling_brick_drops_by_its_fall_time_each_frame)
{
    field();
    const auto b = add_brick(0.0f, 10.0f, 1.0f, 0.5f, 5.0f);
    b->m_falling = true;
    b->m_fall_start = m_now;
    step(0.1);
    EXPECT_NEAR(b->m_base_height, 5.0f - 0.02f - 0.003f, 1e-5f);
    step(0.1);
    EXPECT_NEAR(b->m_base_height, 4.977f - 0.04f - 0.012f, 1e-5f);
    run(3.0);
    EXPECT_EQ(b->m_base_height, 0.0f);
    EXPECT_FALSE(b->m_falling);
}

// A base height of 0.02 is already enough to let a ball pass. In 0.5 s it flies from y = 8 to 13,
// through the brick's place.
TEST_F(arena_balls, a_raised_brick_is_not_solid)
{
    field();
    const auto raised = add_brick(0.0f, 10.0f, 1.0f, 0.5f, 0.02f);
    const auto b = add_ball(0.0f, 8.0f, {0.0f, 1.0f}, 10.0f);
    step(0.5);
    EXPECT_FALSE(raised->m_destroying);
    EXPECT_GT(b->m_y, 12.0f);
}

TEST_F(arena_balls, the_guard_band_bounces_balls_until_its_counter_runs_out)
{
    field();
    add_brick(0.0f, 28.0f);
    // Steering to 0 puts the bat at the left end of its track, out of reach of the balls at x = 5,
    // so the guard band alone can turn them.
    m_arena->m_bat->m_control = 0.0f;
    m_arena->guard_band_change(2);
    const auto band = m_services.effects_named(L"guard_band");
    ASSERT_EQ(band.size(), 1u);
    EXPECT_EQ(band[0]->m_transform.m[3][2], 0.9f);
    for (int bounce = 1; bounce <= 2; ++bounce) {
        const auto b = add_ball(5.0f, 2.0f, {0.0f, -1.0f}, 10.0f);
        step(0.2);
        EXPECT_GT(b->m_direction.y, 0.0f) << bounce;
        EXPECT_EQ(m_arena->m_guard_band, 2 - bounce);
        EXPECT_EQ(pending(2), L"sound/ball_bounce_border");
        m_arena->m_balls.clear();
    }
    EXPECT_FALSE(m_arena->m_guard_band_effect);
    // With the band used up, the same ball reaches about y = 0 in the first frame. The loss is
    // looked for after a second, short frame.
    add_ball(5.0f, 2.0f, {0.0f, -1.0f}, 10.0f);
    step(0.2);
    step(0.01);
    EXPECT_EQ(m_arena->m_lost_balls.size(), 1u);
}

// Degenerate frames, a ball in a wall's corner, many balls in one spot, bricks all in
// one place, a full list of shots and a steering value that is not a number: every
// ball stays in the field or is lost, and every frame ends.
TEST_F(arena_balls, bad_input_keeps_every_ball_in_the_field_or_loses_it)
{
    field();
    for (int i = 0; i < 30; ++i)
        add_brick(0.0f, 15.0f);
    m_arena->settle_bricks();
    for (int i = 0; i < 62; ++i)
        add_ball(3.0f, 12.0f, {0.3f, 1.0f}, ball::k_max_speed);
    add_ball(-9.6f, 29.6f, {-1.0f, 1.0f}, ball::k_max_speed);
    add_ball(9.6f, 29.6f, {1.0f, 0.0f}, ball::k_max_speed);
    EXPECT_EQ(m_arena->m_balls.size(), 64u);
    auto kind = std::make_shared<projectile_kind>();
    kind->m_speed = 30.0f;
    for (int i = 0; i < 64; ++i)
        m_arena->add_projectile(std::make_shared<projectile>(kind, d3dx::vector2(-5.0f, 2.0f), m_services, 0));
    const double frames[] = {0.0, 0.5, 0.0, 1.0 / 60.0, 0.5, 0.5, 1e-7};
    for (int round = 0; round < 6; ++round) {
        // From the fourth round on the steering value is not a number. The bat must still get a
        // finite position, as balls and shots take theirs from it.
        if (round == 3)
            m_arena->m_bat->m_control = std::numeric_limits<float>::quiet_NaN();
        for (double dt : frames) {
            step(dt);
            for (const auto& b : m_arena->m_balls) {
                EXPECT_LE(std::fabs(b->m_x), 100.0f);
                EXPECT_LE(std::fabs(b->m_y), 100.0f);
            }
        }
    }
    EXPECT_TRUE(std::isfinite(m_arena->m_bat->position().x));
    // The sum may fall below 64, since lost balls leave their list after two seconds and the
    // rounds last about nine.
    EXPECT_LE(m_arena->m_balls.size() + m_arena->m_lost_balls.size(), 64u);
    EXPECT_TRUE(m_arena->m_projectiles.empty());
}

// One frame carries out 384 of the 500 requests and 116 bricks stay. The remaining requests are
// dropped, not kept for the next frame, so the pending list is empty afterwards.
TEST_F(arena_balls, a_frame_destroys_at_most_its_hit_capacity)
{
    field();
    for (int i = 0; i < 500; ++i)
        add_brick(0.0f, 15.0f);
    for (auto it = m_arena->m_bricks.begin(); it != m_arena->m_bricks.end(); ++it)
        m_arena->m_pending_destroy.push_back({it, 0.0f, 1.0f});
    step(0.5);
    EXPECT_EQ(m_arena->m_bricks_destroyed, 384);
    EXPECT_EQ(m_arena->m_bricks.size(), 116u);
    EXPECT_TRUE(m_arena->m_pending_destroy.empty());
}

}  // namespace
