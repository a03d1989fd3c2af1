/*
 * Feeds PNG, TGA and DDS files built in memory to the texture loaders on a null device and checks
 * the result codes, the reported image information and the texels of the textures made. The
 * fixture owns the window, the Direct3D object and the device; load and load_cube wrap the long
 * calls with default arguments, while texels and first_texel read levels back through a lock. A
 * test has to release what it loads, because TearDown expects the last reference to the device to
 * go. Refusals come as two codes: invalid data for a bad file, invalid call for a bad request.
 */
#include "platform/d3dx/texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "image_files.h"
#include "platform/d3d9/null_backend.h"
#include "platform/d3dx/errors.h"
#include "platform/win32/backend.h"
#include "platform/win32/window.h"

namespace {

using namespace d3dx;
using namespace d3dx_test;
using d3d9::format;

constexpr std::uint32_t k_red = 0xFFFF0000;
constexpr std::uint32_t k_green = 0xFF00FF00;
constexpr std::uint32_t k_blue = 0xFF0000FF;
constexpr std::uint32_t k_white = 0xFFFFFFFF;

// The null device on a window of the null window service.
class texture_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The null back-end has to be chosen before the class and the window are made, since the
        // device is created on that window. The fatal assertions stop SetUp at a missing object,
        // as the later steps use it.
        win32::select_backend(win32::backend::k_null);
        d3d9::null::restore_default();
        win32::wndclassex wc;
        wc.wnd_proc = &win32::def_window_proc;
        wc.class_name = L"d3dx_texture_test";
        m_class = win32::register_class_ex(wc);
        m_window = win32::create_window_ex(0, m_class, L"texture test", 0, 0, 0, 64, 64, win32::get_desktop_window(),
                                           nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        m_d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
        ASSERT_NE(m_d3d, nullptr);
        d3d9::present_parameters p;
        p.m_windowed = true;
        p.m_swap_effect = d3d9::swap_effect::k_discard;
        ASSERT_EQ(m_d3d->create_device(0, d3d9::device_type::k_hal, m_window,
                                       d3d9::k_create_hardware_vertex_processing, p, &m_device),
                  d3d9::k_ok);
    }

    void TearDown() override
    {
        // TearDown runs even when SetUp stopped early, hence the null checks. Release returns the
        // references left, and a living texture holds one on its device, so a count above 0 points
        // to a test that did not release. The objects go in the reverse order of their making.
        if (m_device) {
            EXPECT_EQ(m_device->release(), 0u) << "a texture was left";
        }
        if (m_d3d)
            m_d3d->release();
        win32::destroy_window(m_window);
        win32::unregister_class(m_class, nullptr);
        d3d9::null::restore_default();
    }

    // The loaders' call: file size, full chain, managed, default filters, no key.
    d3d9::hresult load(const bytes& file, d3d9::texture** out, image_info* info = nullptr)
    {
        // The first four zeros are width, height, level count and usage; the later 0 is the colour
        // key, which switches keying off. The null before out is the palette.
        return create_texture_from_file_in_memory_ex(m_device, file.data(), static_cast<std::uint32_t>(file.size()), 0,
                                                     0, 0, 0, format::k_unknown, d3d9::pool::k_managed, k_default,
                                                     k_default, 0, info, nullptr, out);
    }

    d3d9::hresult load_cube(const bytes& file, d3d9::cube_texture** out, image_info* info = nullptr)
    {
        // A cube has one edge length in place of width and height, so three zeros stand here.
        return create_cube_texture_from_file_in_memory_ex(m_device, file.data(),
                                                          static_cast<std::uint32_t>(file.size()), 0, 0, 0,
                                                          format::k_unknown, d3d9::pool::k_managed, k_default,
                                                          k_default, 0, info, nullptr, out);
    }

    win32::atom m_class = 0;
    win32::hwnd m_window = nullptr;
    d3d9::direct3d* m_d3d = nullptr;
    d3d9::device* m_device = nullptr;
};

