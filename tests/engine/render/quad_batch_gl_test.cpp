#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/open_stream.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/quad_batch.h"
#include "engine/render/texture_atlas.h"
#include "engine/render/texture_loader.h"
#include "gui_fixture.h"
#include "real_device_fixture.h"

namespace vask {
namespace {

using testing::blank_texture_cache;
using testing::gui_effect;

constexpr int k_width = 160;
constexpr int k_height = 120;

// The atlas fixture (four 16 x 16 images on one page) and a second texture of
// vertical stripes, read through the virtual file system as the game reads them.
class quad_batch_gl_test : public testing::real_device_fixture {
protected:
    void SetUp() override
    {
        make(k_width, k_height);
        ASSERT_TRUE(vfs::init("engine_render_tests"));
        ASSERT_TRUE(vfs::mount("fixtures/gui", "/"));
        vfs::register_opener();
        m_effect = std::make_unique<gui_effect>(m_d3d_device);
        m_loader = std::make_unique<texture_loader>(*m_device, L"texture/", L".png");
        m_textures = std::make_unique<blank_texture_cache>(*m_loader);
        m_batch = std::make_unique<quad_batch>(*m_device, m_effect->entry());
    }

    void TearDown() override
    {
        m_batch.reset();
        m_textures.reset();
        m_loader.reset();
        m_effect.reset();
        clear_stream_openers();
        vfs::deinit();
        real_device_fixture::TearDown();
    }

    std::unique_ptr<gui_effect> m_effect;
    std::unique_ptr<texture_loader> m_loader;
    std::unique_ptr<blank_texture_cache> m_textures;
    std::unique_ptr<quad_batch> m_batch;
};

// Sprites drawn 1:1 at whole pixels must come out texel for texel: a one-texel
// checkerboard and one-texel stripes show any half-pixel error as grey blur.
TEST_F(quad_batch_gl_test, one_frame_of_atlas_sprites_lands_on_pixel_centres)
{
    atlas images;
    ASSERT_TRUE(images.load(L"atlas/sprites.tai"));
    const texture_ref checker = make_atlas_texture_ref(*m_textures, L"checker", images);
    const texture_ref border = make_atlas_texture_ref(*m_textures, L"frame.png", images);
    const texture_ref ramp = make_atlas_texture_ref(*m_textures, L"ramp", images);
    const texture_ref dot = make_atlas_texture_ref(*m_textures, L"dot", images);
    const texture_ref stripes = make_texture_ref(*m_textures, L"stripes");
    ASSERT_EQ(checker.m_texture, dot.m_texture);
    ASSERT_NE(checker.m_texture, stripes.m_texture);

    ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    ASSERT_EQ(m_d3d_device->clear(0, nullptr, d3d9::k_clear_target, 0xFF404040u, 1.0f, 0), d3d9::k_ok);
    m_batch->begin();
    m_batch->add_quad({8, 8, 16, 16}, checker, 0xFFFFFFFFu);
    m_batch->add_quad({32, 8, 16, 16}, border, 0xFFFFFFFFu);
    m_batch->add_quad({56, 8, 16, 16}, ramp, 0xFFFFFFFFu);
    m_batch->add_quad({80, 8, 16, 16}, dot, 0xFFFFFF00u);
    m_batch->add_quad({104, 8, 8, 8}, stripes, 0xFFFFFFFFu);
    m_batch->add_quad({8, 32, 32, 32}, checker, 0xFFFFFFFFu);
    m_batch->add_quad({48, 32, 16, 16}, border, 0x80FFFFFFu);
    // 130 small dots across the end of the buffer: the batch flushes and discards.
    for (int i = 0; i < 130; ++i)
        m_batch->add_quad({72 + (i % 13) * 6, 32 + (i / 13) * 6, 6, 6}, dot, 0xFF00FFFFu);
    m_batch->end();
    ASSERT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
    const frame f = read_back_buffer();
    save_png(f, "quad_batch_sprites.png");

    const auto at = [&f](int x, int y) { return f.m_argb[static_cast<std::size_t>(y) * k_width + x] | 0xFF000000u; };
    // Within 8 of a channel: the layer moves by 63/64 of Direct3D's half pixel (its
    // rasterisation rule), which leaves a trace of the neighbour texel; a half-pixel
    // error would mix in half of it.
    const auto close = [](std::uint32_t a, std::uint32_t b) {
        for (int shift : {0, 8, 16}) {
            const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            if (d < -8 || d > 8)
                return false;
        }
        return true;
    };
    int blurred = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            blurred += !close(at(8 + x, 8 + y), (x + y) % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u);
            const bool edge = x == 0 || x == 15 || y == 0 || y == 15;
            blurred += !close(at(32 + x, 8 + y), edge ? 0xFFFF0000u : 0xFF00FF00u);
            blurred += !close(at(56 + x, 8 + y), 0xFF000000u + static_cast<std::uint32_t>(x * 16 + 8));
        }
    }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            blurred += !close(at(104 + x, 8 + y), x % 2 == 0 ? 0xFFFF00FFu : 0xFFFFFF00u);
    EXPECT_EQ(blurred, 0);

    EXPECT_TRUE(close(at(87, 15), 0xFFFFFF00u));  // the dot, tinted yellow
    EXPECT_EQ(at(80, 8), 0xFF404040u);            // outside the dot: transparent
    // The doubled checker, filtered: light and dark alternate every two pixels.
    EXPECT_GT(at(13, 37) & 0xFF, 150u);
    EXPECT_LT(at(15, 37) & 0xFF, 100u);
    const std::uint32_t half = at(56, 40);  // half-transparent green over grey
    EXPECT_NEAR(static_cast<int>((half >> 8) & 0xFF), (255 + 64) / 2, 2);
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 64 / 2, 2);
    EXPECT_TRUE(close(at(72 + 12 * 6 + 3, 32 + 9 * 6 + 3), 0xFF00FFFFu));  // the 130th dot
    EXPECT_TRUE(close(at(72 + 3, 32 + 9 * 6 + 3), 0xFF00FFFFu));           // the 118th, before the flush
}

}  // namespace
}  // namespace vask
