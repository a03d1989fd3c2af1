#pragma once

// The unattended player of the whole program, shared by the soak and the run-time
// fault tests: a screen maker for guarded_main whose menu and game are the real ones
// with scripted input. The player makes a profile, starts the campaign at the
// profile's level and plays level after level; every other level it leaves to the
// menu through the return-to-menu dialog and continues the game, and each level it
// toggles full screen (Alt+Enter) once. The screens run on a clock of their own, one
// sixtieth of a second a frame, so a fast back-end plays faster than real time and
// every run of a script is the same game.

#include "engine/render/dx9_device.h"
#include "platform/d3d9/null_backend.h"
#include "platform/win32/backend.h"
#include "game/app/screen.h"
#include "game/menu/menu_screen.h"
#include "game/session/game_screen.h"
#include "game/store/app_config.h"
#include "game/store/session_settings.h"
#include "game/ui/screen_layout.h"
#include "game/ui/ui_context.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window.h"
#include "tests/game/menu/menu_script.h"
#include "tests/game/session/player_script.h"
#include "tests/support/forwarding_screen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace soak {

// Kilobytes of a "/proc/self/status" line ("VmRSS", "VmHWM"); 0 without one.
inline long status_kb(const std::string& key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::atol(line.c_str() + key.size() + 1);
    return 0;
}

struct soak_options {
    double m_seconds = 60.0;
    int m_levels = 0;  // 0: no limit
    bool m_real = false;
    int m_warm_up = 3;  // levels before the memory baseline, at least 1
    long m_growth_kb = 32 * 1024;
    bool m_round_trips = true;
    bool m_toggles = true;
    // A screenshot (the Print Screen key) of the first main page and of the first level.
    bool m_screenshots = false;
    // A line on the standard output as each level starts.
    bool m_progress = false;
};

class soak_game;

// A key released as the window receives it.
inline bool post_key_up(std::uint32_t virtual_key)
{
    const win32::hwnd window = win32::get_foreground_window();
    return window && win32::post_message(window, win32::k_wm_keyup, virtual_key, 0xC0000001);
}

// The null device records every call for tests to read; a long run keeps only the
// last frame's.
inline void drop_null_records(vask::dx9_device& device)
{
    if (win32::current_backend() != win32::backend::k_null)
        return;
    d3d9::null::device_control& c = d3d9::null::control(*device.device());
    c.m_clears.clear();
    c.m_draws.clear();
    c.m_locks.clear();
    c.m_buffer_locks.clear();
    c.m_resets.clear();
}

struct soak_state {
    explicit soak_state(const soak_options& options) : m_options(options) {}

    bool done() const
    {
        if (m_stop)
            return true;
        if (m_options.m_levels > 0 && m_levels_started >= m_options.m_levels)
            return true;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count() >= m_options.m_seconds;
    }

    vask::time_stamp tick()
    {
        m_now += session_test::player_script::k_frame;
        ++m_frames;
        return m_now;
    }

    // The resident memory as a level starts.
    void level_started()
    {
        ++m_levels_started;
        const long rss = status_kb("VmRSS");
        if (m_levels_started == m_options.m_warm_up)
            m_baseline_kb = rss;
        if (m_levels_started > m_options.m_warm_up)
            m_growth_kb = std::max(m_growth_kb, rss - m_baseline_kb);
        if (m_options.m_progress)
            std::printf("soak: level start %d (profile level %d), %lld frames, %d cleared, VmRSS %ld kB\n",
                        m_levels_started, m_config ? m_config->active_profile().m_current_level : 0, m_frames,
                        m_levels_cleared, rss);
    }

    soak_options m_options;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    vask::time_stamp m_now = 0;
    long long m_frames = 0;
    int m_levels_started = 0;
    int m_levels_cleared = 0;
    int m_games = 0;
    int m_round_trips = 0;
    int m_toggles_asked = 0;
    long m_baseline_kb = 0;
    long m_growth_kb = 0;
    std::deque<menu_script::step> m_menu_steps;
    app_config* m_config = nullptr;
    bool m_stop = false;  // ends the run as the time limit does
    bool m_menu_shot = false;
    bool m_game_shot = false;
    // Called on every frame of the game before the player's input.
    std::function<void(soak_game&)> m_on_game_frame;
};

