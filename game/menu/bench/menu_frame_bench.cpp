// The menu's main page over its flying scene at 1024 x 768 on the real back-end:
// the median time of a frame (the menu's update and draw, Present, and the wait for
// the GPU) from the game's own data in the build's run folder. The video driver is
// the caller's (SDL_VIDEODRIVER=offscreen for no window); the sound goes to SDL's
// dummy driver unless told otherwise. The last frame is kept as menu_frame_bench.png.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/render/bench/offscreen_bench.h"
#include "game/menu/bench/menu_world.h"
#include "platform/d3d9/gl_backend.h"

namespace {

constexpr int k_width = 1024;
constexpr int k_height = 768;
constexpr int k_warm_up_frames = 30;
constexpr int k_frames = 300;

}  // namespace

int main()
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    try {
        bench::offscreen_device screen(L"menu_frame_bench", k_width, k_height, true);
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("menu_frame_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        menu_bench::menu_world world(screen.dx9(), nullptr, QUILLENT_RUN_DIR, (folder / "config.stream").wstring());
        profile p;
        p.m_name = L"Bench";
        world.config().m_profiles.push_back(p);
        world.config().m_active_profile = 0;

        auto menu = std::make_unique<menu_screen>(world.services(), false);
        vask::time_stamp now = 0;
        menu->enter(now);
        const vask::camera_matrices unused;
        d3d9::device* device = screen.device();
        const auto frame = [&] {
            now += vask::k_one_second / 60;
            menu->update(unused, now, {});
            menu->draw();
            device->present(nullptr, nullptr, nullptr, nullptr);
            d3d9::gl::finish(device);
        };
        for (int f = 0; f < k_warm_up_frames; ++f)
            frame();
        std::vector<double> times;
        for (int f = 0; f < k_frames; ++f) {
            const auto start = std::chrono::steady_clock::now();
            frame();
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::nth_element(times.begin(), times.begin() + k_frames / 2, times.end());

        menu->update(unused, now, {});
        menu->draw();
        bench::save_png(bench::read_back_buffer(device, k_width, k_height), k_width, k_height, "menu_frame_bench.png");
        menu.reset();
        std::filesystem::remove_all(folder);
        std::printf("figure frame_menu_ms = %.3f ms\n", times[k_frames / 2]);
    } catch (const std::exception& e) {
        bench::fail(e.what());
    }
    return 0;
}
