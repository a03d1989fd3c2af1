/*
 * Checks the modifiers that bonuses bring, from the factory that makes one for a kind to its
 * effect on bat, balls, bricks, score and lives. A modifier enters through pick_up_modifier(),
 * which ends or succeeds those in the list whose group is in its replaces() mask, and then
 * activates it. After that update_modifiers() drives it with the absolute time and removes it once
 * it is finished, and route_button() passes presses and releases on. The arena is never stepped
 * here, so queued bricks, shots and carriers stay where a modifier put them and can be checked.
 */
#include "game/world/bonus_modifiers.h"

#include "engine/audio/sound_slot_map.h"
#include "engine/core/compat.h"
#include "engine/render/camera.h"
#include "game/world/arena.h"
#include "game/world/ball.h"
#include "game/world/bat.h"
#include "game/world/brick.h"
#include "game/world/weapon_modifiers.h"
#include "world_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using world_test::seconds;

class bonus_modifiers_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        bat_model model;
        model.m_skin_model = m_services.skin_model(L"bat/test", 0);
        // The track lies at z = -8, and steering to 0.5 puts the bat in the middle of it, at x =
        // 0.
        m_arena.m_bat = std::make_shared<bat>(m_services, model, d3dx::vector3{-10, 0, -8}, d3dx::vector3{10, 0, -8});
        m_arena.m_bat->m_control = 0.5f;
        m_visual->m_hud_text = L"%.1f";
    }

    std::shared_ptr<modifier> make(int kind)
    {
        // The strike is a local, so its address is good for the length of the factory call and no
        // longer. Kinds other than lightning get a null pointer in its place.
        lightning_strike strike;
        strike.m_sound = m_services.sound(L"sound/lightning");
        return make_bonus_modifier({kind, &bonus_modifier_specs[static_cast<std::size_t>(kind)], &m_arena, m_visual,
                                    kind == bonus::k_lightning ? &strike : nullptr});
    }
    // Fails the running test when the kind gives another class, but still returns the null
    // pointer, so a caller that goes on to use it would crash.
    template <class T>
    std::shared_ptr<T> make_as(int kind)
    {
        auto m = std::dynamic_pointer_cast<T>(make(kind));
        EXPECT_NE(m, nullptr) << kind;
        return m;
    }
    std::shared_ptr<ball> add_ball(float x = 0.0f, float y = 0.0f, d3dx::vector2 direction = {0.0f, 1.0f},
                                   float speed = 10.0f)
    {
        auto b = std::make_shared<ball>(d3dx::vector2(x, y), direction, speed, m_ball_config, m_services);
        m_arena.m_balls.push_back(b);
        return b;
    }
    std::shared_ptr<brick> add_brick(float x, float y, float base = 0.0f)
    {
        brick_init init;
        init.m_type = m_type;
        init.m_box = vask::oriented_box3({0.4f, 0.25f, 0.4f}, d3dx::quaternion(), {0.0f, 0.0f, 0.0f});
        // The box has a half height of 0.25, so lifting its centre by base + 0.25 puts the
        // underside at the base height.
        init.m_placement = d3dx::matrix_translation(x, base + 0.25f, y);
        auto b = make_brick(init, m_services, nullptr);
        b->set_base_height(base);
        m_arena.m_bricks.push_back(b);
        return b;
    }
    // Pick-up, update and button calls go straight to the modifier list with a time in seconds. A
    // test therefore chooses its own moments and must keep them rising.
    void pick_up(const std::shared_ptr<modifier>& m, double t)
    {
        pick_up_modifier(m_arena.m_modifiers, m, m_frame, seconds(t));
    }
    void update(double t) { update_modifiers(m_arena.m_modifiers, m_frame, seconds(t)); }
    void button(double t, bool pressed) { route_button(m_arena.m_modifiers, seconds(t), pressed); }
    bat& paddle() { return *m_arena.m_bat; }

    world_test::file_server m_files;
    world_test::services m_services;
    vask::sound_slot_map m_sounds;
    play_counters m_play{3, 100};
    // The arena is given the services, the sounds and the counters, so these have to be declared
    // above it. The counters begin with 3 lives and 100 points.
    arena m_arena{m_services, 0, &m_sounds, &m_play};
    std::shared_ptr<bonus_carrier_visual> m_visual = std::make_shared<bonus_carrier_visual>();
    std::shared_ptr<ball_config> m_ball_config = std::make_shared<ball_config>();
    std::shared_ptr<brick_type> m_type = std::make_shared<brick_type>();
    vask::camera_matrices m_frame{};
};

