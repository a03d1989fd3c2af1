/*
 * Runs the end-of-level functions straight on plain inputs, with no game screen or frames, and
 * compares what they return with expected values. The awards, hi-score and banner tests walk
 * tables of cases, while the statistics test moves one input forward in time and asks for all its
 * rows again. The hi-score check also writes its outcome into the configuration, profile and
 * settings it is given, so each of its cases starts from fresh ones.
 */
#include "session_fake.h"

#include "game/session/end_of_level.h"

#include <gtest/gtest.h>

using namespace session_test;

namespace {

struct award_case {
    const char* name;
    award_input in;
    std::vector<std::int32_t> awarded;
};

// With the blob counts left at zero no blob award is due, whereas zero bonuses spawned does earn
// award 10. That is why most rows pass bonuses(1, 0), which keeps award 10 out of their result.
level_statistics bonuses(std::int32_t spawned, std::int32_t caught, std::int32_t blobs = 0,
                         std::int32_t blobs_caught = 0)
{
    level_statistics s;
    s.m_bonuses_spawned = spawned;
    s.m_bonuses_caught = caught;
    s.m_blobs_spawned = blobs;
    s.m_blobs_caught = blobs_caught;
    return s;
}

TEST(end_of_level_awards, the_rules_in_their_order)
{
    const std::uint32_t all_but = ~0u;
    // The first number is the mask of owned awards, bit n for award n, and an owned award is not
    // given again. Score and blob awards fall to the next lower one when the higher is owned:
    // 210000 gives 4, then 2, then 0. The fourth number counts the clean levels by its distance
    // from the level: 13 - 10 = 3 gives 11, 15 - 10 = 5 gives 12, and 4 gives nothing. The vectors
    // are compared in order, so the last row pins the sequence as well.
    const award_case cases[] = {
        {"a level without any bonus", {0, 6, 0, 0, false, bonuses(0, 0)}, {10}},
        {"a missed bonus", {0, 6, 0, 0, false, bonuses(3, 2)}, {}},
        {"ten lives", {0, 6, 0, 0, true, bonuses(1, 0)}, {13}},
        {"ten lives already owned", {1u << 13, 6, 0, 0, true, bonuses(1, 0)}, {}},
        {"level 20", {0, 20, 0, 0, false, bonuses(1, 0)}, {1}},
        {"level 40", {0, 40, 0, 0, false, bonuses(1, 0)}, {3}},
        {"level 60", {0, 60, 0, 0, false, bonuses(1, 0)}, {5}},
        {"level 80", {0, 80, 0, 0, false, bonuses(1, 0)}, {6}},
        {"210k", {0, 7, 210000, 0, false, bonuses(1, 0)}, {4}},
        {"210k owning 4", {1u << 4, 7, 210000, 0, false, bonuses(1, 0)}, {2}},
        {"210k owning 4 and 2", {(1u << 4) | (1u << 2), 7, 210000, 0, false, bonuses(1, 0)}, {0}},
        {"210k owning all three", {(1u << 4) | (1u << 2) | 1u, 7, 210000, 0, false, bonuses(1, 0)}, {}},
        {"50k", {0, 7, 50000, 0, false, bonuses(1, 0)}, {0}},
        {"three clean levels", {0, 13, 0, 10, false, bonuses(1, 0)}, {11}},
        {"four clean levels", {0, 14, 0, 10, false, bonuses(1, 0)}, {}},
        {"five clean levels", {0, 15, 0, 10, false, bonuses(1, 0)}, {12}},
        {"five clean owning 12", {1u << 12, 15, 0, 10, false, bonuses(1, 0)}, {}},
        {"all blobs", {0, 7, 0, 0, false, bonuses(1, 0, 10, 10)}, {9}},
        {"nine tenths of the blobs", {0, 7, 0, 0, false, bonuses(1, 0, 10, 9)}, {8}},
        {"eight tenths", {0, 7, 0, 0, false, bonuses(1, 0, 10, 8)}, {7}},
        {"all blobs owning 9", {1u << 9, 7, 0, 0, false, bonuses(1, 0, 10, 10)}, {8}},
        {"no blob spawned", {0, 7, 0, 0, false, bonuses(1, 0, 0, 0)}, {}},
        {"everything owned", {all_but, 80, 300000, 75, true, bonuses(0, 0, 5, 5)}, {}},
        {"the order", {0, 40, 130000, 35, true, bonuses(2, 2, 4, 4)}, {13, 3, 10, 2, 12, 9}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(end_of_level_awards(c.in), c.awarded) << c.name;
}

// With ten rows from 10000 to 1000, a score of 6000 goes behind the equal row 4 and lands in row
// 5. A score of 1000 only equals the last row and stays out, while 1001 replaces it.
TEST(check_hiscore, a_score_enters_behind_equal_rows_and_not_a_full_table_at_the_tenth)
{
    struct hiscore_case {
        std::int32_t score;
        bool enters;
        std::int32_t row;
    };
    // The default table holds 10000 down to 1000.
    for (const auto c : {hiscore_case{1000, false, -1}, hiscore_case{1001, true, 9},
                         hiscore_case{6000, true, 5}, hiscore_case{20000, true, 0}}) {
        app_config config;
        session_settings settings(&config, L"");
        profile p;
        p.m_name = L"Ann";
        EXPECT_EQ(check_hiscore(config, p, c.score, settings), c.enters) << c.score;
        // The profile receives the score even when the table refuses it.
        EXPECT_EQ(p.m_score, c.score);
        EXPECT_EQ(settings.m_new_hiscore, c.enters) << c.score;
        EXPECT_EQ(settings.m_new_hiscore_row, c.row) << c.score;
        EXPECT_EQ(config.m_hiscores.size(), 10u);
        if (c.enters) {
            EXPECT_EQ(config.m_hiscores[static_cast<std::size_t>(c.row)], (hiscore_entry{L"Ann", c.score}));
        }
    }
}

TEST(statistics_page, rows_count_up_after_they_appear_and_nothing_spawned_shows_zero)
{
    add_texts();
    statistics_input in;
    in.m_statistics.m_bricks_destroyed = 40;
    in.m_statistics.m_bricks_by_ball = 30;
    in.m_statistics.m_blobs_spawned = 0;
    in.m_play_seconds = 125.5;
    in.m_score = 9000;
    in.m_level_score = 1200;

    in.m_seconds = 0.0;
    auto rows = statistics_rows(in);
    EXPECT_TRUE(rows[0].m_visible && rows[1].m_visible);
    EXPECT_FALSE(rows[2].m_visible);
    EXPECT_EQ(rows[0].m_text, L"item 1");
    EXPECT_EQ(rows[1].m_text, L"0/0 0%") << "0 of 0 is 0 percent";
    EXPECT_EQ(rows[1].m_x, 538);
    EXPECT_TRUE(rows[1].m_right_aligned);
    EXPECT_EQ(rows[9].m_y, 104 + 32 * 4);

    in.m_seconds = 2.6;
    rows = statistics_rows(in);
    // The three numbers count up separately: half of 30 is 15, half of 40 is 20, and half of 75
    // percent is 37.5, shown as 38. The percentage is therefore not that of 15 in 20.
    EXPECT_EQ(rows[5].m_text, L"15/20 38%") << "half-way through its count";
    EXPECT_FALSE(rows[6].m_visible);

    in.m_seconds = 4.0;
    rows = statistics_rows(in);
    EXPECT_TRUE(rows[9].m_visible);
    // 1.0 / 1.2 of the count gives 1200 * 5 / 6 = 1000 and 9000 * 5 / 6 = 7500.
    EXPECT_EQ(rows[9].m_text, L"1000/7500") << "a second of its 1.2 s already counted";
    in.m_seconds = 10.0;
    rows = statistics_rows(in);
    // 125.5 / 60 is 2.09 minutes, fraction included, and the remainder of 5.5 seconds follows it.
    EXPECT_EQ(rows[7].m_text, L"2.09:05.50") << "minutes as the format shows them";
    EXPECT_EQ(rows[9].m_text, L"1200/9000");
}

TEST(level_file_name, two_digits_at_least)
{
    EXPECT_EQ(level_file_name(3), L"level/Level03.lev");
    EXPECT_EQ(level_file_name(80), L"level/Level80.lev");
}

TEST(banner, slides_in_stays_and_slides_out)
{
    // 918 is midway between 1324 and 512, and 106 midway between 512 and -300. Both ends lie 300
    // beyond an edge of the 1024 wide layout, whose middle is 512.
    const std::pair<double, std::int32_t> cases[] = {{0.0, 1324}, {0.25, 918}, {1.0, 512}, {2.5, 512},
                                                     {2.75, 106}, {3.0, -300}};
    for (const auto& [t, x] : cases)
        EXPECT_EQ(banner_x(t), x) << t;
}

}  // namespace
