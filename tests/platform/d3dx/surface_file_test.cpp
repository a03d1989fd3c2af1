/*
 * Saves surfaces to PNG files and decodes them again with stb_image to compare size and pixels.
 * The pattern surface encodes each pixel's coordinates in its colour, so a wrong offset, pitch or
 * channel order shows up in the bytes read back. Files go to a temporary folder that lives as long
 * as one test. The tests also cover what has to be refused and a back buffer, whose surface cannot
 * be locked.
 */
#include "platform/d3dx/surface_file.h"

#include "tests/platform/d3dx/null_device_fixture.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class surface_file_test : public d3dx_test::null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Leftovers under a reused id are removed first.
        m_folder = fs::temp_directory_path() / ("quillent_surface_file_" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        fs::remove_all(m_folder);
        // Comes after the test has released its surfaces, because the base method expects the
        // device's count to reach zero.
        null_device_fixture::TearDown();
    }

    // A 4 x 2 surface of the format whose pixel (x, y) is 0x80XXYY11 + x.
    d3d9::surface* make_surface(d3d9::format f)
    {
        // The caller owns the returned surface. The format has to take four bytes per pixel, since
        // whole 32-bit values are written.
        d3d9::surface* s = nullptr;
        EXPECT_EQ(m_device->create_offscreen_plain_surface(4, 2, f, d3d9::pool::k_system_mem, &s), d3d9::k_ok);
        d3d9::locked_rect lr;
        EXPECT_EQ(s->lock_rect(lr, nullptr, 0), d3d9::k_ok);
        for (std::uint32_t y = 0; y < 2; ++y) {
            for (std::uint32_t x = 0; x < 4; ++x) {
                // Shifts bind tighter than |, and the largest products, 3 * 0x40 = 0xC0 and 1 *
                // 0x80, stay within their bytes. Pixel (3, 1) becomes 0x80C08011.
                const std::uint32_t argb = 0x80000011u | (x * 0x40u) << 16 | (y * 0x80u) << 8;
                // Rows are m_pitch bytes apart, which may be more than the 16 bytes of four
                // pixels.
                std::memcpy(static_cast<std::uint8_t*>(lr.m_bits) + y * lr.m_pitch + x * 4, &argb, 4);
            }
        }
        s->unlock_rect();
        return s;
    }

    // RGBA bytes of a saved file, with its size.
    std::vector<std::uint8_t> load(const fs::path& path, int& width, int& height)
    {
        int channels = 0;
        // The final 4 asks for four channels whatever the file holds; a file without alpha reads
        // back as 0xFF. A failed load gives an empty vector.
        stbi_uc* pixels = stbi_load(path.string().c_str(), &width, &height, &channels, 4);
        if (!pixels)
            return {};
        std::vector<std::uint8_t> out(pixels, pixels + width * height * 4);
        stbi_image_free(pixels);
        return out;
    }

    fs::path m_folder;
};

// The pixels as they are, alpha kept only where the format has one; a rectangle
// saves its part; an existing file is replaced.
TEST_F(surface_file_test, saves_pngs_of_the_surface_or_a_part)
{
    const fs::path path = m_folder / "shot.png";
    struct save_case {
        d3d9::format format;
        const d3d9::rect* area;
        int width;
        int height;
        std::uint8_t alpha;
    };
    // Right and bottom are exclusive, so this is column 3 alone, one pixel wide and two high.
    const d3d9::rect right_column{3, 0, 4, 2};
    const save_case cases[] = {
        {d3d9::format::k_a8r8g8b8, nullptr, 4, 2, 0x80},
        {d3d9::format::k_x8r8g8b8, nullptr, 4, 2, 0xFF},
        {d3d9::format::k_x8r8g8b8, &right_column, 1, 2, 0xFF},
    };
    for (const save_case& c : cases) {
        d3d9::surface* s = make_surface(c.format);
        ASSERT_EQ(d3dx::save_surface_to_file(path.wstring(), d3dx::image_file_format::k_png, s, nullptr, c.area),
                  d3d9::k_ok);
        // Released before the checks, so that a failed ASSERT on the size does not also leave a
        // reference on the device.
        s->release();
        int w = 0;
        int h = 0;
        const std::vector<std::uint8_t> rgba = load(path, w, h);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        const int x0 = c.area ? c.area->m_left : 0;
        // Byte offset of the bottom-right pixel: (4 * 2 - 1) * 4 = 28 for the whole surface, (1 *
        // 2 - 1) * 4 = 4 for the column. Both cases end at x = 3, y = 1, so red is 0xC0 and green
        // 0x80.
        const std::size_t last = static_cast<std::size_t>((w * h - 1) * 4);
        EXPECT_EQ(rgba[0], x0 * 0x40);
        EXPECT_EQ(rgba[last + 0], (x0 + w - 1) * 0x40);
        EXPECT_EQ(rgba[last + 1], 0x80);
        EXPECT_EQ(rgba[last + 2], 0x11);
        EXPECT_EQ(rgba[3], c.alpha);
    }
}

