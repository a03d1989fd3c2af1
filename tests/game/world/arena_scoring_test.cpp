/*
 * Checks how destroyed bricks turn into drops, points and falling neighbours. The drop_rule tests
 * call the rule functions directly; those that draw kinds rest on the shared vask::crt_rand
 * generator and reset it before each measured sequence. The arena_scoring tests build a small
 * field, place balls, queued hits or carriers, and advance the clock with step and run. Order is
 * part of what is checked: hits go by brick serial, and modifiers by the sequence of their calls.
 */
#include "game/world/arena_rules.h"

#include "play_field.h"

#include <cmath>
#include <limits>
#include <map>

namespace {

using world_test::seconds;

class arena_scoring : public world_test::play_field {};

// The next value of the generator, which tells how many draws were made.
int next_draw_after(int draws)
{
    // This resets the shared generator, so a caller has to take its own next draw before asking
    // here.
    vask::crt_rand_reset();
    for (int i = 0; i < draws; ++i)
        vask::crt_rand();
    return vask::crt_rand();
}

TEST(drop_rule, the_brick_score_picks_the_blob_and_the_time_since_the_last_drop_the_draws)
{
    // Scores up to 15 give the first blob, 16 to 30 the second, 31 the third. A score of 31 makes
    // no draw even 9.0 s after the last drop, while a score of 1 starts drawing at 0.25 s.
    const struct {
        int score;
        double since;
        int blob;
        int draws_at_least;  // 0: none at all
    } cases[] = {
        {15, 0.1, bonus::k_score_blob0, 0}, {16, 0.1, bonus::k_score_blob1, 0}, {30, 0.24, bonus::k_score_blob1, 0},
        {31, 9.0, bonus::k_score_blob2, 0}, {1, 0.25, bonus::k_score_blob0, 1}, {1, 6.0, bonus::k_score_blob0, 3},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(score_blob_kind(k.score), k.blob) << k.score;
        vask::crt_rand_reset();
        const int kind = choose_drop_kind(k.score, k.since, 1);
        const int next = vask::crt_rand();
        if (k.draws_at_least == 0) {
            EXPECT_EQ(kind, k.blob) << k.score << " " << k.since;
            EXPECT_EQ(next, next_draw_after(0)) << k.score << " " << k.since;
        } else {
            bool drew_enough = false;
            // The number of draws depends on the tries, so each count from the lower bound to 9 is
            // accepted. The generator's next value stands in for the count.
            for (int d = k.draws_at_least; d <= 9 && !drew_enough; ++d)
                drew_enough = next == next_draw_after(d);
            EXPECT_TRUE(drew_enough) << k.score << " " << k.since;
        }
    }
}

// Over many draws each kind comes with its chance: a try picks one of the 23 rows
// and keeps it with the row's chance; up to four tries.
TEST(drop_rule, bonus_kinds_follow_the_drop_table_over_many_seeds)
{
    // At 6.0 s a bonus is always tried for, at 1.0 s in 30 of 100 cases. With five balls the
    // multiple-balls row can still be picked but is never kept.
    const struct {
        double since;
        std::size_t balls;
    } cases[] = {{6.0, 1}, {1.0, 1}, {6.0, 5}};
    for (const auto& k : cases) {
        world_test::log_capture logs({"debug"});
        std::map<int, int> counts;
        const int seeds = 8;
        const int per_seed = 4000;
        for (int seed = 1; seed <= seeds; ++seed) {
            vask::crt_rand_reset(static_cast<std::uint32_t>(seed));
            for (int i = 0; i < per_seed; ++i)
                ++counts[choose_drop_kind(5, k.since, k.balls)];
        }
        const double n = seeds * per_seed;
        double mean_chance = 0.0;
        for (const auto& row : bonus_drop_table)
            mean_chance += (row.m_kind == bonus::k_multiple_balls && k.balls > 4 ? 0.0 : row.m_chance) / 23.0;
        // mean_chance is the chance that one try is kept, so all four fail with the fourth power
        // of the rest. A mean of 0.5 would leave 1 in 16.
        const double miss = std::pow(1.0 - mean_chance, 4);
        const double tried = k.since >= 5.0 ? 1.0 : 0.3;
        std::map<int, double> expected;
        // This blob has two sources: no try was made, or all four tries failed.
        expected[bonus::k_score_blob0] = 1.0 - tried + tried * miss;
        for (const auto& row : bonus_drop_table) {
            const double c = row.m_kind == bonus::k_multiple_balls && k.balls > 4 ? 0.0 : row.m_chance;
            // Once a try is kept, a row's share is its part of the mean chance. The sum gathers
            // rows that name the same kind.
            expected[row.m_kind] += tried * (1.0 - miss) * (c / 23.0) / mean_chance;
        }
        for (const auto& [kind, p] : expected) {
            // Sigma is the spread of a binomial count. The added 1 keeps the tolerance above zero
            // when p is 0, which would let a few multiple balls pass, hence the exact check for 0
            // below.
            const double sigma = std::sqrt(n * p * (1.0 - p)) + 1.0;
            EXPECT_NEAR(counts[kind], n * p, 5.0 * sigma) << "kind " << kind << " since " << k.since;
        }
        if (k.balls > 4) {
            EXPECT_EQ(counts[bonus::k_multiple_balls], 0);
            EXPECT_NE(logs.text().find("debug: bonus.multiple balls: too much balls (5)\n"), std::string::npos);
        }
    }
}

TEST(drop_rule, the_score_is_credited_with_the_multiplier_within_its_range)
{
    // 0 + 3 * 50 gives 150, and 10 - 50 stops at 0. In the last row the product alone exceeds 32
    // bits, so the limit has to hold for the multiplication as well as for the sum.
    const struct {
        std::int32_t score;
        int multiplier;
        int gain;
        std::int32_t after;
    } cases[] = {
        {0, 3, 50, 150},
        {10, 1, -50, 0},
        {std::numeric_limits<std::int32_t>::max() - 5, 3, 10, std::numeric_limits<std::int32_t>::max()},
        {std::numeric_limits<std::int32_t>::max(), 3, std::numeric_limits<int>::max(),
         std::numeric_limits<std::int32_t>::max()},
    };
    for (const auto& k : cases)
        EXPECT_EQ(credit_score(k.score, k.multiplier, k.gain), k.after) << k.score << " " << k.gain;
}

TEST(drop_rule, each_brick_keeps_its_first_hit_and_bricks_go_by_serial)
{
    brick_list bricks;
    brick_init init;
    init.m_type = std::make_shared<brick_type>();
    world_test::services services;
    for (int serial : {3, 1, 2, 1}) {
        bricks.push_back(make_brick(init, services, nullptr));
        bricks.back()->m_serial = serial;
    }
    std::vector<brick_list::iterator> it;
    for (auto i = bricks.begin(); i != bricks.end(); ++i)
        it.push_back(i);
    // The pushes 1 to 7 number the hits by arrival. Brick 3 was hit before brick 1, so it leads
    // within serial 1; then come brick 2 and, with serial 3, brick 0. Duplicates are told by the
    // brick itself, since going by serial would lose one of the two.
    hit_array hits;
    // Bricks 1 and 3 share serial 1.
    for (const auto& [b, push] : std::vector<std::pair<int, float>>{{0, 1}, {3, 2}, {1, 3}, {3, 4}, {0, 5}, {2, 6}, {1, 7}})
        hits.push_back({push, 0.0f, it[static_cast<std::size_t>(b)], hit_cause::k_ball});
    unique_hits(hits);
    std::vector<float> pushes;
    for (const auto& h : hits)
        pushes.push_back(h.m_push_x);
    EXPECT_EQ(pushes, (std::vector<float>{2, 3, 6, 1}));
}

TEST_F(arena_scoring, a_brick_hit_twice_in_one_frame_drops_one_carrier)
{
    // By a ball and by a modifier's queue.
    field();
    // Added first, so m_bricks.begin() below names it. The far brick survives and keeps the level
    // from being cleared.
    const auto target = add_brick(0.0f, 10.0f, 3.0f, 0.5f);
    add_brick(5.0f, 25.0f);
    add_ball(-1.0f, 8.0f, {0.0f, 1.0f}, 20.0f);
    m_arena->m_pending_destroy.push_back({m_arena->m_bricks.begin(), 0.0f, 0.0f});
    step(0.1);
    EXPECT_TRUE(target->m_destroying);
    EXPECT_EQ(m_arena->m_dying_bricks.size(), 1u);
    EXPECT_EQ(m_arena->m_bricks_destroyed, 1);
    EXPECT_EQ(m_arena->m_bricks_by_ball, 1);
    ASSERT_EQ(m_arena->m_carriers.size(), 1u);
    // The carrier may be a blob or a bonus, so only the sum is fixed.
    EXPECT_EQ(m_arena->m_blobs_spawned + m_arena->m_bonuses_spawned, 1);
    // Thrown with the ball's motion, held to length 10.
    const bonus_carrier& c = *m_arena->m_carriers.front();
    // The queued entry has a push of zero, so this also shows that the ball's hit was the one
    // kept, its 20 cut to 10.
    EXPECT_NEAR(c.m_velocity.y, 10.0f, 1e-5f);
    EXPECT_EQ(c.m_velocity.x, 0.0f);
    EXPECT_EQ(c.m_creation, seconds(k_t0 + 0.1));
    EXPECT_EQ(m_arena->m_last_drop, seconds(k_t0 + 0.1));
}

TEST_F(arena_scoring, queued_destruction_goes_by_serial_and_drops_still_carriers)
{
    field();
    std::vector<std::shared_ptr<brick>> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(add_brick(-6.0f + 6.0f * static_cast<float>(i), 20.0f));
    // Queued from last to first, so the order of dying shows the sort by serial. The check for
    // begin stands inside the loop because stepping back past it is undefined.
    for (auto it = std::prev(m_arena->m_bricks.end());; --it) {
        m_arena->m_pending_destroy.push_back({it, 0.0f, 0.0f});
        if (it == m_arena->m_bricks.begin())
            break;
    }
    const auto ball = add_ball(0.0f, 5.0f, {0.0f, 1.0f});
    step(0.01);
    std::vector<std::shared_ptr<brick>> dying(m_arena->m_dying_bricks.begin(), m_arena->m_dying_bricks.end());
    EXPECT_EQ(dying, made);
    EXPECT_EQ(m_arena->m_carriers.size(), 3u);
    EXPECT_FALSE(ball->m_free);  // the level is cleared: every ball stops
    // What the end-of-level page reads.
    EXPECT_EQ(m_arena->m_bricks_destroyed, 3);
    EXPECT_EQ(m_arena->m_bricks_by_ball, 0);
    EXPECT_EQ(m_arena->m_blobs_spawned + m_arena->m_bonuses_spawned, 3);
    EXPECT_EQ(m_arena->m_carriers.front()->m_velocity.x, 0.0f);
    const float y = m_arena->m_carriers.front()->m_position.y;
    run(0.5);
    EXPECT_LT(m_arena->m_carriers.front()->m_position.y, y);  // carriers still fall
}

TEST_F(arena_scoring, caught_carriers_run_the_pick_up_and_credit_their_points)
{
    // Magnet ("score" 40) while a weapon runs, at difficulty 2 (x 3).
    field(2);
    std::vector<std::string> journal;
    m_arena->set_modifier_maker([&](const bonus_modifier_request& r) -> std::shared_ptr<modifier> {
        // The magnet holds bit 16 and its mask clears bits 16 and 17. The weapon below holds bit
        // 17, which is the 0x20000 in the log, so catching the magnet ends it.
        if (r.m_kind == bonus::k_magnet)
            return std::make_shared<world_test::recording_modifier>("magnet", journal, 2, 1u << 16,
                                                                    (1u << 16) | (1u << 17));
        return std::make_shared<world_test::recording_modifier>("blob", journal, 3, 0, 0, 0.0);
    });
    auto weapon = std::make_shared<world_test::recording_modifier>("weapon", journal, 2, 1u << 17, 0);
    m_arena->add_modifier(weapon);
    world_test::log_capture logs({"game"});
    auto magnet = m_arena->create_bonus(bonus::k_magnet, m_now, vask::oriented_box::axis_aligned({0.0f, 1.5f}, {1, 1}));
    magnet->m_last_update = magnet->m_creation = m_now;
    m_arena->add_bonus_carrier(magnet);
    auto missed = m_arena->create_bonus(bonus::k_score_blob0, m_now,
                                        vask::oriented_box::axis_aligned({9.0f, 1.0f}, {1, 1}));
    missed->m_last_update = missed->m_creation = m_now;
    m_arena->add_bonus_carrier(missed);
    // Drops what adding the weapon recorded, so the comparison covers the step alone.
    journal.clear();
    step(0.05);

    // The running weapon gets its update before the catch removes it, and the magnet is started
    // and updated within the same step.
    EXPECT_EQ(journal, (std::vector<std::string>{"weapon.update@10.05", "weapon.activate-none@10.05",
                                                  "magnet.start@10.05", "magnet.activate+none@10.05",
                                                  "magnet.update@10.05"}));
    EXPECT_NE(logs.text().find("game: bonus-effect: 0x20000 removed\n"), std::string::npos);
    EXPECT_EQ(m_play.m_score, 120);
    EXPECT_EQ(m_arena->m_bonuses_caught, 1);
    EXPECT_EQ(pending(6), L"sound/pick");
    ASSERT_EQ(m_arena->m_floating_texts.size(), 1u);
    EXPECT_EQ(m_arena->m_floating_texts.front().m_y, 1.0f);
    ASSERT_EQ(m_arena->m_modifiers.size(), 1u);

    // The blob beside the bat is missed, fades and goes; the text expires after 1.2 s.
    run(0.6);
    EXPECT_TRUE(m_arena->m_carriers.empty());
    EXPECT_EQ(m_arena->m_blobs_caught, 0);
    // The text is now 0.6 + 0.7 = 1.3 s old.
    run(0.7);
    EXPECT_TRUE(m_arena->m_floating_texts.empty());
}

TEST_F(arena_scoring, a_brick_resting_on_a_destroyed_one_falls_at_once_and_lands)
{
    field();
    add_brick(0.0f, 20.0f);
    const auto on_top = add_brick(0.0f, 20.0f, 1.0f, 0.5f, 0.5f);
    const auto above = add_brick(0.5f, 20.0f, 1.0f, 0.5f, 1.0f);
    add_brick(-3.0f, 20.0f);
    // Its base is 0.02 above the top of the brick below, and that gap is enough to keep it from
    // falling in the same step as on_top.
    const auto hovering = add_brick(-3.0f, 20.0f, 1.0f, 0.5f, 0.52f);
    m_arena->m_pending_destroy.push_back({m_arena->m_bricks.begin(), 0.0f, 0.0f});
    m_arena->m_pending_destroy.push_back({std::next(m_arena->m_bricks.begin(), 3), 0.0f, 0.0f});
    step(0.01);
    EXPECT_TRUE(on_top->m_falling);
    EXPECT_FALSE(hovering->m_falling);
    EXPECT_TRUE(above->m_fall_pending);
    // This brick stood on on_top, not on the destroyed one, so its fall is only scheduled, 0.15 s
    // ahead.
    EXPECT_EQ(above->m_fall_due, m_now + seconds(0.15));
    run(2.0);
    EXPECT_FALSE(on_top->m_falling);
    EXPECT_EQ(on_top->m_base_height, 0.0f);
    // The upper brick rode down on the falling one and came to rest on it.
    EXPECT_FALSE(above->m_falling);
    EXPECT_NEAR(above->m_base_height, 0.5f, 1e-6f);
}

}  // namespace