// The menu on the soak's clock.
class paced_menu final : public test_support::forwarding_screen<screen> {
public:
    paced_menu(std::unique_ptr<screen> menu, vask::dx9_device& device, soak_state& state)
        : forwarding_screen(std::move(menu)), m_device(&device), m_state(&state)
    {
    }
    void enter(vask::time_stamp now) override
    {
        if (m_state->m_now == 0)
            m_state->m_now = now;
        m_screen->enter(m_state->m_now);
    }
    std::int32_t update(const vask::camera_matrices& matrices, vask::time_stamp,
                        const std::vector<vask::mouse_event>& events) override
    {
        drop_null_records(*m_device);
        return m_screen->update(matrices, m_state->tick(), events);
    }

private:
    vask::dx9_device* m_device;
    soak_state* m_state;
};

// The widgets of the 1024 x 768 layout the menu player uses.
constexpr std::int32_t k_back_x = 119, k_back_y = 709;
constexpr std::int32_t k_start_x = 509, k_start_y = 467;
constexpr std::int32_t k_quit_x = 737, k_quit_y = 627;
constexpr std::int32_t k_create_x = 503, k_create_y = 483;
constexpr std::int32_t k_continue_yes_x = 364, k_continue_yes_y = 483;
constexpr std::int32_t k_next_x = 905, k_next_y = 709;

// The menu player's one rule, run on every settled menu: make the first profile,
// start or continue the campaign at the profile's level, leave any other page, and
// quit once the soak is done.
inline menu_script::step decide(soak_state& s)
{
    return [&s](menu_screen& m, const vask::igui::context& gui) -> std::vector<vask::mouse_event> {
        std::deque<menu_script::step>& steps = s.m_menu_steps;
        steps.push_back(decide(s));
        if (m.first_profile()) {
            steps.push_front(menu_script::click(k_create_x, k_create_y));
            for (int i = 0; i < 16; ++i)
                m.on_key(win32::k_vk_back, true);
            for (wchar_t c : std::wstring(L"Soak"))
                m.on_char(c);
            return {};
        }
        if (m.page() == menu_screen::k_main && s.m_options.m_screenshots && !s.m_menu_shot)
            s.m_menu_shot = post_key_up(win32::k_vk_snapshot);
        if (m.page() == menu_screen::k_main)
            return menu_script::click_at(gui, s.done() ? k_quit_x : k_start_x, s.done() ? k_quit_y : k_start_y);
        if (m.page() != menu_screen::k_levels || s.done())
            return menu_script::click_at(gui, k_back_x, k_back_y);
        if (m.continue_popup())
            return menu_script::click_at(gui, k_continue_yes_x, k_continue_yes_y);
        const profile& p = s.m_config->active_profile();
        const std::int32_t level = std::clamp(p.m_current_level, 1, profile::k_levels) - 1;
        const std::int32_t page = level / menu_screen::k_levels_per_page;
        if (m.level_page() > page)
            return menu_script::click_at(gui, k_back_x, k_back_y);
        if (m.level_page() < page)
            return menu_script::click_at(gui, k_next_x, k_next_y);
        const std::int32_t place = level - page * menu_screen::k_levels_per_page;
        return menu_script::click_at(gui, 68 + 179 * (place % 5) + 85, 62 + 140 * (place / 5) + 63);
    };
}

// The game with the scripted player: it steers and launches, clicks through the
// achievements and the statistics, toggles full screen once a level, and leaves to
// the menu through the dialog every other level and when the soak is done.
class soak_game final : public test_support::forwarding_screen<game_screen> {
public:
    static constexpr int k_toggle_frame = 5 * 60;
    static constexpr int k_leave_frame = 12 * 60;
    static constexpr int k_shot_frame = 4 * 60;