// The texels of a 32-bit level as ARGB words, rows from the top.
std::vector<std::uint32_t> texels(d3d9::texture* t, std::uint32_t level)
{
    d3d9::surface_desc d;
    EXPECT_EQ(t->get_level_desc(level, d), d3d9::k_ok);
    d3d9::locked_rect lr;
    EXPECT_EQ(t->lock_rect(level, lr, nullptr, d3d9::k_lock_read_only), d3d9::k_ok);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(d.m_width) * d.m_height);
    // Copied row by row, since the pitch may be larger than width * 4. The result is packed, with
    // texel (x, y) at y * width + x. Four bytes per texel hold for 32-bit formats only.
    for (std::uint32_t y = 0; y < d.m_height; ++y)
        std::memcpy(&out[y * d.m_width], static_cast<const std::uint8_t*>(lr.m_bits) + y * lr.m_pitch, d.m_width * 4);
    t->unlock_rect(level);
    return out;
}

// Reads just the first four bytes of the level, which is enough for faces filled with one colour
// in a 32-bit format.
std::uint32_t first_texel(d3d9::cube_texture* t, d3d9::cube_face face, std::uint32_t level)
{
    d3d9::locked_rect lr;
    EXPECT_EQ(t->lock_rect(face, level, lr, nullptr, d3d9::k_lock_read_only), d3d9::k_ok);
    std::uint32_t v = 0;
    std::memcpy(&v, lr.m_bits, 4);
    t->unlock_rect(face, level);
    return v;
}

// The format reported is that of the file and not of a texture made from it: a 24-bit PNG gives
// k_r8g8b8 here, while the next test gets a k_x8r8g8b8 texture from one.
TEST_F(texture_test, image_info_names_the_file_as_it_is)
{
    const std::vector<std::uint32_t> four(4, k_red);
    struct row {
        std::string m_what;
        bytes m_file;
        image_info m_info;
    };
    const auto tex = d3d9::resource_type::k_texture;
    // The data sizes have to fit the headers: a 4 x 2 chain of three levels holds 8 + 2 + 1
    // texels, a 2 x 2 image at 24 bits 4 * 3 = 12 bytes, an 8 x 8 DXT1 level four blocks, and a 2
    // x 2 cube 6 * 4 = 24 texels. The masks stand for red, green, blue and alpha, so red at 0xFF
    // makes the file x8b8g8r8.
    const std::vector<row> rows{
        {"png rgba", png_file(2, 2, four, 4), {2, 2, 1, 1, format::k_a8r8g8b8, tex, image_file_format::k_png}},
        {"png rgb", png_file(2, 2, four, 3), {2, 2, 1, 1, format::k_r8g8b8, tex, image_file_format::k_png}},
        {"png grey", png_file(2, 2, four, 1), {2, 2, 1, 1, format::k_l8, tex, image_file_format::k_png}},
        {"tga 24", tga_file(2, 2, four, 24), {2, 2, 1, 1, format::k_r8g8b8, tex, image_file_format::k_tga}},
        {"tga 32", tga_file(2, 2, four, 32), {2, 2, 1, 1, format::k_a8r8g8b8, tex, image_file_format::k_tga}},
        {"dds argb with mips", dds_file(4, 2, 3, {}, 0, solid32(k_red, 8 + 2 + 1)),
         {4, 2, 1, 3, format::k_a8r8g8b8, tex, image_file_format::k_dds}},
        {"dds 24-bit", dds_file(2, 2, 1, {0x40, 0, 24, {0xFF0000, 0xFF00, 0xFF, 0}}, 0, bytes(12, 7)),
         {2, 2, 1, 1, format::k_r8g8b8, tex, image_file_format::k_dds}},
        {"dds xbgr", dds_file(2, 2, 1, {0x40, 0, 32, {0xFF, 0xFF00, 0xFF0000, 0}}, 0, bytes(16, 7)),
         {2, 2, 1, 1, format::k_x8b8g8r8, tex, image_file_format::k_dds}},
        {"dds dxt1", dds_file(8, 8, 1, dds_fourcc("DXT1"), 0, solid_dxt1(0xF800, 4)),
         {8, 8, 1, 1, format::k_dxt1, tex, image_file_format::k_dds}},
        {"dds dxt5", dds_file(4, 4, 1, dds_fourcc("DXT5"), 0, bytes(16, 0)),
         {4, 4, 1, 1, format::k_dxt5, tex, image_file_format::k_dds}},
        {"dds cube", dds_file(2, 2, 1, {}, k_dds_cube, solid32(k_red, 24)),
         {2, 2, 1, 1, format::k_a8r8g8b8, d3d9::resource_type::k_cube_texture, image_file_format::k_dds}},
    };
    for (const row& r : rows) {
        image_info info;
        ASSERT_EQ(get_image_info_from_file_in_memory(r.m_file.data(), static_cast<std::uint32_t>(r.m_file.size()),
                                                     &info),
                  d3d9::k_ok)
            << r.m_what;
        EXPECT_EQ(info.m_width, r.m_info.m_width) << r.m_what;
        EXPECT_EQ(info.m_height, r.m_info.m_height) << r.m_what;
        EXPECT_EQ(info.m_depth, r.m_info.m_depth) << r.m_what;
        EXPECT_EQ(info.m_mip_levels, r.m_info.m_mip_levels) << r.m_what;
        EXPECT_EQ(info.m_format, r.m_info.m_format) << r.m_what;
        EXPECT_EQ(info.m_resource_type, r.m_info.m_resource_type) << r.m_what;
        EXPECT_EQ(info.m_image_file_format, r.m_info.m_image_file_format) << r.m_what;
    }
}