// Flags are 3 for kinds that act once and 2 for those that last. A lasting kind has a group bit
// and replaces its own group, so one of a sort runs at a time. Magnet and weapons, bits 16 and 17,
// also replace each other. The speed and score kinds name a bit to replace but belong to no group
// themselves.
TEST_F(bonus_modifiers_test, every_kind_makes_its_class_with_its_flags_and_masks)
{
    constexpr std::uint32_t none = 0;
    const auto bit = [](int b) { return std::uint32_t(1) << b; };
    struct kase {
        int m_kind;
        bool (*m_is)(const modifier*);
        int m_flags;
        std::uint32_t m_group;
        std::uint32_t m_replaces;
    };
// A lambda without captures turns into a plain function pointer, which lets each row of the table
// carry its own type check.
#define IS(T) [](const modifier* m) { return dynamic_cast<const T*>(m) != nullptr; }
    const kase cases[] = {
        {bonus::k_magnet, IS(magnet_modifier), 2, bit(16), bit(16) | bit(17)},
        {bonus::k_laser, IS(weapon_modifier), 2, bit(17), bit(16) | bit(17)},
        {bonus::k_rocket, IS(weapon_modifier), 2, bit(17), bit(16) | bit(17)},
        {bonus::k_minigun, IS(weapon_modifier), 2, bit(17), bit(16) | bit(17)},
        {bonus::k_multiple_balls, IS(multiple_balls_modifier), 3, none, none},
        {bonus::k_scale_minus, IS(bat_scaling_modifier), 3, none, none},
        {bonus::k_scale_plus, IS(bat_scaling_modifier), 3, none, none},
        {bonus::k_speed_up, IS(ball_speed_modifier), 3, none, bit(21)},
        {bonus::k_speed_down, IS(ball_speed_modifier), 3, none, bit(21)},
        {bonus::k_score_plus, IS(score_modifier), 3, none, bit(19)},
        {bonus::k_score_minus, IS(score_modifier), 3, none, bit(19)},
        {bonus::k_extra_life, IS(extra_life_modifier), 3, none, none},
        {bonus::k_next_level, IS(next_level_modifier), 3, none, none},
        {bonus::k_explosive_ball, IS(ball_state_modifier), 3, none, none},
        {bonus::k_acid_ball, IS(ball_state_modifier), 3, none, none},
        {bonus::k_no_explosive_ball, IS(ball_state_modifier), 3, none, none},
        {bonus::k_no_acid_ball, IS(ball_state_modifier), 3, none, none},
        {bonus::k_crazy_balls, IS(crazy_balls_modifier), 2, bit(23), bit(23)},
        {bonus::k_lightning, IS(lightning_modifier), 2, bit(26), bit(26)},
        {bonus::k_score_magnet, IS(score_magnet_modifier), 2, bit(24), bit(24)},
        {bonus::k_freeze, IS(bat_freeze_modifier), 2, bit(22), bit(22)},
        {bonus::k_guard_band, IS(guard_band_modifier), 2, bit(25), bit(25)},
        {bonus::k_small_ball, IS(ball_size_modifier), 3, none, none},
        {bonus::k_big_ball, IS(ball_size_modifier), 3, none, none},
        {bonus::k_score_blob0, IS(score_modifier), 3, none, bit(19)},
        {bonus::k_score_blob1, IS(score_modifier), 3, none, bit(19)},
        {bonus::k_score_blob2, IS(score_modifier), 3, none, bit(19)},
    };
#undef IS
    // Ties the table to the number of kinds, so a new kind fails here until it gets a row.
    ASSERT_EQ(std::size(cases), std::size_t(k_bonus_kind_count));
    for (const kase& k : cases) {
        SCOPED_TRACE(k.m_kind);
        const auto m = make(k.m_kind);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(k.m_is(m.get()));
        EXPECT_EQ(m->flags(), k.m_flags);
        EXPECT_EQ(m->group(), k.m_group);
        EXPECT_EQ(m->replaces(), k.m_replaces);
    }
    // The constructor values that tell kinds of one class apart.
    struct weapon_case {
        int m_kind;
        int m_tag;
        int m_id;
        std::size_t m_projectile;  // minigun, rocket, laser
    } const weapons[] = {{bonus::k_minigun, 1, 3, 0}, {bonus::k_rocket, 0, 2, 1}, {bonus::k_laser, 0, 1, 2}};
    for (const weapon_case& w : weapons) {
        const auto m = make_as<weapon_modifier>(w.m_kind);
        EXPECT_EQ(m->m_shot_tag, w.m_tag);
        EXPECT_EQ(m->m_weapon_id, w.m_id);
        // Compares pointers: the weapon must use the arena's own projectile kind and not a copy of
        // it.
        EXPECT_EQ(m->m_kind, m_arena.m_projectile_kinds[w.m_projectile]);
        EXPECT_EQ(m->m_shots_left, m_arena.m_projectile_kinds[w.m_projectile]->m_ammo);
    }
    // The state modifiers work with bits, 1 for explosive and 2 for acid, held in one mask to set
    // and one to clear.
    EXPECT_EQ(make_as<ball_state_modifier>(bonus::k_acid_ball)->m_set, 2);
    EXPECT_EQ(make_as<ball_state_modifier>(bonus::k_no_explosive_ball)->m_clear, 1);
    EXPECT_EQ(make_as<ball_speed_modifier>(bonus::k_speed_down)->m_amount, -3.0f);
    EXPECT_EQ(make_as<bat_scaling_modifier>(bonus::k_scale_minus)->m_step, -1);
    EXPECT_EQ(make_as<ball_size_modifier>(bonus::k_big_ball)->m_step, 1);
    const auto lightning = make_as<lightning_modifier>(bonus::k_lightning);
    EXPECT_EQ(lightning->m_strikes_left, 2);
    EXPECT_EQ(lightning->m_strike_effect, L"lightning");
}

