#pragma once

// A player's hand for the menu: mouse records that move the pointer to a point of
// the 1024 x 768 layout and click there, as the mouse reader queues them.

#include "engine/render/dinput_mouse.h"
#include "game/ui/igui_context.h"

#include <cstdint>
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

}  // namespace menu_script
