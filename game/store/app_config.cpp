/*
 * Stores the game's lasting record in a binary archive and reads it back. The archive has no field
 * names, so each save function and its load counterpart must handle the same fields in the same
 * order and width. Saving goes through an output that replaces the old file only when complete.
 * Reading fills a copy that is moved over the live record only after the whole file has parsed,
 * and load then repairs the active index and the table length. The hi-score table is put in
 * descending order at each insertion.
 */
#include "game/store/app_config.h"

#include "engine/core/archive.h"
#include "engine/core/archive_stream.h"
#include "engine/core/log_channels.h"
#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

namespace {

constexpr std::uint32_t k_list_version = 0;
constexpr std::uint32_t k_hiscore_version = 0;

// The fewest bytes one stored element takes, to check a count before sizing a list.
constexpr std::uint32_t k_hiscore_bytes = 4 + 4 + 4;       // prefix, empty name, score
// Prefix, empty name, nine 32-bit values from m_score to m_achievements (m_max_level counts as
// three), the interrupted flag, then three more 32-bit values: 57 bytes. A field added to
// save_profile must be counted here too.
constexpr std::uint32_t k_profile_bytes = 4 + 4 + 9 * 4 + 1 + 3 * 4;

// Accepts every non-zero byte as true, although the save functions write just 0 or 1.
bool load_bool(tessarin::in_archive& ar)
{
    std::uint8_t value = 0;
    tessarin::load_u8(ar, value);
    return value != 0;
}

// load_profile reads these fields back by position, so a change of order or width here needs the
// same change there.
void save_profile(tessarin::out_archive& ar, const profile& p)
{
    tessarin::save_object_prefix(ar, app_config::k_profile_version);
    tessarin::save_wstring(ar, p.m_name);
    tessarin::save_i32(ar, p.m_score);
    tessarin::save_i32(ar, p.m_lives);
    tessarin::save_i32(ar, p.m_difficulty);
    tessarin::save_i32(ar, p.m_current_level);
    for (std::int32_t level : p.m_max_level)
        tessarin::save_i32(ar, level);
    tessarin::save_u32(ar, p.m_game_complete);
    tessarin::save_u32(ar, p.m_achievements);
    tessarin::save_u8(ar, p.m_game_interrupted ? 1 : 0);
    tessarin::save_i32(ar, p.m_last_ball_lost_level);
    tessarin::save_i32(ar, p.m_last_brick_level);
    tessarin::save_i32(ar, p.m_saved_difficulty);
}

// The session indexes tables with these, so they are brought into range once here.
void load_profile(tessarin::in_archive& ar, profile& p)
{
    tessarin::load_object_prefix(ar, app_config::k_profile_version);
    tessarin::load_wstring(ar, p.m_name);
    tessarin::load_i32(ar, p.m_score);
    tessarin::load_i32(ar, p.m_lives);
    tessarin::load_i32(ar, p.m_difficulty);
    tessarin::load_i32(ar, p.m_current_level);
    for (std::int32_t& level : p.m_max_level)
        tessarin::load_i32(ar, level);
    tessarin::load_u32(ar, p.m_game_complete);
    tessarin::load_u32(ar, p.m_achievements);
    p.m_game_interrupted = load_bool(ar);
    tessarin::load_i32(ar, p.m_last_ball_lost_level);
    tessarin::load_i32(ar, p.m_last_brick_level);
    tessarin::load_i32(ar, p.m_saved_difficulty);
    // Out-of-range values are moved to the nearest bound instead of rejecting the file: a stored
    // difficulty of 7 becomes 2 and -1 becomes 0, while a current level of 0 becomes 1 and 200
    // becomes 80.
    p.m_difficulty = std::clamp(p.m_difficulty, 0, profile::k_max_difficulty);
    p.m_saved_difficulty = std::clamp(p.m_saved_difficulty, 0, profile::k_max_difficulty);
    p.m_current_level = std::clamp(p.m_current_level, 1, profile::k_levels);
}

// A count of 0 keeps the list as it was, so that an empty stored table keeps the
// defaults.
template <class T, class Load>
void load_list(tessarin::in_archive& ar, std::vector<T>& list, std::uint32_t element_bytes, Load load)
{
    tessarin::load_object_prefix(ar, k_list_version);
    std::uint32_t count = 0;
    tessarin::load_u32(ar, count);
    if (count == 0)
        return;
    // The count comes from the file, so it is checked against the smallest element size before it
    // decides an allocation. Ten profiles, for example, need at least 570 bytes.
    tessarin::check_count(ar, count, element_bytes);
    // Elements are read into a separate vector, so an exception halfway through leaves the
    // caller's list as it was.
    std::vector<T> loaded(count);
    for (T& element : loaded)
        load(ar, element);
    list = std::move(loaded);
}

// Drops rows from the end or appends rows with an empty name and score 0. Twelve rows lose the
// last two, and seven gain three blank ones. Since the cut is at the end, the lowest scores must
// stand there for the best to survive.
void fit_hiscore_table(std::vector<hiscore_entry>& table)
{
    table.resize(app_config::k_hiscore_rows);
}

}  // namespace

