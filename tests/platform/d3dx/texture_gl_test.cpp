/*
 * Loads DDS and PNG files built in memory through the texture layer, draws them as screen-space
 * quads on a real device and checks single pixels of the back buffer. The fixture opens the
 * device, load gives a texture, draw binds it and sends one quad, and read_back fetches the
 * finished picture. The draws sit between begin_scene and end_scene, and the textures are released
 * before the pixels are read.
 */
#include <gtest/gtest.h>


#include <memory>
#include <vector>

#include "image_files.h"
#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/texture.h"
#include "tests/platform/d3d9/gl_test_device.h"

namespace {

using namespace d3d9;
using namespace d3dx_test;

constexpr int k_width = 64;
constexpr int k_height = 32;

struct textured_vertex {
    float x, y, z, rhw;
    float u, v;
};

// Textures decoded by the layer on the real back-end, drawn offscreen and read back.
class texture_gl_test : public d3d9_test::gl_test_fixture {
protected:
    void SetUp() override
    {
        // A fatal failure inside open would leave only open itself; the macro also leaves SetUp,
        // so the next line does not run on a missing device.
        ASSERT_NO_FATAL_FAILURE(open(k_width, k_height));
        m_device->set_render_state(render_state::k_lighting, 0);
    }

    texture* load(const bytes& file)
    {
        texture* t = nullptr;
        // EXPECT and not ASSERT, since a fatal assertion needs a void function. t starts as null,
        // which the test checks before it draws.
        EXPECT_EQ(d3dx::create_texture_from_file_in_memory_ex(m_device, file.data(),
                                                              static_cast<std::uint32_t>(file.size()), 0, 0, 0, 0,
                                                              format::k_unknown, pool::k_managed, d3dx::k_default,
                                                              d3dx::k_default, 0, nullptr, nullptr, &t),
                  k_ok);
        return t;
    }

    void draw(texture* t, float left, float top, float right, float bottom)
    {
        // The corners run round the quad, so the two triangles of the fan share a diagonal and
        // cover it all. With rhw the positions are already pixels, and u and v from 0 to 1 span
        // the texture whatever its size.
        const textured_vertex quad[4] = {{left, top, 0.5f, 1, 0, 0},
                                         {right, top, 0.5f, 1, 1, 0},
                                         {right, bottom, 0.5f, 1, 1, 1},
                                         {left, bottom, 0.5f, 1, 0, 1}};
        m_device->set_texture(0, t);
        m_device->set_fvf(k_fvf_xyzrhw | fvf_tex(1));
        ASSERT_EQ(m_device->draw_primitive_up(primitive_type::k_triangle_fan, 2, quad, sizeof(textured_vertex)), k_ok);
    }

    // The back buffer as ARGB, row 0 at the top, also written as a PNG to look at.
    std::vector<std::uint32_t> read_back(const char* png_name)
    {
        std::vector<std::uint32_t> out = read_back_buffer();
        d3d9_test::save_png(out, k_width, k_height, png_name);
        return out;
    }

};

TEST_F(texture_gl_test, stored_and_made_levels_dxt_and_odd_sizes_reach_the_screen)
{
    // 16 x 16 with a red top level and a blue second one; the rest are made from blue.
    texture* levels = load(dds_file(16, 16, 2, {}, 0, concat({solid32(0xFFFF0000, 256), solid32(0xFF0000FF, 64)})));
    // Four blocks cover 8 x 8. The 5-6-5 colour 0x07E0 has just its green bits set, hence
    // 0xFF00FF00 on screen.
    texture* dxt = load(dds_file(8, 8, 1, dds_fourcc("DXT1"), 0, solid_dxt1(0x07E0, 4)));
    std::vector<std::uint32_t> columns;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            columns.push_back(y == 2 ? 0xFFFFFFFF : (x % 2 == 0 ? 0xFFFF8000 : 0xFF00FFFF));
    texture* odd = load(png_file(5, 3, columns, 3));
    ASSERT_TRUE(levels && dxt && odd);
    EXPECT_EQ(levels->get_level_count(), 5u);
    EXPECT_EQ(odd->get_level_count(), 3u);

    // Point filtering keeps colours unblended, so they can be compared exactly, and the quad size
    // picks one level: 16 texels over 8 pixels is a ratio of 2, so level 1.
    m_device->set_sampler_state(0, sampler_state::k_min_filter, static_cast<std::uint32_t>(texture_filter::k_point));
    m_device->set_sampler_state(0, sampler_state::k_mag_filter, static_cast<std::uint32_t>(texture_filter::k_point));
    m_device->set_sampler_state(0, sampler_state::k_mip_filter, static_cast<std::uint32_t>(texture_filter::k_point));
    m_device->clear(0, nullptr, k_clear_target, 0xFF000000u, 1.0f, 0);
    m_device->begin_scene();
    draw(levels, 0, 0, 16, 16);   // level 0
    draw(levels, 16, 0, 24, 8);   // level 1
    draw(levels, 24, 0, 28, 4);   // level 2, made from level 1
    draw(dxt, 32, 0, 40, 8);
    draw(odd, 0, 20, 5, 23);      // texel for pixel
    draw(odd, 8, 20, 38, 32);     // magnified 6 x 4
    m_device->end_scene();
    m_device->set_texture(0, nullptr);
    levels->release();
    dxt->release();
    odd->release();

    const std::vector<std::uint32_t> px = read_back("texture_gl.png");
    auto at = [&px](int x, int y) { return px[static_cast<std::size_t>(y * k_width + x)]; };
    EXPECT_EQ(at(8, 8), 0xFFFF0000u);
    EXPECT_EQ(at(20, 4), 0xFF0000FFu);
    EXPECT_EQ(at(26, 2), 0xFF0000FFu);
    EXPECT_EQ(at(36, 4), 0xFF00FF00u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(at(x, 20 + y), columns[static_cast<std::size_t>(y * 5 + x)]) << x << ", " << y;
    // Each magnified texel is 30 / 5 = 6 pixels wide and 12 / 3 = 4 high. Pixel (35, 30) lies in
    // texel (4, 2) of the white row, and (17, 22) below in the cyan texel (1, 0).
    EXPECT_EQ(at(8 + 6 * 4 + 3, 20 + 4 * 2 + 2), 0xFFFFFFFFu);
    EXPECT_EQ(at(8 + 6 * 1 + 3, 20 + 2), 0xFF00FFFFu);
    EXPECT_EQ(at(40, 16), 0xFF000000u) << "nothing drawn outside the quads";
}

}  // namespace
