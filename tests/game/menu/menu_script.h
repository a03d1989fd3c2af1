#pragma once

// A player's hand for the menu: mouse records that move the pointer to a point of
// the 1024 x 768 layout and click there, as the mouse reader queues them, and the
// menu screen taking a script of such steps whenever it has settled.

#include "engine/render/dinput_mouse.h"
#include "game/app/screen.h"
#include "game/menu/menu_screen.h"
#include "game/ui/igui_context.h"
#include "platform/win32/virtual_keys.h"
#include "tests/support/forwarding_screen.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace menu_script {

inline std::vector<vask::mouse_event> move_to(const vask::igui::context& gui, std::int32_t x, std::int32_t y)
{
    const std::int32_t px = x * gui.viewport_width() / 1024;
    const std::int32_t py = y * gui.viewport_height() / 768;
    return {{px - gui.m_mouse_x, vask::mouse_event::k_x}, {-(py - gui.m_mouse_y), vask::mouse_event::k_y}};
}

// Moved there, pressed and released within one frame.
inline std::vector<vask::mouse_event> click_at(const vask::igui::context& gui, std::int32_t x, std::int32_t y)
{
    std::vector<vask::mouse_event> records = move_to(gui, x, y);
    records.push_back({0x80, vask::mouse_event::k_button});
    records.push_back({0, vask::mouse_event::k_button});
    return records;
}

// One action of the player on a settled menu; it returns the mouse records of the
// frame it runs in.
using step = std::function<std::vector<vask::mouse_event>(menu_screen&, const vask::igui::context&)>;

inline step click(std::int32_t x, std::int32_t y)
{
    return [x, y](menu_screen&, const vask::igui::context& gui) { return menu_script::click_at(gui, x, y); };
}

inline step type(const std::wstring& text, bool enter = false)
{
    return [text, enter](menu_screen& menu, const vask::igui::context&) {
        for (wchar_t c : text)
            menu.on_char(c);
        if (enter)
            menu.on_key(win32::k_vk_return, true);
        return std::vector<vask::mouse_event>{};
    };
}

inline step check(std::function<void(menu_screen&)> test)
{
    return [test](menu_screen& menu, const vask::igui::context&) {
        test(menu);
        return std::vector<vask::mouse_event>{};
    };
}

// The menu, taking the script's next step whenever no page change, fade or leaving
// is under way.
class scripted_menu final : public test_support::forwarding_screen<menu_screen> {
public:
    scripted_menu(std::unique_ptr<menu_screen> menu, const vask::igui::context& gui, std::deque<step>& steps)
        : forwarding_screen(std::move(menu)), m_gui(&gui), m_steps(&steps)
    {
    }
    void enter(vask::time_stamp now) override { m_screen->enter(now); }
    std::int32_t update(const vask::camera_matrices& matrices, vask::time_stamp now,
                        const std::vector<vask::mouse_event>& events) override
    {
        std::vector<vask::mouse_event> records = events;
        if (!m_steps->empty() && m_screen->next_page() == 0 && m_screen->fade().faded_in() &&
            !m_screen->leaving()) {
            const step next = m_steps->front();
            m_steps->pop_front();
            const std::vector<vask::mouse_event> more = next(*m_screen, *m_gui);
            records.insert(records.end(), more.begin(), more.end());
        }
        return m_screen->update(matrices, now, records);
    }

private:
    const vask::igui::context* m_gui;
    std::deque<step>* m_steps;
};

}  // namespace menu_script
