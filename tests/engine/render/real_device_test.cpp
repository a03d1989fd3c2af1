/*
 * Runs the device wrapper, frame sync, window resize and error effect on the real back-end and
 * checks the outcome in pixels and counters. The tests draw or clear, read the back buffer before
 * presenting, and compare single pixels chosen on either side of an edge. The fixture's device is
 * 160 x 120, so a pixel's index is y * 160 + x until a test resizes the window.
 */
#include <gtest/gtest.h>

#include "engine/render/app_window.h"
#include "engine/render/d3d_helpers.h"
#include "engine/render/effect_loader.h"
#include "engine/render/gpu_frame_sync.h"
#include "platform/d3d9/gl_backend.h"
#include "platform/d3dx/effect.h"
#include "platform/d3dx/maths.h"
#include "platform/win32/message_queue.h"
#include "real_device_fixture.h"
#include "tests/support/resizing_application.h"

namespace vask {
namespace {

using real_device_test = testing::real_device_fixture;

TEST_F(real_device_test, the_frame_clears_to_the_application_colour_and_presents)
{
    EXPECT_EQ(m_factory->present_parameters().m_back_buffer_width, 160u);
    EXPECT_EQ(m_factory->present_parameters().m_back_buffer_height, 120u);
    EXPECT_EQ(m_device->viewport().m_width, 160u);
    ASSERT_TRUE(m_factory->present_parameters().m_enable_auto_depth_stencil);
    EXPECT_EQ(get_clear_flags(*m_device), d3d9::k_clear_target | d3d9::k_clear_zbuffer);

    gpu_frame_sync sync(*m_device);
    m_device->check_device();
    ASSERT_FALSE(m_device->lost());
    // The application's clear colour (48, 96, 144) and a marker in the top-left corner.
    ASSERT_EQ(m_d3d_device->clear(0, nullptr, get_clear_flags(*m_device), d3d9::color_argb(255, 48, 96, 144), 1.0f,
                                  0),
              d3d9::k_ok);
    // The right and bottom edges are exclusive: (39, 19) is the marker's last pixel and (39, 20)
    // already shows the clear colour, where 48, 96, 144 is 0x306090.
    const d3d9::rect marker{0, 0, 40, 20};
    ASSERT_EQ(m_d3d_device->clear(1, &marker, d3d9::k_clear_target, 0xFFFFC000u, 1.0f, 0), d3d9::k_ok);
    // Read before present(), after which the back buffer's contents need not survive.
    const frame f = read_back_buffer();
    save_png(f, "real_device_clear.png");
    ASSERT_EQ(m_d3d_device->present(nullptr, nullptr, nullptr, nullptr), d3d9::k_ok);
    sync.sync();
    sync.sync();

    ASSERT_EQ(f.m_width, 160u);
    ASSERT_EQ(f.m_height, 120u);
    EXPECT_EQ(f.m_argb[0], 0xFFFFC000u);
    EXPECT_EQ(f.m_argb[19 * 160 + 39], 0xFFFFC000u);
    EXPECT_EQ(f.m_argb[20 * 160 + 39], 0xFF306090u);
    EXPECT_EQ(f.m_argb[119 * 160 + 159], 0xFF306090u);
}

// Each sync locks the target drawn in the previous frame, whose read started when
// that frame's sync unbound it, so the lock waits for that frame's triangle only and
// the processor stays one frame ahead; the pixels it gets are the triangle's.
TEST_F(real_device_test, the_frame_sync_waits_for_the_previous_frame_only)
{
    gpu_frame_sync sync(*m_device);
    for (std::uint64_t frame = 0; frame < 4; ++frame) {
        ASSERT_EQ(m_d3d_device->clear(0, nullptr, get_clear_flags(*m_device), 0xFF204060u, 1.0f, 0), d3d9::k_ok);
        ASSERT_EQ(m_d3d_device->present(nullptr, nullptr, nullptr, nullptr), d3d9::k_ok);
        sync.sync();
        // After the last of the four frames, 4 reads have started and 3 were served. An immediate
        // read would mean that a lock found no read under way and had to wait for the current
        // work.
        const d3d9::gl::read_back_counts counts = d3d9::gl::read_back_counts_of(m_d3d_device);
        EXPECT_EQ(counts.m_started, frame + 1);
        EXPECT_EQ(counts.m_served, frame);  // the first sync locks a target never drawn
        EXPECT_EQ(counts.m_immediate, 0u);
    }
    // The target drawn last: the triangle over the upper-left half, white, on the
    // target's first contents (zero).
    d3d9::surface* drawn = sync.target(static_cast<std::size_t>(1 - sync.index()));
    d3d9::locked_rect lr;
    ASSERT_EQ(drawn->lock_rect(lr, nullptr, d3d9::k_lock_read_only), d3d9::k_ok);
    const auto* bytes = static_cast<const std::uint8_t*>(lr.m_bits);
    std::uint32_t upper_left = 0;
    std::uint32_t lower_right = 0;
    std::memcpy(&upper_left, bytes, 4);
    // One pitch plus 4 bytes is pixel (1, 1), at four bytes a pixel. Rows must be stepped by the
    // pitch, which may be larger than the row's pixels.
    std::memcpy(&lower_right, bytes + lr.m_pitch + 4, 4);
    drawn->unlock_rect();
    EXPECT_EQ(upper_left, 0xFFFFFFFFu);
    EXPECT_EQ(lower_right, 0u);
    // The lock above collected the read started by the fourth sync, which brings the served count
    // from 3 to 4.
    EXPECT_EQ(d3d9::gl::read_back_counts_of(m_d3d_device).m_served, 4u);
}

TEST_F(real_device_test, a_resize_of_the_window_resets_the_device_at_its_client_size)
{
    // The sync exists before the resize so that its targets have to go through the device reset;
    // the check of target 0 shows that they were made again.
    gpu_frame_sync sync(*m_device);
    quillent_test::resizing_application application(*m_window, *m_device, 200, 150, 2);
    m_window->run(application);
    // One resize may be reported more than once, so only a lower bound is certain.
    EXPECT_GE(application.m_reports, 1);
    ASSERT_FALSE(m_device->lost());
    EXPECT_EQ(m_factory->present_parameters().m_back_buffer_width, 200u);
    EXPECT_EQ(m_factory->present_parameters().m_back_buffer_height, 150u);
    EXPECT_EQ(m_device->viewport().m_width, 200u);
    EXPECT_TRUE(sync.target(0));

    ASSERT_EQ(m_d3d_device->clear(0, nullptr, get_clear_flags(*m_device), 0xFF204060u, 1.0f, 0), d3d9::k_ok);
    const frame f = read_back_buffer();
    ASSERT_EQ(f.m_width, 200u);
    ASSERT_EQ(f.m_height, 150u);
    // The last pixel, (199, 149), lies outside the old 160 x 120 area, so it proves the new size.
    EXPECT_EQ(f.m_argb[149 * 200 + 199], 0xFF204060u);
    EXPECT_EQ(m_d3d_device->present(nullptr, nullptr, nullptr, nullptr), d3d9::k_ok);
    sync.sync();
}

TEST_F(real_device_test, the_error_effect_draws_in_its_texture_factor_colour)
{
    effect_loader loader(*m_device, L"shader/", L".fx");
    d3dx::effect* err = loader.make_err_effect();
    ASSERT_NE(err, nullptr);
    d3dx::handle t0 = nullptr;
    ASSERT_EQ(err->find_next_valid_technique(nullptr, &t0), d3d9::k_ok);
    EXPECT_EQ(t0, err->get_technique_by_name("t0"));

    struct vertex {
        float x, y, z;
    };
    // With the identity matrices below these are clip coordinates, so the quad covers x from 40 to
    // 120 and y from 30 to 90. The fan turns clockwise, which Direct3D's default culling keeps,
    // and depth 0.5 lies in front of the cleared 1.0.
    const vertex quad[4] = {{-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}};
    for (const auto state : {d3d9::transform_state::k_view, d3d9::transform_state::k_projection})
        m_d3d_device->set_transform(state, d3dx::matrix_identity());
    m_d3d_device->set_transform(d3d9::transform_state::k_world, d3dx::matrix_identity());
    ASSERT_EQ(m_d3d_device->clear(0, nullptr, get_clear_flags(*m_device), 0xFF306090u, 1.0f, 0), d3d9::k_ok);
    ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    std::uint32_t passes = 0;
    ASSERT_EQ(err->begin(&passes, 0), d3d9::k_ok);
    ASSERT_EQ(passes, 2u);
    for (std::uint32_t pass = 0; pass < passes; ++pass) {
        ASSERT_EQ(err->begin_pass(pass), d3d9::k_ok);
        // The vertex format is set after begin_pass(), so that state applied by the pass cannot
        // replace it before the draw.
        m_d3d_device->set_fvf(d3d9::k_fvf_xyz);
        ASSERT_EQ(m_d3d_device->draw_primitive_up(d3d9::primitive_type::k_triangle_fan, 2, quad, sizeof(vertex)),
                  d3d9::k_ok);
        ASSERT_EQ(err->end_pass(), d3d9::k_ok);
    }
    ASSERT_EQ(err->end(), d3d9::k_ok);
    ASSERT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
    // The caller owns the effect that make_err_effect() returned and must release it while the
    // device still exists.
    err->release();

    const frame f = read_back_buffer();
    save_png(f, "real_device_err_effect.png");
    // The first pass's matrix is never set, so only the fixed-function pass shows.
    EXPECT_EQ(f.m_argb[60 * 160 + 80] | 0xFF000000u, 0xFFC03030u);
    // Pixel (10, 10) is outside the quad and keeps the clear colour. Alpha is forced to 0xFF in
    // both checks, so only the colour channels count.
    EXPECT_EQ(f.m_argb[10 * 160 + 10] | 0xFF000000u, 0xFF306090u);
}

}  // namespace
}  // namespace vask
