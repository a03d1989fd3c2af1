#include <gtest/gtest.h>

#include <SDL.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/detail/font_face.h"
#include "platform/d3dx/font.h"
#include "platform/win32/backend.h"
#include "tests/platform/d3d9/test_window.h"

namespace {

using namespace d3d9;
using namespace d3dx;

constexpr int k_width = 200;
constexpr int k_height = 32;

class gl_font_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        win32::select_backend(win32::backend::k_real);
        m_window = std::make_unique<d3d9_test::test_window>(k_width, k_height);
        ASSERT_NE(m_window->handle(), nullptr) << "no offscreen window: " << SDL_GetError();
        m_d3d = direct3d_create9(k_sdk_version);
        ASSERT_NE(m_d3d, nullptr);
        present_parameters p;
        p.m_windowed = true;
        p.m_swap_effect = swap_effect::k_discard;
        p.m_presentation_interval = k_present_interval_immediate;
        ASSERT_EQ(m_d3d->create_device(0, device_type::k_hal, m_window->handle(), k_create_hardware_vertex_processing, p,
                                       &m_device),
                  k_ok)
            << "no OpenGL 3.3 context with clip control: " << SDL_GetError();
    }

    void TearDown() override
    {
        if (m_device) {
            EXPECT_EQ(m_device->release(), 0u);
        }
        if (m_d3d)
            m_d3d->release();
        m_window.reset();
        win32::select_backend(win32::backend::k_null);
    }

    std::vector<std::uint32_t> read_back_buffer()
    {
        surface* back = nullptr;
        surface* copy = nullptr;
        EXPECT_EQ(m_device->get_back_buffer(0, 0, back_buffer_type::k_mono, &back), k_ok);
        EXPECT_EQ(m_device->create_offscreen_plain_surface(k_width, k_height, format::k_x8r8g8b8, pool::k_system_mem,
                                                          &copy),
                  k_ok);
        EXPECT_EQ(m_device->get_render_target_data(back, copy), k_ok);
        std::vector<std::uint32_t> out(k_width * k_height);
        locked_rect lr;
        copy->lock_rect(lr, nullptr, k_lock_read_only);
        for (int y = 0; y < k_height; ++y)
            std::memcpy(&out[y * k_width], static_cast<const std::uint8_t*>(lr.m_bits) + y * lr.m_pitch, k_width * 4);
        copy->unlock_rect();
        copy->release();
        back->release();
        return out;
    }

    static void save_png(const std::vector<std::uint32_t>& argb, const std::string& name)
    {
        std::vector<std::uint8_t> rgba;
        for (std::uint32_t p : argb)
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                     static_cast<std::uint8_t>(p), 0xFF});
        const std::filesystem::path path = std::filesystem::path(QUILLENT_TEST_OUTPUT_DIR) / name;
        EXPECT_NE(stbi_write_png(path.string().c_str(), k_width, k_height, 4, rgba.data(), k_width * 4), 0);
    }

    std::unique_ptr<d3d9_test::test_window> m_window;
    direct3d* m_d3d = nullptr;
    device* m_device = nullptr;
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
    const auto face = font_face::open(L"Arial", -16, k_fw_bold, false);
    ASSERT_NE(face, nullptr);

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
                const int sy = area.m_top + face->ascent() - g.m_top + y;
                if (sx >= area.m_left && sx < area.m_right && sy >= area.m_top && sy < area.m_bottom)
                    coverage[sy * k_width + sx] = g.m_coverage[y * g.m_width + x];
            }
        pen += g.m_advance;
    }
    ASSERT_GT(pen, area.m_right) << "the line should reach past the area";
    int worst = 0;
    int inked = 0;
    for (int i = 0; i < k_width * k_height; ++i) {
        const std::uint32_t a = coverage[i];
        inked += a == 255;
        for (int shift : {0, 8, 16}) {
            const int bg = static_cast<int>((background >> shift) & 0xFF);
            const int expected = bg + (255 - bg) * static_cast<int>(a) / 255;
            const int got = static_cast<int>((px[i] >> shift) & 0xFF);
            worst = std::max(worst, std::abs(got - expected));
        }
    }
    EXPECT_GT(inked, 100) << "a bold line has full-coverage stems";
    EXPECT_LE(worst, 2);
    f->release();
}

}  // namespace
