/*
 * Checks the arena's building blocks one at a time: loading its configuration, the limits and
 * counters of its lists, the stacking of bricks, the links between shadows and bricks, and the
 * retiring of entries. The tests fill the arena's lists directly and call single methods, without
 * running frames. The fixture supplies the files and services that an arena needs at construction,
 * so changes to a configuration file have to be made before the arena is created.
 */
#include "game/world/arena.h"

#include "game/world/ball.h"
#include "game/world/brick.h"
#include "world_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using world_test::seconds;

class arena_test : public ::testing::Test {
protected:
    // A brick of the given box in the play plane: half extents (hx, hz), height h,
    // standing at base.
    std::shared_ptr<brick> make(float x, float z, float hx, float hz, float base = 0.0f, float h = 0.5f)
    {
        brick_init init;
        init.m_type = m_type;
        // The box takes half extents around its centre, and the placement lifts that centre by h /
        // 2 so that the underside stands at base. With base 0.5 and h 0.5 the centre is at 0.75
        // and the top at 1.0.
        init.m_box = vask::oriented_box3({hx, h / 2, hz}, d3dx::quaternion(), {0.0f, 0.0f, 0.0f});
        init.m_placement = d3dx::matrix_translation(x, base + h / 2, z);
        return make_brick(init, m_services, nullptr);
    }
    std::vector<float> bases(const arena& a) const
    {
        // Kept in list order, which the settling test relies on when it compares by index.
        std::vector<float> out;
        for (const auto& b : a.m_bricks)
            out.push_back(b->m_base_height);
        return out;
    }

    world_test::file_server m_files;
    world_test::services m_services;
    play_counters m_play;
    std::shared_ptr<brick_type> m_type = std::make_shared<brick_type>();
};

TEST_F(arena_test, construction_fails_with_the_file_it_could_not_load)
{
    const struct {
        const wchar_t* file;
        const char* message;
    } cases[] = {
        {L"config/arena_config.sp", "Unable to load arena config"},
        {L"config/bonus_carriers.sp", "Unable to load bonus_carrier config"},
        {L"config/projectile_config.sp", "Unable to load projectile_config"},
    };
    for (const auto& k : cases) {
        // A new server for each case, so that exactly one file is hidden at a time and the message
        // can be tied to it.
        world_test::file_server files;
        files.hide(k.file);
        try {
            arena a(m_services, 0, nullptr, &m_play);
            ADD_FAILURE() << "no exception for " << vask::narrow(k.file);
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), k.message);
        }
    }
}

TEST_F(arena_test, construction_reads_the_records_and_fetches_its_resources)
{
    arena a(m_services, 5, nullptr, &m_play);
    // The requested difficulty of 5 is held to 2.
    EXPECT_EQ(a.m_difficulty, 2);
    EXPECT_EQ(a.m_carrier_configs[bonus::k_magnet].m_score, 40);
    EXPECT_EQ(a.m_carrier_configs[bonus::k_guard_band].m_speed, 6.0f);
    ASSERT_TRUE(a.m_projectile_kinds[0]);
    EXPECT_EQ(a.m_projectile_kinds[0]->m_strength, 3);
    EXPECT_TRUE(a.m_projectile_kinds[0]->m_autofire);
    EXPECT_FALSE(a.m_projectile_kinds[1]->m_autofire);
    EXPECT_EQ(world_test::entry_name(a.m_snd_ball_gone), L"sound/ball_gone");
    EXPECT_EQ(world_test::entry_name(a.m_gem_mesh), L"power_up/gem2_blue");
    EXPECT_EQ(a.m_gem_mesh->m_key.m_parameter, 2);
    EXPECT_EQ(world_test::entry_name(a.m_gem_texture), L"powerup/magnet");
}

TEST_F(arena_test, bad_configuration_files_give_defaults)
{
    // Unlike a missing file, one that is present but unusable must not throw. The magnet has a
    // number where its block belongs and the laser a string for its speed, and both fall back to a
    // speed of 6.
    m_files.set(L"config/bonus_carriers.sp", "magnet 4\nlaser { speed \"fast\" radius 1e30 }\n");
    m_files.set(L"config/projectile_config.sp", "");
    m_files.set(L"config/arena_config.sp", "// nothing\n");
    arena a(m_services, 0, nullptr, &m_play);
    EXPECT_EQ(a.m_carrier_configs[bonus::k_magnet].m_speed, 6.0f);
    EXPECT_EQ(a.m_carrier_configs[bonus::k_laser].m_speed, 6.0f);
    EXPECT_EQ(a.m_projectile_kinds[2]->m_speed, 1.0f);
}

