/*
 * Draws one line of text on a real GL device and compares the frame that is read back with one
 * composed on the CPU. The expected frame is built from the bitmaps that font_face renders, placed
 * by pen position and ascent, clipped to the area and blended in integer arithmetic. The frame is
 * also saved as a PNG before the comparison.
 */
#include <gtest/gtest.h>


#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/detail/font_face.h"
#include "platform/d3dx/font.h"
#include "tests/platform/d3d9/gl_test_device.h"

namespace {

using namespace d3d9;
using namespace d3dx;

// The device, the coverage array and the saved image share this size, and pixel indices are y *
// k_width + x.
constexpr int k_width = 200;
constexpr int k_height = 32;

class gl_font_test : public d3d9_test::gl_test_fixture {
protected:
    void SetUp() override
    {
        // A fatal failure inside open returns only from open, so it is passed on here to stop the
        // test.
        ASSERT_NO_FATAL_FAILURE(open(k_width, k_height));
    }

    static void save_png(const std::vector<std::uint32_t>& argb, const std::string& name)
    {
        d3d9_test::save_png(argb, k_width, k_height, name);
    }
};

// The frame holds FreeType's own coverage, pixel for pixel, blended over the
// background: texels land on pixels one to one, so nothing is blurred or shifted.
TEST_F(gl_font_test, a_line_of_system_text_is_the_rasteriser_s_coverage_on_whole_pixels)
{
    font_desc_w desc;
    desc.m_height = -16;
    desc.m_weight = k_fw_bold;
    std::wcscpy(desc.m_face_name, L"Arial");
    font* f = nullptr;
    ASSERT_EQ(create_font_indirect(m_device, desc, &f), k_ok);
    // Name, height, weight and the last flag must match the font above, or the two would rasterise
    // different glyphs.
    const auto face = font_face::open(L"Arial", -16, k_fw_bold, false);
    ASSERT_NE(face, nullptr);

    // Three different channel values, so swapped channels cannot go unnoticed.
    const color background = color_argb(0xFF, 0x10, 0x20, 0x40);
    const std::wstring text = L"Quillent 0123 fps: 60.0";
    const rect area{4, 6, 190, 30};  // cuts the last glyphs at the right
    m_device->clear(0, nullptr, k_clear_target, background, 1.0f, 0);
    ASSERT_EQ(m_device->begin_scene(), k_ok);
    rect r = area;
    EXPECT_EQ(f->draw_text(text.c_str(), -1, &r, k_dt_singleline | k_dt_expandtabs, 0xFFFFFFFF), face->line_height());
    m_device->end_scene();
    const std::vector<std::uint32_t> px = read_back_buffer();
    save_png(px, "system_font_line.png");

    // What the frame must hold.
    std::vector<std::uint32_t> coverage(k_width * k_height, 0);
    std::int32_t pen = area.m_left;
    for (wchar_t c : text) {
        const glyph_bitmap g = face->render(c);
        for (int y = 0; y < g.m_height; ++y)
            for (int x = 0; x < g.m_width; ++x) {
                const int sx = pen + g.m_left + x;
                // The baseline lies at the area's top plus the ascent, and m_top counts upwards
                // from it. With an ascent of 15 and m_top 12, the first row is 6 + 15 - 12 = 9.
                const int sy = area.m_top + face->ascent() - g.m_top + y;
                if (sx >= area.m_left && sx < area.m_right && sy >= area.m_top && sy < area.m_bottom)
                    coverage[sy * k_width + sx] = g.m_coverage[y * g.m_width + x];
            }
        pen += g.m_advance;
    }
    // Otherwise the clipping at the right edge would go untested.
    ASSERT_GT(pen, area.m_right) << "the line should reach past the area";
    int worst = 0;
    int inked = 0;
    for (int i = 0; i < k_width * k_height; ++i) {
        const std::uint32_t a = coverage[i];
        inked += a == 255;
        for (int shift : {0, 8, 16}) {
            const int bg = static_cast<int>((background >> shift) & 0xFF);
            // White over the background: for blue 64 and coverage 128 this is 64 + 191 * 128 / 255
            // = 159.
            const int expected = bg + (255 - bg) * static_cast<int>(a) / 255;
            const int got = static_cast<int>((px[i] >> shift) & 0xFF);
            worst = std::max(worst, std::abs(got - expected));
        }
    }
    // Guards against a nearly empty expectation, which a blank frame would match.
    EXPECT_GT(inked, 100) << "a bold line has full-coverage stems";
    // Two steps per channel allow for different rounding in the blend.
    EXPECT_LE(worst, 2);
    f->release();
}

}  // namespace