TEST_F(texture_test, a_png_of_odd_size_keeps_its_size_and_gets_a_box_filtered_chain)
{
    // 5 x 3: red and green columns over a blue row.
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            pixels.push_back(y == 2 ? k_blue : (x % 2 == 0 ? k_red : k_green));
    d3d9::texture* t = nullptr;
    image_info info;
    ASSERT_EQ(load(png_file(5, 3, pixels, 3), &t, &info), d3d9::k_ok);
    EXPECT_EQ(info.m_format, format::k_r8g8b8);
    ASSERT_EQ(t->get_level_count(), 3u);
    d3d9::surface_desc d;
    t->get_level_desc(0, d);
    // Three-byte texels are widened to 32 bits with the top byte at 0xFF, which is why level 0 can
    // equal the pixel list word for word.
    EXPECT_EQ(d.m_format, format::k_x8r8g8b8);
    // Each side halves and rounds down, but not below 1: 5, 2, 1 across and 3, 1, 1 down.
    const std::uint32_t sizes[3][2] = {{5, 3}, {2, 1}, {1, 1}};
    for (std::uint32_t level = 0; level < 3; ++level) {
        t->get_level_desc(level, d);
        EXPECT_EQ(d.m_width, sizes[level][0]) << level;
        EXPECT_EQ(d.m_height, sizes[level][1]) << level;
        EXPECT_EQ(d.m_pool, d3d9::pool::k_managed);
    }
    EXPECT_EQ(texels(t, 0), pixels);
    // Each texel of level 1 averages a red and a green column of the top two rows.
    EXPECT_EQ(texels(t, 1), (std::vector<std::uint32_t>{0xFF808000, 0xFF808000}));
    // In level 1 two red and two green texels gave 2 * 255 / 4 = 127.5 per channel, rounded up to
    // 0x80. Halving three rows to one left the blue row out. Level 2 averages two equal texels and
    // so keeps their colour.
    EXPECT_EQ(texels(t, 2), (std::vector<std::uint32_t>{0xFF808000}));
    t->release();
}

TEST_F(texture_test, tga_rows_come_out_from_the_top_whatever_the_file_order)
{
    // Four different texels show a flip in either direction, and the alpha of 0x80 in the last one
    // shows that alpha is kept.
    const std::vector<std::uint32_t> pixels{k_red, k_green, k_blue, 0x80FFFFFF};
    for (bool top_down : {false, true}) {
        d3d9::texture* t = nullptr;
        ASSERT_EQ(load(tga_file(2, 2, pixels, 32, top_down), &t), d3d9::k_ok);
        d3d9::surface_desc d;
        t->get_level_desc(0, d);
        EXPECT_EQ(d.m_format, format::k_a8r8g8b8);
        EXPECT_EQ(texels(t, 0), pixels) << "top down " << top_down;
        t->release();
    }
}

