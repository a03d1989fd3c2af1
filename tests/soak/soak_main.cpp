// The whole program played unattended for a while (the player of soak_player.h):
//
//   soak --seconds N | --minutes N [--levels N] [--backend null|real] [--warm-up N] [--growth-mb N]
//
// On the real back-end it saves a screenshot of the menu and one of the first level
// in "screenshots/" next to the program. It ends, back through the menu, once the seconds (or the levels) are done, prints
// its figures and exits non-zero on an error log line, a failed run, a
// "config.stream" that does not read back, or a growth of the resident memory across
// levels (measured as each level starts, after the warm-up levels) beyond the bound.
// The sanitizers give their own exit codes.

#include "engine/core/logging.h"
#include "engine/core/paths.h"
#include "game/app/start_up.h"
#include "game/store/app_config.h"
#include "platform/d3d9/null_backend.h"
#include "platform/win32/backend.h"
#include "platform/win32/process.h"
#include "tests/soak/soak_player.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace soak;

soak_options parse(int argc, char** argv)
{
    soak_options o;
    o.m_progress = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--seconds")
            o.m_seconds = std::atof(value);
        else if (key == "--minutes")
            o.m_seconds = 60.0 * std::atof(value);
        else if (key == "--levels")
            o.m_levels = std::atoi(value);
        else if (key == "--backend")
            o.m_real = o.m_screenshots = std::string(value) == "real";
        else if (key == "--warm-up")
            o.m_warm_up = std::max(1, std::atoi(value));
        else if (key == "--growth-mb")
            o.m_growth_kb = std::atol(value) * 1024;
        else
            std::fprintf(stderr, "soak: unknown option %s\n", key.c_str());
    }
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    const soak_options options = parse(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    win32::set_process_arguments(argc, argv);
    win32::select_backend(options.m_real ? win32::backend::k_real : win32::backend::k_null);
    // The null device clears its buffers pixel by pixel: the smallest desktop it offers
    // plays the most frames.
    d3d9::null::current().m_adapters.front().m_current_mode = {640, 480, 60, d3d9::format::k_x8r8g8b8};

    const fs::path home = fs::temp_directory_path() / ("quillent_soak_" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    fs::current_path(QUILLENT_RUN_DIR);

    std::vector<std::string> errors;
    vask::flush_log_cache();
    const vask::log_rule_id rule = vask::log_manager::instance().add_appender(
        "error", [&errors](const std::string&, const std::string& m) { errors.push_back(m); }, "soak", 0);
    std::vector<std::string> toggles;
    const vask::log_rule_id gfx_rule = vask::log_manager::instance().add_appender(
        "gfx",
        [&toggles](const std::string&, const std::string& m) {
            if (m.find("oggle fullscreen") != std::string::npos)
                toggles.push_back(m);
        },
        "soak_gfx", 0);

    soak_state state(options);
    const std::vector<std::wstring> arguments{vask::module_file_name(), L"-window", L"-log"};
    const int code = guarded_main(arguments, player_screens(state));
    vask::log_manager::instance().remove_rule(gfx_rule);
    vask::log_manager::instance().remove_rule(rule);

    bool config_reads = false;
    {
        app_config stored;
        config_reads = stored.read_file((home / "Tolvex" / "Quillent" / "config.stream").wstring());
    }
    fs::remove_all(home);

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - state.m_start).count();
    std::printf("figure soak_time = %.0f s\n", seconds);
    std::printf("figure soak_frames = %lld frames\n", state.m_frames);
    std::printf("figure soak_levels_played = %d levels\n", state.m_levels_started);
    std::printf("figure soak_levels_cleared = %d levels\n", state.m_levels_cleared);
    std::printf("figure soak_games = %d games\n", state.m_games);
    std::printf("figure soak_menu_round_trips = %d trips\n", state.m_round_trips);
    std::printf("figure soak_fullscreen_toggles = %zu toggles\n", toggles.size());
    std::printf("figure soak_peak_memory = %ld kB\n", status_kb("VmHWM"));
    std::printf("figure soak_final_memory = %ld kB\n", status_kb("VmRSS"));
    std::printf("figure soak_memory_growth = %ld kB\n", state.m_growth_kb);
    std::printf("soak: growth bound %ld kB after %d warm-up levels; %d toggles asked\n", options.m_growth_kb,
                options.m_warm_up, state.m_toggles_asked);

    int failures = 0;
    const auto fail = [&failures](const std::string& why) {
        std::fprintf(stderr, "soak: FAILED: %s\n", why.c_str());
        ++failures;
    };
    if (code != 0)
        fail("the program exited with " + std::to_string(code));
    for (const std::string& e : errors)
        fail("error log line: " + e);
    if (state.m_growth_kb > options.m_growth_kb)
        fail("memory grew across levels by " + std::to_string(state.m_growth_kb) + " kB");
    if (state.m_levels_started == 0)
        fail("no level was played");
    if (!config_reads)
        fail("\"config.stream\" does not read back");
    return failures == 0 ? 0 : 1;
}
