#pragma once

// Bitmap-font text as interface sprites: plain, scaled, shadowed, centred on a
// point and word-wrapped. Nothing is drawn while the pass does not draw.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/font_desc.h"
#include "game/ui/igui_context.h"

namespace vask::igui {

// Float RGBA in 0..1.
using rgba = std::array<float, 4>;

// The font's creation size and the context's viewport.
text_scale make_text_scale(const context& ui, const font_desc& font);

void draw_text(context& ui, const font_desc& font, const pixel_rect& rect, const wchar_t* text, std::size_t count,
               std::uint32_t colour);
// Every font measure x scale, truncated, before the viewport scaling.
void draw_text_scaled(context& ui, const font_desc& font, const pixel_rect& rect, const wchar_t* text,
                      std::size_t count, std::uint32_t colour, float scale);

// Black with the colour's alpha at the rectangle moved by the offset, then the text.
void draw_shadow_text(context& ui, const screen_point& offset, const rgba& colour, const pixel_rect& rect,
                      const wchar_t* text, std::size_t count, const font_desc& font);
void draw_shadow_text_scaled(context& ui, const screen_point& offset, const rgba& colour, const pixel_rect& rect,
                             const wchar_t* text, std::size_t count, const font_desc& font, float scale);

// Centred on the point horizontally, the point's y at the top; one line never wraps.
void draw_centered_text(context& ui, const std::wstring& text, const screen_point& p, const font_desc& font,
                        const rgba& colour);
void draw_centered_text_scaled(context& ui, const std::wstring& text, const screen_point& p, const font_desc& font,
                               const rgba& colour, float scale);
void draw_centered_shadow_text_scaled(context& ui, const std::wstring& text, const screen_point& p,
                                      const font_desc& font, const rgba& colour, const screen_point& offset,
                                      float scale);

// White text broken into lines at spaces, line feeds and '-' (none of them drawn);
// a word wider than the rectangle is split where it reaches the right edge, and a
// line that starts at the left edge always takes at least one character, so the
// text always ends. Stops once the pen is at or below the rectangle's bottom.
void draw_wrapped_text(context& ui, const wchar_t* text, std::size_t count, const pixel_rect& rect,
                       const text_scale& scale, const font_desc& font);

}  // namespace vask::igui