TEST_F(texture_test, dds_levels_come_from_the_file_and_missing_ones_are_made)
{
    // 4 x 4 with two of three levels stored: red, then green; the last is made from green.
    const bytes file = dds_file(4, 4, 2, {}, 0, concat({solid32(k_red, 16), solid32(k_green, 4)}));
    d3d9::texture* t = nullptr;
    ASSERT_EQ(load(file, &t), d3d9::k_ok);
    ASSERT_EQ(t->get_level_count(), 3u);
    EXPECT_EQ(texels(t, 0), std::vector<std::uint32_t>(16, k_red));
    EXPECT_EQ(texels(t, 1), std::vector<std::uint32_t>(4, k_green));
    EXPECT_EQ(texels(t, 2), std::vector<std::uint32_t>(1, k_green));
    t->release();

    // A B8G8R8 file is swizzled; 24 bits gain an opaque alpha.
    const bytes abgr = dds_file(1, 1, 1, {0x41, 0, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}}, 0,
                                bytes{0x11, 0x22, 0x33, 0x44});
    // Red has the mask 0xFF and so the lowest byte: 11 22 33 44 are red, green, blue and alpha,
    // and the ARGB word is 0x44112233.
    ASSERT_EQ(load(abgr, &t), d3d9::k_ok);
    EXPECT_EQ(texels(t, 0), std::vector<std::uint32_t>{0x44112233});
    t->release();
    // Here blue is the lowest byte: 11 22 33 are blue, green and red, giving 0x332211 under the
    // added 0xFF.
    const bytes rgb24 = dds_file(1, 1, 1, {0x40, 0, 24, {0xFF0000, 0xFF00, 0xFF, 0}}, 0, bytes{0x11, 0x22, 0x33});
    ASSERT_EQ(load(rgb24, &t), d3d9::k_ok);
    d3d9::surface_desc d;
    t->get_level_desc(0, d);
    EXPECT_EQ(d.m_format, format::k_x8r8g8b8);
    EXPECT_EQ(texels(t, 0), std::vector<std::uint32_t>{0xFF332211});
    t->release();
}

TEST_F(texture_test, dxt_data_is_kept_as_stored_with_the_levels_of_the_file)
{
    // 8 x 8 DXT1 with levels 8x8 (4 blocks) and 4x4 (1 block); a full chain would be 4.
    const bytes blocks = concat({solid_dxt1(0xF800, 4), solid_dxt1(0x07E0, 1)});
    d3d9::texture* t = nullptr;
    ASSERT_EQ(load(dds_file(8, 8, 2, dds_fourcc("DXT1"), 0, blocks), &t), d3d9::k_ok);
    // A level count of 0 gave a full chain for the uncompressed file above; for DXT the count
    // stays at what the file holds.
    ASSERT_EQ(t->get_level_count(), 2u);
    d3d9::surface_desc d;
    t->get_level_desc(0, d);
    EXPECT_EQ(d.m_format, format::k_dxt1);
    for (std::uint32_t level = 0; level < 2; ++level) {
        d3d9::locked_rect lr;
        ASSERT_EQ(t->lock_rect(level, lr, nullptr, d3d9::k_lock_read_only), d3d9::k_ok);
        // The pitch of a compressed level spans a row of 4 x 4 blocks: 8 x 8 has two blocks of 8
        // bytes across, so 16, and 4 x 4 has one, so 8. Level 1 begins in the file data after 4 *
        // 8 = 32 bytes.
        EXPECT_EQ(lr.m_pitch, level == 0 ? 16 : 8);
        const std::uint8_t* src = blocks.data() + (level == 0 ? 0 : 32);
        const std::size_t row = static_cast<std::size_t>(lr.m_pitch);
        // These are block rows, not texel rows: two for level 0 and one for level 1.
        for (std::size_t y = 0; y < (level == 0 ? 2u : 1u); ++y)
            EXPECT_EQ(std::memcmp(static_cast<std::uint8_t*>(lr.m_bits) + y * row, src + y * row, row), 0) << level;
        t->unlock_rect(level);
    }
    t->release();
    // Compressed data is not scaled.
    const bytes one = dds_file(4, 4, 1, dds_fourcc("DXT1"), 0, solid_dxt1(0xF800, 1));
    // The file itself is sound and it is the request for 8 x 8 that cannot be met, so the code is
    // invalid call and not invalid data.
    EXPECT_EQ(create_texture_from_file_in_memory_ex(m_device, one.data(), static_cast<std::uint32_t>(one.size()), 8, 8,
                                                    1, 0, format::k_unknown, d3d9::pool::k_managed, k_default,
                                                    k_default, 0, nullptr, nullptr, &t),
              d3d9::k_err_invalid_call);
}

