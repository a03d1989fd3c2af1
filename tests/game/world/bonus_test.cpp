/*
 * Checks the falling bonuses of the game world from their static tables to the moment the bat
 * catches them. The table tests read constants directly. The factory tests let an arena build a
 * carrier, with a stub modifier maker recording what the arena requests, and compare log text,
 * request and visual. The carrier tests skip the arena and drive a hand-built carrier through
 * update, hits_bat and alpha at chosen times. Those times count from zero, so expected positions,
 * heights and alphas can be worked out by hand.
 */
#include "game/world/bonus.h"

#include "engine/core/string_table.h"
#include "game/world/arena.h"
#include "game/world/modifier.h"
#include "world_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using world_test::seconds;

TEST(bonus_tables, the_drop_table_holds_every_kind_but_next_level_and_the_blobs)
{
    // A set keeps distinct kinds only, so 23 is the 27 known kinds less the four checked below: 12
    // is k_next_level and 24 to 26 are the score blobs.
    std::set<int> kinds;
    for (const auto& row : bonus_drop_table) {
        kinds.insert(row.m_kind);
        const bool rarer = row.m_kind == bonus::k_multiple_balls || row.m_kind == bonus::k_extra_life ||
                           row.m_kind == bonus::k_acid_ball || row.m_kind == bonus::k_crazy_balls;
        // Comparing two booleans tests both directions: the four listed kinds must have a chance
        // below 1, and the others must not.
        EXPECT_EQ(row.m_chance < 1.0f, rarer) << row.m_kind;
    }
    EXPECT_EQ(kinds.size(), 23u);
    for (int absent : {12, 24, 25, 26})
        EXPECT_FALSE(kinds.count(absent)) << absent;
    EXPECT_EQ(bonus_drop_table[4].m_chance, 0.7f);
    EXPECT_EQ(bonus_drop_table[11].m_chance, 0.2f);
    // Row index and kind part ways here: k_explosive_ball is kind 13 but sits in row 12, because
    // k_next_level has no row. A row can't be looked up by using its kind as the index.
    EXPECT_EQ(bonus_drop_table[12].m_kind, bonus::k_explosive_ball);
}

TEST(bonus_tables, difficulties_scale_speed_and_score_and_name_their_carriers)
{
    EXPECT_EQ(difficulty_table[0].m_ball_speed_factor, 1.0f);
    EXPECT_EQ(difficulty_table[1].m_ball_speed_factor, 1.5f);
    EXPECT_EQ(difficulty_table[2].m_ball_speed_factor, 2.1f);
    EXPECT_EQ(difficulty_table[2].m_score_multiplier, 3);
    EXPECT_STREQ(difficulty_table[1].m_carrier_suffix, L"_1");
}

// Does nothing when activated; the factory tests only need a non-null modifier for the carrier to
// hold.
class null_bonus : public instant_modifier {
public:
    void activate(vask::time_stamp, bool, modifier*) override {}
};

class bonus_factory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The string table is static state shared by the whole process, so it is cleared both
        // before and after each test to keep strings from leaking between them.
        vask::string_table::clear();
        vask::string_table::add(L"magnet_name_2", L"Magnet (insane)");
        vask::string_table::add(L"magnet_hud", L"%.1f");
    }
    void TearDown() override { vask::string_table::clear(); }

    world_test::file_server m_files;
    world_test::services m_services;
    play_counters m_play;
};