// The arena makes modifiers through the function it is given, so the maker has to be set before a
// bonus is created.
TEST_F(bonus_modifiers_test, the_factory_builds_carriers_that_carry_the_kinds_modifier)
{
    m_arena.set_modifier_maker(make_bonus_modifier);
    const auto carrier = m_arena.create_bonus(bonus::k_magnet, 0, {});
    ASSERT_NE(carrier, nullptr);
    EXPECT_NE(dynamic_cast<magnet_modifier*>(carrier->modifier().get()), nullptr);
}

// Taking 150 from 100 points stops at 0 and does not go below. The extra life counts at the
// pick-up, and its modifier leaves the list at the next update, which writes the line with 0.
TEST_F(bonus_modifiers_test, counters_change_by_the_rules_and_are_logged)
{
    world_test::log_capture logs({"game"});
    logs.clear();
    pick_up(make(bonus::k_score_plus), 2.5);
    EXPECT_EQ(m_play.m_score, 100);  // the carrier's points are the arena's to credit
    auto minus = make_as<score_modifier>(bonus::k_score_minus);
    minus->m_amount = -150;
    pick_up(minus, 3);
    EXPECT_EQ(m_play.m_score, 0);
    pick_up(make(bonus::k_extra_life), 4);
    EXPECT_EQ(m_play.m_lives, 4);
    update(5);
    EXPECT_TRUE(m_arena.m_modifiers.empty());
    EXPECT_EQ(logs.text(),
              "game: Score modifier activate (2.5): 1, amount: 0\n"
              "game: Score modifier activate (3): 1, amount: -150\n"
              "game: Extra life modifier activate (4): 1\n"
              "game: Extra life modifier activate (5): 0\n");
}

// A step is 3 either way, and the result is held within 8 and 38: 36 + 3 becomes 38 and 10 - 3
// becomes 8. The lower limit also lifts a ball that was slower, so "speed down" takes it from 5 to
// 8. Sizes have the levels 0 to 2 with radii 0.24, 0.4 and 0.6, and a ball begins at level 1.
TEST_F(bonus_modifiers_test, ball_speed_and_size_are_clamped)
{
    const struct {
        int m_kind;
        float m_before;
        float m_after;
    } speeds[] = {{bonus::k_speed_up, 36, 38}, {bonus::k_speed_up, 20, 23}, {bonus::k_speed_down, 10, 8},
                  {bonus::k_speed_down, 5, 8}};
    for (const auto& k : speeds) {
        m_arena.m_balls.clear();
        add_ball()->m_speed = k.m_before;
        pick_up(make(k.m_kind), 1);
        EXPECT_EQ(m_arena.m_balls.front()->m_speed, k.m_after) << k.m_before;
    }

    const struct {
        std::vector<int> m_kinds;
        int m_level;
        float m_radius;
    } sizes[] = {
        {{bonus::k_big_ball, bonus::k_big_ball}, 2, 0.6f},
        {{bonus::k_big_ball, bonus::k_big_ball, bonus::k_big_ball}, 2, 0.6f},
        {{bonus::k_small_ball, bonus::k_small_ball}, 0, 0.24f},
        {{bonus::k_small_ball, bonus::k_big_ball}, 1, 0.4f},
    };
    for (const auto& k : sizes) {
        m_arena.m_balls.clear();
        const auto b = add_ball();
        for (int kind : k.m_kinds)
            pick_up(make(kind), 1);
        EXPECT_EQ(b->m_size_level, k.m_level);
        EXPECT_FLOAT_EQ(b->m_radius, k.m_radius);
    }
}

// The steps build on each other with the same two balls, so each row also shows that the state it
// does not name is left as it was.
TEST_F(bonus_modifiers_test, ball_states_are_set_and_cleared_independently_on_every_ball)
{
    const auto a = add_ball();
    const auto b = add_ball();
    const struct {
        int m_kind;
        bool m_explosive;
        bool m_acid;
    } steps[] = {{bonus::k_explosive_ball, true, false},
                 {bonus::k_acid_ball, true, true},
                 {bonus::k_no_explosive_ball, false, true},
                 {bonus::k_no_acid_ball, false, false}};
    for (const auto& k : steps) {
        pick_up(make(k.m_kind), 1);
        for (const auto& x : {a, b}) {
            EXPECT_EQ(x->m_explosive, k.m_explosive) << k.m_kind;
            EXPECT_EQ(x->m_acid, k.m_acid) << k.m_kind;
        }
    }
}

