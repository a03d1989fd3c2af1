#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/d3d9/interfaces.h"
#include "platform/win32/backend.h"
#include "test_window.h"

namespace {

using namespace d3d9;

constexpr int k_width = 64;
constexpr int k_height = 48;

struct rhw_vertex {
    float x, y, z, rhw;
    color c;
};
constexpr std::uint32_t k_rhw_fvf = k_fvf_xyzrhw | k_fvf_diffuse;

struct textured_vertex {
    float x, y, z, rhw;
    float u, v;
};
constexpr std::uint32_t k_textured_fvf = k_fvf_xyzrhw | fvf_tex(1);

// The real back-end on an offscreen SDL window: must work wherever the tests run.
class gl_device_test : public ::testing::Test {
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
        p.m_enable_auto_depth_stencil = true;
        p.m_auto_depth_stencil_format = format::k_d24s8;
        p.m_presentation_interval = k_present_interval_immediate;
        ASSERT_EQ(m_d3d->create_device(0, device_type::k_hal, m_window->handle(), k_create_hardware_vertex_processing, p,
                                       &m_device),
                  k_ok)
            << "no OpenGL 3.3 context with clip control: " << SDL_GetError();
        ASSERT_EQ(p.m_back_buffer_width, static_cast<std::uint32_t>(k_width));
        ASSERT_EQ(p.m_back_buffer_height, static_cast<std::uint32_t>(k_height));
        m_device->set_render_state(render_state::k_lighting, 0);
    }

    void TearDown() override
    {
        if (m_device) {
            EXPECT_EQ(m_device->release(), 0u);
        }
        if (m_d3d) {
            EXPECT_EQ(m_d3d->release(), 0u);
        }
        m_window.reset();
        win32::select_backend(win32::backend::k_null);
    }

    // The back buffer's pixels, row 0 at the top, as ARGB.
    std::vector<std::uint32_t> read_back_buffer()
    {
        surface* back = nullptr;
        surface* copy = nullptr;
        EXPECT_EQ(m_device->get_back_buffer(0, 0, back_buffer_type::k_mono, &back), k_ok);
        surface_desc desc;
        back->get_desc(desc);
        EXPECT_EQ(m_device->create_offscreen_plain_surface(desc.m_width, desc.m_height, desc.m_format,
                                                          pool::k_system_mem, &copy),
                  k_ok);
        EXPECT_EQ(m_device->get_render_target_data(back, copy), k_ok);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(desc.m_width) * desc.m_height);
        locked_rect lr;
        EXPECT_EQ(copy->lock_rect(lr, nullptr, k_lock_read_only), k_ok);
        for (std::uint32_t y = 0; y < desc.m_height; ++y)
            std::memcpy(&out[y * desc.m_width], static_cast<const std::uint8_t*>(lr.m_bits) + y * lr.m_pitch,
                        desc.m_width * 4);
        copy->unlock_rect();
        copy->release();
        back->release();
        return out;
    }

    static std::uint32_t at(const std::vector<std::uint32_t>& px, int x, int y) { return px[y * k_width + x]; }

    void draw_rect(float left, float top, float right, float bottom, color c)
    {
        const rhw_vertex quad[4] = {{left, top, 0.5f, 1.0f, c},
                                    {right, top, 0.5f, 1.0f, c},
                                    {right, bottom, 0.5f, 1.0f, c},
                                    {left, bottom, 0.5f, 1.0f, c}};
        m_device->set_fvf(k_rhw_fvf);
        ASSERT_EQ(m_device->draw_primitive_up(primitive_type::k_triangle_fan, 2, quad, sizeof(rhw_vertex)), k_ok);
    }

    std::unique_ptr<d3d9_test::test_window> m_window;
    direct3d* m_d3d = nullptr;
    device* m_device = nullptr;
};

TEST_F(gl_device_test, clear_fills_the_back_buffer_with_the_colour)
{
    ASSERT_EQ(m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer | k_clear_stencil, 0xFF336699u, 1.0f, 0),
              k_ok);
    const auto px = read_back_buffer();
    EXPECT_EQ(at(px, 0, 0), 0xFF336699u);
    EXPECT_EQ(at(px, k_width - 1, k_height - 1), 0xFF336699u);
    EXPECT_EQ(m_device->present(nullptr, nullptr, nullptr, nullptr), k_ok);
}

