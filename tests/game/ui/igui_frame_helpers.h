/*
 * Turns pixel arrays into device textures and packs a face's rendered glyphs into one of them for
 * text drawing. baked_font gathers the glyphs in memory first, entering each in the font with its
 * place on the page, and creates the texture at the end through make_filled_texture. A failed step
 * throws std::runtime_error, so a caller gets a usable object or none.
 */
#pragma once

// What the interface's real-back-end test and benchmark share: a bitmap font baked
// from a TrueType face with FreeType into one white-with-coverage texture (so text
// is drawn 1:1 from font pixels, as the game's pre-made fonts are), and solid
// textures for sprites.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/font_desc.h"
#include "engine/render/texture_ref.h"
#include "platform/d3d9/interfaces.h"

namespace vask::testing {

// The array must hold width * height colours, row after row. The caller owns the returned
// reference and has to release it.
inline d3d9::texture* make_filled_texture(d3d9::device* device, std::uint32_t width, std::uint32_t height,
                                          const std::vector<std::uint32_t>& argb)
{
    d3d9::texture* texture = nullptr;
    if (device->create_texture(width, height, 1, 0, d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed, &texture) !=
        d3d9::k_ok)
        throw std::runtime_error("texture not made");
    d3d9::locked_rect lr;
    if (texture->lock_rect(0, lr, nullptr, 0) != d3d9::k_ok)
        throw std::runtime_error("texture not locked");
    // Rows are copied one by one because the pitch, the distance between rows in the locked
    // memory, may be larger than width * 4.
    for (std::uint32_t y = 0; y < height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(lr.m_bits) + y * lr.m_pitch, &argb[y * width], width * 4);
    texture->unlock_rect(0);
    return texture;
}

inline d3d9::texture* make_solid_texture(d3d9::device* device, std::uint32_t argb)
{
    return make_filled_texture(device, 4, 4, std::vector<std::uint32_t>(16, argb));
}

// Printable ASCII of the face at the pixel size on a 256 x 256 page; the creation
// size is the viewport's, so one font pixel is one screen pixel.
struct baked_font {
    // Glyphs keep the address of this entry, so it must outlive the font's use and stay where it
    // is.
    texture_entry m_page;
    std::unique_ptr<font_desc> m_font;

    baked_font(d3d9::device* device, const char* face_path, int pixel_size, std::int32_t cw, std::int32_t ch)
    {
        constexpr std::uint32_t k_size = 256;
        FT_Library library = nullptr;
        FT_Face face = nullptr;
        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, face_path, 0, &face) != 0 ||
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0)
            throw std::runtime_error(std::string("font not baked from ") + face_path);
        // FreeType gives these metrics in 64ths of a pixel, so shifting by 6 leaves whole pixels.
        const std::int32_t ascender = static_cast<std::int32_t>(face->size->metrics.ascender >> 6);
        const std::int32_t line = static_cast<std::int32_t>(face->size->metrics.height >> 6);
        m_font = std::make_unique<font_desc>(cw, ch, line);
        // White with zero alpha: coverage goes into the alpha byte alone, so filtering at a
        // glyph's edge does not mix in a dark colour.
        std::vector<std::uint32_t> pixels(k_size * k_size, 0x00FFFFFFu);
        std::uint32_t pen_x = 1;
        std::uint32_t pen_y = 1;
        std::uint32_t row_height = 0;
        for (char32_t c = 0x20; c < 0x7F; ++c) {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
                continue;
            const FT_GlyphSlot g = face->glyph;
            const FT_Bitmap& b = g->bitmap;
            // Starts a new row when the glyph and its one-pixel gap do not fit: at pen 250 a width
            // of 8 needs 259 of 256. The gap keeps neighbours from bleeding into each other.
            if (pen_x + b.width + 1 > k_size) {
                pen_x = 1;
                pen_y += row_height + 1;
                row_height = 0;
            }
            for (std::uint32_t y = 0; y < b.rows; ++y)
                for (std::uint32_t x = 0; x < b.width; ++x)
                    pixels[(pen_y + y) * k_size + pen_x + x] =
                        std::uint32_t{b.buffer[y * static_cast<std::uint32_t>(b.pitch) + x]} << 24 | 0x00FFFFFFu;
            font_glyph glyph;
            // A glyph without pixels, such as the space, gets no texture and still moves the pen
            // by its advance.
            glyph.m_texture = b.width > 0 ? &m_page : nullptr;
            glyph.m_uv = {static_cast<float>(pen_x) / k_size, static_cast<float>(pen_y) / k_size,
                          static_cast<float>(pen_x + b.width) / k_size, static_cast<float>(pen_y + b.rows) / k_size};
            glyph.m_width = static_cast<std::int32_t>(b.width);
            glyph.m_height = static_cast<std::int32_t>(b.rows);
            glyph.m_x_offset = g->bitmap_left;
            // FreeType measures the top upwards from the baseline, the font downwards from the
            // line's top: ascender 15 and top 11 give 4.
            glyph.m_y_offset = ascender - g->bitmap_top;
            glyph.m_advance = static_cast<std::int32_t>(g->advance.x >> 6);
            m_font->add_glyph(static_cast<std::uint16_t>(c), glyph);
            pen_x += b.width + 1;
            row_height = std::max(row_height, b.rows);
        }
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        m_page.m_object = make_filled_texture(device, k_size, k_size, pixels);
    }
    ~baked_font()
    {
        if (m_page.m_object)
            m_page.m_object->release();
    }
    // A copy would release the same texture twice, and its glyphs would still point at the first
    // object's page.
    baked_font(const baked_font&) = delete;
    baked_font& operator=(const baked_font&) = delete;
};

}  // namespace vask::testing
