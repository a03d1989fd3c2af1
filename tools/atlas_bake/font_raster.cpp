/*
 * Turns characters of a scalable font into images and metrics, formats those metrics as font file
 * text, and draws single lines of text straight into an image. Baking, measuring and drawing each
 * open the font anew through a small owning wrapper and fetch one glyph at a time from it.
 * FreeType measures come in 1/64 pixel and are brought to whole pixels here. Measuring and drawing
 * round each advance alike, so a measured width matches the distance the pen travels.
 */
#include "tools/atlas_bake/font_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace atlas_bake {

namespace {

struct face_deleter {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};

// Owns a FreeType library and one face opened from it at a fixed pixel size. Copying is barred
// because two owners would release the same handles twice.
class face {
public:
    face(const std::string& file, int pixel_size)
    {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library))
            throw std::runtime_error("FreeType does not start");
        // Handed over before the face is opened: if the constructor throws below, ~face does not
        // run, but this finished member still releases the library.
        m_library.reset(library);
        if (FT_New_Face(library, file.c_str(), 0, &m_face))
            throw std::runtime_error("cannot open font " + file);
        // A width of 0 tells FreeType to use the same value as the height.
        FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixel_size));
    }
    // The body runs before the members are destroyed, so the face goes before the library it
    // belongs to.
    ~face() { FT_Done_Face(m_face); }
    face(const face&) = delete;
    face& operator=(const face&) = delete;

    FT_Face get() const { return m_face; }
    int ascender() const { return static_cast<int>(m_face->size->metrics.ascender >> 6); }
    int line_height() const { return static_cast<int>(m_face->size->metrics.height >> 6); }

    // The returned slot belongs to the face and is overwritten by the next call, so callers must
    // finish with its bitmap and metrics before rendering another character. Index 0 is the font's
    // missing glyph and counts as an error rather than being drawn as a box.
    FT_GlyphSlot render(char16_t code) const
    {
        const FT_UInt index = FT_Get_Char_Index(m_face, code);
        if (index == 0 || FT_Load_Glyph(m_face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT))
            throw std::runtime_error("the font lacks character " + std::to_string(static_cast<int>(code)));
        return m_face->glyph;
    }

private:
    std::unique_ptr<FT_LibraryRec_, face_deleter> m_library;
    FT_Face m_face = nullptr;
};

// Scales the colour's own alpha by the coverage and keeps the other channels: alpha 128 at
// coverage 128 gives 128 * 128 / 255 = 64, and full coverage leaves the colour as it was.
std::uint32_t with_alpha(std::uint32_t colour, unsigned alpha)
{
    return (colour & 0x00FFFFFFu) | (((colour >> 24) * alpha / 255u) << 24);
}

// Includes last, which must be below 0xFFFF: otherwise c wraps to 0 and the loop does not end.
void append_range(std::vector<char16_t>& out, char16_t first, char16_t last)
{
    for (char16_t c = first; c <= last; ++c)
        out.push_back(c);
}

}  // namespace

std::vector<char16_t> ascii_characters()
{
    std::vector<char16_t> out;
    append_range(out, 0x20, 0x7E);
    return out;
}

std::vector<char16_t> text_characters()
{
    std::vector<char16_t> out = ascii_characters();
    // The ranges do not overlap, so no character is baked twice. Codes 0x7F to 0x9F are control
    // characters and are left out.
    append_range(out, 0xA0, 0x17F);
    append_range(out, 0x400, 0x45F);
    for (char16_t c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x20AC, 0x2116})
        out.push_back(c);
    return out;
}