// The counts fit two copies for each ball that was there before, with the limit looked at after
// every copy. From 2 balls the first gives two, which makes 4, and the second gives one more,
// which makes 5 and ends it. With 5 balls one copy is still added. The copies are not copied in
// turn, so 1 becomes 3 and not more.
TEST_F(bonus_modifiers_test, multiple_balls_adds_turned_copies_until_more_than_four_are_in_play)
{
    const struct {
        std::size_t m_before;
        std::size_t m_after;
    } cases[] = {{1, 3}, {2, 5}, {3, 5}, {4, 5}, {5, 6}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.m_before);
        m_arena.m_balls.clear();
        for (std::size_t i = 0; i < k.m_before; ++i)
            add_ball(static_cast<float>(i), 2.0f);
        pick_up(make(bonus::k_multiple_balls), 1);
        EXPECT_EQ(m_arena.m_balls.size(), k.m_after);
    }

    // The copies keep the first ball's place, speed, states and size, not its craze,
    // and head off turned by -120 and -240 degrees.
    m_arena.m_balls.clear();
    const auto b = add_ball(1.0f, 2.0f, {0.0f, 1.0f}, 17.0f);
    b->set_acid(true);
    b->set_explosive(true);
    // The level is set without touching the radius, so the 0.6 expected below shows that a copy
    // works out its radius from the level.
    b->m_size_level = 2;
    b->m_crazy = true;
    pick_up(make(bonus::k_multiple_balls), 3);
    ASSERT_EQ(m_arena.m_balls.size(), 3u);
    const float s = std::sqrt(3.0f) / 2.0f;
    const d3dx::vector2 directions[] = {{s, -0.5f}, {-s, -0.5f}};
    // Copies are added at the end of the list, so they follow the first ball in the order in which
    // they were made.
    auto it = std::next(m_arena.m_balls.begin());
    for (const d3dx::vector2& d : directions) {
        const ball& copy = **it++;
        EXPECT_NEAR(copy.m_direction.x, d.x, 1e-5f);
        EXPECT_NEAR(copy.m_direction.y, d.y, 1e-5f);
        EXPECT_EQ(copy.m_x, 1.0f);
        EXPECT_EQ(copy.m_y, 2.0f);
        EXPECT_EQ(copy.m_speed, 17.0f);
        EXPECT_TRUE(copy.m_acid && copy.m_explosive);
        EXPECT_FALSE(copy.m_crazy);
        EXPECT_EQ(copy.m_size_level, 2);
        EXPECT_FLOAT_EQ(copy.m_radius, 0.6f);
        EXPECT_EQ(copy.m_start, seconds(3));
    }
}

// Target levels are compared because no update runs here, so the blend toward them has not begun.
// Every case starts from level 2 after reset(): one step up gives 3, and five steps either way
// stop at 4 or 0.
TEST_F(bonus_modifiers_test, bat_scaling_moves_the_width_level_within_0_to_4)
{
    const struct {
        int m_kind;
        int m_times;
        int m_level;
    } cases[] = {{bonus::k_scale_plus, 1, 3}, {bonus::k_scale_plus, 5, 4}, {bonus::k_scale_minus, 5, 0}};
    for (const auto& k : cases) {
        paddle().reset();
        for (int i = 0; i < k.m_times; ++i)
            pick_up(make(k.m_kind), 1);
        EXPECT_EQ(paddle().m_target_width_level, k.m_level) << k.m_kind << " x" << k.m_times;
    }
}

// The bricks are queued and not removed, in the order of the arena's list, so an iterator can walk
// along with the queue.
TEST_F(bonus_modifiers_test, next_level_queues_every_brick_without_a_push)
{
    for (float x : {0.0f, 2.0f, 4.0f})
        add_brick(x, 5.0f);
    pick_up(make(bonus::k_next_level), 1);
    ASSERT_EQ(m_arena.m_pending_destroy.size(), 3u);
    auto brick = m_arena.m_bricks.begin();
    for (const pending_destruction& p : m_arena.m_pending_destroy) {
        EXPECT_EQ(p.m_brick, brick++);
        EXPECT_EQ(p.m_push_x, 0.0f);
        EXPECT_EQ(p.m_push_y, 0.0f);
    }
}

// The craze starts at the ball's last update, 0.75, and not at the pick-up, so the first turn
// covers the ball's whole next frame. One craze lasts 10 s. The second comes after 3 s and takes
// over the 7 that are left, which makes 17 and ends at 4 + 17 = 21.
TEST_F(bonus_modifiers_test, crazy_balls_twice_stay_crazy_through_the_change_and_end_once)
{
    const auto b = add_ball();
    b->m_last_update = seconds(0.75);
    pick_up(make(bonus::k_crazy_balls), 1);
    EXPECT_TRUE(b->m_crazy);
    EXPECT_EQ(b->m_crazy_start, seconds(0.75));
    update(4);
    b->m_last_update = seconds(4);
    const auto second = make_as<crazy_balls_modifier>(bonus::k_crazy_balls);
    pick_up(second, 4);
    ASSERT_EQ(m_arena.m_modifiers.size(), 1u);
    EXPECT_TRUE(b->m_crazy);
    EXPECT_EQ(b->m_crazy_start, seconds(0.75));  // the wobble goes on undisturbed
    EXPECT_FLOAT_EQ(second->remaining(), 17.0f);
    update(20.5);
    EXPECT_TRUE(b->m_crazy);
    update(21);
    EXPECT_TRUE(m_arena.m_modifiers.empty());
    EXPECT_FALSE(b->m_crazy);
}