TEST_F(arena_test, lists_refuse_the_sixty_fifth_ball_and_shot)
{
    arena a(m_services, 0, nullptr, &m_play);
    world_test::log_capture logs({"game"});
    const auto config = std::make_shared<ball_config>();
    for (int i = 0; i < 65; ++i)
        a.add_ball(std::make_shared<ball>(d3dx::vector2(), d3dx::vector2(0, 1), 1.0f, config, m_services));
    // One ball and two shots go past the limit of 64. Each refusal is logged, hence one ball
    // message and two for projectiles.
    auto kind = std::make_shared<projectile_kind>();
    for (int i = 0; i < 66; ++i)
        a.add_projectile(std::make_shared<projectile>(kind, d3dx::vector2(), m_services, 0));
    EXPECT_EQ(a.m_balls.size(), 64u);
    EXPECT_EQ(a.m_projectiles.size(), 64u);
    EXPECT_EQ(logs.text(), "game: Too many balls\ngame: Too many projectiles\ngame: Too many projectiles\n");
}

TEST_F(arena_test, carriers_count_as_blobs_or_bonuses)
{
    arena a(m_services, 0, nullptr, &m_play);
    // The six kinds split evenly between the two counters, while all the carriers share one list.
    for (int kind : {0, 12, 24, 25, 26, 23})
        a.add_bonus_carrier(a.create_bonus(kind, 0, {}));
    EXPECT_EQ(a.m_blobs_spawned, 3);
    EXPECT_EQ(a.m_bonuses_spawned, 3);
    EXPECT_EQ(a.m_carriers.size(), 6u);
}

TEST_F(arena_test, settling_stacks_each_brick_on_the_highest_one_placed_before_it)
{
    // The bricks are 2 wide and 0.5 high. In "three" the brick at 1.2 spans 0.2 to 2.2 and
    // overlaps both others, so it rests at 0.5. In "tower" each overlaps the one before and the
    // bases rise by 0.5, whatever gaps they started with. In "apart" the third drops from 2 to the
    // ground.
    const struct {
        const char* name;
        std::vector<std::array<float, 2>> bricks;  // x, starting base
        std::vector<float> settled;                // in list order after settling
    } cases[] = {
        {"apart", {{0.0f, 0.0f}, {3.0f, 0.0f}, {6.0f, 2.0f}}, {0.0f, 0.0f, 0.0f}},
        {"two", {{0.0f, 0.5f}, {0.5f, 0.0f}}, {0.0f, 0.5f}},
        {"three", {{0.0f, 0.0f}, {2.5f, 0.0f}, {1.2f, 1.0f}}, {0.0f, 0.0f, 0.5f}},
        {"tower", {{0.0f, 0.0f}, {0.2f, 0.1f}, {0.4f, 0.2f}}, {0.0f, 0.5f, 1.0f}},
    };
    for (const auto& k : cases) {
        arena a(m_services, 0, nullptr, &m_play);
        for (const auto& [x, base] : k.bricks)
            a.m_bricks.push_back(make(x, 0.0f, 1.0f, 0.5f, base));
        a.settle_bricks();
        std::vector<float> got = bases(a);
        // Stops the test on a wrong size, since the loop below indexes both vectors.
        ASSERT_EQ(got.size(), k.settled.size()) << k.name;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], k.settled[i], 1e-5f) << k.name << " " << i;
    }
}

TEST_F(arena_test, removing_support_schedules_what_rests_on_it)
{
    arena a(m_services, 0, nullptr, &m_play);
    a.m_now = seconds(10);
    a.m_bricks.push_back(make(0.0f, 0.0f, 1.0f, 0.5f, 0.0f));
    // The support's top is at 0.5. A base of 0.55 still counts as resting on it, while 0.7 is too
    // high and the brick at x = 5 does not overlap. The other two overlap at a fitting height but
    // are already falling or waiting to.
    auto resting = make(0.5f, 0.0f, 1.0f, 0.5f, 0.55f);
    auto falling = make(-0.5f, 0.0f, 1.0f, 0.5f, 0.5f);
    falling->m_falling = true;
    auto pending = make(0.2f, 0.2f, 1.0f, 0.5f, 0.45f);
    pending->m_fall_pending = true;
    pending->m_fall_due = seconds(9);
    auto high = make(0.0f, 0.0f, 1.0f, 0.5f, 0.7f);
    auto beside = make(5.0f, 0.0f, 1.0f, 0.5f, 0.5f);
    for (const auto& b : {resting, falling, pending, high, beside})
        a.m_bricks.push_back(b);
    a.supports_fall(a.m_bricks.begin());
    EXPECT_TRUE(resting->m_fall_pending);
    EXPECT_EQ(resting->m_fall_due, seconds(10) + seconds(0.15));
    EXPECT_FALSE(falling->m_fall_pending);
    // A fall already scheduled keeps its time; setting it again would put it off to 10.15 s.
    EXPECT_EQ(pending->m_fall_due, seconds(9));
    EXPECT_FALSE(high->m_fall_pending);
    EXPECT_FALSE(beside->m_fall_pending);
}