TEST_F(gl_device_test, clear_rectangles_count_from_the_top_left)
{
    m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
    const rect r{2, 1, 5, 3};
    m_device->clear(1, &r, k_clear_target, 0xFFFF0000u, 1.0f, 0);
    const auto px = read_back_buffer();
    EXPECT_EQ(at(px, 2, 1), 0xFFFF0000u);
    EXPECT_EQ(at(px, 4, 2), 0xFFFF0000u);
    EXPECT_EQ(at(px, 5, 2), 0xFF000000u);
    EXPECT_EQ(at(px, 2, 3), 0xFF000000u);
    EXPECT_EQ(at(px, 1, 1), 0xFF000000u);
}

TEST_F(gl_device_test, pretransformed_quads_cover_whole_pixels)
{
    m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
    m_device->begin_scene();
    draw_rect(16, 8, 32, 24, 0xFF00FF00u);
    m_device->end_scene();
    const auto px = read_back_buffer();
    EXPECT_EQ(at(px, 16, 8), 0xFF00FF00u);
    EXPECT_EQ(at(px, 31, 23), 0xFF00FF00u);
    EXPECT_EQ(at(px, 15, 8), 0xFF000000u);
    EXPECT_EQ(at(px, 32, 8), 0xFF000000u);
    EXPECT_EQ(at(px, 16, 7), 0xFF000000u);
    EXPECT_EQ(at(px, 16, 24), 0xFF000000u);
}

TEST_F(gl_device_test, counter_clockwise_faces_are_culled_by_default)
{
    m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
    // Clockwise on screen: top-left, top-right, bottom-left.
    const rhw_vertex clockwise[3] = {{0, 0, 0.5f, 1, 0xFFFF0000u}, {32, 0, 0.5f, 1, 0xFFFF0000u},
                                     {0, 24, 0.5f, 1, 0xFFFF0000u}};
    const rhw_vertex counter[3] = {{40, 30, 0.5f, 1, 0xFF0000FFu}, {40, 46, 0.5f, 1, 0xFF0000FFu},
                                   {60, 30, 0.5f, 1, 0xFF0000FFu}};
    m_device->begin_scene();
    m_device->set_fvf(k_rhw_fvf);
    m_device->draw_primitive_up(primitive_type::k_triangle_list, 1, clockwise, sizeof(rhw_vertex));
    m_device->draw_primitive_up(primitive_type::k_triangle_list, 1, counter, sizeof(rhw_vertex));
    m_device->end_scene();
    auto px = read_back_buffer();
    EXPECT_EQ(at(px, 2, 2), 0xFFFF0000u);
    EXPECT_EQ(at(px, 42, 32), 0xFF000000u);

    m_device->set_render_state(render_state::k_cull_mode, static_cast<std::uint32_t>(cull::k_cw));
    m_device->begin_scene();
    m_device->draw_primitive_up(primitive_type::k_triangle_list, 1, counter, sizeof(rhw_vertex));
    m_device->end_scene();
    px = read_back_buffer();
    EXPECT_EQ(at(px, 42, 32), 0xFF0000FFu);
}

TEST_F(gl_device_test, transformed_positions_put_positive_y_at_the_top)
{
    m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
    const float triangle[9] = {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f};
    m_device->begin_scene();
    m_device->set_fvf(k_fvf_xyz);
    ASSERT_EQ(m_device->draw_primitive_up(primitive_type::k_triangle_list, 1, triangle, 12), k_ok);
    m_device->end_scene();
    const auto px = read_back_buffer();
    EXPECT_EQ(at(px, 1, 1), 0xFFFFFFFFu);  // no diffuse colour: white
    EXPECT_EQ(at(px, k_width - 2, k_height - 2), 0xFF000000u);
}