TEST_F(surface_file_test, what_it_cannot_write_is_refused)
{
    d3d9::surface* argb = make_surface(d3d9::format::k_a8r8g8b8);
    d3d9::surface* other = nullptr;
    // Made directly, because make_surface would write four bytes into each two-byte pixel.
    ASSERT_EQ(m_device->create_offscreen_plain_surface(4, 2, d3d9::format::k_r5g6b5, d3d9::pool::k_system_mem, &other),
              d3d9::k_ok);
    const std::wstring path = (m_folder / "shot.png").wstring();
    // Starts inside the surface but ends at 5, past its width of 4: such a rectangle is refused,
    // not clipped.
    const d3d9::rect outside{2, 0, 5, 2};
    const d3dx::palette_entry palette[1]{};
    EXPECT_EQ(d3dx::save_surface_to_file(path, d3dx::image_file_format::k_bmp, argb, nullptr, nullptr),
              d3d9::k_err_invalid_call);
    EXPECT_EQ(d3dx::save_surface_to_file(path, d3dx::image_file_format::k_png, other, nullptr, nullptr),
              d3d9::k_err_invalid_call);
    EXPECT_EQ(d3dx::save_surface_to_file(path, d3dx::image_file_format::k_png, argb, nullptr, &outside),
              d3d9::k_err_invalid_call);
    EXPECT_EQ(d3dx::save_surface_to_file(path, d3dx::image_file_format::k_png, argb, palette, nullptr),
              d3d9::k_err_invalid_call);
    EXPECT_EQ(d3dx::save_surface_to_file(path, d3dx::image_file_format::k_png, nullptr, nullptr, nullptr),
              d3d9::k_err_invalid_call);
    // A refusal must not leave even an empty file at the path.
    EXPECT_FALSE(fs::exists(path));
    // The arguments are valid here and only the folder is absent, so the result is the general
    // failure, not an invalid call. The folder is not created on the way.
    EXPECT_EQ(d3dx::save_surface_to_file((m_folder / "missing" / "shot.png").wstring(), d3dx::image_file_format::k_png,
                                         argb, nullptr, nullptr),
              d3d9::k_e_fail);
    other->release();
    argb->release();
}

// The back buffer cannot be locked: it is copied through the device.
TEST_F(surface_file_test, the_back_buffer_is_saved_through_a_copy)
{
    m_device->clear(0, nullptr, d3d9::k_clear_target, 0xFF336699u, 1.0f, 0);
    d3d9::surface* back = nullptr;
    ASSERT_EQ(m_device->get_back_buffer(0, 0, d3d9::back_buffer_type::k_mono, &back), d3d9::k_ok);
    const fs::path path = m_folder / "back.png";
    EXPECT_EQ(d3dx::save_surface_to_file(path.wstring(), d3dx::image_file_format::k_png, back, nullptr, nullptr),
              d3d9::k_ok);
    // get_back_buffer added a reference that has to be given back before TearDown.
    back->release();
    int w = 0;
    int h = 0;
    const std::vector<std::uint8_t> rgba = load(path, w, h);
    // The size is that of the fixture's 64 x 48 window. Only the size and a readable file are
    // checked, not the colour.
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    ASSERT_FALSE(rgba.empty());
}

}  // namespace