// A freeze lasts 2 s. The second comes at 2 with 1 s left, so it has 3 and ends at 5. The frozen
// flag must hold across the change, or the bat could move for a moment.
TEST_F(bonus_modifiers_test, bat_freeze_holds_the_bat_and_its_effect_until_it_ends)
{
    pick_up(make(bonus::k_freeze), 1);
    EXPECT_TRUE(paddle().m_flags & bat::k_frozen);
    ASSERT_EQ(m_services.effects_named(L"bat_freeze").size(), 1u);
    const auto first_effect = m_services.effects_named(L"bat_freeze")[0];
    EXPECT_EQ(first_effect->m_start, seconds(1));
    EXPECT_EQ(first_effect->m_placements, 1);
    EXPECT_EQ(first_effect->m_transform.m[3][0], paddle().power_up_matrix().m[3][0]);
    update(2);
    // The successor sets the flag and an effect of its own again at once.
    const auto second = make_as<bat_freeze_modifier>(bonus::k_freeze);
    pick_up(second, 2);
    EXPECT_TRUE(paddle().m_flags & bat::k_frozen);
    // One count is this test's own pointer and the other the record, so the first modifier has let
    // go of its effect.
    EXPECT_EQ(first_effect.use_count(), 2);  // only the services' record is left
    EXPECT_FLOAT_EQ(second->remaining(), 3.0f);
    update(4.9);
    EXPECT_TRUE(paddle().m_flags & bat::k_frozen);
    update(5);
    EXPECT_FALSE(paddle().m_flags & bat::k_frozen);
    EXPECT_EQ(second->m_freeze_effect, nullptr);
}

// Sixteen seconds each: at 10 the first has 6 left, which gives the second 22 and an end at 32.
// The first is removed without its "DE-activate" step, which would clear the magnet flag and drop
// the held ball. When the last one ends, both of these happen.
TEST_F(bonus_modifiers_test, a_second_magnet_extends_the_first_and_keeps_the_held_balls)
{
    world_test::log_capture logs({"game"});
    logs.clear();
    const auto b = add_ball(0.0f, -7.0f);
    pick_up(make(bonus::k_magnet), 0);
    EXPECT_TRUE(paddle().m_flags & bat::k_magnet);
    // The hit goes to the bat directly and needs the magnet flag to be set already, or the ball
    // would bounce off.
    paddle().on_ball_hit(b, {0.0f, -7.5f}, {0.0f, 1.0f});
    ASSERT_EQ(paddle().m_held_balls.size(), 1u);
    update(10);
    const auto second = make_as<magnet_modifier>(bonus::k_magnet);
    pick_up(second, 10);
    EXPECT_TRUE(paddle().m_flags & bat::k_magnet);
    EXPECT_EQ(paddle().m_held_balls.size(), 1u);
    EXPECT_FLOAT_EQ(second->remaining(), 22.0f);
    update(31.9);
    EXPECT_EQ(m_arena.m_modifiers.size(), 1u);
    update(32);
    EXPECT_TRUE(m_arena.m_modifiers.empty());
    EXPECT_FALSE(paddle().m_flags & bat::k_magnet);
    EXPECT_TRUE(paddle().m_held_balls.empty());
    EXPECT_TRUE(b->m_free);
    EXPECT_EQ(logs.text(),
              "game: Magnet activate (0): 1\n"
              "game: bonus-effect: 0x10000 removed\n"
              "game: Magnet activate (10): 1\n"
              "game: Magnet DE-activate (32): 0\n");
}

// The model is sampled once at the pick-up, at 0, and once at each update. Started at 1 with an
// animation of 2 s, the time at 4.5 is 3.5 modulo 2 = 1.5.
TEST_F(bonus_modifiers_test, attached_models_are_posed_from_their_start_modulo_the_animation)
{
    // Without a skinned model nothing is posed.
    pick_up(make(bonus::k_magnet), 1);
    update(2);
    EXPECT_TRUE(m_services.m_sampled_times.empty());
    // Emptying the list by hand keeps the next modifier from succeeding this one.
    m_arena.m_modifiers.clear();

    m_visual->m_skin_model = m_services.skin_model(L"gem", 2);
    m_services.m_lengths[L"gem"] = 2.0f;
    m_services.m_bones[L"gem"] = {"root", "tip"};
    for (int kind : {bonus::k_magnet, bonus::k_score_magnet, bonus::k_rocket}) {
        SCOPED_TRACE(kind);
        m_services.m_sampled_times.clear();
        const auto m = make(kind);
        pick_up(m, 1);
        update(4.5);
        EXPECT_EQ(m_services.m_sampled_times, (std::vector<float>{0.0f, 1.5f}));
        const attached_model* model = nullptr;
        // The classes that own a model have no common base for it, so the cast that fits finds it.
        if (const auto* x = dynamic_cast<const magnet_modifier*>(m.get()))
            model = &x->m_model;
        else if (const auto* y = dynamic_cast<const score_magnet_modifier*>(m.get()))
            model = &y->m_model;
        else if (const auto* z = dynamic_cast<const weapon_modifier*>(m.get()))
            model = &z->m_model;
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->m_pose.size(), 2u);
        m_arena.m_modifiers.clear();
    }
}