baked_font bake_font(const std::string& font_file, int pixel_size, const std::vector<char16_t>& characters,
                     const std::string& prefix, std::uint32_t colour)
{
    const face f(font_file, pixel_size);
    baked_font out;
    out.m_line_height = f.line_height();
    for (char16_t code : characters) {
        const FT_GlyphSlot g = f.render(code);
        const FT_Bitmap& b = g->bitmap;
        const bool empty = b.width == 0 || b.rows == 0;
        image im(prefix + std::to_string(static_cast<int>(code)), empty ? 1 : static_cast<int>(b.width),
                 empty ? 1 : static_cast<int>(b.rows));
        if (!empty)
            for (int y = 0; y < im.m_height; ++y)
                for (int x = 0; x < im.m_width; ++x)
                    im.at(x, y) = with_alpha(colour, b.buffer[y * b.pitch + x]);
        // Adding 32 before the shift rounds to the nearest pixel: an advance of 608 is 9.5 pixels
        // and becomes 10. The y offset runs from the line's top down to the bitmap, so an ascender
        // of 18 and a bitmap top of 14 give 4.
        out.m_glyphs.push_back({code, static_cast<int>((g->advance.x + 32) >> 6), empty ? 0 : g->bitmap_left,
                                empty ? 0 : f.ascender() - g->bitmap_top});
        out.m_images.push_back(std::move(im));
    }
    if (FT_HAS_KERNING(f.get())) {
        for (char a = 'A'; a <= 'z'; ++a)
            for (char b = 'A'; b <= 'z'; ++b) {
                // Between 'Z' and 'a' lie six punctuation marks, which this test drops.
                if (!std::isalpha(static_cast<unsigned char>(a)) || !std::isalpha(static_cast<unsigned char>(b)))
                    continue;
                FT_Vector k{};
                FT_Get_Kerning(f.get(), FT_Get_Char_Index(f.get(), static_cast<FT_ULong>(a)),
                               FT_Get_Char_Index(f.get(), static_cast<FT_ULong>(b)), FT_KERNING_DEFAULT, &k);
                // Kerning is often negative: -64 becomes (-64 + 32) >> 6 = -1. Pairs that round to
                // 0 are not stored.
                const int px = static_cast<int>((k.x + 32) >> 6);
                if (px != 0)
                    out.m_kerning.push_back({std::string{a, b}, px});
            }
    }
    return out;
}

// The prefix must be the one given to bake_font, since the image names are rebuilt here from
// prefix and decimal code. The kerning block is left out when there are no pairs.
std::string font_file_text(const baked_font& font, const std::string& prefix)
{
    std::ostringstream s;
    s << "// A bitmap font made by atlas_bake; each glyph is (image, advance, x offset, y offset).\n\n";
    s << "height " << font.m_line_height << "\ncreation_resolution (1024, 768)\n\nglyphs {\n";
    for (const baked_glyph& g : font.m_glyphs)
        s << "  " << static_cast<int>(g.m_code) << " (\"" << prefix << static_cast<int>(g.m_code) << "\", " << g.m_advance
          << ", " << g.m_x_offset << ", " << g.m_y_offset << ")\n";
    s << "}\n";
    if (!font.m_kerning.empty()) {
        s << "\nkerning (";
        for (std::size_t i = 0; i < font.m_kerning.size(); ++i)
            s << (i ? ",\n  " : "\n  ") << "(\"" << font.m_kerning[i].first << "\", " << font.m_kerning[i].second << ")";
        s << ")\n";
    }
    return s.str();
}

// Each byte of the text is taken as one character code, as in draw_text, and kerning is not
// counted in either.
int text_width(const std::string& font_file, int pixel_size, const std::string& text)
{
    const face f(font_file, pixel_size);
    int w = 0;
    for (unsigned char c : text)
        w += static_cast<int>((f.render(c)->advance.x + 32) >> 6);
    return w;
}

void draw_text(image& target, const std::string& font_file, int pixel_size, const std::string& text, int x, int y,
               std::uint32_t colour)
{
    const face f(font_file, pixel_size);
    for (unsigned char c : text) {
        const FT_GlyphSlot g = f.render(c);
        const FT_Bitmap& b = g->bitmap;
        for (int r = 0; r < static_cast<int>(b.rows); ++r)
            for (int col = 0; col < static_cast<int>(b.width); ++col) {
                const int px = x + g->bitmap_left + col, py = y + f.ascender() - g->bitmap_top + r;
                // Clips pixel by pixel, so text may start or end outside the image.
                if (px < 0 || py < 0 || px >= target.m_width || py >= target.m_height)
                    continue;
                const unsigned a = b.buffer[r * b.pitch + col];
                std::uint32_t& d = target.at(px, py);
                std::uint32_t out = 0;
                for (int ch = 0; ch < 32; ch += 8) {
                    const unsigned dv = (d >> ch) & 0xFF, sv = (colour >> ch) & 0xFF;
                    // Colour channels mix by glyph coverage, while alpha, in the top byte, keeps
                    // the larger value so that text never makes an opaque background clearer.
                    const unsigned v = ch == 24 ? std::max(dv, a * sv / 255) : (sv * a + dv * (255 - a)) / 255;
                    out |= v << ch;
                }
                d = out;
            }
        x += static_cast<int>((g->advance.x + 32) >> 6);
    }
}

}  // namespace atlas_bake