std::wstring cut_profile_name(std::wstring_view proposed)
{
    if (proposed.size() <= profile::k_name_units)
        return std::wstring(proposed);
    // A value of 0xD800 to 0xDBFF in the last kept unit is the first half of a pair whose second
    // half lies beyond the cut. The length then drops from 15 to 14 units. Names of 15 units or
    // fewer have already been returned unchanged.
    std::size_t length = profile::k_name_units;
    const wchar_t last = proposed[length - 1];
    if (last >= 0xD800 && last <= 0xDBFF)
        --length;
    return std::wstring(proposed.substr(0, length));
}

// Fills ten rows from 10000 down to 1000 in steps of 1000. They remain in place when no file can
// be read or when the stored table is empty.
app_config::app_config()
{
    for (std::int32_t score = 10000; score >= 1000; score -= 1000)
        m_hiscores.push_back({L"Copper Willow", score});
}

// The index is tested on each call because -1 stands for no active profile and the public members
// can be changed independently. The returned reference points into m_profiles, so adding or
// removing profiles can invalidate it.
profile& app_config::active_profile()
{
    if (m_active_profile < 0 || m_active_profile >= static_cast<std::int32_t>(m_profiles.size()))
        throw std::logic_error(vask::narrow(L"No profile created/set-as-active yet"));
    return m_profiles[static_cast<std::size_t>(m_active_profile)];
}

const profile& app_config::active_profile() const
{
    // Casting const away lets both overloads share one range check; the non-const one modifies
    // nothing itself.
    return const_cast<app_config*>(this)->active_profile();
}

// Each list is written as a prefix, a count and then its elements, which is the layout load_list
// expects. New fields belong at the end, with a higher k_version and a version test in
// load_app_config.
void save_app_config(tessarin::out_archive& ar, const app_config& config)
{
    tessarin::save_object_prefix(ar, app_config::k_version);
    tessarin::save_f32(ar, config.m_sound_volume);
    tessarin::save_f32(ar, config.m_music_volume);
    tessarin::save_object_prefix(ar, k_list_version);
    tessarin::save_u32(ar, static_cast<std::uint32_t>(config.m_hiscores.size()));
    for (const hiscore_entry& row : config.m_hiscores) {
        tessarin::save_object_prefix(ar, k_hiscore_version);
        tessarin::save_wstring(ar, row.m_name);
        tessarin::save_i32(ar, row.m_score);
    }
    tessarin::save_object_prefix(ar, k_list_version);
    tessarin::save_u32(ar, static_cast<std::uint32_t>(config.m_profiles.size()));
    for (const profile& p : config.m_profiles)
        save_profile(ar, p);
    tessarin::save_i32(ar, config.m_active_profile);
    tessarin::save_u8(ar, config.m_fullscreen ? 1 : 0);
    tessarin::save_i32(ar, config.m_width);
    tessarin::save_i32(ar, config.m_height);
    tessarin::save_u8(ar, config.m_fixed_camera ? 1 : 0);
}

void load_app_config(tessarin::in_archive& ar, app_config& config)
{
    const std::uint32_t version = tessarin::load_object_prefix(ar, app_config::k_version);
    tessarin::load_f32(ar, config.m_sound_volume);
    tessarin::load_f32(ar, config.m_music_volume);
    load_list(ar, config.m_hiscores, k_hiscore_bytes, [](tessarin::in_archive& a, hiscore_entry& row) {
        tessarin::load_object_prefix(a, k_hiscore_version);
        tessarin::load_wstring(a, row.m_name);
        tessarin::load_i32(a, row.m_score);
    });
    // With a stored count of 0 the profiles already in config stay, just as the hi-scores do.
    load_list(ar, config.m_profiles, k_profile_bytes, load_profile);
    tessarin::load_i32(ar, config.m_active_profile);
    config.m_fullscreen = load_bool(ar);
    tessarin::load_i32(ar, config.m_width);
    tessarin::load_i32(ar, config.m_height);
    // Archives below version 6 end before this flag. Reading it from them would run past their
    // contents, so they get false.
    config.m_fixed_camera = version >= 6 ? load_bool(ar) : false;
}