// Press and release both free the held balls, since a ball may be caught while the button is down.
// The magnet itself goes on, so the flag stays set.
TEST_F(bonus_modifiers_test, the_magnet_lets_go_on_every_button_change)
{
    pick_up(make(bonus::k_magnet), 0);
    for (bool pressed : {true, false}) {
        const auto b = add_ball(0.0f, -7.0f);
        paddle().on_ball_hit(b, {0.0f, -7.5f}, {0.0f, 1.0f});
        button(1, pressed);
        EXPECT_TRUE(paddle().m_held_balls.empty()) << pressed;
        EXPECT_TRUE(b->m_free) << pressed;
    }
    EXPECT_TRUE(paddle().m_flags & bat::k_magnet);
}

// Unlike a second magnet, a weapon really ends the first one: the flag is cleared and the held
// ball set free. One modifier is left after each pick-up.
TEST_F(bonus_modifiers_test, the_magnet_and_a_weapon_end_each_other)
{
    pick_up(make(bonus::k_magnet), 0);
    const auto b = add_ball(0.0f, -7.0f);
    paddle().on_ball_hit(b, {0.0f, -7.5f}, {0.0f, 1.0f});
    pick_up(make(bonus::k_laser), 1);
    EXPECT_FALSE(paddle().m_flags & bat::k_magnet);
    EXPECT_TRUE(paddle().m_held_balls.empty());
    EXPECT_TRUE(b->m_free);
    ASSERT_EQ(m_arena.m_modifiers.size(), 1u);
    EXPECT_NE(dynamic_cast<weapon_modifier*>(m_arena.m_modifiers.front().get()), nullptr);

    pick_up(make(bonus::k_magnet), 2);
    ASSERT_EQ(m_arena.m_modifiers.size(), 1u);
    EXPECT_NE(dynamic_cast<magnet_modifier*>(m_arena.m_modifiers.front().get()), nullptr);
    EXPECT_TRUE(paddle().m_flags & bat::k_magnet);
}

// A blob keeps its speed and gets a new direction; anything else on the way down is not steered.
// The expected velocities are written for speed 3 and scaled afterwards, because the carrier
// starts with (1, -3), whose length is sqrt(10).
TEST_F(bonus_modifiers_test, the_score_magnet_steers_blobs_toward_the_bat_at_their_speed)
{
    const d3dx::vector2 bat_at = paddle().box().m_centre;
    const float s = std::sqrt(3.0f) / 2.0f;
    const struct {
        int m_kind;
        d3dx::vector2 m_offset;  // from the bat
        d3dx::vector2 m_velocity;
    } cases[] = {
        // The bat not steeply below: down at 30 degrees toward its side.
        {bonus::k_score_blob0, {-6.0f, 2.0f}, {3.0f * s, -1.5f}},
        {bonus::k_score_blob1, {6.0f, 2.0f}, {-3.0f * s, -1.5f}},
        {bonus::k_score_blob2, {0.0f, -2.0f}, {0.0f, -3.0f}},
        // Steeply below: straight at it.
        {bonus::k_score_blob0, {-1.0f, 4.0f}, {3.0f * 0.24253562f, -3.0f * 0.9701425f}},
        // Within 0.5, or not a blob: left alone.
        {bonus::k_score_blob0, {0.3f, 0.3f}, {1.0f, -3.0f}},
        {bonus::k_magnet, {-6.0f, 2.0f}, {1.0f, -3.0f}},
    };
    auto magnet = make(bonus::k_score_magnet);
    pick_up(magnet, 0);
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.m_offset.x << ", " << k.m_offset.y);
        m_arena.m_carriers.clear();
        auto c = std::make_shared<bonus_carrier>(m_visual, m_services, &m_arena, nullptr, k.m_kind,
                                                 vask::oriented_box{});
        c->m_position = bat_at + k.m_offset;
        c->m_velocity = {1.0f, -3.0f};
        m_arena.m_carriers.push_back(c);
        // The modifier is updated directly, so the carrier does not move and its velocity can be
        // compared with the place it was given.
        magnet->update(m_frame, seconds(1));
        // An x of exactly 1 marks the rows in which the velocity stays as it was; they are
        // compared unscaled.
        const float scale = k.m_velocity.x == 1.0f ? 1.0f : std::sqrt(10.0f) / 3.0f;  // the speed is kept
        EXPECT_NEAR(c->m_velocity.x, k.m_velocity.x * scale, 1e-5f);
        EXPECT_NEAR(c->m_velocity.y, k.m_velocity.y * scale, 1e-5f);
    }
}

