/*
 * Checks the lookup and arithmetic helpers that need no device: error names, format names and
 * sizes, mip counts, and the layouts of flexible vertex format codes. The tests call free
 * functions with literal inputs and share no state.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/d3d9/error_text.h"
#include "platform/d3d9/format_info.h"
#include "platform/d3d9/fvf.h"

namespace {

using namespace d3d9;

TEST(error_text, names_and_descriptions_come_from_one_table)
{
    struct row {
        hresult m_hr;
        const char* m_name;
    };
    const row rows[] = {
        {k_err_device_lost, "D3DERR_DEVICELOST"},
        {k_err_device_not_reset, "D3DERR_DEVICENOTRESET"},
        {k_err_invalid_call, "D3DERR_INVALIDCALL"},
        {k_err_out_of_video_memory, "D3DERR_OUTOFVIDEOMEMORY"},
        {k_e_outofmemory, "E_OUTOFMEMORY"},
        {k_ok, "S_OK"},
    };
    for (const row& r : rows) {
        EXPECT_STREQ(error_name(r.m_hr), r.m_name);
        // A code missing from the table would fall back to this text, so the check shows that the
        // row has a real description.
        EXPECT_STRNE(error_description(r.m_hr), "Unknown error.") << r.m_name;
    }
    EXPECT_EQ(k_err_device_lost, static_cast<hresult>(0x88760868u));
    EXPECT_EQ(k_err_device_not_reset, static_cast<hresult>(0x88760869u));
}

TEST(error_text, unknown_value)
{
    EXPECT_STREQ(error_name(0x12345), "Unknown");
    EXPECT_STREQ(error_description(0x12345), "Unknown error.");
}

TEST(format_info, names_keep_the_enumerators_own_spelling)
{
    EXPECT_STREQ(format_name(format::k_x8r8g8b8), "D3DFMT_X8R8G8B8");
    EXPECT_STREQ(format_name(format::k_dxt5), "D3DFMT_DXT5");
    EXPECT_STREQ(format_name(format::k_cxv8u8), "D3DFMT_CxV8U8");
    // The value is the four characters D, X, T, 1 with the first in the lowest byte.
    EXPECT_STREQ(format_name(static_cast<format>(0x31545844u)), "D3DFMT_DXT1");
    // Unlike error_name, an unknown value gives null and not a text, so callers must test before
    // printing.
    EXPECT_EQ(format_name(static_cast<format>(12345)), nullptr);
}

TEST(format_info, pitch_and_rows_of_plain_and_block_formats)
{
    EXPECT_EQ(row_pitch(format::k_a8r8g8b8, 5), 20u);
    EXPECT_EQ(row_count(format::k_a8r8g8b8, 5), 5u);
    EXPECT_EQ(row_pitch(format::k_r5g6b5, 3), 6u);
    // A 5 x 5 DXT1 image is 2 x 2 blocks of 8 bytes.
    EXPECT_EQ(row_pitch(format::k_dxt1, 5), 16u);
    EXPECT_EQ(row_count(format::k_dxt1, 5), 2u);
    EXPECT_EQ(row_pitch(format::k_dxt5, 4), 16u);
    // This packed format has no pitch here; zero is the answer a caller must be ready for.
    EXPECT_EQ(row_pitch(format::k_yuy2, 8), 0u);
}

TEST(format_info, a_full_mip_chain_follows_the_longer_edge_down_to_one)
{
    struct row {
        std::uint32_t m_width, m_height, m_levels;
    };
    // The count is the number of halvings, rounded down, until the longer edge is 1: 257, 128, 64,
    // 32, 16, 8, 4, 2, 1 makes nine.
    for (const row& r : {row{1, 1, 1}, row{2, 1, 2}, row{3, 3, 2}, row{1, 256, 9}, row{257, 5, 9}, row{640, 480, 10}})
        EXPECT_EQ(full_mip_chain(r.m_width, r.m_height), r.m_levels) << r.m_width << " x " << r.m_height;
}

TEST(fvf, vertex_sizes)
{
    struct row {
        std::uint32_t m_fvf;
        std::uint32_t m_size;
    };
    // Sizes add up by component: a transformed position is 16 bytes, a colour 4 and a default
    // texture set 8, so the third row is 28. With k_fvf_lastbeta_ubyte4 the last of three blend
    // weights becomes four packed bytes, leaving two floats.
    const row rows[] = {
        {k_fvf_xyz, 12},
        {k_fvf_xyz | fvf_tex(1), 20},
        {k_fvf_xyzrhw | k_fvf_diffuse | fvf_tex(1), 28},
        // The particle vertex: position, colour, a four-float and a two-float set.
        {0x20242, 40},
        {k_fvf_xyz | k_fvf_normal | k_fvf_diffuse | k_fvf_specular, 32},
        {k_fvf_xyzb3 | k_fvf_lastbeta_ubyte4 | k_fvf_normal, 12 + 8 + 4 + 12},
        {k_fvf_xyz | fvf_tex(2) | fvf_texcoord_size1(0) | fvf_texcoord_size3(1), 12 + 4 + 12},
        {0, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(fvf_vertex_size(r.m_fvf), r.m_size) << std::hex << r.m_fvf;
}

TEST(fvf, declaration_of_a_code)
{
    const auto decl = fvf_declaration(k_fvf_xyzrhw | k_fvf_diffuse | fvf_tex(1));
    // Three elements and the end marker, which counts towards the size.
    ASSERT_EQ(decl.size(), 4u);
    EXPECT_EQ(decl[0].m_usage, decl_usage::k_position_t);
    EXPECT_EQ(decl[1].m_usage, decl_usage::k_color);
    // The colour follows a position of four floats.
    EXPECT_EQ(decl[1].m_offset, 16);
    EXPECT_EQ(decl[2].m_usage, decl_usage::k_texcoord);
    EXPECT_EQ(decl[2].m_type, decl_type::k_float2);
    EXPECT_TRUE(is_decl_end(decl[3]));
}

TEST(fvf, primitive_vertex_counts)
{
    // Lists use three vertices per triangle; strips and fans share edges and need two more than
    // the triangle count.
    EXPECT_EQ(primitive_vertex_count(primitive_type::k_triangle_list, 2), 6u);
    EXPECT_EQ(primitive_vertex_count(primitive_type::k_triangle_strip, 2), 4u);
    EXPECT_EQ(primitive_vertex_count(primitive_type::k_triangle_fan, 2), 4u);
    EXPECT_EQ(primitive_vertex_count(primitive_type::k_line_strip, 3), 4u);
    EXPECT_EQ(primitive_vertex_count(primitive_type::k_point_list, 3), 3u);
}

}  // namespace