TEST_F(texture_test, sizes_levels_formats_filters_and_the_colour_key_take_d3dx_meanings)
{
    const std::vector<std::uint32_t> pixels{k_red, k_green, k_blue, k_white};
    const bytes file = png_file(2, 2, pixels, 4);
    struct row {
        std::string m_what;
        std::uint32_t m_width, m_height, m_levels;
        format m_format;
        std::uint32_t m_filter, m_mip_filter;
        d3d9::color m_key;
        std::uint32_t m_want_width, m_want_height, m_want_levels;
        format m_want_format;
        std::vector<std::uint32_t> m_want_top;
    };
    // Sizes of 0 and k_default both give the 2 x 2 of the file. k_default levels mean the full
    // chain of two, k_from_file the single level of a PNG, and 9 levels are cut to two. Point
    // scaling to 4 x 2 doubles each column, so red, green becomes red, red, green, green. The key
    // turns the green texel into 0, transparent black, and leaves the others.
    const std::vector<row> rows{
        {"defaults", k_default, k_default, k_default, format::k_unknown, k_default, k_default, 0, 2, 2, 2,
         format::k_a8r8g8b8, pixels},
        {"non-pow2 and from file", k_default_nonpow2, k_from_file, k_from_file, k_format_from_file, k_filter_none,
         k_filter_none, 0, 2, 2, 1, format::k_a8r8g8b8, pixels},
        {"levels above the chain", 0, 0, 9, format::k_unknown, k_default, k_default, 0, 2, 2, 2, format::k_a8r8g8b8,
         pixels},
        {"scaled by point", 4, 2, 1, format::k_unknown, k_filter_point | k_filter_mirror, k_default, 0, 4, 2, 1,
         format::k_a8r8g8b8, {k_red, k_red, k_green, k_green, k_blue, k_blue, k_white, k_white}},
        {"x8r8g8b8 asked", 0, 0, 1, format::k_x8r8g8b8, k_default, k_default, 0, 2, 2, 1, format::k_x8r8g8b8,
         pixels},
        {"keyed green", 0, 0, 1, format::k_unknown, k_default, k_default, k_green, 2, 2, 1, format::k_a8r8g8b8,
         {k_red, 0, k_blue, k_white}},
    };
    for (const row& r : rows) {
        d3d9::texture* t = nullptr;
        ASSERT_EQ(create_texture_from_file_in_memory_ex(m_device, file.data(), static_cast<std::uint32_t>(file.size()),
                                                        r.m_width, r.m_height, r.m_levels, 0, r.m_format,
                                                        d3d9::pool::k_managed, r.m_filter, r.m_mip_filter, r.m_key,
                                                        nullptr, nullptr, &t),
                  d3d9::k_ok)
            << r.m_what;
        d3d9::surface_desc d;
        t->get_level_desc(0, d);
        EXPECT_EQ(d.m_width, r.m_want_width) << r.m_what;
        EXPECT_EQ(d.m_height, r.m_want_height) << r.m_what;
        EXPECT_EQ(t->get_level_count(), r.m_want_levels) << r.m_what;
        EXPECT_EQ(d.m_format, r.m_want_format) << r.m_what;
        EXPECT_EQ(texels(t, 0), r.m_want_top) << r.m_what;
        t->release();
    }

    struct bad {
        std::string m_what;
        std::uint32_t m_width;
        format m_format;
        std::uint32_t m_filter, m_mip_filter;
    };
    // Each row spoils one argument and leaves the others at accepted values. A filter of 0 is
    // refused although k_filter_none is accepted above, and k_l8 is refused as a target although
    // the image information can name it for a grey file. The last row asks for a width of 1048576.
    const std::vector<bad> bads{
        {"unknown filter", 0, format::k_unknown, 6, k_default},
        {"no filter", 0, format::k_unknown, 0, k_default},
        {"unknown mip filter", 0, format::k_unknown, k_default, 0x1F},
        {"a format the layer does not convert to", 0, format::k_l8, k_default, k_default},
        {"an absurd size", 1u << 20, format::k_unknown, k_default, k_default},
    };
    for (const bad& b : bads) {
        d3d9::texture* t = nullptr;
        EXPECT_EQ(create_texture_from_file_in_memory_ex(m_device, file.data(), static_cast<std::uint32_t>(file.size()),
                                                        b.m_width, 0, 1, 0, b.m_format, d3d9::pool::k_managed,
                                                        b.m_filter, b.m_mip_filter, 0, nullptr, nullptr, &t),
                  d3d9::k_err_invalid_call)
            << b.m_what;
        EXPECT_EQ(t, nullptr) << b.m_what;
    }
}

