#pragma once

// The application object: it owns the engine services that outlive a screen and
// the current screen, and runs the frame the window's loop calls for, through the
// start pictures, the preloading behind a loading screen and then the running
// frames of the screens.

#include "engine/core/time.h"
#include "engine/render/app_window.h"
#include "engine/render/camera.h"
#include "engine/render/camera_drag.h"
#include "engine/render/dinput_mouse.h"
#include "engine/render/resource_list.h"
#include "game/app/screen.h"
#include "platform/win32/keyboard_layout.h"
#include "platform/win32/window.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct start_options;
struct session_settings;
class ui_context;

namespace vask {
class dx9_device;
class dx_font;
class gpu_frame_sync;
class material_manager;
class particle_effect_manager;
class resource_manager;
class sound_device;
class start_pics;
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

// The mouse as the screens see it: positions and this frame's deltas in raw units
// times the scale, and the four buttons.
struct mouse_state {
    struct axis {
        std::int32_t m_scale = 256;
        std::int32_t m_position = 0;
        std::int32_t m_delta = 0;
    };

    std::int32_t m_changed = 0;
    std::array<std::uint8_t, 4> m_buttons{};
    axis m_x;
    axis m_y;
    axis m_wheel;

    using event_iterator = std::vector<vask::mouse_event>::const_iterator;

    // Applies the axis events from first on; returns the first event that is not one.
    event_iterator apply_axis_events(event_iterator first, event_iterator last);
    // Applies one button event.
    void apply_button_event(const vask::mouse_event& e);
};

// Characters a screen is given; the others cannot be drawn by the game's fonts.
bool is_accepted_character(wchar_t c);

// The dots of the loading screen (0 to 10) once that many of the entries are loaded.
std::int32_t loading_dots(std::int32_t loaded, std::int32_t entries);

// One above the largest number of a "quillent_ssNNNNN" file in the folder, reading
// only five digits as a number; 1 for a folder without one (or that cannot be read).
std::int32_t next_screenshot_number(const std::wstring& folder);

class game_app final : public vask::app_listener,
                       public vask::mouse_listener,
                       public vask::key_listener,
                       public vask::message_hook {
public:
    // All borrowed; the mouse may be null. Throws when a file the UI context needs
    // is missing.
    game_app(win32::hwnd window, vask::dx9_device& device, vask::sound_device& sound, vask::dinput_mouse* mouse,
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

    // Hands this frame's mouse events to the screen and the camera drag.
    void dispatch_mouse(const std::vector<vask::mouse_event>& events);

    // Replaces the current screen with the one of the id (none for an id without
    // one), preparing the profile for it.
    void switch_screen(std::int32_t id);
    void after_preload();

    screen* current_screen() const { return m_screen.get(); }
    bool window_active() const { return m_window_active; }
    bool start_pictures_running() const { return m_start_pics != nullptr; }
    // -1 once preloading has finished.
    std::int32_t preload_index() const { return m_preload_index; }
    const vask::resource_list& preload_list() const { return m_preload; }
    bool screenshot_requested() const { return m_screenshot_requested; }
    float message_seconds() const { return m_message_seconds; }
    const std::wstring& message_text() const { return m_message; }
    const frame_statistics& statistics() const { return m_statistics; }
    const vask::camera& app_camera() const { return m_camera; }
    session_settings& settings() const { return *m_settings; }
    ui_context& ui() const { return *m_ui; }
    vask::resource_manager& resources() const { return *m_resources; }
    vask::particle_effect_manager& particle_effects() const { return *m_particle_effects; }
    vask::material_manager& materials() const { return *m_materials; }

private:
    void preload_step();
    void draw_loading_screen();
    void toggle_fullscreen();
    void go_windowed();
    void draw_overlay(float dt);
    void take_screenshot();
    void draw_frame_time();

    start_options& m_options;
    win32::hwnd m_window;
    win32::rect m_window_rect{};
    vask::sound_device& m_sound;
    vask::dinput_mouse* m_mouse;
    mouse_state m_mouse_state;
    vask::dx9_device& m_device;
    vask::timer m_timer;
    vask::time_stamp m_now = 0;
    vask::time_stamp m_previous_frame = 0;
    frame_statistics m_statistics;
    // Materials hold cache entries, so they go before the caches even when
    // construction fails half-way.
    std::unique_ptr<vask::resource_manager> m_resources;
    std::unique_ptr<vask::material_manager> m_materials;
    vask::camera m_camera;
    vask::camera_matrices m_matrices;
    vask::camera_drag_controller m_drag;
    std::array<float, 4> m_clear_colour{48.0f / 255.0f, 96.0f / 255.0f, 144.0f / 255.0f, 1.0f};
    std::unique_ptr<vask::dx_font> m_message_font;
    bool m_window_active = true;
    bool m_screenshot_requested = false;
    float m_message_seconds = 0.0f;
    std::wstring m_message;
    std::int32_t m_preload_index = 0;
    vask::time_stamp m_last_loading_screen = 0;
    vask::resource_list m_preload;
    std::unique_ptr<screen> m_screen;
    std::unique_ptr<session_settings> m_settings;
    std::unique_ptr<ui_context> m_ui;
    std::unique_ptr<vask::gpu_frame_sync> m_frame_sync;
    std::unique_ptr<vask::particle_effect_manager> m_particle_effects;
    win32::hkl m_keyboard_layout = nullptr;
    std::uint8_t m_key_state[256] = {};
    std::unique_ptr<vask::start_pics> m_start_pics;
    std::vector<vask::mouse_event> m_events;
    screen_maker m_make_screen;
};
