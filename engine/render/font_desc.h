#pragma once

// The interface's bitmap fonts: per character an image (a whole texture or an atlas
// image), its size, offsets and advance, with kerning pairs, read from a font file
// (a ".sp" file such as "font/centurygothic.sp"); their measures and the layout of
// a text into glyph sprites for the quad batch.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/render/quad_batch.h"
#include "engine/render/texture_ref.h"

namespace vask {

class atlas;

struct font_glyph {
    texture_entry* m_texture = nullptr;
    uv_rect m_uv;
    std::int32_t m_width = 0;  // font pixels
    std::int32_t m_height = 0;
    std::int32_t m_x_offset = 0;  // from the pen to the image
    std::int32_t m_y_offset = 0;
    std::int32_t m_advance = 0;
};

// How font pixels become screen pixels: the font's creation size {cw, ch} and the
// viewport's {tw, th}; every measure x tw / cw (x th / ch), truncated.
struct text_scale {
    std::int32_t m_cw = 1024;
    std::int32_t m_ch = 768;
    std::int32_t m_tw = 1024;
    std::int32_t m_th = 768;
};

class font_desc {
public:
    // With empty maps and the default glyph: no texture, the whole UV square,
    // 10 x 10, no offsets, advance 8.
    font_desc(std::int32_t creation_width, std::int32_t creation_height, std::int32_t line_height);

    // The map's glyph, else the default glyph. The first miss of each character is
    // logged on "warning".
    const font_glyph& glyph(std::uint16_t code) const;
    std::int32_t kerning(std::uint16_t previous, std::uint16_t current) const;

    // Sums over the characters, the first one unkerned (previous starts at 0).
    std::int32_t text_width(const wchar_t* text, std::size_t count) const;
    // Each term tw x (kerning + advance) / cw, truncated.
    std::int32_t scaled_text_width(const wchar_t* text, const text_scale& scale, std::size_t count) const;
    // Each term tw x trunc((kerning + advance) x s) / cw, truncated.
    std::int32_t scaled_text_width_f(const wchar_t* text, const text_scale& scale, std::size_t count, float s) const;
    // The index of the first character at which the scaled sum reaches the limit
    // (that character does not fit); count when it stays below.
    std::size_t fit_count(const wchar_t* text, const text_scale& scale, std::size_t count, std::int32_t limit) const;

    std::int32_t creation_width() const { return m_creation_width; }
    std::int32_t creation_height() const { return m_creation_height; }
    std::int32_t line_height() const { return m_line_height; }
    const font_glyph& default_glyph() const { return m_default_glyph; }
    const std::map<std::uint16_t, font_glyph>& glyphs() const { return m_glyphs; }
    const std::map<std::uint32_t, std::int32_t>& kerning_pairs() const { return m_kerning; }

    // Building: the first glyph and pair of each key stays.
    void add_glyph(std::uint16_t code, const font_glyph& g) { m_glyphs.emplace(code, g); }
    void add_kerning(std::uint16_t previous, std::uint16_t current, std::int32_t offset)
    {
        m_kerning.emplace(static_cast<std::uint32_t>(previous) << 16 | current, offset);
    }
    void set_default_glyph(const font_glyph& g) { m_default_glyph = g; }

private:
    std::int32_t m_creation_width;
    std::int32_t m_creation_height;
    std::map<std::uint16_t, font_glyph> m_glyphs;
    std::map<std::uint32_t, std::int32_t> m_kerning;
    font_glyph m_default_glyph;
    std::int32_t m_line_height;
    mutable std::set<std::uint16_t> m_reported_missing;
};

// Reads a font file through the virtual file system. Images come from the atlas
// when it holds the name, else from the texture "font/" + name; sizes from the
// texture and UV rectangle. Throws "Failed to load font info" when the file does
// not load, and the messages of a wrong "glyphs" or "kerning" shape.
std::unique_ptr<font_desc> load_font_desc(const std::wstring& path, texture_cache_base& textures,
                                          const atlas* images);

// One glyph sprite of a laid-out text.
struct glyph_sprite {
    pixel_rect m_dest;
    const font_glyph* m_glyph;
};

// The GUI's text layout: from the rectangle's top left, each glyph at pen.x + tw x
// (x offset + kerning) / cw, pen.y + th x y offset / ch, sized tw x width / cw by
// th x height / ch; a line feed, or a pen that reaches the right edge (after
// the glyph that crossed it), breaks the line (th x line height / ch down), and the
// text stops once the pen is at or below the bottom. Glyphs without a texture
// (spaces) are no sprites.
std::vector<glyph_sprite> lay_out_text(const font_desc& font, const pixel_rect& area, const wchar_t* text,
                                       std::size_t count, const text_scale& scale);

// The laid-out glyphs added to the batch, between its begin and end.
void draw_font_text(quad_batch& batch, const font_desc& font, const pixel_rect& area, const wchar_t* text,
                    std::size_t count, const text_scale& scale, std::uint32_t colour);

}  // namespace vask
