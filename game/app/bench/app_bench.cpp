// The program's start-up and its empty frame on the real back-end (offscreen under
// SDL_VIDEODRIVER=offscreen), over the game data of the build's run folder or of
// the folder given as the first argument. One start-up warms the caches; the figures
// are the means of the next runs:
//   figure startup_to_first_frame_ms = VALUE ms   (from the start-up call, which
//                                                  follows the process's loading, to
//                                                  the first running frame)
//   figure frame_overhead_ms = VALUE ms           (a running frame of a screen that
//                                                  does nothing)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/logging.h"
#include "engine/core/paths.h"
#include "game/app/screen.h"
#include "game/app/start_up.h"
#include "platform/win32/backend.h"
#include "platform/win32/process.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int k_runs = 5;
constexpr int k_frames = 300;

// Stays for the given number of running frames, stamping each update, then quits.
class timed_screen final : public screen {
public:
    timed_screen(std::vector<clock_type::time_point>& stamps, int frames) : m_stamps(stamps), m_frames(frames) {}
    void enter(vask::time_stamp) override {}
    std::int32_t update(const vask::camera_matrices&, vask::time_stamp, const std::vector<vask::mouse_event>&) override
    {
        m_stamps.push_back(clock_type::now());
        // The first update is made inside the switch, before the first running frame.
        return static_cast<int>(m_stamps.size()) > m_frames ? k_quit : k_stay;
    }
    void draw() override {}
    void on_event(std::int32_t) override {}
    void on_mouse_move(std::int32_t, std::int32_t) override {}
    void on_mouse_button(std::int32_t, bool) override {}
    void on_char(wchar_t) override {}
    void on_key(std::uint32_t, bool) override {}

private:
    std::vector<clock_type::time_point>& m_stamps;
    int m_frames;
};

// One start-up that quits after that many running frames; the stamps of the start
// and of every update.
bool run(const std::vector<std::wstring>& arguments, int frames, clock_type::time_point& start,
         std::vector<clock_type::time_point>& stamps)
{
    stamps.clear();
    start = clock_type::now();
    const int rc = guarded_main(arguments, [&stamps, frames](std::int32_t, screen_services&) -> std::unique_ptr<screen> {
        return std::make_unique<timed_screen>(stamps, frames);
    });
    vask::set_log_level("*", vask::k_default_log_threshold);
    return rc == 0 && static_cast<int>(stamps.size()) == frames + 1;
}

double ms(clock_type::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder = argc > 1 ? argv[1] : QUILLENT_RUN_DIR;
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error) {
        std::fprintf(stderr, "app_bench: cannot enter %s\n", folder.c_str());
        return 1;
    }
    // Each run's settings go to a folder of the bench's own.
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "quillent_app_bench_home";
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    win32::set_process_arguments(argc, argv);
    win32::select_backend(win32::backend::k_real);
    const std::vector<std::wstring> arguments{vask::module_file_name(), L"-window"};

    clock_type::time_point start;
    std::vector<clock_type::time_point> stamps;
    if (!run(arguments, 1, start, stamps)) {
        std::fprintf(stderr, "app_bench: the program did not reach its first running frame in %s\n", folder.c_str());
        return 1;
    }
    double startup = 0.0;
    for (int i = 0; i < k_runs; ++i) {
        if (!run(arguments, 1, start, stamps))
            return 1;
        startup += ms(stamps[1] - start);
    }
    if (!run(arguments, k_frames, start, stamps))
        return 1;
    std::filesystem::remove_all(home);
    std::printf("figure startup_to_first_frame_ms = %.1f ms\n", startup / k_runs);
    std::printf("figure frame_overhead_ms = %.3f ms\n", ms(stamps.back() - stamps[1]) / (k_frames - 1));
    return 0;
}
