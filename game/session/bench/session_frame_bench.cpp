// The game screen's frame on a busy level at 1024 x 768 on the real back-end,
// offscreen (set SDL_VIDEODRIVER=offscreen and, for the software renderer,
// LIBGL_ALWAYS_SOFTWARE=1): the campaign's first level with 80 bricks or more, cut
// to 80, eight balls in flight with their particle trails, the bricks' bursts and
// the HUD, the bat steered under the lowest ball. A frame is the screen's update and
// draw between the application's clear and Present, with the GPU waited for. Also
// the switch from a finished level to the next one's first frame (the loading frame
// and the first frame drawn; the half-second fade before it is not counted).
// Prints "figure frame_busy_level_ms", "figure frame_busy_level_p99_ms" and
// "figure level_switch_ms".

#include "tests/game/session/game_rig.h"
#include "tests/game/session/player_script.h"

#include "engine/core/compat.h"
#include "engine/render/app_window.h"
#include "engine/render/d3d_helpers.h"
#include "engine/render/dx9_device_factory.h"
#include "game/world/ball.h"
#include "platform/d3d9/gl_backend.h"
#include "platform/d3d9/interfaces.h"
#include "platform/win32/backend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int k_width = 1024;
constexpr int k_height = 768;
constexpr std::size_t k_bricks = 80;
constexpr int k_balls = 8;
constexpr int k_warm_up_frames = 30;
constexpr int k_frames = 300;
constexpr int k_switches = 5;

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point start)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

}  // namespace

int main()
{
    win32::select_backend(win32::backend::k_real);
    vask::app_window window;
    if (!window.create(nullptr, L"session_frame_bench", k_width, k_height, false)) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    window.set_client_size(k_width, k_height);
    d3d9::direct3d* d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
    auto factory = std::make_unique<vask::dx9_device_factory>(d3d);
    factory->set_mixed_allowed(true);
    factory->choose_behaviour_flags();
    factory->select_windowed();
    factory->select_depth_stencil();
    d3d9::device* device = factory->create_device(window.handle());
    if (!device) {
        std::fprintf(stderr, "no device\n");
        return 1;
    }
    int status = 0;
    {
        vask::dx9_device dx9(*factory, device);
        vask::crt_rand_reset();
        session_test::game_rig rig(dx9);
        auto screen = std::make_unique<game_screen>(*rig.m_services);
        session_test::player_script player(*screen, 10 * vask::k_one_second);
        screen->enter(player.m_now);

        // The time of the screen's update and draw calls, the rest of the frame being
        // the renderer's work that Present and the wait finish.
        double submit_ms = 0.0;
        const auto frame = [&] {
            device->clear(0, nullptr, vask::get_clear_flags(dx9), 0xFF306090u, 1.0f, 0);
            const auto start = clock_type::now();
            player.play_frame();
            submit_ms = ms_since(start);
            device->present(nullptr, nullptr, nullptr, nullptr);
            d3d9::gl::finish(device);
        };

        // The busy level.
        for (int n = 1; n <= 80 && screen->level()->m_bricks.size() < k_bricks; ++n)
            screen->machine().start_level(level_file_name(n));
        auto& bricks = screen->level()->m_bricks;
        if (bricks.size() < k_bricks) {
            std::fprintf(stderr, "no level of %zu bricks\n", k_bricks);
            return 1;
        }
        bricks.resize(k_bricks);
        for (int i = 0; i < 10; ++i)
            frame();
        for (int i = 1; i < k_balls; ++i) {
            auto b = spawn_ball(*screen->level()->m_services, screen->machine().game_time(), 10.0f, 0.0f,
                                screen->level()->m_balls.front()->m_config);
            b->m_x = -8.0f + 2.0f * static_cast<float>(i);
            b->m_y = 3.0f + static_cast<float>(i % 3);
            const float angle = 0.3f * static_cast<float>(i) - 1.0f;
            b->m_direction = {std::sin(angle), std::cos(angle)};
            b->m_launched = true;
            screen->level()->add_ball(b);
        }
        for (int i = 0; i < k_warm_up_frames; ++i)
            frame();
        std::vector<double> times;
        std::vector<double> submits;
        std::size_t fewest_balls = screen->level()->m_balls.size();
        std::size_t fewest_bricks = bricks.size();
        for (int i = 0; i < k_frames; ++i) {
            const auto start = clock_type::now();
            frame();
            times.push_back(ms_since(start));
            submits.push_back(submit_ms);
            fewest_balls = std::min(fewest_balls, screen->level()->m_balls.size());
            fewest_bricks = std::min(fewest_bricks, bricks.size());
        }
        std::sort(times.begin(), times.end());
        std::sort(submits.begin(), submits.end());
        std::printf("figure frame_busy_level_ms = %.3f ms\n", times[times.size() / 2]);
        std::printf("figure frame_busy_level_p99_ms = %.3f ms\n", times[times.size() * 99 / 100]);
        std::printf("(over %d frames; at least %zu balls and %zu bricks in play; the screen's update and draw "
                    "calls %.3f ms of the median frame)\n",
                    k_frames, fewest_balls, fewest_bricks, submits[submits.size() / 2]);

        // Level switches: the statistics page's OK, the fade, then the loading frame and
        // the new level's first frame.
        std::vector<double> switches;
        for (int s = 0; s < k_switches; ++s) {
            screen->machine().pause_by_game(true);
            screen->machine().set_state(k_next_level);
            while (!screen->machine().fade().faded_out())
                frame();
            const auto start = clock_type::now();
            frame();
            frame();
            switches.push_back(ms_since(start));
            if (screen->machine().state() != k_play) {
                std::fprintf(stderr, "the next level did not start\n");
                status = 1;
                break;
            }
        }
        std::sort(switches.begin(), switches.end());
        if (!switches.empty())
            std::printf("figure level_switch_ms = %.3f ms\n", switches[switches.size() / 2]);
        screen.reset();
    }
    device->release();
    factory.reset();
    d3d->release();
    return status;
}
