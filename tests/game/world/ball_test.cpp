/*
 * Checks a ball by itself, without an arena: its speed gain, crazy turning, effects, loss and
 * texture, and how its configuration is read and resolved. A ball takes the absolute time in
 * start(), update() and lose(), and derives durations from the stamps it keeps, so the calls must
 * come in the order of time. Configuration goes through two steps: read_ball_config_desc() turns a
 * parsed file into names, and resolve_ball_config() turns the names into resources through the
 * services.
 */
#include "game/world/ball.h"

#include "engine/core/props_parser.h"
#include "world_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using world_test::seconds;

// Names an effect for each state, so that the services record one when the ball asks for it. A
// ball_config without names makes no effects.
std::shared_ptr<ball_config> effects_config()
{
    auto c = std::make_shared<ball_config>();
    c->m_effect = L"trail";
    c->m_explosive_effect = L"aura_explosive";
    c->m_acid_effect = L"aura_acid";
    c->m_lost_effect = L"ball_lost";
    return c;
}

class ball_test : public ::testing::Test {
protected:
    world_test::services m_services;
    // m_services has to be declared before the ball, since members are built in the order of
    // declaration and the ball is given the services. The direction has length 2 on purpose: the
    // ball must scale it to 1.
    ball m_ball{{0.0f, 0.0f}, {0.0f, 2.0f}, 10.0f, effects_config(), m_services};
};

// The gain is 0.015 a second, so 60 s add 0.9 whether they come as 3600 frames or as one. The
// looser tolerance for the many frames allows for the rounding of that many additions.
TEST_F(ball_test, a_free_ball_gains_speed_whatever_the_frame_steps_and_stops_at_66)
{
    m_ball.start(0);
    EXPECT_FLOAT_EQ(m_ball.m_direction.y, 1.0f);
    for (int frame = 1; frame <= 3600; ++frame)
        m_ball.update(seconds(frame / 60.0));
    EXPECT_NEAR(m_ball.m_speed, 10.9f, 1e-3f);

    ball other({0, 0}, {1, 0}, 10.0f, effects_config(), m_services);
    other.start(0);
    other.update(seconds(60));
    EXPECT_NEAR(other.m_speed, 10.9f, 1e-4f);

    // Without the limit this would become 65.99 + 0.9 = 66.89.
    other.m_speed = 65.99f;
    other.update(seconds(120));
    EXPECT_EQ(other.m_speed, ball::k_max_speed);
    other.m_speed = 80.0f;
    // A held ball gains nothing, but the limit still applies to it: 80 comes down to the top
    // speed.
    other.m_free = false;
    other.update(seconds(121));
    EXPECT_EQ(other.m_speed, ball::k_max_speed);
}

TEST_F(ball_test, a_held_ball_keeps_its_speed)
{
    m_ball.start(0);
    m_ball.m_free = false;
    m_ball.update(seconds(30));
    EXPECT_EQ(m_ball.m_speed, 10.0f);
}

// The turn is counted from straight up toward the right, so (0, 1) becomes (sin a, cos a). For t =
// 0.5 the angle is 3 * sin(cos(1) + 1.5) * 0.5, about 1.34 radians. Here t is both the time since
// the craze began and the length of the frame.
TEST_F(ball_test, a_crazy_ball_turns_by_the_formula_and_stays_unit_length)
{
    m_ball.start(0);
    m_ball.m_crazy = true;
    m_ball.m_crazy_start = 0;
    const double t = 0.5;
    m_ball.update(seconds(t));
    const double a = 3.0 * std::sin(std::cos(2 * t) + 3 * t) * t;
    EXPECT_NEAR(m_ball.m_direction.x, std::sin(a), 1e-5);
    EXPECT_NEAR(m_ball.m_direction.y, std::cos(a), 1e-5);
    // Ten more seconds of small turns would let rounding stretch or shrink the direction, and with
    // it the real speed, if the length were not kept at 1.
    for (int i = 1; i <= 600; ++i)
        m_ball.update(seconds(t + i / 60.0));
    EXPECT_NEAR(d3dx::vec2_length(m_ball.m_direction), 1.0f, 1e-5f);
}

// Setting a flag that is already set must not make a second aura. The aura starts at the ball's
// own time, here 1 s, and clearing the flag lets it go. Without an effect name the flag still
// changes, as the rules of play depend on it.
TEST_F(ball_test, auras_are_made_once_and_the_flags_follow_even_without_effects)
{
    m_ball.start(seconds(1));
    m_ball.set_explosive(true);
    m_ball.set_explosive(true);
    EXPECT_EQ(m_services.effects_named(L"aura_explosive").size(), 1u);
    EXPECT_EQ(m_services.effects_named(L"aura_explosive")[0]->m_start, seconds(1));
    m_ball.set_explosive(false);
    EXPECT_FALSE(m_ball.m_explosive_effect);

    ball plain({0, 0}, {0, 1}, 10.0f, std::make_shared<ball_config>(), m_services);
    plain.set_explosive(true);
    plain.set_acid(true);
    EXPECT_TRUE(plain.m_explosive);
    EXPECT_TRUE(plain.m_acid);
    EXPECT_FALSE(plain.m_explosive_effect);
    EXPECT_FALSE(plain.m_acid_effect);
}

