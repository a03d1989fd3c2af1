// A process killed while it saves "config.stream" must leave the old file or the
// new one on disk, byte for byte, and never a mixture or a stump.

#include "game/store/app_config.h"

#include "engine/core/string_convert.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Large enough that a save takes a while, so kills land inside the writing.
app_config make_config(int variant)
{
    app_config config;
    for (int i = 0; i < 400; ++i) {
        profile p;
        p.m_name = L"player " + std::to_wstring(variant) + L"-" + std::to_wstring(i);
        p.m_score = variant * 1000 + i;
        p.m_current_level = 1 + (i + variant) % profile::k_levels;
        config.m_profiles.push_back(p);
    }
    config.m_active_profile = variant;
    config.m_sound_volume = variant == 0 ? 0.25f : 0.75f;
    return config;
}

std::vector<char> file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(config_crash_safety, a_killed_save_leaves_the_old_or_the_new_file)
{
    const fs::path folder = fs::temp_directory_path() / ("quillent_crash_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path target = folder / "config.stream";
    const std::wstring wide_target = vask::widen(target.string());

    const std::array<app_config, 2> configs{make_config(0), make_config(1)};
    std::array<std::vector<char>, 2> expected;
    for (int v = 0; v < 2; ++v) {
        const fs::path reference = folder / ("reference" + std::to_string(v));
        ASSERT_TRUE(configs[v].save(vask::widen(reference.string())));
        expected[v] = file_bytes(reference);
    }
    ASSERT_NE(expected[0], expected[1]);
    ASSERT_TRUE(configs[0].save(wide_target));

    std::mt19937 delays(20261219);
    std::uniform_int_distribution<int> microseconds(0, 8000);
    int saw_new = 0;
    int inside_a_save = 0;
    constexpr int k_rounds = 300;
    for (int round = 0; round < k_rounds; ++round) {
        int saves_done[2];
        ASSERT_EQ(::pipe(saves_done), 0);
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ::close(saves_done[0]);
            for (int i = 1;; ++i) {
                if (configs[i % 2].save(wide_target) && ::write(saves_done[1], "s", 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(saves_done[1]);
        // Every other round lets one save finish first, however slow the disk is, so
        // that both endings are seen.
        char done = 0;
        if (round % 2 == 1) {
            ASSERT_EQ(::read(saves_done[0], &done, 1), 1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds(delays)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        ::close(saves_done[0]);

        const std::vector<char> on_disk = file_bytes(target);
        const bool is_old = on_disk == expected[0];
        const bool is_new = on_disk == expected[1];
        ASSERT_TRUE(is_old || is_new) << "round " << round << ": " << on_disk.size() << " bytes";
        saw_new += is_new ? 1 : 0;
        inside_a_save += fs::exists(folder / "config.stream.tmp") ? 1 : 0;

        app_config loaded;
        ASSERT_TRUE(loaded.read_file(wide_target)) << "round " << round;
        EXPECT_EQ(loaded.m_profiles, configs[is_new ? 1 : 0].m_profiles);
    }
    // The kills landed both inside saves (a temporary left behind) and after saves had
    // replaced the file.
    EXPECT_GT(inside_a_save, 0);
    EXPECT_GT(saw_new, 0);
    fs::remove_all(folder);
}

}  // namespace