TEST_F(gl_device_test, textures_are_sampled_as_laid_out_in_memory)
{
    texture* t = nullptr;
    ASSERT_EQ(m_device->create_texture(2, 2, 1, 0, format::k_a8r8g8b8, pool::k_managed, &t), k_ok);
    locked_rect lr;
    ASSERT_EQ(t->lock_rect(0, lr, nullptr, 0), k_ok);
    const std::uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<std::uint8_t*>(lr.m_bits) + y * lr.m_pitch, &texels[y * 2], 8);
    t->unlock_rect(0);

    m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
    const textured_vertex quad[4] = {{0, 0, 0.5f, 1, 0, 0},
                                     {k_width, 0, 0.5f, 1, 1, 0},
                                     {k_width, k_height, 0.5f, 1, 1, 1},
                                     {0, k_height, 0.5f, 1, 0, 1}};
    m_device->begin_scene();
    m_device->set_texture(0, t);
    m_device->set_fvf(k_textured_fvf);
    ASSERT_EQ(m_device->draw_primitive_up(primitive_type::k_triangle_fan, 2, quad, sizeof(textured_vertex)), k_ok);
    m_device->end_scene();
    m_device->set_texture(0, nullptr);
    t->release();

    const auto px = read_back_buffer();
    EXPECT_EQ(at(px, 4, 4), texels[0]);
    EXPECT_EQ(at(px, k_width - 4, 4), texels[1]);
    EXPECT_EQ(at(px, 4, k_height - 4), texels[2]);
    EXPECT_EQ(at(px, k_width - 4, k_height - 4), texels[3]);
}

TEST_F(gl_device_test, render_target_textures_and_lockable_targets)
{
    texture* rt = nullptr;
    ASSERT_EQ(m_device->create_texture(8, 8, 1, k_usage_render_target, format::k_a8r8g8b8, pool::k_default, &rt),
              k_ok);
    surface* rt_surface = nullptr;
    rt->get_surface_level(0, &rt_surface);
    surface* back = nullptr;
    m_device->get_render_target(0, &back);

    ASSERT_EQ(m_device->set_render_target(0, rt_surface), k_ok);
    m_device->set_depth_stencil_surface(nullptr);
    ASSERT_EQ(m_device->clear(0, nullptr, k_clear_target, 0xFF8040C0u, 1.0f, 0), k_ok);
    m_device->set_render_target(0, back);
    m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
    const textured_vertex quad[4] = {{0, 0, 0.5f, 1, 0, 0},
                                     {8, 0, 0.5f, 1, 1, 0},
                                     {8, 8, 0.5f, 1, 1, 1},
                                     {0, 8, 0.5f, 1, 0, 1}};
    m_device->begin_scene();
    m_device->set_texture(0, rt);
    m_device->set_fvf(k_textured_fvf);
    m_device->draw_primitive_up(primitive_type::k_triangle_fan, 2, quad, sizeof(textured_vertex));
    m_device->end_scene();
    m_device->set_texture(0, nullptr);
    auto px = read_back_buffer();
    EXPECT_EQ(at(px, 3, 3), 0xFF8040C0u);
    EXPECT_EQ(at(px, 9, 3), 0xFF000000u);
    rt_surface->release();
    rt->release();

    surface* lockable = nullptr;
    ASSERT_EQ(m_device->create_render_target(2, 2, format::k_a8r8g8b8, multisample_type::k_none, 0, true,
                                             &lockable),
              k_ok);
    m_device->set_render_target(0, lockable);
    m_device->clear(0, nullptr, k_clear_target, 0x80112233u, 1.0f, 0);
    m_device->set_render_target(0, back);
    locked_rect lr;
    ASSERT_EQ(lockable->lock_rect(lr, nullptr, k_lock_read_only), k_ok);
    EXPECT_EQ(*static_cast<const std::uint32_t*>(lr.m_bits), 0x80112233u);
    lockable->unlock_rect();
    lockable->release();
    back->release();
}

