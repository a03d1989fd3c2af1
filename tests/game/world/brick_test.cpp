/*
 * Turns configuration text into brick types and checks how bricks built from a type and a
 * placement behave over time. The configuration tests register text under a path, load it through
 * the property parser and inspect the type map it fills. The brick tests share a fixture that
 * prepares the placement and the services; make_brick turns these into a brick, which is then
 * driven through restart and update. Game time is handed in as an argument, so no test waits for a
 * real clock.
 */
#include "game/world/brick.h"

#include "engine/audio/sound_slot_map.h"
#include "engine/core/props_parser.h"
#include "game/world/surrounding.h"
#include "world_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using world_test::seconds;

std::unique_ptr<vask::props::composite> parse(world_test::file_server& files, const std::string& text)
{
    files.set(L"config/brick_config.sp", text);
    return vask::props::load_stream(L"config/brick_config.sp");
}

TEST(brick_config, sections_become_types_with_their_defaults)
{
    world_test::file_server files;
    // Of these four entries only two become types: the name with a leading underscore and the
    // plain value are passed over. The values in "odd" each miss what their field takes: a
    // fraction for a whole number, text for a number, a number beyond the float range, a number
    // for a name, and two components where four are needed.
    const auto root = parse(files, "_hidden { score 5 }\n"
                                   "not_a_section 4\n"
                                   "empty { }\n"
                                   "odd { resistance 2.9 score \"many\" rotation_speed 1e39 expl_sound 3 "
                                   "specular_material (0.5, 0.25) }\n");
    ASSERT_TRUE(root);
    brick_type_map types;
    std::wostringstream report;
    load_brick_config(*root, types, &report);
    ASSERT_EQ(types.size(), 2u);
    const brick_type& e = *types.at(L"empty");
    EXPECT_EQ(e.m_expl_effect, L"default");
    EXPECT_EQ(e.m_expl_sound, L"default");
    EXPECT_EQ(e.m_hit_sound, L"default");
    EXPECT_EQ(e.m_fall_effect, L"");
    EXPECT_EQ(e.m_resistance, 1);
    EXPECT_EQ(e.m_score, 1);
    EXPECT_EQ(e.m_specular_power, 1.0f);
    // The outer parentheses keep the commas in the template arguments and the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(e.m_specular_material, (std::array<float, 4>{1, 1, 1, 1}));
    const brick_type& o = *types.at(L"odd");
    // The fraction is cut off, not rounded: 2.9 gives 2.
    EXPECT_EQ(o.m_resistance, 2);
    EXPECT_EQ(o.m_score, 1);
    EXPECT_EQ(o.m_expl_sound, L"default");
    EXPECT_EQ(o.m_specular_material, (std::array<float, 4>{1, 1, 1, 1}));
    // Both types show up in the report, including the one that sets no value at all.
    EXPECT_NE(report.str().find(L":odd"), std::wstring::npos);
    EXPECT_NE(report.str().find(L":empty"), std::wstring::npos);
}

TEST(brick_config, the_game_file_defines_the_types_the_levels_use)
{
    world_test::file_server files("../../../");
    const auto root = vask::props::load_stream(L"config/brick_config.sp");
    ASSERT_TRUE(root);
    brick_type_map types;
    load_brick_config(*root, types);
    for (const wchar_t* name : {L"plain", L"tough", L"metal", L"glass", L"gold", L"spinner", L"animated"})
        EXPECT_TRUE(types.count(name)) << vask::narrow(name);
    // The count is exact, so a type added to the game file needs a change here as well as in the
    // list above.
    EXPECT_EQ(types.size(), 7u);
    EXPECT_NE(types.at(L"animated")->m_animated, 0);
    EXPECT_NE(types.at(L"glass")->m_sorting, 0);
    EXPECT_GT(types.at(L"spinner")->m_rotation_speed, 0.0f);
}

