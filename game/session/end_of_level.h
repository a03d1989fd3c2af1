#pragma once

// The rules of a level's end: which achievements the level earned, the statistics
// page's timeline and texts, and the offer of the game's score to the hi-score table.

#include "engine/core/time.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class app_config;
struct profile;
struct session_settings;

// The arena's counters of one level.
struct level_statistics {
    std::int32_t m_bricks_destroyed = 0;
    std::int32_t m_bricks_by_ball = 0;
    std::int32_t m_blobs_spawned = 0;
    std::int32_t m_blobs_caught = 0;
    std::int32_t m_bonuses_spawned = 0;
    std::int32_t m_bonuses_caught = 0;

    friend bool operator==(const level_statistics&, const level_statistics&) = default;
};

// Achievement numbers the rules award.
namespace achievement_id {
inline constexpr std::int32_t k_score_50k = 0;
inline constexpr std::int32_t k_level_20 = 1;
inline constexpr std::int32_t k_score_125k = 2;
inline constexpr std::int32_t k_level_40 = 3;
inline constexpr std::int32_t k_score_200k = 4;
inline constexpr std::int32_t k_level_60 = 5;
inline constexpr std::int32_t k_level_80 = 6;
inline constexpr std::int32_t k_blobs_80 = 7;
inline constexpr std::int32_t k_blobs_90 = 8;
inline constexpr std::int32_t k_blobs_100 = 9;
inline constexpr std::int32_t k_all_bonuses = 10;
inline constexpr std::int32_t k_three_clean = 11;
inline constexpr std::int32_t k_five_clean = 12;
inline constexpr std::int32_t k_ten_lives = 13;
}  // namespace achievement_id

struct award_input {
    std::uint32_t m_owned = 0;  // the profile's achievement bits
    std::int32_t m_level = 0;   // the level just finished
    std::int32_t m_score = 0;   // the whole game's score
    std::int32_t m_last_ball_lost_level = 0;
    bool m_ten_lives = false;
    level_statistics m_statistics;
};

// The achievements the level earned and the player does not own, in the order of
// the rules.
std::vector<std::int32_t> end_of_level_awards(const award_input& in);

// The profile takes the game's score; when it enters the table, the row is passed
// to the menu through the settings and logged. Returns whether it entered.
bool check_hiscore(app_config& config, profile& player, std::int32_t score, session_settings& settings);

// The campaign level's archive: "level/Level%02d.lev".
std::wstring level_file_name(std::int32_t number);

// The statistics page: ten rows of texts at layout points relative to the panel.
struct statistics_row {
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    bool m_right_aligned = false;
    std::wstring m_text;
    bool m_visible = false;
};

struct statistics_input {
    double m_seconds = 0.0;  // since the page opened, on the page's stepped clock
    level_statistics m_statistics;
    double m_play_seconds = 0.0;  // the level's game time from start to end
    std::int32_t m_level_score = 0;
    std::int32_t m_score = 0;
};

inline constexpr std::size_t k_statistics_items = 5;
inline constexpr double k_reveal_seconds = 1.2;

// v counted up from 0 during the k_reveal_seconds after start.
double reveal(double v, double start, double t);
// 100 x part / whole, or 0 when the whole is 0.
double percentage(double part, double whole);
// Labels at even indices, values at odd ones, row i of item i / 2.
std::array<statistics_row, 2 * k_statistics_items> statistics_rows(const statistics_input& in);
