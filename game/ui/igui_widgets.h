#pragma once

// The widgets of the immediate-mode interface: each call both draws the widget (in
// a drawing pass) and reports what the user did to it. Ids are the caller's nonzero
// integers; every widget returns false while input is locked and draws idle.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/font_desc.h"
#include "game/ui/igui_context.h"

namespace vask::igui {

// The most UTF-16 units a text field takes.
constexpr std::size_t k_text_edit_limit = 15;

// Virtual-key codes the text field handles.
enum : std::uint16_t {
    k_vk_back = 0x08,
    k_vk_return = 0x0D,
    k_vk_end = 0x23,
    k_vk_home = 0x24,
    k_vk_left = 0x25,
    k_vk_right = 0x27,
    k_vk_delete = 0x2E,
};

constexpr std::uint32_t k_region_pressed_colour = 0xFFF0F0F0;

bool button(context& ui, std::int32_t id, const pixel_rect& rect, const texture_ref& normal, const texture_ref& hot,
            const texture_ref& pressed, std::uint32_t pressed_colour);
// The region is the mouse test; the rectangle only where the sprite goes.
bool region_button(context& ui, std::int32_t id, const hit_region& region, const pixel_rect& rect,
                   const texture_ref& normal, const texture_ref& hot, const texture_ref& pressed);
bool text_button(context& ui, std::int32_t id, const pixel_rect& rect, const wchar_t* text, std::size_t length,
                 const font_desc& font, std::uint32_t normal_colour, std::uint32_t hot_colour,
                 std::uint32_t pressed_colour);
// Flips value when clicked; draws the sprite only while the value is true.
bool toggle(context& ui, std::int32_t id, const pixel_rect& rect, bool& value, const texture_ref& sprite);
// True when Enter was pressed in the focused field. Keys and characters come apart
// by their is_key flag, so '.', '#', '$', '%' and '\'' are text, never Delete or a
// caret key, and control characters are never taken as Backspace or Enter.
bool text_edit(context& ui, std::int32_t id, const pixel_rect& rect, std::wstring& text, const font_desc& font);
// Draws at once whatever the pass; call it in drawing passes only.
void image(context& ui, const texture_ref& sprite, const pixel_rect& rect, std::uint32_t colour);

}  // namespace vask::igui