TEST_F(ball_test, the_trail_starts_at_the_clock_origin_the_launch_effect_ends_at_four_seconds)
{
    m_ball.start(seconds(7));
    ASSERT_EQ(m_services.effects_named(L"trail").size(), 1u);
    EXPECT_EQ(m_services.effects_named(L"trail")[0]->m_start, 0);
    m_ball.m_launch_effect = m_services.create_effect(L"launch", seconds(7));
    m_ball.update(seconds(10.9));
    EXPECT_TRUE(m_ball.m_launch_effect);
    m_ball.update(seconds(11));
    EXPECT_FALSE(m_ball.m_launch_effect);
}

// State 1 means that the loss is still playing and state 2 that it is over, with the limit itself,
// 3 + 2 = 5 s, counted as over. Losing a ball also ends its craze.
TEST_F(ball_test, a_lost_ball_is_gone_two_seconds_after_its_loss)
{
    m_ball.start(0);
    m_ball.m_crazy = true;
    m_ball.lose(seconds(3));
    EXPECT_EQ(m_ball.m_lost_state, 1);
    EXPECT_FALSE(m_ball.m_crazy);
    EXPECT_EQ(m_services.effects_named(L"ball_lost").size(), 1u);
    m_ball.update(seconds(4.99));
    EXPECT_EQ(m_ball.m_lost_state, 1);
    m_ball.update(seconds(5));
    EXPECT_EQ(m_ball.m_lost_state, 2);
}

TEST_F(ball_test, the_texture_follows_the_acid_and_explosive_flags)
{
    auto c = std::make_shared<ball_config>();
    c->m_texture = m_services.texture(L"plain");
    c->m_explosive_texture = m_services.texture(L"explosive");
    c->m_acid_texture = m_services.texture(L"acid");
    c->m_acid_explosion_texture = m_services.texture(L"both");
    ball b({0, 0}, {0, 1}, 1.0f, c, m_services);
    const struct {
        bool acid, explosive;
        const wchar_t* texture;
    } cases[] = {{false, false, L"plain"}, {false, true, L"explosive"}, {true, false, L"acid"}, {true, true, L"both"}};
    for (const auto& k : cases) {
        b.m_acid = k.acid;
        b.m_explosive = k.explosive;
        EXPECT_EQ(world_test::entry_name(b.current_texture()), k.texture);
    }
}

// A wrong type costs one key and not the whole block: with "mesh 7" the mesh falls back to its
// default while the effect beside it is still read. An empty text or a number in place of the
// block gives defaults throughout. The value 1e39 is too large for a float and is no texture name
// either.
TEST(ball_config, missing_or_mistyped_keys_take_their_defaults)
{
    world_test::file_server files;
    struct {
        const char* text;
        const wchar_t* mesh;
        const wchar_t* effect;
    } cases[] = {
        {"", L"default", L""},
        {"plain 3", L"default", L""},
        {"plain { mesh 7 effect \"trail\" }", L"default", L"trail"},
        {"plain { mesh \"ball/sphere\" texture 1e39 }", L"ball/sphere", L""},
    };
    for (const auto& k : cases) {
        files.set(L"config/ball_config.sp", k.text);
        const auto root = vask::props::load_stream(L"config/ball_config.sp");
        ASSERT_TRUE(root) << k.text;
        const ball_config_desc d = read_ball_config_desc(*root);
        EXPECT_EQ(d.m_mesh, k.mesh) << k.text;
        EXPECT_EQ(d.m_effect, k.effect) << k.text;
        EXPECT_EQ(d.m_texture, L"") << k.text;
    }
}

// The mesh is not set here, so the default name is looked up. Shadow and gloss resources have
// fixed names that do not come from the description.
TEST(ball_config, resolving_looks_up_the_names_and_the_fixed_models)
{
    world_test::services s;
    ball_config_desc d;
    d.m_material = L"ball.solid";
    d.m_acid_tex_0 = L"ball/acid";
    const auto c = resolve_ball_config(d, s);
    EXPECT_EQ(s.material_name(c->m_material), L"ball.solid");
    EXPECT_EQ(world_test::entry_name(c->m_mesh), L"default");
    EXPECT_EQ(world_test::entry_name(c->m_acid_texture), L"ball/acid");
    EXPECT_EQ(s.material_name(c->m_shadow_material), L"ball.shadow");
    EXPECT_EQ(s.material_name(c->m_gloss_material), L"ball.gloss");
    EXPECT_EQ(world_test::entry_name(c->m_gloss_mesh), L"misc/identity_plane");
}

}  // namespace