TEST_F(texture_test, a_cube_map_needs_a_dds_cube_and_gives_each_face_its_own_data)
{
    const std::uint32_t colours[6] = {k_red, k_green, k_blue, k_white, 0xFF123456, 0x80654321};
    bytes faces;
    // The file stores a face with all its levels before the next face, so each colour adds 4 + 1
    // texels, for 2 x 2 and 1 x 1.
    for (std::uint32_t c : colours)
        faces = concat({faces, solid32(c, 4 + 1)});
    const bytes file = dds_file(2, 2, 2, {}, k_dds_cube, faces);

    d3d9::cube_texture* cube = nullptr;
    image_info info;
    ASSERT_EQ(load_cube(file, &cube, &info), d3d9::k_ok);
    EXPECT_EQ(info.m_resource_type, d3d9::resource_type::k_cube_texture);
    EXPECT_EQ(info.m_mip_levels, 2u);
    ASSERT_EQ(cube->get_level_count(), 2u);
    for (std::uint32_t face = 0; face < 6; ++face) {
        // The loop number is cast straight to cube_face, so the enumerators must run from 0 to 5
        // in the order of the faces in the file.
        for (std::uint32_t level = 0; level < 2; ++level)
            EXPECT_EQ(first_texel(cube, static_cast<d3d9::cube_face>(face), level), colours[face]) << face;
    }
    cube->release();

    // A 2-D texture from the cube file holds the first face.
    d3d9::texture* t = nullptr;
    ASSERT_EQ(load(file, &t), d3d9::k_ok);
    EXPECT_EQ(texels(t, 0), std::vector<std::uint32_t>(4, k_red));
    t->release();

    // Plain images are no cube maps.
    for (const bytes& plain : {dds_file(2, 2, 1, {}, 0, solid32(k_red, 4)), png_file(2, 2, {k_red, k_red, k_red, k_red})}) {
        // Cleared because the pointer still holds the address of the cube released above, and the
        // null check below would fail on it.
        cube = nullptr;
        EXPECT_EQ(load_cube(plain, &cube), k_err_invalid_data);
        EXPECT_EQ(cube, nullptr);
    }
}