TEST_F(gl_device_test, buffers_and_depth)
{
    vertex_buffer* vb = nullptr;
    ASSERT_EQ(m_device->create_vertex_buffer(8 * sizeof(rhw_vertex), k_usage_dynamic | k_usage_write_only, k_rhw_fvf,
                                             pool::k_default, &vb),
              k_ok);
    index_buffer* ib = nullptr;
    ASSERT_EQ(m_device->create_index_buffer(12 * 2, 0, format::k_index16, pool::k_managed, &ib), k_ok);
    void* bits = nullptr;
    ASSERT_EQ(vb->lock(0, 0, &bits, k_lock_discard), k_ok);
    // A near red quad over the left half, then a far green one over everything.
    const rhw_vertex v[8] = {{0, 0, 0.2f, 1, 0xFFFF0000u},        {32, 0, 0.2f, 1, 0xFFFF0000u},
                             {32, k_height, 0.2f, 1, 0xFFFF0000u}, {0, k_height, 0.2f, 1, 0xFFFF0000u},
                             {0, 0, 0.8f, 1, 0xFF00FF00u},        {k_width, 0, 0.8f, 1, 0xFF00FF00u},
                             {k_width, k_height, 0.8f, 1, 0xFF00FF00u}, {0, k_height, 0.8f, 1, 0xFF00FF00u}};
    std::memcpy(bits, v, sizeof v);
    vb->unlock();
    ASSERT_EQ(ib->lock(0, 0, &bits, 0), k_ok);
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(bits, indices, sizeof indices);
    ib->unlock();

    m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
    m_device->begin_scene();
    m_device->set_fvf(k_rhw_fvf);
    m_device->set_stream_source(0, vb, 0, sizeof(rhw_vertex));
    m_device->set_indices(ib);
    ASSERT_EQ(m_device->draw_indexed_primitive(primitive_type::k_triangle_list, 0, 0, 4, 0, 2), k_ok);
    ASSERT_EQ(m_device->draw_indexed_primitive(primitive_type::k_triangle_list, 4, 0, 4, 0, 2), k_ok);
    m_device->end_scene();
    m_device->set_stream_source(0, nullptr, 0, 0);
    m_device->set_indices(nullptr);
    vb->release();
    ib->release();

    const auto px = read_back_buffer();
    EXPECT_EQ(at(px, 10, 10), 0xFFFF0000u);
    EXPECT_EQ(at(px, 50, 10), 0xFF00FF00u);
}

TEST_F(gl_device_test, reset_takes_the_new_size)
{
    present_parameters p;
    p.m_windowed = true;
    p.m_swap_effect = swap_effect::k_discard;
    p.m_back_buffer_width = 20;
    p.m_back_buffer_height = 10;
    ASSERT_EQ(m_device->reset(p), k_ok);
    viewport vp;
    m_device->get_viewport(vp);
    EXPECT_EQ(vp.m_width, 20u);
    m_device->clear(0, nullptr, k_clear_target, 0xFF0000FFu, 1.0f, 0);
    surface* back = nullptr;
    m_device->get_back_buffer(0, 0, back_buffer_type::k_mono, &back);
    surface_desc desc;
    back->get_desc(desc);
    EXPECT_EQ(desc.m_width, 20u);
    EXPECT_EQ(desc.m_height, 10u);
    back->release();
    EXPECT_EQ(m_device->present(nullptr, nullptr, nullptr, nullptr), k_ok);
}

TEST_F(gl_device_test, a_window_destroyed_first_takes_the_context_with_it)
{
    texture* t = nullptr;
    ASSERT_EQ(m_device->create_texture(4, 4, 1, 0, format::k_a8r8g8b8, pool::k_managed, &t), k_ok);
    m_window.reset();
    EXPECT_EQ(m_device->clear(0, nullptr, k_clear_target, 0, 1.0f, 0), k_err_device_lost);
    EXPECT_EQ(m_device->present(nullptr, nullptr, nullptr, nullptr), k_err_device_lost);
    locked_rect lr;
    EXPECT_EQ(t->lock_rect(0, lr, nullptr, 0), k_ok);
    EXPECT_EQ(t->unlock_rect(0), k_ok);
    EXPECT_EQ(t->release(), 0u);
    vertex_buffer* vb = nullptr;
    EXPECT_EQ(m_device->create_vertex_buffer(64, 0, 0, pool::k_managed, &vb), k_ok);
    vb->release();
}

}  // namespace