class brick_test : public ::testing::Test {
protected:
    // The unscaled box measures 1 by 0.5 by 1, and its centre at 0.25 puts the lowest face at y =
    // 0. The scale is handed over beside the placement matrix, not inside it.
    brick_init init_for(d3dx::vector3 scale, float yaw = 0.0f, d3dx::vector3 at = {})
    {
        brick_init init;
        init.m_type = m_type;
        init.m_box = vask::oriented_box3({0.5f, 0.25f, 0.5f}, d3dx::quaternion(), {0.0f, 0.25f, 0.0f});
        init.m_placement_scale = scale;
        // With row vectors the left factor acts first: the brick turns about its own origin and is
        // then moved. The other order would swing its position round the world origin.
        init.m_placement = d3dx::matrix_rotation_y(yaw) * d3dx::matrix_translation(at.x, at.y, at.z);
        init.m_explosion_sound = m_services.sound(L"sound/boom");
        return init;
    }

    world_test::services m_services;
    vask::sound_slot_map m_sounds;
    // Tests change this type before calling make_brick. The fixture is built anew for each test,
    // so such changes do not carry over.
    std::shared_ptr<brick_type> m_type = std::make_shared<brick_type>();
};

TEST_F(brick_test, boxes_of_scaled_and_rotated_placements_scale_once)
{
    const float quarter = d3dx::k_pi / 2;
    // The two-component values lie in the ground plane, where y stands for world z. Scale {2, 3,
    // 1} gives half extents 0.5 * 2 = 1 and 0.5 * 1 = 0.5, and a height of 0.5 * 3 = 1.5; applying
    // the scale twice would give 2 for the first.
    const struct {
        d3dx::vector3 scale;
        float yaw;
        d3dx::vector2 half;
        d3dx::vector2 axis0;
        float height;
    } cases[] = {
        {{2, 1, 1}, 0.0f, {1.0f, 0.5f}, {1, 0}, 0.5f},
        {{2, 3, 1}, quarter, {1.0f, 0.5f}, {0, 1}, 1.5f},
        {{1, 1, 1}, quarter / 2, {0.5f, 0.5f}, {0.7071068f, 0.7071068f}, 0.5f},
    };
    for (const auto& k : cases) {
        const auto b = make_brick(init_for(k.scale, k.yaw, {3, 0, 4}), m_services, &m_sounds);
        EXPECT_NEAR(b->m_box.m_half_extents.x, k.half.x, 1e-6f);
        EXPECT_NEAR(b->m_box.m_half_extents.y, k.half.y, 1e-6f);
        // Unit axes show that the scale went into the half extents alone.
        EXPECT_NEAR(d3dx::vec2_length(b->m_box.m_axis0), 1.0f, 1e-6f);
        EXPECT_NEAR(d3dx::vec2_length(b->m_box.m_axis1), 1.0f, 1e-6f);
        // A box looks the same when an axis is reversed, so the signs are left out of the
        // comparison.
        EXPECT_NEAR(std::fabs(b->m_box.m_axis0.x), std::fabs(k.axis0.x), 1e-6f);
        EXPECT_NEAR(std::fabs(b->m_box.m_axis0.y), std::fabs(k.axis0.y), 1e-6f);
        EXPECT_NEAR(b->m_box.m_centre.x, 3.0f, 1e-6f);
        EXPECT_NEAR(b->m_box.m_centre.y, 4.0f, 1e-6f);
        EXPECT_NEAR(b->m_height, k.height, 1e-6f);
        EXPECT_NEAR(b->m_base_height, 0.0f, 1e-6f);
        EXPECT_EQ(b->m_self.lock(), b);
    }
}

TEST_F(brick_test, the_base_height_moves_the_lowest_face)
{
    const auto b = make_brick(init_for({1, 2, 1}), m_services, &m_sounds);
    b->set_base_height(0.75f);
    EXPECT_NEAR(b->m_base_height, 0.75f, 1e-6f);
    // The height is 0.5 * 2 = 1, so a base at 0.75 puts the top at 1.75.
    EXPECT_NEAR(b->top(), 1.75f, 1e-6f);
    EXPECT_EQ(b->m_world.m[3][1], b->m_init.m_placement.m[3][1]);
}