bool app_config::save(const std::wstring& path) const
{
    // Carries the message of a failure reported by a return value; null means success. A
    // tessarin::error is logged in its own handler with its code and returns from there.
    const char* failure = nullptr;
    try {
        auto file = std::make_unique<tessarin::replacing_output>(path);
        if (!file->is_open()) {
            failure = "cannot create the file";
        } else {
            tessarin::out_archive ar(std::move(file));
            {
                // The inner scope ends the life of oa before ar.close(), so the archive object is
                // finished before the file is.
                tessarin::oarchive oa(ar);
                save_app_config(ar, *this);
            }
            // Success is decided here and not after the last field, since a write may still fail
            // when the output is closed.
            if (!ar.close())
                failure = "the file could not be written completely";
        }
    } catch (const tessarin::error& e) {
        vask::log_record(vask::log_error()) << "Failed to write game state: " << e.what() << " (" << e.code()
                                            << "), file: " << path << '\n';
        return false;
    }
    if (failure) {
        vask::log_record(vask::log_error()) << "Failed to write game state: " << failure << ", file: " << path
                                            << '\n';
        return false;
    }
    return true;
}

bool app_config::read_file(const std::wstring& path)
{
    vask::log_record(vask::log_debug()) << "reading archive '" << path << "'\n";
    try {
        vask::read_stream_ptr stream = vask::open_stream(path, true);
        if (!stream || !stream->is_open())
            throw std::runtime_error("cannot open block input");
        tessarin::in_archive ar(std::make_unique<tessarin::block_input>(std::move(stream)));
        // Constructed before the contents are read, because load_app_config starts behind the
        // archive header.
        tessarin::iarchive ia(ar);
        // load_app_config overwrites fields as it goes, so it works on a copy and an exception
        // leaves this object unchanged. Starting from the current values also gives load_list
        // something to keep when a stored count is 0.
        app_config loaded = *this;
        load_app_config(ar, loaded);
        *this = std::move(loaded);
        return true;
    } catch (const std::exception& e) {
        vask::log_record(vask::log_error()) << "failed to read archive '" << path << "': " << e.what() << '\n';
        return false;
    }
}

// A failed read does not end the function: the record held so far goes through the same repairs,
// so callers find a usable index and ten rows either way.
void app_config::load(const std::wstring& path)
{
    if (!read_file(path))
        vask::log_record(vask::log_error()) << "Failed to read game state: " << path << '\n';
    const auto last = static_cast<std::int32_t>(m_profiles.size()) - 1;
    // With three profiles an index of 7 becomes 2 and -1 becomes 0. An empty list needs its own
    // case, as std::clamp requires the lower bound not to exceed the upper, and here last would be
    // -1. The return below likewise keeps active_profile() from throwing.
    m_active_profile = m_profiles.empty() ? -1 : std::clamp(m_active_profile, 0, last);
    fit_hiscore_table(m_hiscores);
    if (m_profiles.empty())
        return;
    const profile& p = active_profile();
    vask::log_record(vask::log_debug()) << "Active profile. " << "name: " << p.m_name << "; " << "lives: " << p.m_lives
                                        << "; " << "current_level: " << p.m_current_level << "; " << "max_level: "
                                        << p.m_max_level[0] << "/" << p.m_max_level[1] << "/" << p.m_max_level[2]
                                        << "; " << "game_complete: " << p.m_game_complete << "; "
                                        << "game_interrupted: " << p.m_game_interrupted << "; " << '\n';
}

std::size_t app_config::insert_hiscore(const std::wstring& name, std::int32_t score)
{
    std::stable_sort(m_hiscores.begin(), m_hiscores.end(),
                     [](const hiscore_entry& a, const hiscore_entry& b) { return a.m_score > b.m_score; });
    // Looks for the first strictly lower score, so a tie goes behind the older row. In the default
    // table a score of 5000 passes the existing 5000 at index 5 and enters at 6, pushing out the
    // 1000 row. A score of 1000 finds no lower row and does not enter.
    const auto at = std::find_if(m_hiscores.begin(), m_hiscores.end(),
                                 [score](const hiscore_entry& row) { return row.m_score < score; });
    // The position and the enters test are taken before the insertion, which invalidates the
    // iterator.
    std::size_t position = static_cast<std::size_t>(at - m_hiscores.begin());
    const bool enters = m_hiscores.empty() || at != m_hiscores.end();
    if (enters)
        m_hiscores.insert(at, hiscore_entry{name, score});
    fit_hiscore_table(m_hiscores);
    // A row inserted beyond the tenth place of an overlong table is cut off again, so it is
    // reported like one that never entered: with the table's size.
    if (!enters || position >= m_hiscores.size())
        position = m_hiscores.size();
    return position;
}
