#pragma once

// ID3DXFont over the d3d9 device and D3DXCreateFontIndirectW: one line of text,
// rasterised by FreeType from a system face (see detail/font_face.h), its glyphs kept in
// one texture and drawn as pre-transformed quads through the device's own path.

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/interfaces.h"

namespace d3dx {

using d3d9::hresult;

// LOGFONT values.
constexpr std::uint32_t k_fw_dontcare = 0;
constexpr std::uint32_t k_fw_normal = 400;
constexpr std::uint32_t k_fw_bold = 700;
constexpr std::uint8_t k_default_charset = 1;
constexpr std::uint8_t k_out_default_precis = 0;
constexpr std::uint8_t k_antialiased_quality = 4;
constexpr std::size_t k_lf_facesize = 32;

// D3DXFONT_DESCW. Width, mip levels, char set, precision, quality and pitch are
// kept and handed back by get_desc; the glyphs are always proportional, one level,
// grey-antialiased.
struct font_desc_w {
    std::int32_t m_height = 0;  // < 0: character height, > 0: cell height, in pixels
    std::uint32_t m_width = 0;
    std::uint32_t m_weight = 0;
    std::uint32_t m_mip_levels = 0;
    bool m_italic = false;
    std::uint8_t m_char_set = 0;
    std::uint8_t m_output_precision = 0;
    std::uint8_t m_quality = 0;
    std::uint8_t m_pitch_and_family = 0;
    wchar_t m_face_name[k_lf_facesize] = {};  // up to the first NUL
};

// DrawText format bits: left and top alignment are 0.
constexpr std::uint32_t k_dt_top = 0x0;
constexpr std::uint32_t k_dt_left = 0x0;
constexpr std::uint32_t k_dt_singleline = 0x20;
constexpr std::uint32_t k_dt_expandtabs = 0x40;
constexpr std::uint32_t k_dt_calcrect = 0x400;

// The FVF of the quads a font draws: pre-transformed position, colour, one UV.
constexpr std::uint32_t k_font_fvf = d3d9::k_fvf_xyzrhw | d3d9::k_fvf_diffuse | d3d9::fvf_tex(1);

class font : public d3d9::unknown {
public:
    virtual hresult get_device(d3d9::device** out) = 0;
    virtual hresult get_desc(font_desc_w& out) = 0;
    // DrawTextW without a sprite. count < 0: the text ends at its NUL. format must
    // hold k_dt_singleline and nothing but k_dt_expandtabs and k_dt_calcrect (0
    // otherwise). The line starts at the area's left, its cell at the top; glyphs
    // are clipped to the area and blended over the target in the ARGB colour (each
    // glyph's coverage times the colour's alpha), inside the caller's scene. Tabs
    // (with k_dt_expandtabs) move to the next multiple of 8 average widths; a
    // surrogate pair is one character, a lone surrogate U+FFFD; a character the face
    // lacks, control characters included, draws as its missing-glyph box (logged
    // once per font on the debug output). k_dt_calcrect draws nothing and sets the
    // area's right and bottom to the extent of the line. Returns the line height, 0
    // on failure (also while the glyph texture is released).
    virtual std::int32_t draw_text(const wchar_t* text, std::int32_t count, d3d9::rect* area,
                                   std::uint32_t format, d3d9::color colour) = 0;
    // The glyph texture goes with the loss and is made again, then refilled, on reset.
    virtual hresult on_lost_device() = 0;
    virtual hresult on_reset_device() = 0;
};

// D3DXCreateFontIndirectW: k_err_invalid_call for a null device or out, a height of
// 0 or beyond k_max_font_height; k_e_fail when no face opens; the device's failure
// when it cannot make the glyph texture (managed, A8R8G8B8).
hresult create_font_indirect(d3d9::device* device, const font_desc_w& desc, font** out);

}  // namespace d3dx
