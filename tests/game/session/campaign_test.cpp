// Every level of the campaign can be cleared: played with the real rules on the null
// back-end by the scripted player, who only keeps the bat under the lowest ball and
// has lives to spare, each level reaches its end within a bound of game time.

#include "player_script.h"
#include "rig_fixture.h"

#include <algorithm>
#include <initializer_list>

namespace {

using namespace session_test;

constexpr double k_bound_seconds = 10 * 60.0;

class campaign : public rig_fixture, public ::testing::WithParamInterface<int> {};

TEST_P(campaign, the_level_is_cleared_by_a_bat_under_the_lowest_ball)
{
    const int level = GetParam();
    profile& p = m_rig->player();
    p.m_current_level = level;
    p.m_lives = 99;
    p.m_max_level = {level, level, level};

    game_screen screen(*m_rig->m_services);
    player_script player(screen, 1000 * vask::k_one_second);
    player.m_draw = false;
    screen.enter(player.m_now);

    const std::initializer_list<std::int32_t> ended = {k_level_end, k_level_end_wait, k_achievements, k_statistics,
                                                       k_next_level, k_game_over};
    double seconds = 0;
    for (; seconds < k_bound_seconds; seconds += 1.0 / 60) {
        const std::int32_t s = screen.machine().state();
        if (std::find(ended.begin(), ended.end(), s) != ended.end())
            break;
        if (s == k_play || s == k_start_level || s == k_new_ball)
            player.play_frame();
        else
            player.frame();
    }
    EXPECT_LT(seconds, k_bound_seconds) << "level " << level << " still has "
                                        << screen.level()->m_bricks.size() << " bricks";
    EXPECT_NE(screen.machine().state(), k_game_over) << "level " << level;
}

INSTANTIATE_TEST_SUITE_P(levels, campaign, ::testing::Range(1, 81));

}  // namespace