TEST_F(texture_test, hostile_files_are_invalid_data_without_a_texture)
{
    const bytes good_dds = dds_file(4, 4, 3, {}, 0, solid32(k_red, 16 + 4 + 1));
    const bytes good_png = png_file(4, 4, std::vector<std::uint32_t>(16, k_red));
    auto cut = [](const bytes& b, std::size_t n) { return bytes(b.begin(), b.begin() + static_cast<long>(n)); };
    // Overwrites four bytes in a copy, so the sound file can be used again. The rows use the DDS
    // offsets 4 for the header size, 12 for the height, 16 for the width and 28 for the mip count.
    // The value goes in as the machine stores it, which fits DDS on a little-endian one.
    auto patched = [](bytes b, std::size_t at, std::uint32_t v) {
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    // Width and height sit at offset 16, after the 8-byte signature and the length and type of the
    // first chunk, 4 bytes each. PNG numbers are big-endian, so the bytes are set one by one from
    // the highest.
    auto png_size = [](bytes b, std::uint32_t w, std::uint32_t h) {
        const std::uint8_t be[8] = {static_cast<std::uint8_t>(w >> 24), static_cast<std::uint8_t>(w >> 16),
                                    static_cast<std::uint8_t>(w >> 8),  static_cast<std::uint8_t>(w),
                                    static_cast<std::uint8_t>(h >> 24), static_cast<std::uint8_t>(h >> 16),
                                    static_cast<std::uint8_t>(h >> 8),  static_cast<std::uint8_t>(h)};
        std::memcpy(b.data() + 16, be, 8);
        return b;
    };
    // An 18-byte TGA header for uncompressed true colour with 0xFFFF for both sides, then 46 zero
    // bytes. The pixels it claims would take 65535 * 65535 * 4 bytes, about 17 billion, which does
    // not fit in 32 bits.
    bytes huge_tga{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 32, 8};
    huge_tga.resize(64, 0);
    struct row {
        std::string m_what;
        bytes m_file;
        // Reading the information stops after a sound header.
        bool m_header_sound = false;
    };
    // The rows mix data shorter than the header promises, header numbers that are too large or
    // contradict each other, and kinds of file the loader does not take. A mip count of 4 is one
    // more than 4 x 4 allows. 16384 x 16384 needs 1 GiB at 4 bytes a texel. A TGA run packet
    // covers at most 128 pixels, so one cannot fill 4096 x 4096.
    const std::vector<row> rows{
        {"a few bytes", bytes{1, 2, 3}},
        {"dds magic only", bytes{'D', 'D', 'S', ' '}},
        {"dds header cut", cut(good_dds, 100)},
        {"dds last level cut", cut(good_dds, good_dds.size() - 1)},
        {"dds first level cut", cut(good_dds, 128 + 10)},
        {"dds mip count past the chain", patched(good_dds, 28, 4)},
        {"dds absurd width", patched(good_dds, 16, 0x7FFFFFFF)},
        {"dds 20000 x 20000", patched(patched(good_dds, 12, 20000), 16, 20000)},
        {"dds zero height", patched(good_dds, 12, 0)},
        {"dds wrong header size", patched(good_dds, 4, 100)},
        {"dds unknown fourcc", dds_file(4, 4, 1, dds_fourcc("DX10"), 0, bytes(64, 0))},
        {"dds 16-bit rgb", dds_file(2, 2, 1, {0x40, 0, 16, {0xF800, 0x7E0, 0x1F, 0}}, 0, bytes(8, 0))},
        {"dds cube missing a face", dds_file(2, 2, 1, {}, 0x7E00, solid32(k_red, 24))},
        {"dds cube not square", dds_file(4, 2, 1, {}, k_dds_cube, solid32(k_red, 48))},
        {"dds cube cut", dds_file(2, 2, 1, {}, k_dds_cube, solid32(k_red, 23))},
        {"dds volume", dds_file(2, 2, 1, {}, 0x200000, solid32(k_red, 8))},
        {"dds dxt1 cut", dds_file(8, 8, 1, dds_fourcc("DXT1"), 0, solid_dxt1(0, 3))},
        {"png cut", cut(good_png, good_png.size() / 2), true},
        {"png signature only", cut(good_png, 8)},
        {"png 100000 x 100000", png_size(good_png, 100000, 100000)},
        {"png 16384 x 16384 (past the decoded cap)", png_size(good_png, 16384, 16384)},
        {"png data chunk claiming 2 GiB", [&] {
             bytes b = good_png;
             // The length of a chunk is big-endian: 0x7FFFFFF0 is 2147483632, still within the PNG
             // limit of 2^31 - 1 but far more than the file holds.
             const std::uint8_t be[4] = {0x7F, 0xFF, 0xFF, 0xF0};
             std::memcpy(b.data() + 33, be, 4);  // the first chunk after the 25-byte header chunk
             return b;
         }()},
        {"tga 65535 x 65535", huge_tga},
        {"tga run-length 4096 x 4096 in one packet",
         bytes{0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0x00, 0x10, 32, 8, 0xFF, 1, 2, 3, 4}},
        {"tga cut", cut(tga_file(4, 4, std::vector<std::uint32_t>(16, k_red), 32), 40)},
    };
    for (const row& r : rows) {
        const auto size = static_cast<std::uint32_t>(r.m_file.size());
        image_info info;
        // The halved PNG still has its whole header, so its information can be read, while the
        // loads below fail for want of pixels.
        EXPECT_EQ(get_image_info_from_file_in_memory(r.m_file.data(), size, &info),
                  r.m_header_sound ? d3d9::k_ok : k_err_invalid_data)
            << r.m_what;
        d3d9::texture* t = nullptr;
        EXPECT_EQ(load(r.m_file, &t), k_err_invalid_data) << r.m_what;
        EXPECT_EQ(t, nullptr) << r.m_what;
        d3d9::cube_texture* cube = nullptr;
        EXPECT_EQ(load_cube(r.m_file, &cube), k_err_invalid_data) << r.m_what;
        EXPECT_EQ(cube, nullptr) << r.m_what;
    }
    d3d9::texture* t = nullptr;
    // Empty input and a missing device are mistakes of the caller and give invalid call. The
    // second call passes a sound PNG, so the null device alone decides its result.
    EXPECT_EQ(load(bytes{}, &t), d3d9::k_err_invalid_call);
    EXPECT_EQ(create_texture_from_file_in_memory_ex(nullptr, good_png.data(), static_cast<std::uint32_t>(good_png.size()),
                                                    0, 0, 0, 0, format::k_unknown, d3d9::pool::k_managed, k_default,
                                                    k_default, 0, nullptr, nullptr, &t),
              d3d9::k_err_invalid_call);
}

}  // namespace