// Bricks close to the target get a push of 0.875, and beyond 0.8 it falls off as 0.7 / distance.
// The two meet at 0.8, where 0.7 / 0.8 = 0.875. The target and a brick almost on top of it get no
// push, as there is no direction to take from so short a distance.
TEST_F(bonus_modifiers_test, lightning_strikes_a_random_brick_and_what_touches_its_circle)
{
    const auto near = add_brick(0.5f, 5.0f);        // 0.5 away: the full push
    const auto target = add_brick(0.0f, 5.0f);
    const auto touching = add_brick(1.0f, 5.2f);    // beyond 0.8: 0.7 / distance
    const auto far = add_brick(4.0f, 5.0f, 0.75f);  // out of reach, but the highest base
    const auto beside = add_brick(0.005f, 5.0f);    // within 0.01: no direction
    (void)far;
    // The target is the brick at rand() modulo the brick count.
    vask::crt_rand_reset();
    const int pick = vask::crt_rand() % 5;
    vask::crt_rand_reset();
    std::vector<std::shared_ptr<brick>> bricks(m_arena.m_bricks.begin(), m_arena.m_bricks.end());
    ASSERT_EQ(bricks[static_cast<std::size_t>(pick)], target) << "move the target to index " << pick;

    pick_up(make(bonus::k_lightning), 1);
    struct hit {
        std::shared_ptr<brick> m_brick;
        d3dx::vector2 m_push;
    };
    const float d = std::sqrt(1.0f + 0.04f);
    const hit expected[] = {{near, {0.875f, 0.0f}},
                            {target, {0.0f, 0.0f}},
                            {touching, {0.7f / d / d, 0.7f * 0.2f / d / d}},
                            {beside, {0.0f, 0.0f}}};
    ASSERT_EQ(m_arena.m_pending_destroy.size(), std::size(expected));
    auto p = m_arena.m_pending_destroy.begin();
    for (const hit& h : expected) {
        EXPECT_EQ(*p->m_brick, h.m_brick);
        EXPECT_NEAR(p->m_push_x, h.m_push.x, 1e-5f);
        EXPECT_NEAR(p->m_push_y, h.m_push.y, 1e-5f);
        ++p;
    }
    const auto effects = m_services.effects_named(L"lightning");
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->m_transform.m[3][0], 0.0f);
    // The effect stands at the target in x and z, but its height is the highest base among the
    // bricks, which here belongs to the far one.
    EXPECT_EQ(effects[0]->m_transform.m[3][1], 0.75f);
    EXPECT_EQ(effects[0]->m_transform.m[3][2], 5.0f);
    EXPECT_EQ(m_arena.m_effects.size(), 1u);
    EXPECT_EQ(world_test::entry_name(m_sounds.slots().at(8).m_pending), L"sound/lightning");

    // The second strike waits for the interval; then the lightning is over.
    m_arena.m_pending_destroy.clear();
    update(1.5);
    EXPECT_TRUE(m_arena.m_pending_destroy.empty());
    update(2);
    // The bricks are still in the arena's list, so the second strike finds a target. It is also
    // the last of the two, and the modifier leaves in the same update.
    EXPECT_FALSE(m_arena.m_pending_destroy.empty());
    EXPECT_TRUE(m_arena.m_modifiers.empty());
}

// A strike without a target still uses up its turn, at 1 and at 2, so the lightning ends at its
// usual time and makes no effect.
TEST_F(bonus_modifiers_test, lightning_without_bricks_only_counts_down)
{
    pick_up(make(bonus::k_lightning), 1);
    ASSERT_EQ(m_arena.m_modifiers.size(), 1u);
    update(2);
    EXPECT_TRUE(m_arena.m_modifiers.empty());
    EXPECT_TRUE(m_services.effects_named(L"lightning").empty());
    EXPECT_TRUE(m_arena.m_pending_destroy.empty());
}

TEST_F(bonus_modifiers_test, a_weapon_fires_once_per_press_and_automatically_while_held)
{
    world_test::log_capture logs({"game"});
    logs.clear();
    // The minigun: 60 shots, every 150 ms while held, over after 8.5 s.
    const auto gun = make_as<weapon_modifier>(bonus::k_minigun);
    pick_up(gun, 1);
    button(1.1, true);
    ASSERT_EQ(m_arena.m_projectiles.size(), 1u);
    const projectile& shot = *m_arena.m_projectiles.front();
    EXPECT_EQ(shot.m_x, paddle().position().x);
    // Shots live in the flat field, so the bat's z becomes the shot's y.
    EXPECT_EQ(shot.m_y, paddle().position().z);
    EXPECT_EQ(shot.m_shot_tag, 1);
    EXPECT_EQ(shot.m_start, seconds(1.1));
    EXPECT_EQ(gun->m_shots_left, 59);
    // A late frame fires once; the stamp catches up over the next frames.
    update(1.6);
    update(1.61);
    update(1.62);
    update(1.63);
    EXPECT_EQ(m_arena.m_projectiles.size(), 4u);
    button(1.7, false);
    // After the release, time alone fires nothing, although the next shot has long been due. Four
    // of the 60 shots are used.
    update(2.5);
    EXPECT_EQ(m_arena.m_projectiles.size(), 4u);
    EXPECT_EQ(gun->m_shots_left, 56);
    // A stay effect half a unit above the bat and the shot's sound in slot 5 each shot.
    const auto stays = m_services.effects_named(L"shot_stay");
    ASSERT_EQ(stays.size(), 4u);
    EXPECT_EQ(stays[0]->m_transform.m[3][1], paddle().position().y + 0.5f);
    EXPECT_EQ(world_test::entry_name(m_sounds.slots().at(5).m_pending), L"sound/shot");
    EXPECT_NE(logs.text().find("game: Weapon shoot (1.1): 1\n"), std::string::npos);
    // The lifetime ends it.
    update(9.4);
    EXPECT_EQ(m_arena.m_modifiers.size(), 1u);
    // Picked up at 1, the gun ends at 9.5 with 56 shots unused.
    update(9.5);
    EXPECT_TRUE(m_arena.m_modifiers.empty());
}