TEST_F(bonus_factory, every_kind_logs_its_enumerator_and_asks_for_its_modifier)
{
    arena a(m_services, 0, nullptr, &m_play);
    std::vector<bonus_modifier_request> requests;
    // Each request is copied into the vector, so it can be inspected after create_bonus returns.
    // The vector is never emptied, which is why its size must be kind + 1 on each pass.
    a.set_modifier_maker([&](const bonus_modifier_request& r) {
        requests.push_back(r);
        return std::make_shared<null_bonus>();
    });
    struct expected {
        const char* name;
        modifier_class cls;
        int first, second;
        float amount;
        const wchar_t* weapon;
    };
    using c = modifier_class;
    // The array position is the kind, so rows must stay in enumerator order. A new kind without a
    // row would leave a zeroed entry whose null name breaks the string concatenation below. The
    // ball state rows mirror each other: k_explosive_ball and k_acid_ball carry 1 and 2 in first,
    // their k_no_ counterparts carry the same numbers in second.
    const expected table[k_bonus_kind_count] = {
        {"k_magnet", c::k_magnet, 0, 0, 0, nullptr},
        {"k_laser", c::k_weapon, 0, 1, 0, L"laser"},
        {"k_rocket", c::k_weapon, 0, 2, 0, L"rocket"},
        {"k_minigun", c::k_weapon, 1, 3, 0, L"minigun"},
        {"k_multiple_balls", c::k_multiple_balls, 0, 0, 0, nullptr},
        {"k_scale_minus", c::k_bat_scaling, -1, 0, 0, nullptr},
        {"k_scale_plus", c::k_bat_scaling, 1, 0, 0, nullptr},
        {"k_speed_up", c::k_ball_speed, 0, 0, 3.0f, nullptr},
        {"k_speed_down", c::k_ball_speed, 0, 0, -3.0f, nullptr},
        {"k_score_plus", c::k_score, 0, 0, 0, nullptr},
        {"k_score_minus", c::k_score, 0, 0, 0, nullptr},
        {"k_extra_life", c::k_extra_life, 0, 0, 0, nullptr},
        {"k_next_level", c::k_next_level, 0, 0, 0, nullptr},
        {"k_explosive_ball", c::k_ball_state, 1, 0, 0, nullptr},
        {"k_acid_ball", c::k_ball_state, 2, 0, 0, nullptr},
        {"k_no_explosive_ball", c::k_ball_state, 0, 1, 0, nullptr},
        {"k_no_acid_ball", c::k_ball_state, 0, 2, 0, nullptr},
        {"k_crazy_balls", c::k_crazy_balls, 0, 0, 0, nullptr},
        {"k_lightning", c::k_lightning, 0, 0, 0, nullptr},
        {"k_score_magnet", c::k_score_magnet, 0, 0, 0, nullptr},
        {"k_freeze", c::k_bat_freeze, 0, 0, 0, nullptr},
        {"k_guard_band", c::k_guard_band, 0, 0, 0, nullptr},
        {"k_small_ball", c::k_ball_size, -1, 0, 0, nullptr},
        {"k_big_ball", c::k_ball_size, 1, 0, 0, nullptr},
        {"k_score_blob0", c::k_score, 0, 0, 0, nullptr},
        {"k_score_blob1", c::k_score, 0, 0, 0, nullptr},
        {"k_score_blob2", c::k_score, 0, 0, 0, nullptr},
    };
    const vask::oriented_box box = vask::oriented_box::axis_aligned({2.0f, 9.0f}, {1.0f, 0.5f});
    for (int kind = 0; kind < k_bonus_kind_count; ++kind) {
        const expected& e = table[kind];
        // A fresh capture on each pass means the text holds this kind's message alone.
        world_test::log_capture logs({"game"});
        const auto carrier = a.create_bonus(kind, seconds(1), box);
        ASSERT_TRUE(carrier) << kind;
        EXPECT_EQ(logs.text(), std::string("game: Bonus: bonus::") + e.name + " created\n");
        // Must stop the test on failure, since back() on an empty vector is undefined.
        ASSERT_EQ(requests.size(), static_cast<std::size_t>(kind + 1));
        const bonus_modifier_request& r = requests.back();
        EXPECT_EQ(r.m_kind, kind);
        EXPECT_EQ(r.m_record->m_class, e.cls) << kind;
        EXPECT_EQ(r.m_record->m_first, e.first) << kind;
        EXPECT_EQ(r.m_record->m_second, e.second) << kind;
        EXPECT_EQ(r.m_record->m_amount, e.amount) << kind;
        // Null becomes an empty string on both sides, so the names are compared by content and no
        // null pointer reaches std::wstring.
        EXPECT_EQ(r.m_record->m_projectile_kind ? std::wstring(r.m_record->m_projectile_kind) : L"",
                  e.weapon ? std::wstring(e.weapon) : L"")
            << kind;
        EXPECT_EQ(r.m_strike != nullptr, kind == bonus::k_lightning);
        // The modifier request and the carrier share one visual object, not two equal ones.
        EXPECT_EQ(r.m_visual, carrier->m_visual);
        EXPECT_TRUE(carrier->modifier());
        EXPECT_EQ(carrier->is_score_blob(), kind >= 24);
        EXPECT_EQ(carrier->m_position.x, 2.0f);
        EXPECT_EQ(carrier->m_position.y, 9.0f);
    }
}

