#pragma once

// The interface of the application's screens (the menu and the game), and the
// blank screen the application runs where no other screen is made.

#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/dinput_mouse.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

// Makes the screen of an id; null for an id without a screen.
using screen_maker = std::function<std::unique_ptr<screen>(std::int32_t id)>;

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
std::unique_ptr<screen> make_blank_screen(std::int32_t id);
