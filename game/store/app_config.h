#pragma once

// What the game keeps between runs: the hi-score table, the players' profiles with
// their campaign progress and achievements, the active profile, the window and the
// volumes, stored per user in "config.stream".

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessarin {
class in_archive;
class out_archive;
}  // namespace tessarin

struct hiscore_entry {
    std::wstring m_name;
    std::int32_t m_score = 0;

    friend bool operator==(const hiscore_entry&, const hiscore_entry&) = default;
};

struct profile {
    static constexpr std::int32_t k_max_difficulty = 2;
    static constexpr std::int32_t k_levels = 80;
    // The name field's room, in UTF-16 units.
    static constexpr std::size_t k_name_units = 15;

    std::wstring m_name;
    std::int32_t m_score = 0;  // at the start of the current level, and at the end of a game
    std::int32_t m_lives = 0;
    std::int32_t m_saved_difficulty = 0;
    std::int32_t m_difficulty = 0;  // 0 Normal, 1 Hard, 2 Insane
    std::int32_t m_current_level = 1;
    std::array<std::int32_t, 3> m_max_level{1, 1, 1};  // one per difficulty
    std::uint32_t m_achievements = 0;                   // bit n: achievement n owned
    std::int32_t m_last_ball_lost_level = 0;
    std::int32_t m_last_brick_level = 0;
    std::uint32_t m_game_complete = 0;  // bit d: the campaign completed at difficulty d
    bool m_game_interrupted = false;

    friend bool operator==(const profile&, const profile&) = default;
};

// A name the player proposed, cut to the field's room. A pair of surrogates that the
// cut would split is dropped whole, so that no lone half is stored.
std::wstring cut_profile_name(std::wstring_view proposed);

class app_config {
public:
    static constexpr std::uint32_t k_version = 6;
    static constexpr std::uint32_t k_profile_version = 4;
    static constexpr std::size_t k_hiscore_rows = 10;

    app_config();

    // Throws std::logic_error "No profile created/set-as-active yet" when no profile
    // is active or the index is out of range.
    profile& active_profile();
    const profile& active_profile() const;

    // Writes the file so that it replaces the old one only when complete; a failure
    // is logged ("Failed to write game state: ...") and leaves the old file whole.
    // Returns whether the file was written.
    bool save(const std::wstring& path) const;
    // Reads the file, then brings the active index into range and the hi-score table
    // to ten rows. Failures are logged and leave the record as it was.
    void load(const std::wstring& path);
    // The reading itself: false (logged) when the file cannot be opened, is truncated,
    // too new or malformed; the record is then unchanged.
    bool read_file(const std::wstring& path);

    // Inserts the row behind every row with an equal or higher score and keeps ten
    // rows. Returns the row's index, or the end of the table when it does not enter.
    std::size_t insert_hiscore(const std::wstring& name, std::int32_t score);

    std::vector<hiscore_entry> m_hiscores;
    std::vector<profile> m_profiles;
    std::int32_t m_active_profile = -1;
    std::int32_t m_width = 1024;
    std::int32_t m_height = 768;
    bool m_fullscreen = true;
    bool m_fixed_camera = false;
    float m_sound_volume = 1.0f;
    float m_music_volume = 1.0f;
};

// The contents after the archive header, in the file's order.
void save_app_config(tessarin::out_archive& ar, const app_config& config);
// Throws tessarin::error on a truncated or malformed stream and tessarin::version_error
// on a version above the reader's; config is then partly overwritten.
void load_app_config(tessarin::in_archive& ar, app_config& config);
