// Writes the seed files of the config.stream fuzz target into a folder with the
// store's own writer:
//     config_corpus tests/fuzz/corpus/config_stream_fuzz
// Each seed reaches a different path of the reader: the defaults, an empty
// hi-score table, profiles with long and odd names and values out of range.

#include "game/store/app_config.h"

#include "engine/core/string_convert.h"

#include <cstdio>
#include <filesystem>
#include <limits>

namespace {

app_config with_profiles()
{
    app_config c;
    profile a;
    a.m_name = L"Ada";
    a.m_score = 12345;
    a.m_lives = 3;
    a.m_difficulty = 1;
    a.m_current_level = 17;
    a.m_max_level = {40, 17, 1};
    a.m_achievements = 0x1FFF;
    a.m_game_complete = 1;
    a.m_game_interrupted = true;
    profile b;
    b.m_name = L"Bo\xD800\xDFFF" + std::wstring(12, L'w');
    b.m_difficulty = 9;
    b.m_saved_difficulty = -4;
    b.m_current_level = std::numeric_limits<std::int32_t>::max();
    c.m_profiles = {a, b};
    c.m_active_profile = 7;
    c.m_fullscreen = false;
    c.m_fixed_camera = true;
    c.m_sound_volume = 0.3f;
    c.m_music_volume = 0.0f;
    c.insert_hiscore(L"Ada", 9500);
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: config_corpus <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    app_config empty_table;
    empty_table.m_hiscores.clear();
    const std::pair<const char*, app_config> seeds[] = {
        {"defaults.stream", app_config{}},
        {"empty_table.stream", empty_table},
        {"profiles.stream", with_profiles()},
    };
    for (const auto& [name, config] : seeds) {
        if (!config.save(vask::widen((folder / name).string())))
            return 1;
    }
    return 0;
}