TEST_F(arena_test, overlap_collection_stops_at_its_capacity)
{
    brick_list many;
    // Every brick overlaps the query box, so the result is limited by the capacity alone. The
    // first entry shows that collecting starts at the front of the list.
    for (int i = 0; i < 400; ++i)
        many.push_back(make(0.0f, 0.0f, 1.0f, 1.0f));
    brick_scratch out;
    arena::collect_overlapping(many, vask::oriented_box::axis_aligned({0, 0}, {1, 1}), out);
    EXPECT_EQ(out.size(), k_brick_scratch);
    EXPECT_EQ(out[0], many.begin());
}

TEST_F(arena_test, a_shadow_fades_with_the_bricks_under_it)
{
    arena a(m_services, 0, nullptr, &m_play);
    for (float x : {-1.0f, 0.0f, 1.0f})
        a.m_bricks.push_back(make(x, 0.0f, 0.4f, 0.4f));
    // Far outside the shadow, so it must not be linked: the count expected below is 3, not 4.
    a.m_bricks.push_back(make(20.0f, 0.0f, 0.4f, 0.4f));
    surrounding_desc shadow;
    shadow.m_render_class = surrounding_desc::k_shadow;
    shadow.m_world = d3dx::matrix_scaling(4.0f, 1.0f, 2.0f);
    a.add_surrounding(nullptr, shadow);
    surrounding_desc lonely = shadow;
    lonely.m_world = d3dx::matrix_translation(50.0f, 0.0f, 50.0f);
    a.add_surrounding(nullptr, lonely);
    surrounding_desc plain;
    a.add_surrounding(nullptr, plain);
    a.start(seconds(3));

    ASSERT_EQ(a.m_surroundings.size(), 3u);
    // The plain entry was added last but stands first, so the list is ordered by render class. The
    // order of the two shadows is left open, and the next lines find the linked one by its
    // m_shadow.
    EXPECT_EQ(a.m_surroundings[0]->m_desc.m_render_class, surrounding_desc::k_plain);
    const surrounding* over = a.m_surroundings[1]->m_shadow ? a.m_surroundings[1].get() : a.m_surroundings[2].get();
    const surrounding* alone = over == a.m_surroundings[1].get() ? a.m_surroundings[2].get() : a.m_surroundings[1].get();
    ASSERT_TRUE(over->m_shadow);
    EXPECT_EQ(over->m_shadow->m_bricks_linked, 3);
    EXPECT_FALSE(alone->m_shadow);
    EXPECT_EQ(alone->alpha(), 1.0f);
    EXPECT_EQ(a.m_bricks.front()->m_last_update, seconds(3));

    // Alpha is the share of linked bricks still standing: 2 of 3 after the first, 0 after the
    // third. The distant fourth brick is untouched and does not hold it up.
    auto it = a.m_bricks.begin();
    (*it)->start_destruction(seconds(4));
    EXPECT_FLOAT_EQ(over->alpha(), 2.0f / 3.0f);
    (*++it)->start_destruction(seconds(4));
    (*++it)->start_destruction(seconds(4));
    EXPECT_EQ(over->alpha(), 0.0f);
}

TEST_F(arena_test, retiring_moves_entries_between_their_own_lists)
{
    arena a(m_services, 0, nullptr, &m_play);
    a.m_bricks.push_back(make(0, 0, 1, 1));
    a.m_bricks.push_back(make(5, 0, 1, 1));
    const auto second = std::next(a.m_bricks.begin());
    const brick* moved = second->get();
    // The list entry itself moves, so the iterator stays valid and now points into the dying list.
    // Erasing and inserting again would leave holders of the iterator with a dangling one.
    a.retire_brick(second);
    EXPECT_EQ(a.m_bricks.size(), 1u);
    ASSERT_EQ(a.m_dying_bricks.size(), 1u);
    EXPECT_EQ(second->get(), moved);
    EXPECT_EQ(a.m_dying_bricks.begin(), second);

    a.add_ball(std::make_shared<ball>(d3dx::vector2(), d3dx::vector2(0, 1), 1.0f, std::make_shared<ball_config>(),
                                      m_services));
    const auto lost = a.m_balls.begin();
    a.retire_ball(lost);
    EXPECT_TRUE(a.m_balls.empty());
    // Lost balls follow the same rule: the iterator taken before the move is now the first of
    // m_lost_balls.
    EXPECT_EQ(a.m_lost_balls.begin(), lost);
}

}  // namespace
