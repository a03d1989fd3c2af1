#pragma once

// A screen over another that it owns, for the players that script a screen: every
// call but enter and update goes straight to the inner screen, and those two are
// the wrapper's to add its steps to.

#include "game/app/screen.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace test_support {

template <class Inner>
class forwarding_screen : public screen {
public:
    explicit forwarding_screen(std::unique_ptr<Inner> inner) : m_screen(std::move(inner)) {}

    void draw() override { m_screen->draw(); }
    void on_event(std::int32_t code) override { m_screen->on_event(code); }
    void on_mouse_move(std::int32_t dx, std::int32_t dy) override { m_screen->on_mouse_move(dx, dy); }
    void on_mouse_button(std::int32_t button, bool pressed) override { m_screen->on_mouse_button(button, pressed); }
    void on_char(wchar_t c) override { m_screen->on_char(c); }
    void on_key(std::uint32_t virtual_key, bool down) override { m_screen->on_key(virtual_key, down); }

protected:
    std::unique_ptr<Inner> m_screen;
};

}  // namespace test_support
