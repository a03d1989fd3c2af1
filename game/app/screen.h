#pragma once

// The interface of the application's screens (the menu and the game), the services
// the application builds them from, and the blank screen it runs where no other
// screen is made.

#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/dinput_mouse.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class app_config;
class ui_context;
struct session_settings;

namespace vask {
class dx9_device;
class material_manager;
class particle_effect_manager;
class resource_manager;
class sound_device;
}  // namespace vask

class screen {
public:
    // What update returns besides a screen id.
    static constexpr std::int32_t k_quit = -1;
    static constexpr std::int32_t k_stay = 0;
    static constexpr std::int32_t k_menu = 1;
    static constexpr std::int32_t k_game = 2;

    // The codes on_event receives.
    static constexpr std::int32_t k_lost_activation = 0;
    static constexpr std::int32_t k_became_active = 1;
    static constexpr std::int32_t k_became_inactive = 2;

    virtual ~screen() = default;
    virtual void enter(vask::time_stamp now) = 0;
    // -1 quits, 0 stays, any other value names the next screen.
    virtual std::int32_t update(const vask::camera_matrices& matrices, vask::time_stamp now,
                                const std::vector<vask::mouse_event>& events) = 0;
    // Opens and closes its own scene.
    virtual void draw() = 0;
    virtual void on_event(std::int32_t code) = 0;
    virtual void on_mouse_move(std::int32_t dx, std::int32_t dy) = 0;
    virtual void on_mouse_button(std::int32_t button, bool pressed) = 0;
    virtual void on_char(wchar_t c) = 0;
    virtual void on_key(std::uint32_t virtual_key, bool down) = 0;
};

// What the game screen is asked to play: the application camera's matrices (kept
// up to date by the application) and the level file given at start, or empty for
// the campaign level the profile names.
struct level_request {
    const vask::camera_matrices* m_matrices = nullptr;
    std::wstring m_level_name;
};

// The application's services a screen is built from; all owned by the application,
// which outlives every screen. The application prepares the profile and the
// session's flags around the making:
// - menu: made while m_settings.m_show_completion still says whether the campaign
//   was just completed; the maker opens it on menu_opening_page when that is not 0.
//   The application then raises the profile's difficulty and clears the flag.
// - game: made after the application cleared the hi-score request and started a new
//   game in the profile when none was interrupted.
struct screen_services {
    vask::dx9_device& m_device;
    vask::resource_manager& m_resources;
    vask::material_manager& m_materials;
    vask::particle_effect_manager& m_effects;
    ui_context& m_ui;
    session_settings& m_settings;
    app_config& m_config;
    vask::sound_device& m_sound;  // a silent device where there is no sound
    level_request m_level;
};

// The page a newly made menu opens on: 9 (game completion) when the campaign was
// just completed, else 4 (hi-scores) after a game with a new hi-score, else 0 (its
// own first page).
std::int32_t menu_opening_page(const session_settings& settings);

// Makes the screen of an id from the services; null for an id without a screen.
// The struct is made for the call; the services it names outlive every screen.
using screen_maker = std::function<std::unique_ptr<screen>(std::int32_t id, screen_services& services)>;

// Draws nothing over the frame's clear; Escape quits.
class blank_screen final : public screen {
public:
    void enter(vask::time_stamp) override {}
    std::int32_t update(const vask::camera_matrices&, vask::time_stamp, const std::vector<vask::mouse_event>&) override;
    void draw() override {}
    void on_event(std::int32_t) override {}
    void on_mouse_move(std::int32_t, std::int32_t) override {}
    void on_mouse_button(std::int32_t, bool) override {}
    void on_char(wchar_t) override {}
    void on_key(std::uint32_t virtual_key, bool down) override;

private:
    bool m_quit = false;
};

// A blank screen for the menu's and the game's ids, none for the others.
std::unique_ptr<screen> make_blank_screen(std::int32_t id, screen_services& services);
