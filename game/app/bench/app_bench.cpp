// The program's start-up and its empty frame on the real back-end (offscreen under
// SDL_VIDEODRIVER=offscreen), over the game data of the build's run folder or of
// the folder given as the first argument. One start-up warms the caches; the figures
// are the means of the next runs, each from the start-up call (which follows the
// process's own loading) to the first running frame:
//   figure startup_to_first_frame_ms = VALUE ms        (without the start pictures,
//                                                       whose show times are a wait
//                                                       the data sets, not work)
//   figure startup_with_start_pictures_ms = VALUE ms   (the data as it is)
//   figure frame_overhead_ms = VALUE ms                (a running frame of a screen
//                                                       that does nothing)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/logging.h"
#include "engine/core/paths.h"
#include "engine/core/resource_cache.h"
#include "game/app/screen.h"
#include "game/app/start_up.h"
#include "platform/win32/backend.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/process.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int k_runs = 3;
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
    const screen_maker maker = [&stamps, frames](std::int32_t, screen_services&) -> std::unique_ptr<screen> {
        return std::make_unique<timed_screen>(stamps, frames);
    };
    const int rc = guarded_main(arguments, maker);
    // As a new process would start: the window's quit and the preloading flag go.
    vask::set_log_level("*", vask::k_default_log_threshold);
    vask::set_preload_finished(false);
    win32::msg m;
    while (win32::peek_message(m, nullptr, 0, 0, win32::k_pm_remove)) {
    }
    return rc == 0 && static_cast<int>(stamps.size()) == frames + 1;
}

double ms(clock_type::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The mean start-up of runs after one that warms the caches; negative on a failure.
double mean_startup(const std::vector<std::wstring>& arguments)
{
    clock_type::time_point start;
    std::vector<clock_type::time_point> stamps;
    double sum = 0.0;
    for (int i = 0; i <= k_runs; ++i) {
        if (!run(arguments, 1, start, stamps))
            return -1.0;
        if (i > 0)
            sum += ms(stamps[1] - start);
    }
    return sum / k_runs;
}

// A run folder over the same data and shaders whose configuration has no start
// pictures. The configuration is copied: the file system refuses linked files.
std::filesystem::path folder_without_start_pictures(const std::filesystem::path& run_folder)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "quillent_app_bench_run";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy(run_folder / "config", folder / "config", fs::copy_options::recursive);
    fs::remove(folder / "config" / "start_pics.sp");
    for (const char* linked : {"data", "shader"})
        fs::create_directory_symlink(fs::canonical(run_folder / linked), folder / linked);
    return folder;
}

}  // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::absolute(argc > 1 ? argv[1] : QUILLENT_RUN_DIR);
    if (!fs::is_directory(folder / "config") || !fs::is_directory(folder / "data")) {
        std::fprintf(stderr, "app_bench: no game data in %s\n", folder.c_str());
        return 1;
    }
    // Each run's settings go to a folder of the bench's own.
    const fs::path home = fs::temp_directory_path() / "quillent_app_bench_home";
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    win32::set_process_arguments(argc, argv);
    win32::select_backend(win32::backend::k_real);
    const std::vector<std::wstring> arguments{vask::module_file_name(), L"-window"};

    const fs::path plain = folder_without_start_pictures(folder);
    fs::current_path(plain);
    const double startup = mean_startup(arguments);
    clock_type::time_point start;
    std::vector<clock_type::time_point> stamps;
    const bool frames = startup >= 0.0 && run(arguments, k_frames, start, stamps);
    fs::current_path(folder);
    const double with_pictures = frames ? mean_startup(arguments) : -1.0;
    fs::remove_all(plain);
    fs::remove_all(home);
    if (with_pictures < 0.0) {
        std::fprintf(stderr, "app_bench: the program did not reach its first running frame over %s\n", folder.c_str());
        return 1;
    }
    std::printf("figure startup_to_first_frame_ms = %.1f ms\n", startup);
    std::printf("figure startup_with_start_pictures_ms = %.1f ms\n", with_pictures);
    std::printf("figure frame_overhead_ms = %.3f ms\n", ms(stamps.back() - stamps[1]) / (k_frames - 1));
    return 0;
}
