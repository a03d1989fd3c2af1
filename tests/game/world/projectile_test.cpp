/*
 * Checks how a projectile_kind takes its settings and resources from a projectile_config, and how
 * a projectile built on a kind moves over time. The recording services stand in for the engine, so
 * the tests can see which resources were requested and where the effect was placed.
 */
#include "game/world/projectile.h"

#include "world_test_support.h"

#include <gtest/gtest.h>

namespace {

using world_test::seconds;

TEST(projectile_kind, autofire_only_with_a_positive_interval)
{
    world_test::services s;
    // The interval is in milliseconds and the stamp in 1/4294967296 s: 0.15 * 4294967296 is
    // 644245094.4, cut to 644245094.
    const struct {
        int interval;
        bool autofire;
        vask::time_stamp stamp;
    } cases[] = {{150, true, 644245094}, {0, false, 0}, {-20, false, 0}};
    for (const auto& k : cases) {
        projectile_config c;
        c.m_autofire_interval = k.interval;
        projectile_kind kind;
        kind.configure(c, s);
        EXPECT_EQ(kind.m_autofire, k.autofire) << k.interval;
        EXPECT_EQ(kind.m_autofire_interval, k.stamp) << k.interval;
    }
}

TEST(projectile_kind, resources_are_looked_up_only_when_named)
{
    world_test::services s;
    projectile_config c;
    c.m_mesh = L"shot/mesh";
    c.m_shoot_sound = L"sound/shot";
    projectile_kind kind;
    kind.configure(c, s);
    EXPECT_EQ(world_test::entry_name(kind.m_mesh), L"shot/mesh");
    EXPECT_EQ(world_test::entry_name(kind.m_shoot_sound), L"sound/shot");
    EXPECT_EQ(kind.m_texture, nullptr);
    EXPECT_EQ(kind.m_material, nullptr);
    // The services add a map entry at each lookup, so an empty map shows that no texture was
    // requested.
    EXPECT_TRUE(s.m_textures.empty());
}

TEST(projectile, a_moving_shot_covers_speed_times_time_in_any_steps_others_stay)
{
    world_test::services s;
    auto kind = std::make_shared<projectile_kind>();
    kind->m_speed = 20.0f;
    kind->m_strength = 3;
    kind->m_effect = L"shot_fx";
    kind->m_effect_offset = {0.0f, 1.0f, 0.0f};
    projectile p(kind, {1.0f, 2.0f}, s, 1);
    EXPECT_EQ(p.m_pierce_count, 3);
    p.start(seconds(5));
    // Uneven steps adding up to 0.1 s: 2 + 20 * 0.1 gives 4.
    for (double t : {5.03, 5.07, 5.1})
        p.update(seconds(t));
    EXPECT_NEAR(p.m_y, 4.0f, 1e-4f);
    EXPECT_EQ(p.m_x, 1.0f);
    const auto fx = s.effects_named(L"shot_fx");
    ASSERT_EQ(fx.size(), 1u);
    EXPECT_NEAR(fx[0]->m_transform.m[3][1], 2.0f, 1e-6f);  // 0.5 + 0.5 + the offset
    EXPECT_NEAR(fx[0]->m_transform.m[3][2], p.m_y, 1e-6f);

    auto still = std::make_shared<projectile_kind>();
    // Geometry type 1 keeps the shot in place despite its speed.
    still->m_geometry_type = 1;
    still->m_speed = 20.0f;
    projectile q(still, {0.0f, 2.0f}, s, 0);
    q.start(0);
    q.update(seconds(1));
    EXPECT_EQ(q.m_y, 2.0f);
}

}  // namespace