TEST_F(bonus_factory, kinds_outside_the_table_make_nothing)
{
    arena a(m_services, 0, nullptr, &m_play);
    // The nearest values on either side of the valid range 0 to 26.
    for (int kind : {27, -1}) {
        world_test::log_capture logs({"game"});
        EXPECT_EQ(a.create_bonus(kind, 0, {}), nullptr);
        EXPECT_EQ(logs.text(), "game: Unsupported bonus: " + std::to_string(kind) + "\n");
    }
}

TEST_F(bonus_factory, the_visual_carries_the_configuration_and_the_difficulty_suffix)
{
    // Difficulty 2 selects the "_2" string added in SetUp and also shows up as the skin model's
    // key parameter.
    arena a(m_services, 2, nullptr, &m_play);
    const auto carrier = a.create_bonus(bonus::k_magnet, seconds(1), {});
    const bonus_carrier_visual& v = *carrier->m_visual;
    EXPECT_EQ(v.m_display_name, L"Magnet (insane)");
    EXPECT_EQ(v.m_hud_text, L"%.1f");
    EXPECT_EQ(world_test::entry_name(v.m_skin_model), L"gem/magnet");
    EXPECT_EQ(v.m_skin_model->m_key.m_parameter, 2);
    EXPECT_EQ(world_test::entry_name(v.m_texture), L"tex/magnet");
    EXPECT_EQ(world_test::entry_name(v.m_attached_texture), L"attach/magnet_tex");
    EXPECT_EQ(world_test::entry_name(v.m_pick_up_sound), L"sound/pick");
    EXPECT_EQ(m_services.material_name(v.m_shadow_material), L"ball.shadow");
    ASSERT_EQ(m_services.effects_named(L"magnet_glow").size(), 1u);
    EXPECT_EQ(m_services.effects_named(L"magnet_glow")[0]->m_start, seconds(1));
    EXPECT_EQ(v.m_score, 40);
    EXPECT_EQ(v.m_speed, 4.5f);
    EXPECT_FALSE(v.m_use_hit_velocity);
    // The initial velocity is the visual's speed pointed down the y axis.
    EXPECT_EQ(carrier->m_velocity.y, -4.5f);
}

// Builds carriers without an arena. They are all given a score blob kind, so it is
// m_use_hit_velocity, not the kind, that switches between straight fall and free flight.
class carrier_test : public ::testing::Test {
protected:
    std::shared_ptr<bonus_carrier> make(bool hit_velocity, d3dx::vector2 at = {0.0f, 10.0f})
    {
        auto v = std::make_shared<bonus_carrier_visual>();
        v->m_speed = 6.0f;
        v->m_radius = 0.8f;
        v->m_use_hit_velocity = hit_velocity;
        v->m_opacity = 0.5f;
        auto c = std::make_shared<bonus_carrier>(v, m_services, nullptr, nullptr, bonus::k_score_blob0,
                                                 vask::oriented_box::axis_aligned(at, {0.5f, 0.5f}));
        // With both times at zero, the first update(t) advances by exactly t and the growth is
        // measured from zero too.
        c->m_creation = c->m_last_update = 0;
        return c;
    }

    world_test::services m_services;
    std::vector<vask::oriented_box> m_no_walls;
};

TEST_F(carrier_test, a_bonus_falls_straight_while_a_blob_flies_with_its_hit_velocity)
{
    auto straight = make(false);
    straight->m_velocity = {3.0f, 2.0f};
    // Position follows m_speed alone: 10 - 6 * 0.5 = 7, with the sideways 3 ignored. The stored
    // velocity still loses 7 per second, ending at -1.5.
    straight->update(seconds(0.5), m_no_walls);
    EXPECT_NEAR(straight->m_position.x, 0.0f, 1e-6f);
    EXPECT_NEAR(straight->m_position.y, 7.0f, 1e-5f);
    EXPECT_NEAR(straight->m_velocity.y, 2.0f - 3.5f, 1e-5f);

    auto blob = make(true);
    blob->m_velocity = {4.0f, 2.0f};
    blob->update(seconds(0.25), m_no_walls);
    EXPECT_NEAR(blob->m_velocity.x, 3.0f, 1e-5f);
    EXPECT_NEAR(blob->m_velocity.y, 2.0f - 1.75f, 1e-5f);
    // The move uses the already slowed velocity: 3 * 0.25 = 0.75, where the starting 4 would give
    // 1.
    EXPECT_NEAR(blob->m_position.x, 0.75f, 1e-5f);
    EXPECT_NEAR(blob->m_position.y, 10.0f + 0.25f * 0.25f, 1e-5f);
}

