/*
 * Finds a system face through fontconfig, opens it with FreeType at a pixel height and turns
 * single characters into 8-bit coverage bitmaps. Control runs from open through match_font to
 * open_file, with a fallback file when either of them fails. The constructor then reads its
 * metrics from the face, which must already be sized. Rendering goes through the face's one glyph
 * slot, which the next load overwrites, so render copies the pixels out before it returns.
 */
#include "platform/d3dx/detail/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <optional>

#include "platform/win32/text_encoding.h"

namespace d3dx {

struct font_face::freetype {
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    bool m_embolden = false;

    // The face goes first because FT_Done_FreeType also destroys the faces of its library. The
    // null checks let a half-opened object be dropped at any step of open_file.
    ~freetype()
    {
        if (m_face)
            FT_Done_Face(m_face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }
};

namespace {

struct font_file {
    std::string m_path;
    // Position of the face within its file, since a collection holds several.
    int m_index = 0;
    bool m_embolden = false;  // fontconfig found no face of that weight
};

// fontconfig's configuration, loaded at the first look-up and freed at exit.
struct fontconfig_library {
    fontconfig_library() : m_ready(FcInit() == FcTrue) {}
    ~fontconfig_library()
    {
        if (m_ready)
            FcFini();
    }
    bool m_ready;
};

std::optional<font_file> match_font(const std::string& family, std::uint32_t weight, bool italic)
{
    // Built once; a failed FcInit is remembered, so later look-ups fail at once and open goes to
    // the fallback file.
    static const fontconfig_library library;
    if (!library.m_ready)
        return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return std::nullopt;
    // With no family in the pattern, the substitutions below pick the default one.
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // fontconfig has its own weight scale: 400 becomes 80 and 700 becomes 200.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(static_cast<int>(weight)));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must run before FcFontMatch, which expects a pattern completed by them.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return std::nullopt;
    std::optional<font_file> out;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        out.emplace();
        // The string belongs to match, so it is copied before the pattern is destroyed.
        out->m_path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &out->m_index);
        FcBool embolden = FcFalse;
        FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
        out->m_embolden = embolden == FcTrue;
    }
    FcPatternDestroy(match);
    return out;
}

// A negative height sets the em size; a positive one asks for ascent plus descent to fill it, in
// 26.6 fixed point (20 pixels are 1280). Zero must be rejected by the caller, as open does.
bool set_height(FT_Face face, std::int32_t height)
{
    if (height < 0)
        return FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(-height)) == 0;
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    request.height = static_cast<FT_Long>(height) * 64;
    return FT_Request_Size(face, &request) == 0;
}

std::unique_ptr<font_face::freetype> open_file(const font_file& file, std::int32_t height)
{
    auto ft = std::make_unique<font_face::freetype>();
    if (FT_Init_FreeType(&ft->m_library) != 0)
        return nullptr;
    if (FT_New_Face(ft->m_library, file.m_path.c_str(), file.m_index, &ft->m_face) != 0) {
        ft->m_face = nullptr;
        return nullptr;
    }
    if (!FT_IS_SCALABLE(ft->m_face) || !set_height(ft->m_face, height))
        return nullptr;
    ft->m_embolden = file.m_embolden;
    return ft;
}

}  // namespace

std::unique_ptr<font_face> font_face::open(const std::wstring& name, std::int32_t height, std::uint32_t weight,
                                           bool italic)
{
    // The bounds also keep the negation in set_height from overflowing.
    if (height == 0 || height > k_max_font_height || height < -k_max_font_height)
        return nullptr;
    const std::uint32_t w = weight == 0 ? 400 : weight;
    std::unique_ptr<freetype> ft;
    if (const std::optional<font_file> file = match_font(win32::wide_char_to_multi_byte(name), w, italic))
        ft = open_file(*file, height);
    // Reached when nothing matched or the matched file did not open at this size. Weight 599 takes
    // the regular file and 600 the bold one; italic is not carried over.
    if (!ft)
        ft = open_file({w >= 600 ? k_fallback_bold_font_file : k_fallback_font_file, 0, false}, height);
    if (!ft)
        return nullptr;
    return std::unique_ptr<font_face>(new font_face(std::move(ft)));
}

font_face::font_face(std::unique_ptr<freetype> ft) : m_ft(std::move(ft))
{
    const FT_Face face = m_ft->m_face;
    // Scalable faces round these to whole pixels, up and down.
    m_ascent = static_cast<std::int32_t>(face->size->metrics.ascender >> 6);
    // The descender is negative below the baseline: -256 in 26.6 units becomes a descent of 4.
    m_descent = static_cast<std::int32_t>(-(face->size->metrics.descender >> 6));
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // x_scale turns font units into 26.6 pixels, and adding 32 rounds to the nearest: 1024 units
    // of a 2048-unit em at 16 pixels give 512, hence 8. Without a usable OS/2 width, the advance
    // of x stands in.
    if (os2 && os2->xAvgCharWidth > 0)
        m_average_width = static_cast<std::int32_t>((FT_MulFix(os2->xAvgCharWidth, face->size->metrics.x_scale) + 32) >> 6);
    else
        m_average_width = render(U'x').m_advance;
    if (face->family_name)
        m_family = face->family_name;
}

font_face::~font_face() = default;

// Glyph 0 is the face's missing-glyph box. It is drawn for an unmapped character and also when a
// mapped glyph fails to load; m_missing is set in both cases.
glyph_bitmap font_face::render(char32_t code)
{
    glyph_bitmap out;
    const FT_Face face = m_ft->m_face;
    FT_UInt index = FT_Get_Char_Index(face, code);
    out.m_missing = index == 0;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) {
        out.m_missing = true;
        if (index == 0 || FT_Load_Glyph(face, 0, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
            return out;
    }
    const FT_GlyphSlot slot = face->glyph;
    // Emboldening widens the advance too, so it has to come before the advance is read.
    if (m_ft->m_embolden)
        FT_GlyphSlot_Embolden(slot);
    out.m_advance = static_cast<std::int32_t>((slot->advance.x + 32) >> 6);
    // On failure the advance is kept and the bitmap stays empty, so the character still takes its
    // space.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return out;
    const FT_Bitmap& bitmap = slot->bitmap;
    out.m_left = slot->bitmap_left;
    out.m_top = slot->bitmap_top;
    out.m_width = static_cast<std::int32_t>(bitmap.width);
    out.m_height = static_cast<std::int32_t>(bitmap.rows);
    out.m_coverage.resize(static_cast<std::size_t>(out.m_width) * static_cast<std::size_t>(out.m_height));
    // A negative pitch means the rows are stored from the bottom up.
    const int pitch = bitmap.pitch;
    // With a pitch of -16 and 3 rows, the top row starts at buffer + 32 and each further row lies
    // 16 bytes lower.
    const unsigned char* first_row = pitch >= 0 ? bitmap.buffer : bitmap.buffer - pitch * (out.m_height - 1);
    for (std::int32_t y = 0; y < out.m_height; ++y) {
        const unsigned char* row = first_row + static_cast<std::ptrdiff_t>(pitch) * y;
        // The copy drops the padding of the pitch: rows in m_coverage are exactly m_width bytes
        // apart.
        std::copy(row, row + out.m_width, out.m_coverage.begin() + static_cast<std::ptrdiff_t>(y) * out.m_width);
    }
    return out;
}

}  // namespace d3dx