TEST_F(bonus_modifiers_test, weapon_ammunition_rules)
{
    // The rocket: unlimited ("ammo" -1), no autofire, no lifetime.
    const auto rocket = make_as<weapon_modifier>(bonus::k_rocket);
    pick_up(rocket, 0);
    // Three presses without a release between them give three shots, so firing follows the press
    // and not a change of state. The count stays at -1 because an unlimited weapon does not count
    // down.
    for (int i = 0; i < 3; ++i)
        button(1 + i, true);
    update(100);
    EXPECT_EQ(m_arena.m_projectiles.size(), 3u);
    EXPECT_EQ(rocket->m_shots_left, -1);
    EXPECT_FALSE(rocket->finished());

    // A laser after a minigun starts afresh; a minigun after a minigun adds its shots.
    m_arena.m_modifiers.clear();
    pick_up(make(bonus::k_minigun), 0);
    button(0, true);
    const auto laser = make_as<weapon_modifier>(bonus::k_laser);
    pick_up(laser, 0.01);
    EXPECT_EQ(laser->m_shots_left, 1);
    m_arena.m_modifiers.clear();
    pick_up(make(bonus::k_minigun), 0);
    button(0, true);
    const auto again = make_as<weapon_modifier>(bonus::k_minigun);
    pick_up(again, 0.01);
    // The first gun had fired one of its 60, so 59 carry over to the second gun and make 119. The
    // laser above gets none of them, though it replaces the gun as well.
    EXPECT_EQ(again->m_shots_left, 60 + 59);

    // With "ammo" 0 the weapon is over at once.
    m_files.set(L"config/projectile_config.sp", "laser { ammo 0 }\n");
    arena empty(m_services, 0, nullptr, &m_play);
    const auto spent = make_bonus_modifier({bonus::k_laser, &bonus_modifier_specs[bonus::k_laser], &empty, m_visual,
                                            nullptr});
    pick_up_modifier(empty.m_modifiers, spent, m_frame, seconds(1));
    update_modifiers(empty.m_modifiers, m_frame, seconds(1));
    EXPECT_TRUE(empty.m_modifiers.empty());
}

// Making the hold is enough to take the ball back: it is no longer launched and sits 0.5 right of
// the bat's centre, with a gap of 0.03 above it. Its direction is set then, from that offset, and
// kept while the bat carries it along.
TEST_F(bonus_modifiers_test, the_hold_keeps_a_ball_on_the_bat_until_the_first_press)
{
    const auto b = add_ball(3.0f, 3.0f, {1.0f, 0.0f});
    b->m_launched = true;
    const auto hold = std::make_shared<ball_hold_modifier>(b, m_arena.m_bat);
    const float x = paddle().position().x + 0.5f;
    const float y = paddle().position().z + paddle().m_half_height + b->m_radius + 0.03f;
    EXPECT_FALSE(b->m_launched);
    EXPECT_FLOAT_EQ(b->m_x, x);
    EXPECT_FLOAT_EQ(b->m_y, y);
    const d3dx::vector2 d = paddle().bounce_direction(x).m_direction;
    EXPECT_EQ(b->m_direction.x, d.x);
    m_arena.add_modifier(hold);
    paddle().m_control = 0.75f;
    update(1);
    EXPECT_FLOAT_EQ(b->m_x, paddle().position().x + 0.5f);
    EXPECT_EQ(b->m_direction.x, d.x);  // the direction is not recomputed
    // A release does not launch the ball, so a button still down from before cannot start play
    // when it is let go.
    button(2, false);
    EXPECT_FALSE(hold->finished());
    button(2, true);
    EXPECT_TRUE(b->m_launched);
    update(3);
    EXPECT_TRUE(m_arena.m_modifiers.empty());
}

// The counter lives in the arena, and each pick-up adds 1 to it. The successor leaves the count
// alone and takes over the one place in the list.
TEST_F(bonus_modifiers_test, a_second_guard_band_adds_a_step_and_the_band_ends_when_used_up)
{
    pick_up(make(bonus::k_guard_band), 1);
    EXPECT_EQ(m_arena.m_guard_band, 1);
    pick_up(make(bonus::k_guard_band), 2);
    EXPECT_EQ(m_arena.m_guard_band, 2);
    ASSERT_EQ(m_arena.m_modifiers.size(), 1u);
    // Stands for a bounce off the band, which uses up one step. The modifier has no part in it: it
    // sees the counter at its next update and ends when nothing is left.
    m_arena.guard_band_change(-1);
    update(3);
    EXPECT_EQ(m_arena.m_modifiers.size(), 1u);
    m_arena.guard_band_change(-1);
    update(4);
    EXPECT_TRUE(m_arena.m_modifiers.empty());
}

}  // namespace