TEST_F(carrier_test, a_blob_bounces_off_a_wall)
{
    auto blob = make(true, {0.0f, 10.0f});
    blob->m_velocity = {10.0f, 0.0f};
    // The wall's near face is at x = 2, leaving a gap of 1.2 to the blob's 0.8 radius. At its
    // starting speed the blob would cover 2 units in this step, so it has to meet the wall.
    const std::vector<vask::oriented_box> walls{vask::oriented_box::axis_aligned({2.5f, 10.0f}, {0.5f, 5.0f})};
    blob->update(seconds(0.2), walls);
    EXPECT_LT(blob->m_velocity.x, 0.0f);
    EXPECT_LT(blob->m_position.x + blob->m_visual->m_radius, 2.0f + 1e-4f);
}

TEST_F(carrier_test, it_grows_in_and_bounces_to_rest)
{
    auto c = make(false);
    c->update(0, m_no_walls);
    EXPECT_EQ(c->m_scale_in, 0.0f);
    EXPECT_EQ(c->world_matrix().m[0][0], 0.0f);
    // Growth is linear over 0.3 seconds, so half the time gives half the scale. The matrix then
    // shows radius times scale, 0.8 once fully grown.
    c->update(seconds(0.15), m_no_walls);
    EXPECT_NEAR(c->m_scale_in, 0.5f, 1e-6f);
    c->update(seconds(0.3), m_no_walls);
    EXPECT_EQ(c->m_scale_in, 1.0f);
    EXPECT_NEAR(c->world_matrix().m[0][0], 0.8f, 1e-6f);
    c->update(seconds(0.75), m_no_walls);
    EXPECT_NEAR(c->m_height, 0.5f + 2.0f * std::exp(-0.6f), 1e-5f);
    c->update(seconds(1.01), m_no_walls);
    // An exact comparison: after one second the height is the resting 0.5 itself, not a value
    // still approaching it.
    EXPECT_EQ(c->m_height, 0.5f);
}

TEST_F(carrier_test, a_carrier_at_rest_is_caught_only_where_the_bat_is)
{
    const vask::oriented_box far_bat = vask::oriented_box::axis_aligned({20.0f, -5.0f}, {2.15f, 1.0f});
    const vask::oriented_box under = vask::oriented_box::axis_aligned({0.0f, 10.5f}, {2.15f, 1.0f});
    auto c = make(true);
    // The effect makes the catch visible: a miss must keep it, a hit must release it.
    c->m_visual->m_effect = m_services.create_effect(L"sparkle", 0);
    c->m_velocity = {0.0f, 0.0f};
    EXPECT_FALSE(c->hits_bat(seconds(0.02), far_bat));
    EXPECT_TRUE(c->m_visual->m_effect);
    EXPECT_TRUE(c->hits_bat(seconds(0.02), under));
    EXPECT_FALSE(c->m_visual->m_effect);

    auto falling = make(false, {0.0f, 1.5f});
    EXPECT_FALSE(falling->hits_bat(seconds(0.05), far_bat));
    // No update runs here, so hits_bat has to account for the fall itself. At speed 6 the carrier
    // drops 0.6 in 0.1 seconds, bringing its lower edge from 0.7 to 0.1, below the bat's top at
    // 0.2.
    EXPECT_TRUE(falling->hits_bat(seconds(0.1), vask::oriented_box::axis_aligned({0.0f, 0.0f}, {2.15f, 0.2f})));
}

TEST_F(carrier_test, fading_and_blending_lower_the_alpha)
{
    auto c = make(false);
    EXPECT_EQ(c->alpha(), 1.0f);
    c->m_fading = true;
    c->m_fade_start = 0;
    c->update(seconds(0.15), m_no_walls);
    // Fading takes 0.3 seconds, so this is halfway. The visual's opacity of 0.5 counts only once
    // m_alpha_blend is set, giving 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(c->alpha(), 0.5f, 1e-5f);
    c->m_visual->m_alpha_blend = true;
    EXPECT_NEAR(c->alpha(), 0.25f, 1e-5f);
    c->update(seconds(1), m_no_walls);
    // Long past the end of the fade, alpha stops at zero instead of going negative.
    EXPECT_EQ(c->alpha(), 0.0f);
}

}  // namespace