TEST_F(brick_test, destruction_shrinks_over_a_fifth_of_a_second_and_ends_after_three)
{
    auto shadow = std::make_shared<shadow_record>();
    shadow->m_bricks_linked = shadow->m_bricks_alive = 3;
    const auto b = make_brick(init_for({1, 1, 1}), m_services, &m_sounds);
    b->m_shadows.push_back(shadow);
    b->restart(seconds(10));
    b->start_destruction(seconds(10));
    // The shadow loses the brick when destruction starts, not when it ends; the check after the
    // timeline makes sure it is not counted a second time.
    EXPECT_EQ(shadow->m_bricks_alive, 2);
    ASSERT_EQ(m_services.effects_named(L"default").size(), 1u);
    EXPECT_EQ(world_test::entry_name(m_sounds.slots().at(brick::k_explosion_slot).m_pending), L"sound/boom");
    const struct {
        double t;
        float size;
        // Half of the fifth of a second leaves half the size. At exactly three seconds the brick
        // still exists; it counts as destroyed only once that time is exceeded.
        bool destroyed;
    } timeline[] = {{10.1, 0.5f, false}, {10.2, 0.0f, false}, {13.0, 0.0f, false}, {13.01, 0.0f, true}};
    for (const auto& k : timeline) {
        b->update(seconds(k.t));
        EXPECT_NEAR(b->m_init.m_spin.m[0][0], k.size, 1e-5f) << k.t;
        EXPECT_EQ(b->m_destroyed, k.destroyed) << k.t;
    }
    EXPECT_EQ(shadow->m_bricks_alive, 2);
}

TEST_F(brick_test, a_spinning_type_turns_at_its_speed_and_keeps_the_angle_below_two_pi)
{
    m_type->m_rotation_speed = 1.0f;
    const auto b = make_brick(init_for({1, 1, 1}), m_services, &m_sounds);
    b->restart(0);
    b->update(seconds(0.5));
    EXPECT_NEAR(b->m_spin_angle, 0.5f, 1e-6f);
    for (int i = 1; i <= 100; ++i) {
        b->update(seconds(0.5 + i * 0.1));
        EXPECT_GE(b->m_spin_angle, 0.0f);
        EXPECT_LT(b->m_spin_angle, brick::k_two_pi);
    }
    // The total is 0.5 + 100 * 0.1 = 10.5 radians, which wraps once to about 4.217. The tolerance
    // is wider here because a hundred small float steps add up their rounding.
    EXPECT_NEAR(b->m_spin_angle, std::fmod(10.5f, brick::k_two_pi), 1e-3f);

    m_type->m_rotation_speed = 0.0f;
    const auto still = make_brick(init_for({1, 1, 1}), m_services, &m_sounds);
    still->restart(seconds(1));
    still->update(seconds(2));
    // Without a speed, update leaves the time stamp where restart put it.
    EXPECT_EQ(still->m_last_update, seconds(1));
}

TEST_F(brick_test, animated_types_make_skinned_bricks_posed_at_the_game_time)
{
    m_type->m_animated = 1;
    brick_init init = init_for({1, 1, 1});
    init.m_skin_model = m_services.skin_model(L"brick/animated", 0);
    const auto b = make_brick(init, m_services, &m_sounds);
    ASSERT_NE(dynamic_cast<animated_brick*>(b.get()), nullptr);
    b->update(seconds(42.5));
    ASSERT_FALSE(m_services.m_sampled_times.empty());
    // The pose is sampled at the absolute game time; no restart has given the brick a starting
    // point.
    EXPECT_EQ(m_services.m_sampled_times.back(), 42.5f);
}

}  // namespace
