/*
 * Maps Direct3D pixel formats to the GL values needed to store, fill and sample them. Three small
 * builders fill one static table, which is built on first use and only read after that. Lookups
 * walk this table, and the pointers they hand out stay valid because the vector does not change
 * once built. A format without an entry is reported as unknown, so adding support here means
 * adding an entry whose transfer type matches the Direct3D byte layout.
 */
#include "platform/d3d9/detail/gl_formats.h"

#include <vector>

namespace d3d9::gl {

namespace {

// The X formats are stored in GL formats that have alpha, and their unused bits can hold anything.
// Reading alpha as constant one keeps those bits from reaching the shader.
constexpr std::array<GLint, 4> k_opaque_rgb{GL_RED, GL_GREEN, GL_BLUE, GL_ONE};
// The single stored channel lives in red, so a stored byte of 255 samples as (0, 0, 0, 1).
constexpr std::array<GLint, 4> k_alpha_only{GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
constexpr std::array<GLint, 4> k_luminance{GL_RED, GL_RED, GL_RED, GL_ONE};
// The first byte of a pixel, luminance, lands in red and the second, alpha, in green: bytes 255, 0
// sample as (1, 1, 1, 0).
constexpr std::array<GLint, 4> k_luminance_alpha{GL_RED, GL_RED, GL_RED, GL_GREEN};
// GL would fill the missing green and blue with zero where Direct3D expects one, hence the
// explicit constants.
constexpr std::array<GLint, 4> k_red_only{GL_RED, GL_ONE, GL_ONE, GL_ONE};
constexpr std::array<GLint, 4> k_red_green{GL_RED, GL_GREEN, GL_ONE, GL_ONE};

gl_format colour(format f, GLenum internal, GLenum transfer, GLenum type, bool renderable,
                 std::array<GLint, 4> swizzle = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA})
{
    gl_format g;
    g.m_format = f;
    g.m_internal = internal;
    g.m_transfer_format = transfer;
    g.m_transfer_type = type;
    g.m_renderable = renderable;
    g.m_swizzle = swizzle;
    // Derived from the swizzle alone: a constant one in the alpha slot marks the entry opaque, so
    // luminance and red-only formats count as well as the X ones.
    g.m_opaque = swizzle[3] == GL_ONE;
    return g;
}

// Transfer format and type keep their gl_format defaults, since GL takes compressed blocks by
// internal format and byte size.
gl_format compressed(format f, GLenum internal)
{
    gl_format g;
    g.m_format = f;
    g.m_internal = internal;
    g.m_compressed = true;
    return g;
}

gl_format depth(format f, GLenum internal)
{
    gl_format g;
    g.m_format = f;
    g.m_internal = internal;
    g.m_depth = true;
    g.m_renderable = true;
    return g;
}

const std::vector<gl_format>& table()
{
    // Transfer formats and types read the Direct3D memory layout on a little-endian
    // machine: A8R8G8B8 is the bytes B, G, R, A.
    static const std::vector<gl_format> k_table{
        colour(format::k_a8r8g8b8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true),
        colour(format::k_x8r8g8b8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true, k_opaque_rgb),
        colour(format::k_a8b8g8r8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true),
        colour(format::k_x8b8g8r8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true, k_opaque_rgb),
        colour(format::k_r5g6b5, GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true),
        colour(format::k_a1r5g5b5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true),
        colour(format::k_x1r5g5b5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true, k_opaque_rgb),
        colour(format::k_a4r4g4b4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true),
        colour(format::k_x4r4g4b4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true, k_opaque_rgb),
        colour(format::k_a2r10g10b10, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, true),
        colour(format::k_a2b10g10r10, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, true),
        colour(format::k_g16r16, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, true, k_red_green),
        colour(format::k_a16b16g16r16, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, true),
        colour(format::k_a8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, k_alpha_only),
        colour(format::k_l8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, k_luminance),
        colour(format::k_a8l8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, false, k_luminance_alpha),
        colour(format::k_l16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, false, k_luminance),
        colour(format::k_r16f, GL_R16F, GL_RED, GL_HALF_FLOAT, true, k_red_only),
        colour(format::k_g16r16f, GL_RG16F, GL_RG, GL_HALF_FLOAT, true, k_red_green),
        colour(format::k_a16b16g16r16f, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, true),
        colour(format::k_r32f, GL_R32F, GL_RED, GL_FLOAT, true, k_red_only),
        colour(format::k_g32r32f, GL_RG32F, GL_RG, GL_FLOAT, true, k_red_green),
        colour(format::k_a32b32g32r32f, GL_RGBA32F, GL_RGBA, GL_FLOAT, true),
        compressed(format::k_dxt1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT),
        compressed(format::k_dxt2, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT),
        compressed(format::k_dxt3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT),
        compressed(format::k_dxt4, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT),
        compressed(format::k_dxt5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT),
        depth(format::k_d16, GL_DEPTH_COMPONENT16),
        depth(format::k_d24x8, GL_DEPTH_COMPONENT24),
        depth(format::k_d24s8, GL_DEPTH24_STENCIL8),
        depth(format::k_d32, GL_DEPTH_COMPONENT32),
    };
    return k_table;
}

}  // namespace

const gl_format* find_gl_format(format f)
{
    for (const gl_format& g : table()) {
        if (g.m_format == f)
            return &g;
    }
    // Callers must test for null, the answer for any format the table lacks.
    return nullptr;
}

bool is_supported_depth(format f)
{
    const gl_format* g = find_gl_format(f);
    return g && g->m_depth;
}

}  // namespace d3d9::gl
