/*
 * Answers questions about pixel formats from one constant table of names and memory layouts, and
 * derives image sizes from them. Row pitch and row count both start from the layout, so they agree
 * on whether a row means pixels or 4 x 4 blocks, and their product is the size of an image in
 * bytes. A format without a layout has zero bytes, which makes its pitch zero instead of raising
 * an error. The depth and stencil tests do not use the table but lists of their own, so a new
 * depth format has to be added in both places.
 */
#include "platform/d3d9/format_info.h"

#include <algorithm>
#include <array>
#include <bit>

namespace d3d9 {

namespace {

// The layout's byte count is per pixel or per block, depending on its flag, so the two must be
// read together.
struct format_entry {
    format m_format;
    const char* m_name;
    format_layout m_layout;
};

// Serves both listed formats that have no layout here and values that are not listed at all;
// layout_of does not tell the two apart.
constexpr format_layout k_none{};
constexpr format_layout bytes(std::uint32_t n) { return {n, false}; }
// The count is for all 16 pixels of a block: block(8) is half a byte per pixel, block(16) one
// byte.
constexpr format_layout block(std::uint32_t n) { return {n, true}; }

// Every format of the D3DFORMAT list.
constexpr std::array k_formats{
    format_entry{format::k_unknown, "D3DFMT_UNKNOWN", k_none},
    format_entry{format::k_r8g8b8, "D3DFMT_R8G8B8", bytes(3)},
    format_entry{format::k_a8r8g8b8, "D3DFMT_A8R8G8B8", bytes(4)},
    format_entry{format::k_x8r8g8b8, "D3DFMT_X8R8G8B8", bytes(4)},
    format_entry{format::k_r5g6b5, "D3DFMT_R5G6B5", bytes(2)},
    format_entry{format::k_x1r5g5b5, "D3DFMT_X1R5G5B5", bytes(2)},
    format_entry{format::k_a1r5g5b5, "D3DFMT_A1R5G5B5", bytes(2)},
    format_entry{format::k_a4r4g4b4, "D3DFMT_A4R4G4B4", bytes(2)},
    format_entry{format::k_r3g3b2, "D3DFMT_R3G3B2", bytes(1)},
    format_entry{format::k_a8, "D3DFMT_A8", bytes(1)},
    format_entry{format::k_a8r3g3b2, "D3DFMT_A8R3G3B2", bytes(2)},
    format_entry{format::k_x4r4g4b4, "D3DFMT_X4R4G4B4", bytes(2)},
    format_entry{format::k_a2b10g10r10, "D3DFMT_A2B10G10R10", bytes(4)},
    format_entry{format::k_a8b8g8r8, "D3DFMT_A8B8G8R8", bytes(4)},
    format_entry{format::k_x8b8g8r8, "D3DFMT_X8B8G8R8", bytes(4)},
    format_entry{format::k_g16r16, "D3DFMT_G16R16", bytes(4)},
    format_entry{format::k_a2r10g10b10, "D3DFMT_A2R10G10B10", bytes(4)},
    format_entry{format::k_a16b16g16r16, "D3DFMT_A16B16G16R16", bytes(8)},
    format_entry{format::k_a8p8, "D3DFMT_A8P8", bytes(2)},
    format_entry{format::k_p8, "D3DFMT_P8", bytes(1)},
    format_entry{format::k_l8, "D3DFMT_L8", bytes(1)},
    format_entry{format::k_a8l8, "D3DFMT_A8L8", bytes(2)},
    format_entry{format::k_a4l4, "D3DFMT_A4L4", bytes(1)},
    format_entry{format::k_v8u8, "D3DFMT_V8U8", bytes(2)},
    format_entry{format::k_l6v5u5, "D3DFMT_L6V5U5", bytes(2)},
    format_entry{format::k_x8l8v8u8, "D3DFMT_X8L8V8U8", bytes(4)},
    format_entry{format::k_q8w8v8u8, "D3DFMT_Q8W8V8U8", bytes(4)},
    format_entry{format::k_v16u16, "D3DFMT_V16U16", bytes(4)},
    format_entry{format::k_a2w10v10u10, "D3DFMT_A2W10V10U10", bytes(4)},
    format_entry{format::k_uyvy, "D3DFMT_UYVY", k_none},
    format_entry{format::k_r8g8_b8g8, "D3DFMT_R8G8_B8G8", k_none},
    format_entry{format::k_yuy2, "D3DFMT_YUY2", k_none},
    format_entry{format::k_g8r8_g8b8, "D3DFMT_G8R8_G8B8", k_none},
    format_entry{format::k_dxt1, "D3DFMT_DXT1", block(8)},
    format_entry{format::k_dxt2, "D3DFMT_DXT2", block(16)},
    format_entry{format::k_dxt3, "D3DFMT_DXT3", block(16)},
    format_entry{format::k_dxt4, "D3DFMT_DXT4", block(16)},
    format_entry{format::k_dxt5, "D3DFMT_DXT5", block(16)},
    format_entry{format::k_d16_lockable, "D3DFMT_D16_LOCKABLE", bytes(2)},
    format_entry{format::k_d32, "D3DFMT_D32", bytes(4)},
    format_entry{format::k_d15s1, "D3DFMT_D15S1", bytes(2)},
    format_entry{format::k_d24s8, "D3DFMT_D24S8", bytes(4)},
    format_entry{format::k_d24x8, "D3DFMT_D24X8", bytes(4)},
    format_entry{format::k_d24x4s4, "D3DFMT_D24X4S4", bytes(4)},
    format_entry{format::k_d16, "D3DFMT_D16", bytes(2)},
    format_entry{format::k_l16, "D3DFMT_L16", bytes(2)},
    format_entry{format::k_d32f_lockable, "D3DFMT_D32F_LOCKABLE", bytes(4)},
    format_entry{format::k_d24fs8, "D3DFMT_D24FS8", bytes(4)},
    format_entry{format::k_d32_lockable, "D3DFMT_D32_LOCKABLE", bytes(4)},
    format_entry{format::k_s8_lockable, "D3DFMT_S8_LOCKABLE", bytes(1)},
    format_entry{format::k_vertex_data, "D3DFMT_VERTEXDATA", k_none},
    format_entry{format::k_index16, "D3DFMT_INDEX16", k_none},
    format_entry{format::k_index32, "D3DFMT_INDEX32", k_none},
    format_entry{format::k_q16w16v16u16, "D3DFMT_Q16W16V16U16", bytes(8)},
    format_entry{format::k_multi2_argb8, "D3DFMT_MULTI2_ARGB8", k_none},
    format_entry{format::k_r16f, "D3DFMT_R16F", bytes(2)},
    format_entry{format::k_g16r16f, "D3DFMT_G16R16F", bytes(4)},
    format_entry{format::k_a16b16g16r16f, "D3DFMT_A16B16G16R16F", bytes(8)},
    format_entry{format::k_r32f, "D3DFMT_R32F", bytes(4)},
    format_entry{format::k_g32r32f, "D3DFMT_G32R32F", bytes(8)},
    format_entry{format::k_a32b32g32r32f, "D3DFMT_A32B32G32R32F", bytes(16)},
    format_entry{format::k_cxv8u8, "D3DFMT_CxV8U8", bytes(2)},
    format_entry{format::k_a1, "D3DFMT_A1", k_none},
    format_entry{format::k_a2b10g10r10_xr_bias, "D3DFMT_A2B10G10R10_XR_BIAS", bytes(4)},
    format_entry{format::k_binary_buffer, "D3DFMT_BINARYBUFFER", k_none},
};

// Compares every row in turn, so the order of the table is free. Null means that the value is not
// listed.
const format_entry* find(format f)
{
    for (const format_entry& e : k_formats) {
        if (e.m_format == f)
            return &e;
    }
    return nullptr;
}

}  // namespace

const char* format_name(format f)
{
    const format_entry* e = find(f);
    // Unlike the error texts, an unlisted format gives null, so the caller must check before
    // printing.
    return e ? e->m_name : nullptr;
}

format_layout layout_of(format f)
{
    const format_entry* e = find(f);
    return e ? e->m_layout : k_none;
}

std::uint32_t row_pitch(format f, std::uint32_t width)
{
    const format_layout l = layout_of(f);
    // A block row rounds up to whole blocks: width 10 in DXT5 is (10 + 3) / 4 = 3 blocks, or 48
    // bytes. Other rows are packed without padding, so width 5 in R8G8B8 is 15 bytes.
    return l.m_block_compressed ? (width + 3) / 4 * l.m_bytes : width * l.m_bytes;
}

std::uint32_t row_count(format f, std::uint32_t height)
{
    // A partial block at the bottom still takes a whole row: height 6 gives 2 rows of blocks. A
    // format without a layout returns its height unchanged, and only its pitch is zero.
    return layout_of(f).m_block_compressed ? (height + 3) / 4 : height;
}

std::uint32_t full_mip_chain(std::uint32_t width, std::uint32_t height)
{
    // The larger edge decides, and its bit width is the number of halvings down to 1, plus one:
    // 256 x 64 has bit width 9, for the levels 256, 128 and so on to 1. The lower limit covers 0 x
    // 0, whose bit width is 0.
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::bit_width(std::max(width, height))));
}

// True for formats of the depth-stencil family, including S8_LOCKABLE, which holds stencil only.
bool is_depth_format(format f)
{
    switch (f) {
    case format::k_d16_lockable:
    case format::k_d32:
    case format::k_d15s1:
    case format::k_d24s8:
    case format::k_d24x8:
    case format::k_d24x4s4:
    case format::k_d16:
    case format::k_d32f_lockable:
    case format::k_d24fs8:
    case format::k_d32_lockable:
    case format::k_s8_lockable:
        return true;
    default:
        return false;
    }
}

bool has_stencil(format f)
{
    // Each format here is also one for which is_depth_format is true; keep it so when adding one.
    return f == format::k_d15s1 || f == format::k_d24s8 || f == format::k_d24x4s4 || f == format::k_d24fs8 ||
           f == format::k_s8_lockable;
}

}  // namespace d3d9
