#pragma once

// Bitmap fonts rendered with FreeType from a scalable font: each character's image
// (white, coverage in alpha) and its metrics in font pixels, and the ".sp" font file
// that names the images of an atlas.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/atlas_bake/atlas_packer.h"

namespace atlas_bake {

// The characters the fonts cover: what players type (Latin with its accented letters,
// Cyrillic) and the punctuation of the texts.
std::vector<char16_t> text_characters();
std::vector<char16_t> ascii_characters();

struct baked_glyph {
    char16_t m_code;
    int m_advance, m_x_offset, m_y_offset;
};

struct baked_font {
    int m_line_height = 0;
    std::vector<baked_glyph> m_glyphs;
    std::vector<image> m_images;  // named prefix + code, in glyph order
    std::vector<std::pair<std::string, int>> m_kerning;  // two ASCII letters, offset
};

// Renders the characters at the pixel size; an outline that gives no bitmap (space)
// gets a clear one-pixel image so that every glyph has an atlas entry. Throws
// std::runtime_error when the font file does not open or lacks a character.
baked_font bake_font(const std::string& font_file, int pixel_size, const std::vector<char16_t>& characters,
                     const std::string& prefix, std::uint32_t colour);

// A font whose pixel measures fit the creation resolution 1024 x 768.
std::string font_file_text(const baked_font& font, const std::string& prefix);

// A single line of text drawn into an image at the given place (pen at x, the line's
// top at y), blending the glyphs' alpha into the colour.
void draw_text(image& target, const std::string& font_file, int pixel_size, const std::string& text, int x, int y,
               std::uint32_t colour);
// The width in pixels of a line drawn with draw_text.
int text_width(const std::string& font_file, int pixel_size, const std::string& text);

}  // namespace atlas_bake
