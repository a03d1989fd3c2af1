#pragma once

// The application object: it owns the current screen and runs the frame the
// window's loop calls for, from the mouse and the screen's update to Present.

#include "engine/core/time.h"
#include "engine/render/app_window.h"
#include "engine/render/camera.h"
#include "engine/render/dinput_mouse.h"
#include "game/app/screen.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct start_options;

namespace vask {
class dx9_device;
class gpu_frame_sync;
class sound_device;
}  // namespace vask

// The frame statistics, reported once a second or more has passed.
struct frame_statistics {
    vask::time_stamp m_last_report = 0;
    vask::time_stamp m_previous = 0;
    std::int32_t m_frames = 0;
    double m_frames_per_second = 0.0;
    double m_sum = 0.0;
    double m_mean_frame_time = 0.0;

    void update(vask::time_stamp now);
};

class game_app final : public vask::app_listener,
                       public vask::mouse_listener,
                       public vask::key_listener,
                       public vask::message_hook {
public:
    // All borrowed; sound and mouse may be null.
    game_app(win32::hwnd window, vask::dx9_device& device, vask::sound_device* sound, vask::dinput_mouse* mouse,
             start_options& options, screen_maker make_screen);
    ~game_app();
    game_app(const game_app&) = delete;
    game_app& operator=(const game_app&) = delete;

    void on_idle() override;
    void on_resize(int width, int height) override;
    std::int32_t on_window_message(int kind, win32::wparam w, win32::lparam l) override;
    bool skip_frame() override;

    // The mouse comes from the mouse reader, not from window messages.
    void on_mouse_move(int, int) override {}
    void on_mouse_button(int, bool) override {}

    void on_key(std::uint32_t virtual_key, win32::lparam l, bool down) override;
    win32::lresult pre_handle(win32::hwnd window, std::uint32_t message, win32::wparam w, win32::lparam l,
                              bool& handled) override;

    // Replaces the current screen with the one of the id (none for an id without one).
    void switch_screen(std::int32_t id);

    screen* current_screen() const { return m_screen.get(); }
    bool window_active() const { return m_window_active; }
    bool first_screen_made() const { return m_first_screen_made; }
    bool toggle_fullscreen_requested() const { return m_toggle_fullscreen; }
    const frame_statistics& statistics() const { return m_statistics; }

private:
    void after_start();

    start_options& m_options;
    win32::hwnd m_window;
    vask::sound_device* m_sound;
    vask::dinput_mouse* m_mouse;
    vask::dx9_device& m_device;
    vask::timer m_timer;
    vask::time_stamp m_now = 0;
    frame_statistics m_statistics;
    vask::camera m_camera;
    vask::camera_matrices m_matrices;
    std::array<float, 4> m_clear_colour{48.0f / 255.0f, 96.0f / 255.0f, 144.0f / 255.0f, 1.0f};
    bool m_window_active = true;
    bool m_toggle_fullscreen = false;
    bool m_first_screen_made = false;
    std::vector<vask::mouse_event> m_events;
    screen_maker m_make_screen;
    std::unique_ptr<screen> m_screen;
    std::unique_ptr<vask::gpu_frame_sync> m_frame_sync;
};