    soak_game(screen_services& services, soak_state& state)
        : forwarding_screen(std::make_unique<game_screen>(services)), m_device(&services.m_device), m_state(&state)
    {
        ++state.m_games;
    }
    void enter(vask::time_stamp) override { m_screen->enter(m_state->m_now); }
    std::int32_t update(const vask::camera_matrices& matrices, vask::time_stamp,
                        const std::vector<vask::mouse_event>& events) override
    {
        const vask::time_stamp now = m_state->tick();
        const std::int32_t state = m_screen->machine().state();
        if (state != m_last_state) {
            if (state == k_start_level) {
                m_state->level_started();
                m_play_frames = 0;
            } else if (state == k_level_end) {
                ++m_state->m_levels_cleared;
            }
            m_last_state = state;
        }
        if (m_state->m_on_game_frame)
            m_state->m_on_game_frame(*this);
        std::vector<vask::mouse_event> scripted;
        if (!m_clicks.empty()) {
            scripted = m_clicks.front();
            m_clicks.pop_front();
        } else if (state == k_play || state == k_start_level || state == k_new_ball) {
            if (state == k_play)
                ++m_play_frames;
            const bool round_trip = m_state->m_options.m_round_trips && m_play_frames == k_leave_frame &&
                                    m_state->m_levels_started % 2 == 1;
            if (state == k_play && !m_screen->machine().menu_dialog_open() && (round_trip || m_state->done())) {
                m_screen->on_key(session_machine::k_vk_escape, true);
                m_screen->on_key(session_machine::k_vk_escape, false);
                click(game_screen::k_yes_rect);
                ++m_state->m_round_trips;
            } else {
                scripted = session_test::steer_events(*m_screen, m_pressed);
            }
            if (m_state->m_options.m_toggles && m_play_frames == k_toggle_frame)
                toggle_fullscreen();
            if (m_state->m_options.m_screenshots && !m_state->m_game_shot && m_play_frames == k_shot_frame)
                m_state->m_game_shot = post_key_up(win32::k_vk_snapshot);
        } else if (state == k_achievements) {
            click(game_screen::k_achievement_ok_rect);
        } else if (state == k_statistics && m_screen->machine().statistics_shown().back()) {
            click(game_screen::k_statistics_ok_rect);
        }
        drop_null_records(*m_device);
        session_test::hand_input(*m_screen, scripted);
        std::vector<vask::mouse_event> records = events;
        records.insert(records.end(), scripted.begin(), scripted.end());
        return m_screen->update(matrices, now, records);
    }

    game_screen& game() const { return *m_screen; }
    vask::dx9_device& device() const { return *m_device; }
    // Frames in the play state of this level.
    int play_frames() const { return m_play_frames; }

private:
    void click(const vask::pixel_rect& rect)
    {
        const d3d9::viewport& v = m_device->viewport();
        const vask::screen_layout layout =
            vask::make_screen_layout(static_cast<std::int32_t>(v.m_width), static_cast<std::int32_t>(v.m_height));
        for (auto& frame : session_test::click_frames(rect, layout))
            m_clicks.push_back(std::move(frame));
    }

    // Alt+Enter as the window receives it: the message loop hands it to the
    // application's hook.
    void toggle_fullscreen()
    {
        const win32::hwnd window = win32::get_foreground_window();
        if (window && win32::post_message(window, win32::k_wm_syskeydown, win32::k_vk_return, 0x20000000))
            ++m_state->m_toggles_asked;
    }

    vask::dx9_device* m_device;
    soak_state* m_state;
    std::deque<std::vector<vask::mouse_event>> m_clicks;
    std::int32_t m_last_state = -1;
    int m_play_frames = 0;
    bool m_pressed = false;
};


// The maker of the player's screens, for guarded_main.
inline screen_maker player_screens(soak_state& state)
{
    state.m_menu_steps.push_back(decide(state));
    return [&state](std::int32_t id, screen_services& services) -> std::unique_ptr<screen> {
        state.m_config = &services.m_config;
        if (id == screen::k_menu)
            return std::make_unique<paced_menu>(
                std::make_unique<menu_script::scripted_menu>(menu_screen::make(services), services.m_ui.gui(),
                                                             state.m_menu_steps),
                services.m_device, state);
        if (id == screen::k_game)
            return std::make_unique<soak_game>(services, state);
        return nullptr;
    };
}

}  // namespace soak
