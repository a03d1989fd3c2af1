#include "game/app/game_app.h"

#include "engine/core/log_channels.h"
#include "engine/render/d3d_helpers.h"
#include "engine/render/dx9_device.h"
#include "engine/render/gpu_frame_sync.h"
#include "engine/render/packed_colour.h"
#include "game/app/start_up.h"
#include "platform/d3d9/types.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"
#include "platform/win32/system.h"
#include "platform/win32/virtual_keys.h"

#include <utility>

void frame_statistics::update(vask::time_stamp now)
{
    ++m_frames;
    m_sum += vask::seconds_between(m_previous, now);
    m_previous = now;
    // A report once the high word of the difference counts a second or more.
    if (((now - m_last_report) >> 32) != 0) {
        m_frames_per_second = m_frames / vask::seconds_between(m_last_report, now);
        m_mean_frame_time = m_sum / m_frames;
        m_last_report = now;
        m_frames = 0;
        m_sum = 0.0;
    }
}

game_app::game_app(win32::hwnd window, vask::dx9_device& device, vask::sound_device* sound,
                   vask::dinput_mouse* mouse, start_options& options, screen_maker make_screen)
    : m_options(options),
      m_window(window),
      m_sound(sound),
      m_mouse(mouse),
      m_device(device),
      m_camera(1.0f, 500.0f),
      m_make_screen(std::move(make_screen))
{
    m_camera.set_position({0.0f, 0.0f, -10.0f});
    m_now = m_timer.elapsed();
    m_frame_sync = std::make_unique<vask::gpu_frame_sync>(m_device);
}

game_app::~game_app()
{
    switch_screen(-1);
    m_frame_sync.reset();
}

void game_app::after_start()
{
    switch_screen(m_options.m_level_name.empty() ? screen::k_menu : screen::k_game);
    m_first_screen_made = true;
}

void game_app::switch_screen(std::int32_t id)
{
    m_screen.reset();
    if (id != screen::k_menu && id != screen::k_game)
        return;
    m_screen = m_make_screen(id);
    if (!m_screen)
        return;
    const vask::time_stamp now = m_timer.elapsed();
    m_screen->enter(now);
    m_screen->update(m_matrices, now, {});
    if (!m_window_active)
        m_screen->on_event(screen::k_lost_activation);
}

void game_app::on_idle()
{
    m_now = m_timer.elapsed();
    if (!m_first_screen_made) {
        after_start();
        return;
    }
    if (m_device.lost())
        return;
    m_matrices = m_camera.get_matrices();

    m_events.clear();
    if (m_mouse && m_mouse->poll())
        m_mouse->take_events(m_events);

    if (m_screen) {
        const std::int32_t r = m_screen->update(m_matrices, m_now, m_events);
        if (r == screen::k_quit) {
            win32::post_quit_message(0);
            return;
        }
        if (r != screen::k_stay) {
            switch_screen(r);
            if (m_screen)
                m_screen->update(m_matrices, m_now, m_events);
        }
    }

    d3d9::device* d = m_device.device();
    const std::uint32_t flags = vask::get_clear_flags(m_device) & (d3d9::k_clear_target | d3d9::k_clear_zbuffer);
    d->clear(0, nullptr, flags, vask::pack_colour(m_clear_colour), 1.0f, 0);
    if (m_screen)
        m_screen->draw();
    d->begin_scene();
    d->end_scene();
    d->present(nullptr, nullptr, nullptr, nullptr);
    win32::sleep(0);
    m_frame_sync->sync();
    m_statistics.update(m_now);
}

void game_app::on_resize(int width, int height) { m_device.resize(width, height); }

std::int32_t game_app::on_window_message(int kind, win32::wparam w, win32::lparam l)
{
    if (kind != k_activation)
        return 0;
    vask::log_record(vask::log_debug()) << "wndmsg_activate: w: " << w << " l: " << l << '\n';
    const bool active = win32::loword(w) != 0;
    if (m_screen) {
        if (m_window_active && !active)
            m_screen->on_event(screen::k_lost_activation);
        m_screen->on_event(active ? screen::k_became_active : screen::k_became_inactive);
    }
    m_window_active = active;
    return 0;
}

bool game_app::skip_frame()
{
    if (m_device.lost())
        win32::sleep(m_first_screen_made ? 50 : 5);
    if (!m_window_active)
        win32::sleep(m_first_screen_made ? 20 : 5);
    m_device.check_device();
    return m_device.lost();
}

void game_app::on_key(std::uint32_t virtual_key, win32::lparam, bool down)
{
    if (m_screen)
        m_screen->on_key(virtual_key, down);
}

win32::lresult game_app::pre_handle(win32::hwnd, std::uint32_t message, win32::wparam w, win32::lparam l, bool&)
{
    if (message == win32::k_wm_syskeydown && w == static_cast<win32::wparam>(win32::k_vk_return) &&
        (static_cast<std::uintptr_t>(l) & 0x20000000u) != 0)
        m_toggle_fullscreen = true;
    return 0;
}
