/*
 * Works out what a finished level brings the player: newly earned achievements, a possible place
 * in the hi-score table and the rows of the statistics page. The functions keep no state of their
 * own and compute from their arguments; only the hi-score check changes the objects it is given.
 * The page's rows are built afresh from the elapsed seconds, so its counting-up animation is a
 * plain function of time.
 */
#include "game/session/end_of_level.h"

#include "engine/core/compat.h"
#include "engine/core/log_channels.h"
#include "engine/core/string_table.h"
#include "game/store/app_config.h"
#include "game/store/session_settings.h"

#include <algorithm>
#include <cmath>

namespace {

// n has to lie in 0..31, the width of the mask; a larger shift is undefined.
bool owned(std::uint32_t mask, std::int32_t n) { return (mask >> n) & 1u; }

}  // namespace

std::vector<std::int32_t> end_of_level_awards(const award_input& in)
{
    namespace a = achievement_id;
    std::vector<std::int32_t> awarded;
    auto award = [&](std::int32_t n) {
        if (!owned(in.m_owned, n))
            awarded.push_back(n);
    };
    auto free = [&](std::int32_t n) { return !owned(in.m_owned, n); };

    if (in.m_ten_lives)
        award(a::k_ten_lives);
    switch (in.m_level) {
    case 20: award(a::k_level_20); break;
    case 40: award(a::k_level_40); break;
    case 60: award(a::k_level_60); break;
    case 80: award(a::k_level_80); break;
    default: break;
    }
    // Equal counts include 0 and 0, so a level that spawned no bonus earns this too.
    if (in.m_statistics.m_bonuses_caught == in.m_statistics.m_bonuses_spawned)
        award(a::k_all_bonuses);

    // At most one score award is given per level, the highest reached that is not owned. With
    // 210000 points and the 200k award already owned, the chain falls through to the 125k one.
    if (free(a::k_score_200k) && in.m_score >= 200000)
        award(a::k_score_200k);
    else if (free(a::k_score_125k) && in.m_score >= 125000)
        award(a::k_score_125k);
    else if (free(a::k_score_50k) && in.m_score >= 50000)
        award(a::k_score_50k);

    // The tests are for equality: level 8 with the last loss on level 3 gives 5, a loss on level 5
    // gives 3, and a difference of 4 earns nothing.
    const std::int32_t clean = in.m_level - in.m_last_ball_lost_level;
    if (free(a::k_five_clean) && clean == 5)
        award(a::k_five_clean);
    else if (free(a::k_three_clean) && clean == 3)
        award(a::k_three_clean);

    // The guard keeps the ratio from dividing by zero. Catching 17 of 20 gives 0.85, which earns
    // only the 80 award.
    if (in.m_statistics.m_blobs_spawned > 0) {
        const float r = static_cast<float>(in.m_statistics.m_blobs_caught) /
                        static_cast<float>(in.m_statistics.m_blobs_spawned);
        if (free(a::k_blobs_100) && r >= 1.0f)
            award(a::k_blobs_100);
        else if (free(a::k_blobs_90) && r >= 0.9f)
            award(a::k_blobs_90);
        else if (free(a::k_blobs_80) && r >= 0.8f)
            award(a::k_blobs_80);
    }
    return awarded;
}

bool check_hiscore(app_config& config, profile& player, std::int32_t score, session_settings& settings)
{
    player.m_score = score;
    const std::size_t row = config.insert_hiscore(player.m_name, player.m_score);
    // A row past the table's end means that the score was not entered.
    if (row >= config.m_hiscores.size())
        return false;
    settings.m_new_hiscore = true;
    settings.m_new_hiscore_row = static_cast<std::int32_t>(row);
    vask::log_record(vask::log_game()) << "NEW HI-SCORE: " << player.m_score << "\n";
    return true;
}

std::wstring level_file_name(std::int32_t number) { return vask::wformat(L"level/Level%02d.lev", number); }

// The clamp holds the result at 0 before start and at v once the reveal is over. With v = 50,
// start = 1 and t = 1.6 it is 50 * 0.6 / 1.2 = 25.
double reveal(double v, double start, double t) { return v * std::clamp(t - start, 0.0, k_reveal_seconds) / k_reveal_seconds; }

double percentage(double part, double whole) { return whole == 0.0 ? 0.0 : 100.0 * part / whole; }

std::array<statistics_row, 2 * k_statistics_items> statistics_rows(const statistics_input& in)
{
    using vask::string_table;
    const level_statistics& s = in.m_statistics;
    const double t = in.m_seconds;
    auto count = [&](double v, double start) { return static_cast<int>(reveal(v, start, t)); };

    const double play = reveal(std::clamp(in.m_play_seconds, 0.0, 999999.0), 3, t);
    // Negative scores are shown as 0.
    const double level_score = std::clamp<double>(in.m_level_score, 0, 2147483647);
    const double score = std::clamp<double>(in.m_score, 0, 2147483647);
    const std::array<std::wstring, k_statistics_items> values{
        string_table::format(L"stat_fmt1", count(s.m_blobs_caught, 0), static_cast<int>(s.m_blobs_spawned),
                             reveal(percentage(s.m_blobs_caught, s.m_blobs_spawned), 0, t)),
        string_table::format(L"stat_fmt2", count(s.m_bonuses_caught, 1), static_cast<int>(s.m_bonuses_spawned),
                             reveal(percentage(s.m_bonuses_caught, s.m_bonuses_spawned), 1, t)),
        string_table::format(L"stat_fmt3", count(s.m_bricks_by_ball, 2), count(s.m_bricks_destroyed, 2),
                             reveal(percentage(s.m_bricks_by_ball, s.m_bricks_destroyed), 2, t)),
        string_table::format(L"stat_fmt4", play / 60.0, std::fmod(play, 60.0)),
        string_table::format(L"stat_fmt5", count(level_score, 3), count(score, 3)),
    };

    std::array<statistics_row, 2 * k_statistics_items> rows;
    // One item appears per second: item 0 at once at y 104, item 4 after four seconds at y 232.
    // The string keys count from 1.
    for (std::size_t i = 0; i < k_statistics_items; ++i) {
        const bool visible = t >= static_cast<double>(i);
        const std::int32_t y = 104 + 32 * static_cast<std::int32_t>(i);
        rows[2 * i] = {60, y, false, string_table::get(vask::wformat(L"stat_item%d", static_cast<int>(i + 1))),
                       visible};
        rows[2 * i + 1] = {538, y, true, values[i], visible};
    }
    return rows;
}
