/*
 * Turns strings into glyph sprites inside a pixel rectangle, sized by the ratio that
 * make_text_scale builds from the font's creation size and the viewport. The plain, shadowed,
 * centred and wrapped forms all end in lay_out, which places one glyph after another and passes
 * them to add_sprite. Centring and wrapping first measure the text through the font, then hand
 * lay_out a rectangle to fill. No state is kept between calls beyond what the context queues.
 */
#include "game/ui/igui_text.h"

#include <algorithm>

#include "engine/render/packed_colour.h"

namespace vask::igui {
namespace {

// Multiplies before dividing, in 64 bits, so precision is lost only in the final truncation: 10 *
// 1280 / 1024 gives 12. A zero denominator gives 0 instead of a division fault.
std::int64_t scaled(std::int64_t v, std::int32_t num, std::int32_t den) { return den == 0 ? 0 : v * num / den; }

// Positions far outside the range stick at its ends instead of wrapping round to the other side of
// the screen.
std::int32_t clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// A font measure, multiplied by the scale and truncated when there is one.
struct measure {
    bool m_scaled;
    float m_scale;

    // The truncation comes before the screen ratio is applied, so a measure of 15 at scale 0.5
    // enters scaled as 7. Unscaled text skips the float conversion and keeps its exact integers.
    std::int64_t operator()(std::int64_t v) const
    {
        return m_scaled ? static_cast<std::int64_t>(static_cast<float>(v) * m_scale) : v;
    }
};

// Breaks lines by glyph, not by word, and stops once a new line would start at or below the
// rectangle's bottom. Glyphs are not clipped, so one may reach past the right or bottom edge.
void lay_out(context& ui, const font_desc& font, const pixel_rect& rect, const wchar_t* text, std::size_t count,
             std::uint32_t colour, const measure& m)
{
    if (!ui.m_drawing)
        return;
    const text_scale s = make_text_scale(ui, font);
    const std::int64_t right = static_cast<std::int64_t>(rect.m_x) + rect.m_width;
    const std::int64_t bottom = static_cast<std::int64_t>(rect.m_y) + rect.m_height;
    const std::int64_t line_step = scaled(m(font.line_height()), s.m_th, s.m_ch);
    std::int64_t x = rect.m_x;
    std::int64_t y = rect.m_y;
    std::uint16_t previous = 0;
    // Most fonts have no pairs, and the lookup is a good share of laying out a glyph.
    const bool kerned = !font.kerning_pairs().empty();
    for (std::size_t i = 0; i < count; ++i) {
        const auto c = static_cast<std::uint16_t>(text[i]);
        bool line_break = c == 10;
        if (!line_break) {
            const font_glyph& g = font.glyph(c);
            // The kerning is added to both the glyph's offset and its advance, so the glyph and
            // what follows it on the line shift together.
            const std::int64_t k = kerned ? font.kerning(previous, c) : 0;
            if (g.m_texture)
                add_sprite(ui, g.m_texture, g.m_uv,
                           {clamp32(x + scaled(m(g.m_x_offset + k), s.m_tw, s.m_cw)),
                            clamp32(y + scaled(m(g.m_y_offset), s.m_th, s.m_ch)),
                            clamp32(scaled(m(g.m_width), s.m_tw, s.m_cw)),
                            clamp32(scaled(m(g.m_height), s.m_th, s.m_ch))},
                           colour);
            x += scaled(m(g.m_advance + k), s.m_tw, s.m_cw);
            // Tested after the glyph is placed. With the right edge at 100, a glyph at 95 that
            // advances 10 is still drawn there, and the next one starts the new line.
            line_break = x >= right;
        }
        previous = c;
        if (line_break) {
            x = rect.m_x;
            y += line_step;
            if (y >= bottom)
                return;
        }
    }
}

// Keeps the alpha byte and clears the colour, so the shadow is black and fades along with its
// text.
std::uint32_t shadow_colour(const rgba& colour) { return pack_colour(colour) & 0xFF000000u; }

pixel_rect moved(const pixel_rect& rect, const screen_point& offset)
{
    return {rect.m_x + offset.m_x, rect.m_y + offset.m_y, rect.m_width, rect.m_height};
}

// Centres horizontally only; p.m_y is the top of the line. The extra width keeps lay_out from
// breaking the line early: a 100 pixel text centred on 512 starts at 462 and ends near 562, while
// the rectangle reaches 692.
pixel_rect centred_rect(const screen_point& p, std::int32_t w, const font_desc& font)
{
    return {p.m_x - w / 2, p.m_y, w + w / 2 + 80, font.line_height()};
}

bool separator(wchar_t c) { return c == L' ' || c == L'\n' || c == L'-'; }

}  // namespace

text_scale make_text_scale(const context& ui, const font_desc& font)
{
    return {font.creation_width(), font.creation_height(), ui.viewport_width(), ui.viewport_height()};
}

void draw_text(context& ui, const font_desc& font, const pixel_rect& rect, const wchar_t* text, std::size_t count,
               std::uint32_t colour)
{
    lay_out(ui, font, rect, text, count, colour, {false, 1.0f});
}

void draw_text_scaled(context& ui, const font_desc& font, const pixel_rect& rect, const wchar_t* text,
                      std::size_t count, std::uint32_t colour, float scale)
{
    lay_out(ui, font, rect, text, count, colour, {true, scale});
}

void draw_shadow_text(context& ui, const screen_point& offset, const rgba& colour, const pixel_rect& rect,
                      const wchar_t* text, std::size_t count, const font_desc& font)
{
    // The shadow is queued first so that the text covers it. render keeps that order wherever the
    // two overlap.
    draw_text(ui, font, moved(rect, offset), text, count, shadow_colour(colour));
    draw_text(ui, font, rect, text, count, pack_colour(colour));
}

void draw_shadow_text_scaled(context& ui, const screen_point& offset, const rgba& colour, const pixel_rect& rect,
                             const wchar_t* text, std::size_t count, const font_desc& font, float scale)
{
    draw_text_scaled(ui, font, moved(rect, offset), text, count, shadow_colour(colour), scale);
    draw_text_scaled(ui, font, rect, text, count, pack_colour(colour), scale);
}

void draw_centered_text(context& ui, const std::wstring& text, const screen_point& p, const font_desc& font,
                        const rgba& colour)
{
    const std::int32_t w = font.scaled_text_width(text.data(), make_text_scale(ui, font), text.size());
    draw_shadow_text(ui, {-1, 1}, colour, centred_rect(p, w, font), text.data(), text.size(), font);
}

void draw_centered_text_scaled(context& ui, const std::wstring& text, const screen_point& p, const font_desc& font,
                               const rgba& colour, float scale)
{
    // Measured with the scale it is drawn at, or the text would sit off centre.
    const std::int32_t w = font.scaled_text_width_f(text.data(), make_text_scale(ui, font), text.size(), scale);
    draw_text_scaled(ui, font, centred_rect(p, w, font), text.data(), text.size(), pack_colour(colour), scale);
}

void draw_centered_shadow_text_scaled(context& ui, const std::wstring& text, const screen_point& p,
                                      const font_desc& font, const rgba& colour, const screen_point& offset,
                                      float scale)
{
    const std::int32_t w = font.scaled_text_width_f(text.data(), make_text_scale(ui, font), text.size(), scale);
    draw_shadow_text_scaled(ui, offset, colour, centred_rect(p, w, font), text.data(), text.size(), font, scale);
}

// Measures words with the caller's scale, while draw_text builds its own from the viewport. The
// two agree when the caller passes the result of make_text_scale for the same font.
void draw_wrapped_text(context& ui, const wchar_t* text, std::size_t count, const pixel_rect& rect,
                       const text_scale& scale, const font_desc& font)
{
    const std::int64_t left = rect.m_x;
    const std::int64_t right = left + rect.m_width;
    const std::int64_t bottom = static_cast<std::int64_t>(rect.m_y) + rect.m_height;
    const std::int64_t line_step = scaled(font.line_height(), scale.m_th, scale.m_ch);
    std::int64_t x = left;
    std::int64_t y = rect.m_y;
    auto line_break = [&] {
        x = left;
        y += line_step;
    };
    std::size_t i = 0;
    while (i < count && y < bottom) {
        std::size_t end = i;
        while (end < count && !separator(text[end]))
            ++end;
        const std::int64_t ww = font.scaled_text_width(text + i, scale, end - i);
        // With edges at 0 and 200 and x at 150, a word 60 wide would end at 210, so it moves to
        // the next line. The comparison is strict, so a word ending exactly on the right edge
        // moves too.
        if (x + ww < right) {
            draw_text(ui, font, {clamp32(x), clamp32(y), clamp32(ww), rect.m_height}, text + i, end - i, 0xFFFFFFFF);
            x += ww;
            i = end;
        } else if (ww < rect.m_width) {
            line_break();
            // Tries the same word again from the left edge, where a word narrower than the
            // rectangle is sure to fit, so this branch is not taken twice for one word.
            continue;
        } else {
            const std::int64_t room = right - x;
            // A word as wide as the rectangle or wider is cut: this many of its characters go on
            // the current line and the remainder is measured afresh on the next.
            std::size_t n = font.fit_count(text + i, scale, end - i, clamp32(room));
            // At the start of a line at least one character is taken, even if it is too wide;
            // otherwise i would stay put. Further along the line, taking none just moves the word
            // down.
            if (n == 0 && x == left)
                n = 1;
            draw_text(ui, font, {clamp32(x), clamp32(y), clamp32(room), rect.m_height}, text + i, n, 0xFFFFFFFF);
            // Puts x on the right edge, so when the cut piece finishes the word the test below
            // starts a new line.
            x += room;
            i += n;
            if (i < end) {
                line_break();
                continue;
            }
        }
        // Separators at the break are consumed, so the new line starts with a word and a newline
        // among them adds no second break.
        if (x >= right) {
            line_break();
            while (i < count && separator(text[i]))
                ++i;
            continue;
        }
        for (; i < count && separator(text[i]); ++i) {
            if (text[i] == L'\n')
                line_break();
            else
                x += font.scaled_text_width(text + i, scale, 1);
        }
    }
}

}  // namespace vask::igui
