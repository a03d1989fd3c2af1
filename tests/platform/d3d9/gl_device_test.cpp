/*
 * Exercises the Direct3D 9 style device on top of OpenGL by drawing small scenes and reading back
 * single pixels. The fixture opens a 64 by 48 window and device; a test clears, draws between
 * begin_scene and end_scene, then copies the back buffer into a vector of colours and looks at
 * points just inside and outside the expected shapes. Further tests cover locks, reset, a lost
 * window, the cursor and presentation. The last one installs a GL program of its own in place of
 * the device's and then hands drawing back.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/detail/gl_program_hook.h"
#include "platform/d3d9/gl_backend.h"
#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/maths.h"
#include "tests/platform/d3d9/gl_test_device.h"

namespace {

using namespace d3d9;

constexpr int k_width = 64;
constexpr int k_height = 48;

// The members must follow the order that k_rhw_fvf implies: position, then colour. x and y are
// pixels from the top left and skip the transforms; the size, 20 bytes, is passed as the stride.
struct rhw_vertex {
    float x, y, z, rhw;
    color c;
};
constexpr std::uint32_t k_rhw_fvf = k_fvf_xyzrhw | k_fvf_diffuse;

// Position and one pair of texture coordinates, 24 bytes, in the order that k_textured_fvf
// implies.
struct textured_vertex {
    float x, y, z, rhw;
    float u, v;
};
constexpr std::uint32_t k_textured_fvf = k_fvf_xyzrhw | fvf_tex(1);

class gl_device_test : public d3d9_test::gl_test_fixture {
protected:
    void SetUp() override
    {
        // A failed assertion in open() only leaves open() itself; the wrapper makes it end SetUp
        // too, before m_device is used.
        ASSERT_NO_FATAL_FAILURE(open(k_width, k_height, windowed(true)));
        // at() computes its index from k_width, so a back buffer of another size would make the
        // tests read the wrong pixels.
        ASSERT_EQ(m_present.m_back_buffer_width, static_cast<std::uint32_t>(k_width));
        ASSERT_EQ(m_present.m_back_buffer_height, static_cast<std::uint32_t>(k_height));
        // Direct3D 9 starts with lighting on, and transformed vertices would then take their
        // colour from lights instead of from the vertex.
        m_device->set_render_state(render_state::k_lighting, 0);
    }

    // Rows run from the top, each k_width long: (2, 1) is element 66. There is no bounds check, so
    // callers keep x and y inside the buffer.
    static std::uint32_t at(const std::vector<std::uint32_t>& px, int x, int y) { return px[y * k_width + x]; }

    static void save_png(const std::vector<std::uint32_t>& px, int width, int height, const std::string& name)
    {
        d3d9_test::save_png(px, width, height, name, false);
    }

    // Needs an open scene, and leaves the FVF set to k_rhw_fvf. The corners run clockwise, so
    // default culling keeps the quad, which lies at depth 0.5. A failed draw ends this helper
    // only, not the calling test.
    void draw_rect(float left, float top, float right, float bottom, color c)
    {
        const rhw_vertex quad[4] = {{left, top, 0.5f, 1.0f, c},
                                    {right, top, 0.5f, 1.0f, c},
                                    {right, bottom, 0.5f, 1.0f, c},
                                    {left, bottom, 0.5f, 1.0f, c}};
        m_device->set_fvf(k_rhw_fvf);
        ASSERT_EQ(m_device->draw_primitive_up(primitive_type::k_triangle_fan, 2, quad, sizeof(rhw_vertex)), k_ok);
    }

};

TEST_F(gl_device_test, clear_fills_the_back_buffer_with_the_colour)
{
    ASSERT_EQ(m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer | k_clear_stencil, 0xFF336699u, 1.0f, 0),
              k_ok);
    const auto px = read_back_buffer();
    // Opposite corners together show that the clear reached the whole buffer.
    EXPECT_EQ(at(px, 0, 0), 0xFF336699u);
    EXPECT_EQ(at(px, k_width - 1, k_height - 1), 0xFF336699u);
    EXPECT_EQ(m_device->present(nullptr, nullptr, nullptr, nullptr), k_ok);
}

TEST_F(gl_device_test, clear_rectangles_count_from_the_top_left)
{
    m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
    // Right and bottom are exclusive: columns 2 to 4 and rows 1 to 2 are filled. GL counts rows
    // from the bottom, so the device has to turn row 1 to 3 into 45 to 47 for a height of 48.
    const rect r{2, 1, 5, 3};
    m_device->clear(1, &r, k_clear_target, 0xFFFF0000u, 1.0f, 0);
    const auto px = read_back_buffer();
    EXPECT_EQ(at(px, 2, 1), 0xFFFF0000u);
    EXPECT_EQ(at(px, 4, 2), 0xFFFF0000u);
    // One pixel beyond the right, bottom and left edges; an off-by-one or an unflipped rectangle
    // would colour one of these or miss the points above.
    EXPECT_EQ(at(px, 5, 2), 0xFF000000u);
    EXPECT_EQ(at(px, 2, 3), 0xFF000000u);
    EXPECT_EQ(at(px, 1, 1), 0xFF000000u);
}

TEST_F(gl_device_test, pretransformed_quads_cover_whole_pixels)
{
    m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
    m_device->begin_scene();
    // In Direct3D 9 whole coordinates fall on pixel centres, so these edges run through centres
    // and the top-left rule decides. Columns 16 to 31 and rows 8 to 23 are filled; column 32 and
    // row 24 are not.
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
    // Top left, bottom left, top right: counter-clockwise on screen with y pointing down, so the
    // default mode drops it.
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

    // Culling clockwise faces instead lets the same triangle through. The FVF set earlier still
    // applies, so it is not set again.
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
    // The transforms are still the identity, so these are clip coordinates: the corners land at
    // the top left, top right and bottom left, in clockwise order. The draw's stride of 12 is
    // three floats.
    const float triangle[9] = {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f};
    m_device->begin_scene();
    m_device->set_fvf(k_fvf_xyz);
    ASSERT_EQ(m_device->draw_primitive_up(primitive_type::k_triangle_list, 1, triangle, 12), k_ok);
    m_device->end_scene();
    const auto px = read_back_buffer();
    EXPECT_EQ(at(px, 1, 1), 0xFFFFFFFFu);  // no diffuse colour: white
    // The triangle's long edge runs from the top right to the bottom left, so the opposite corner
    // keeps the clear colour. With y upside down the bottom left half would be filled instead.
    EXPECT_EQ(at(px, k_width - 2, k_height - 2), 0xFF000000u);
}

TEST_F(gl_device_test, textures_are_sampled_as_laid_out_in_memory)
{
    texture* t = nullptr;
    ASSERT_EQ(m_device->create_texture(2, 2, 1, 0, format::k_a8r8g8b8, pool::k_managed, &t), k_ok);
    locked_rect lr;
    ASSERT_EQ(t->lock_rect(0, lr, nullptr, 0), k_ok);
    const std::uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
    // Copies row by row, 8 bytes for two texels, because m_pitch may be larger than the row
    // itself.
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<std::uint8_t*>(lr.m_bits) + y * lr.m_pitch, &texels[y * 2], 8);
    t->unlock_rect(0);

    m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
    // The texture is stretched over the whole buffer, so each texel covers one quarter of it, with
    // v = 0 at the top.
    const textured_vertex quad[4] = {{0, 0, 0.5f, 1, 0, 0},
                                     {k_width, 0, 0.5f, 1, 1, 0},
                                     {k_width, k_height, 0.5f, 1, 1, 1},
                                     {0, k_height, 0.5f, 1, 0, 1}};
    m_device->begin_scene();
    m_device->set_texture(0, t);
    m_device->set_fvf(k_textured_fvf);
    ASSERT_EQ(m_device->draw_primitive_up(primitive_type::k_triangle_fan, 2, quad, sizeof(textured_vertex)), k_ok);
    m_device->end_scene();
    // A bound texture is held by the device, so it is unbound before the test gives up its own
    // reference.
    m_device->set_texture(0, nullptr);
    t->release();

    const auto px = read_back_buffer();
    // The points lie well inside their quarters: (4, 4) has u near 0.06 and v near 0.08, which is
    // texel 0. Memory row 0 must show at the top, so a flipped upload would swap the first pair
    // with the second.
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
    // The surface comes with a reference of its own, released below separately from the texture's.
    rt->get_surface_level(0, &rt_surface);
    surface* back = nullptr;
    // Fetched before the target changes, as it is needed to switch back; this reference too is
    // released at the end.
    m_device->get_render_target(0, &back);

    ASSERT_EQ(m_device->set_render_target(0, rt_surface), k_ok);
    m_device->set_depth_stencil_surface(nullptr);
    ASSERT_EQ(m_device->clear(0, nullptr, k_clear_target, 0xFF8040C0u, 1.0f, 0), k_ok);
    m_device->set_render_target(0, back);
    m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
    // The quad matches the 8 by 8 texture in size, so (3, 3) shows the colour cleared into the
    // texture, while (9, 3) lies just beside it.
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
    // The true argument asks for a lockable target, which the lock_rect below depends on.
    ASSERT_EQ(m_device->create_render_target(2, 2, format::k_a8r8g8b8, multisample_type::k_none, 0, true,
                                             &lockable),
              k_ok);
    m_device->set_render_target(0, lockable);
    m_device->clear(0, nullptr, k_clear_target, 0x80112233u, 1.0f, 0);
    m_device->set_render_target(0, back);
    locked_rect lr;
    ASSERT_EQ(lockable->lock_rect(lr, nullptr, k_lock_read_only), k_ok);
    // Alpha 0x80 has to survive as well: the clear writes all four channels and the lock returns
    // them unchanged.
    EXPECT_EQ(*static_cast<const std::uint32_t*>(lr.m_bits), 0x80112233u);
    lockable->unlock_rect();
    lockable->release();
    back->release();
}

// A lockable target is read into a pixel buffer when it stops being the target,
// and the lock takes those pixels; a target drawn again after that, or locked while
// still bound, is read at the lock.
TEST_F(gl_device_test, locks_of_drawn_targets_take_the_read_started_when_they_were_unbound)
{
    surface* back = nullptr;
    m_device->get_render_target(0, &back);
    m_device->set_depth_stencil_surface(nullptr);
    struct target_case {
        format m_format;
        color m_clear;
        color m_read;  // formats without alpha read back opaque
    };
    for (const target_case& c : {target_case{format::k_a8r8g8b8, 0x80102030u, 0x80102030u},
                                 target_case{format::k_x8r8g8b8, 0x00405060u, 0xFF405060u}}) {
        SCOPED_TRACE(static_cast<int>(c.m_format));
        surface* target = nullptr;
        ASSERT_EQ(m_device->create_render_target(6, 4, c.m_format, multisample_type::k_none, 0, true, &target), k_ok);
        // The counters belong to the device and run on over both formats, so the checks use
        // differences from this snapshot.
        const gl::read_back_counts before = gl::read_back_counts_of(m_device);
        m_device->set_render_target(0, target);
        m_device->clear(0, nullptr, k_clear_target, 0xFF000000u, 1.0f, 0);
        // Columns 3 to 5 and rows 2 to 3 of the 6 by 4 target. Filling only one corner makes a
        // flipped or shifted read visible.
        const rect lower_right{3, 2, 6, 4};
        m_device->clear(1, &lower_right, k_clear_target, c.m_clear, 1.0f, 0);
        // Binding another target is the moment at which the read of the old one starts, so
        // m_started goes up by one before any lock.
        m_device->set_render_target(0, back);
        gl::read_back_counts now = gl::read_back_counts_of(m_device);
        EXPECT_EQ(now.m_started, before.m_started + 1);

        // Three columns from x = 2 and two rows from y = 1. The returned bits start at that
        // corner, so row(1)[1] is pixel (3, 2), the first one inside lower_right.
        const rect lock_area{2, 1, 5, 3};
        locked_rect lr;
        ASSERT_EQ(target->lock_rect(lr, &lock_area, k_lock_read_only), k_ok);
        // Captures lr by reference, so the same lambda also reads the second, full lock further
        // down. Rows are found through the pitch, which need not equal the width of the area.
        const auto row = [&](int y) { return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(lr.m_bits) + y * lr.m_pitch); };
        EXPECT_EQ(row(0)[0], 0xFF000000u);
        EXPECT_EQ(row(0)[1], 0xFF000000u);
        EXPECT_EQ(row(1)[0], 0xFF000000u);
        EXPECT_EQ(row(1)[1], c.m_read);
        EXPECT_EQ(row(1)[2], c.m_read);
        target->unlock_rect();
        now = gl::read_back_counts_of(m_device);
        // The lock was answered from the read already started; no direct read was needed.
        EXPECT_EQ(now.m_served, before.m_served + 1);
        EXPECT_EQ(now.m_immediate, before.m_immediate);

        // Drawn again after its read started: the lock reads the new contents.
        m_device->set_render_target(0, target);
        m_device->clear(0, nullptr, k_clear_target, 0xFF00FF00u, 1.0f, 0);
        m_device->set_render_target(0, back);
        // The unbinding just above started another read, and binding and clearing again makes its
        // pixels out of date. The target also stays bound during the lock.
        m_device->set_render_target(0, target);
        m_device->clear(1, &lower_right, k_clear_target, 0xFF0000FFu, 1.0f, 0);
        ASSERT_EQ(target->lock_rect(lr, nullptr, k_lock_read_only), k_ok);
        EXPECT_EQ(row(0)[0], 0xFF00FF00u);
        // The last pixel of the 6 by 4 target, now indexed from its own corner because the whole
        // surface is locked.
        EXPECT_EQ(row(3)[5], 0xFF0000FFu);
        target->unlock_rect();
        now = gl::read_back_counts_of(m_device);
        EXPECT_EQ(now.m_served, before.m_served + 1);
        // The outdated read is not counted as served; the contents came from a read made at the
        // lock.
        EXPECT_EQ(now.m_immediate, before.m_immediate + 1);
        m_device->set_render_target(0, back);
        target->release();
    }
    back->release();
}

TEST_F(gl_device_test, buffers_and_depth)
{
    vertex_buffer* vb = nullptr;
    // Room for two quads of four vertices. The index buffer below holds twelve 16-bit indices, of
    // which the test fills and draws six.
    ASSERT_EQ(m_device->create_vertex_buffer(8 * sizeof(rhw_vertex), k_usage_dynamic | k_usage_write_only, k_rhw_fvf,
                                             pool::k_default, &vb),
              k_ok);
    index_buffer* ib = nullptr;
    ASSERT_EQ(m_device->create_index_buffer(12 * 2, 0, format::k_index16, pool::k_managed, &ib), k_ok);
    void* bits = nullptr;
    // Offset 0 with size 0 locks the whole buffer.
    ASSERT_EQ(vb->lock(0, 0, &bits, k_lock_discard), k_ok);
    // A near red quad over the left half, then a far green one over everything.
    const rhw_vertex v[8] = {{0, 0, 0.2f, 1, 0xFFFF0000u},        {32, 0, 0.2f, 1, 0xFFFF0000u},
                             {32, k_height, 0.2f, 1, 0xFFFF0000u}, {0, k_height, 0.2f, 1, 0xFFFF0000u},
                             {0, 0, 0.8f, 1, 0xFF00FF00u},        {k_width, 0, 0.8f, 1, 0xFF00FF00u},
                             {k_width, k_height, 0.8f, 1, 0xFF00FF00u}, {0, k_height, 0.8f, 1, 0xFF00FF00u}};
    std::memcpy(bits, v, sizeof v);
    vb->unlock();
    ASSERT_EQ(ib->lock(0, 0, &bits, 0), k_ok);
    // Two triangles sharing the diagonal from corner 0 to corner 2 make up a quad.
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(bits, indices, sizeof indices);
    ib->unlock();

    m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
    m_device->begin_scene();
    m_device->set_fvf(k_rhw_fvf);
    m_device->set_stream_source(0, vb, 0, sizeof(rhw_vertex));
    m_device->set_indices(ib);
    ASSERT_EQ(m_device->draw_indexed_primitive(primitive_type::k_triangle_list, 0, 0, 4, 0, 2), k_ok);
    // The same six indices with base vertex 4: index 2 now reads vertex 6, so the second quad is
    // drawn without indices of its own.
    ASSERT_EQ(m_device->draw_indexed_primitive(primitive_type::k_triangle_list, 4, 0, 4, 0, 2), k_ok);
    m_device->end_scene();
    m_device->set_stream_source(0, nullptr, 0, 0);
    m_device->set_indices(nullptr);
    vb->release();
    ib->release();

    const auto px = read_back_buffer();
    // The far quad is drawn last and covers everything, yet red remains on the left because 0.8
    // fails the depth test against 0.2. On the right it meets the cleared depth 1 and passes.
    EXPECT_EQ(at(px, 10, 10), 0xFFFF0000u);
    EXPECT_EQ(at(px, 50, 10), 0xFF00FF00u);
}

// Locks of dynamic buffers (vertices in the GL storage, indices through memory): a
// discard leaves the draws made before it reading the old contents, and a
// no-overwrite lock leaves the bytes it does not write as they were.
TEST_F(gl_device_test, dynamic_buffer_locks_keep_what_earlier_draws_read)
{
    // 80 bytes, four vertices of 20. Slot 1 of the vertex buffer starts at this offset.
    constexpr std::uint32_t k_quad = 4 * sizeof(rhw_vertex);
    vertex_buffer* vb = nullptr;
    ASSERT_EQ(m_device->create_vertex_buffer(2 * k_quad, k_usage_dynamic, k_rhw_fvf, pool::k_default, &vb), k_ok);
    index_buffer* ib = nullptr;
    ASSERT_EQ(m_device->create_index_buffer(2 * 6 * 2, k_usage_dynamic | k_usage_write_only, format::k_index16,
                                            pool::k_default, &ib),
              k_ok);
    // A cell one third of the width and half of the height, about 21.3 by 24 pixels, so six of
    // them would tile the buffer.
    const auto quad = [](float left, float top, color c) {
        const float w = k_width / 3.0f;
        const float h = k_height / 2.0f;
        return std::array<rhw_vertex, 4>{rhw_vertex{left, top, 0.5f, 1, c}, rhw_vertex{left + w, top, 0.5f, 1, c},
                                         rhw_vertex{left + w, top + h, 0.5f, 1, c},
                                         rhw_vertex{left, top + h, 0.5f, 1, c}};
    };
    struct step {
        std::uint32_t m_slot;
        std::uint32_t m_flags;
        std::array<rhw_vertex, 4> m_quad;
    };
    const float third = k_width / 3.0f;
    const float half = k_height / 2.0f;
    // Slots alternate while each quad goes to a new cell. The third step discards slot 0 after two
    // draws have used the buffer, and the fourth adds slot 1 to the new contents.
    const step steps[] = {{0, k_lock_discard, quad(0, 0, 0xFFFF0000u)},
                          {1, k_lock_no_overwrite, quad(third, 0, 0xFF00FF00u)},
                          {0, k_lock_discard, quad(2 * third, 0, 0xFF0000FFu)},
                          {1, k_lock_no_overwrite, quad(0, half, 0xFFFFFF00u)}};
    m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
    m_device->begin_scene();
    m_device->set_fvf(k_rhw_fvf);
    m_device->set_stream_source(0, vb, 0, sizeof(rhw_vertex));
    m_device->set_indices(ib);
    for (const step& st : steps) {
        void* bits = nullptr;
        ASSERT_EQ(vb->lock(st.m_slot * k_quad, k_quad, &bits, st.m_flags), k_ok);
        std::memcpy(bits, st.m_quad.data(), k_quad);
        ASSERT_EQ(vb->unlock(), k_ok);
        // The draw uses base vertex 0, so the slot is built into the indices: slot 1 uses 4 to 7.
        const auto v = static_cast<std::uint16_t>(4 * st.m_slot);
        const std::uint16_t indices[6] = {v, static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + 2),
                                          v, static_cast<std::uint16_t>(v + 2), static_cast<std::uint16_t>(v + 3)};
        // Six indices of 2 bytes, so slot 1 starts at byte 12, which is index 6, the start index
        // given to the draw.
        ASSERT_EQ(ib->lock(st.m_slot * 12, 12, &bits, st.m_flags), k_ok);
        std::memcpy(bits, indices, 12);
        ASSERT_EQ(ib->unlock(), k_ok);
        // Eight is the range of vertices the indices may refer to, both slots together, and two is
        // the number of triangles.
        ASSERT_EQ(m_device->draw_indexed_primitive(primitive_type::k_triangle_list, 0, 0, 8, 6 * st.m_slot, 2), k_ok);
    }
    m_device->end_scene();
    m_device->set_stream_source(0, nullptr, 0, 0);
    m_device->set_indices(nullptr);
    ib->release();

    // The last no-overwrite lock left slot 0 as the second discard wrote it.
    void* bits = nullptr;
    ASSERT_EQ(vb->lock(0, 0, &bits, k_lock_read_only), k_ok);
    EXPECT_EQ(std::memcmp(bits, steps[2].m_quad.data(), k_quad), 0);
    EXPECT_EQ(std::memcmp(static_cast<const std::uint8_t*>(bits) + k_quad, steps[3].m_quad.data(), k_quad), 0);
    vb->unlock();
    vb->release();

    const auto px = read_back_buffer();
    save_png(px, k_width, k_height, "gl_dynamic_buffer.png");
    // If the second discard had overwritten the storage behind the first draw, red would be
    // missing here and its quad would appear at the blue cell. The two black points show that
    // nothing was drawn in the unused cells.
    EXPECT_EQ(at(px, 10, 10), 0xFFFF0000u);
    EXPECT_EQ(at(px, 32, 10), 0xFF00FF00u);
    EXPECT_EQ(at(px, 54, 10), 0xFF0000FFu);
    EXPECT_EQ(at(px, 10, 36), 0xFFFFFF00u);
    EXPECT_EQ(at(px, 32, 36), 0xFF000000u);
    EXPECT_EQ(at(px, 54, 36), 0xFF000000u);
}

// The device cursor is the device's own: hiding it leaves the window's cursor shown.
TEST_F(gl_device_test, show_cursor_leaves_the_window_cursor_alone)
{
    // SDL_QUERY reports the state without changing it.
    const int shown = SDL_ShowCursor(SDL_QUERY);
    // Each call returns the previous state of the device's cursor: hidden at first, still hidden
    // before the second call, shown before the third.
    EXPECT_FALSE(m_device->show_cursor(false));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), shown);
    EXPECT_FALSE(m_device->show_cursor(true));
    EXPECT_TRUE(m_device->show_cursor(false));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), shown);
}

TEST_F(gl_device_test, reset_takes_the_new_size)
{
    present_parameters p;
    p.m_windowed = true;
    p.m_swap_effect = swap_effect::k_discard;
    p.m_back_buffer_width = 20;
    p.m_back_buffer_height = 10;
    ASSERT_EQ(m_device->reset(p), k_ok);
    // The viewport is not set by the test, so its width of 20 shows that the reset moved it to the
    // new size.
    viewport vp;
    m_device->get_viewport(vp);
    EXPECT_EQ(vp.m_width, 20u);
    m_device->clear(0, nullptr, k_clear_target, 0xFF0000FFu, 1.0f, 0);
    surface* back = nullptr;
    // Asks the back buffer itself, since the viewport could match while the buffer kept its old
    // size.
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
    // The device and the texture outlive the window here, as the rest of the test needs them both.
    m_window.reset();
    EXPECT_EQ(m_device->clear(0, nullptr, k_clear_target, 0, 1.0f, 0), k_err_device_lost);
    EXPECT_EQ(m_device->present(nullptr, nullptr, nullptr, nullptr), k_err_device_lost);
    locked_rect lr;
    // Locks of a managed texture still succeed without a context, and so does its release, where 0
    // means the last reference is gone.
    EXPECT_EQ(t->lock_rect(0, lr, nullptr, 0), k_ok);
    EXPECT_EQ(t->unlock_rect(0), k_ok);
    EXPECT_EQ(t->release(), 0u);
    vertex_buffer* vb = nullptr;
    // Creation also succeeds after the loss; only clear and present report the lost device.
    EXPECT_EQ(m_device->create_vertex_buffer(64, 0, 0, pool::k_managed, &vb), k_ok);
    vb->release();
}

}  // namespace

namespace {

// The constant depth bias is in depth units whatever the depth buffer: on a
// 16-bit buffer a bias of -0.001 does not lift a quad 0.01 behind another over
// it, while -0.02 does.
TEST_F(gl_device_test, depth_bias_counts_in_depth_units_of_a_16_bit_buffer)
{
    present_parameters p = windowed(true, format::k_d16);
    ASSERT_EQ(m_device->reset(p), k_ok);
    // A reset puts render states back to their defaults, so the lighting switched off by SetUp is
    // on again.
    m_device->set_render_state(render_state::k_lighting, 0);
    struct row {
        float bias;
        color expected;
    };
    // The second quad is 0.01 farther away. A bias of -0.001 puts it at 0.509, still behind 0.5,
    // and red stays; -0.02 puts it at 0.49, in front, and green wins.
    for (const row& r : {row{-0.001f, 0xFFFF0000u}, row{-0.02f, 0xFF00FF00u}}) {
        m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
        m_device->begin_scene();
        // The first quad must lie at exactly 0.5, but the previous round left its bias set.
        m_device->set_render_state(render_state::k_depth_bias, 0);
        draw_rect(0, 0, k_width, k_height, 0xFFFF0000u);  // at depth 0.5
        const rhw_vertex behind[4] = {{0, 0, 0.51f, 1, 0xFF00FF00u},
                                      {k_width, 0, 0.51f, 1, 0xFF00FF00u},
                                      {k_width, k_height, 0.51f, 1, 0xFF00FF00u},
                                      {0, k_height, 0.51f, 1, 0xFF00FF00u}};
        std::uint32_t bits = 0;
        // Render states are 32-bit integers, so the bias travels as the bit pattern of the float;
        // a numeric conversion would turn -0.02 into 0. GL counts constant offsets in smallest
        // depth steps, about 1/65536 here, so -0.001 corresponds to some -65 steps.
        std::memcpy(&bits, &r.bias, sizeof bits);
        m_device->set_render_state(render_state::k_depth_bias, bits);
        ASSERT_EQ(m_device->draw_primitive_up(primitive_type::k_triangle_fan, 2, behind, sizeof(rhw_vertex)), k_ok);
        m_device->end_scene();
        const auto px = read_back_buffer();
        EXPECT_EQ(at(px, k_width / 2, k_height / 2), r.expected) << r.bias;
    }
    m_device->set_render_state(render_state::k_depth_bias, 0);
}

// Back from full screen, a Reset with a zero size takes the window's own size,
// not the full-screen one it is leaving.
TEST_F(gl_device_test, a_windowed_reset_after_full_screen_takes_the_window_size)
{
    display_mode mode;
    ASSERT_EQ(m_d3d->get_adapter_display_mode(0, mode), k_ok);
    present_parameters full = windowed(true, format::k_d24s8);
    full.m_windowed = false;
    // The desktop's own mode is used, so full screen needs no mode that the display may lack.
    full.m_back_buffer_width = mode.m_width;
    full.m_back_buffer_height = mode.m_height;
    full.m_back_buffer_format = format::k_x8r8g8b8;
    full.m_full_screen_refresh_rate_in_hz = mode.m_refresh_rate;
    ASSERT_EQ(m_device->reset(full), k_ok);
    present_parameters back = windowed(true, format::k_d24s8);
    ASSERT_EQ(m_device->reset(back), k_ok);
    // Reset writes the size it chose back into the parameters, which is where the test reads it.
    EXPECT_EQ(back.m_back_buffer_width, static_cast<std::uint32_t>(k_width));
    EXPECT_EQ(back.m_back_buffer_height, static_cast<std::uint32_t>(k_height));
}

// World, view and projection that are far from the identity put a point where
// the row-vector product v x W x V x P puts it; a transposed upload misses it.
TEST_F(gl_device_test, transforms_place_points_by_the_row_vector_product)
{
    // With row vectors the left factor acts first: the point is rotated, then moved.
    const d3dx::matrix world = d3dx::matrix_rotation_z(0.5f) * d3dx::matrix_translation(0.5f, -0.25f, 2.0f);
    const d3dx::matrix view =
        d3dx::matrix_look_at_lh(d3dx::vector3(0.3f, 0.2f, -3.0f), d3dx::vector3(0.1f, 0, 0), d3dx::vector3(0, 1, 0));
    const d3dx::matrix projection =
        d3dx::matrix_perspective_fov_lh(1.0f, static_cast<float>(k_width) / k_height, 0.5f, 20.0f);
    m_device->set_transform(world_matrix(0), world);
    m_device->set_transform(transform_state::k_view, view);
    m_device->set_transform(transform_state::k_projection, projection);

    struct xyz_vertex {
        float x, y, z;
        color c;
    };
    // Half the side of a small square around the centre, so that a slightly wrong transform misses
    // the pixel tested below.
    const float s = 0.06f;
    const d3dx::vector3 centre(0.4f, 0.3f, 0.0f);
    const xyz_vertex quad[4] = {{centre.x - s, centre.y + s, 0, 0xFF00FFFFu},
                                {centre.x + s, centre.y + s, 0, 0xFF00FFFFu},
                                {centre.x + s, centre.y - s, 0, 0xFF00FFFFu},
                                {centre.x - s, centre.y - s, 0, 0xFF00FFFFu}};
    // The quad should be visible whichever way it faces after the three transforms.
    m_device->set_render_state(render_state::k_cull_mode, static_cast<std::uint32_t>(cull::k_none));
    m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
    m_device->begin_scene();
    m_device->set_fvf(k_fvf_xyz | k_fvf_diffuse);
    ASSERT_EQ(m_device->draw_primitive_up(primitive_type::k_triangle_fan, 2, quad, sizeof(xyz_vertex)), k_ok);
    m_device->end_scene();
    const auto px = read_back_buffer();
    save_png(px, k_width, k_height, "gl_transforms.png");

    // Computes the expected position on the CPU with the same matrices, including the division by
    // w.
    const d3dx::vector3 clip = d3dx::vec3_transform_coord(centre, world * view * projection);
    // Maps -1 to 1 onto 0 to 64 across and, with y flipped, onto 0 to 48 down: clip (0, 0) gives
    // pixel (32, 24).
    const int x = static_cast<int>((clip.x + 1.0f) * 0.5f * k_width);
    const int y = static_cast<int>((1.0f - clip.y) * 0.5f * k_height);
    // Guards the test's own numbers: the point has to land inside the image before at() may be
    // used on it.
    ASSERT_TRUE(x > 2 && x < k_width - 2 && y > 2 && y < k_height - 2) << x << ", " << y;
    EXPECT_EQ(at(px, x, y), 0xFF00FFFFu) << x << ", " << y;
    int lit = 0;
    for (std::uint32_t p : px)
        lit += p == 0xFF00FFFFu;
    // Fewer than 384 of the 3072 pixels may be lit, so a quad blown up over the screen cannot pass
    // by covering the point.
    EXPECT_LT(lit, k_width * k_height / 8);
}

// What Present puts in the window, read from the window itself.
TEST_F(gl_device_test, present_shows_the_back_buffer_in_the_window)
{
    m_device->clear(0, nullptr, k_clear_target, 0xFF2040C0u, 1.0f, 0);
    // A corner in another colour shows whether the image reaches the window the right way up.
    const rect corner{0, 0, 16, 8};
    m_device->clear(1, &corner, k_clear_target, 0xFFFFFF00u, 1.0f, 0);
    ASSERT_EQ(m_device->present(nullptr, nullptr, nullptr, nullptr), k_ok);

    std::vector<std::uint32_t> rows(static_cast<std::size_t>(k_width) * k_height);
    // Framebuffer 0 is the window's own, so this goes past the device's back buffer and its
    // read-back path.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // BGRA bytes read as a little-endian 32-bit value give 0xAARRGGBB, the layout of the device's
    // colours.
    glReadPixels(0, 0, k_width, k_height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<std::uint32_t> px(rows.size());
    for (int y = 0; y < k_height; ++y)  // the window's rows start at the bottom
        std::memcpy(&px[static_cast<std::size_t>(y) * k_width],
                    &rows[static_cast<std::size_t>(k_height - 1 - y) * k_width], k_width * 4);
    save_png(px, k_width, k_height, "gl_presented.png");
    // The window's framebuffer may have no alpha, so alpha is forced to opaque before comparing.
    EXPECT_EQ(at(px, 4, 2) | 0xFF000000u, 0xFFFFFF00u);
    EXPECT_EQ(at(px, 40, 30) | 0xFF000000u, 0xFF2040C0u);
}

}  // namespace

namespace {

// Needs a current GL context and returns a program that the caller has to delete. The version line
// must come first in the source, then the built-in block, so that the bodies can use its names.
GLuint compile_pass_program(const char* vertex_body, const char* fragment_body)
{
    const std::string vs = std::string("#version 330 core\n") + gl::k_builtin_block_glsl + vertex_body;
    const std::string fs = std::string("#version 330 core\n") + gl::k_builtin_block_glsl + fragment_body;
    const GLuint program = glCreateProgram();
    for (const auto& [kind, text] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
        const GLuint shader = glCreateShader(kind);
        const char* source = text.c_str();
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // Only marks the shader: an attached one lives on until the program lets it go.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    // A shader that failed to compile also makes the link fail, so this one check covers both
    // stages. It does not stop the test.
    EXPECT_EQ(ok, GL_TRUE);
    return program;
}

// A pass's own program draws with the device's built-ins: the transforms, the
// vertex constants and the alpha test come from the uniform block, and only the
// stages it samples are bound, on their own units.
TEST_F(gl_device_test, a_pass_program_reads_the_built_in_block_and_its_stages)
{
    // The raw GL calls below act on whichever context is current, so the device's has to be
    // selected first.
    ASSERT_TRUE(gl::make_device_context_current(m_device));
    // The vertex stage passes constant 7 on as the tint, and the fragment stage multiplies it by
    // the texture of stage 1. Both the transform and the alpha test go through functions of the
    // built-in block.
    const GLuint program = compile_pass_program(R"(
layout(location = 0) in vec4 a_position;
out vec4 v_tint;
void main()
{
    gl_Position = d3d_transform(vec4(a_position.xyz, 1.0));
    v_tint = d3d_vertex_constants[7];
}
)",
                                                R"(
in vec4 v_tint;
uniform sampler2D u_stage1;
layout(location = 0) out vec4 o_color;
void main()
{
    vec4 c = v_tint * texture(u_stage1, vec2(0.5, 0.5));
    if (!d3d_alpha_test(c.a))
        discard;
    o_color = c;
}
)");
    // Bit 1 of the mask names stage 1 as the only stage the program samples.
    ASSERT_TRUE(gl::set_pass_program(m_device, program, 1u << 1));
    // glUniform1i writes to the program in use, so this has to follow set_pass_program. The
    // sampler gets unit 1, the same number as its stage.
    glUniform1i(glGetUniformLocation(program, "u_stage1"), 1);

    texture* t = nullptr;
    ASSERT_EQ(m_device->create_texture(1, 1, 1, 0, format::k_a8r8g8b8, pool::k_managed, &t), k_ok);
    locked_rect lr;
    ASSERT_EQ(t->lock_rect(0, lr, nullptr, 0), k_ok);
    const std::uint32_t texel = 0xFF00FFFFu;  // cyan
    std::memcpy(lr.m_bits, &texel, 4);
    t->unlock_rect(0);
    m_device->set_texture(1, t);

    // Yellow tint times cyan gives green; the right half of the quad moves off by the world matrix.
    const float tint[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    m_device->set_vertex_shader_constant_f(7, tint, 1);
    // Shifts the quad from 0..1 to -0.5..0.5 in clip space, which is columns 16 to 47.
    m_device->set_transform(world_matrix(0), d3dx::matrix_translation(-0.5f, 0.0f, 0.0f));
    const float quad[4][3] = {{0, 1, 0.5f}, {1, 1, 0.5f}, {1, -1, 0.5f}, {0, -1, 0.5f}};
    m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
    m_device->begin_scene();
    m_device->set_render_state(render_state::k_cull_mode, static_cast<std::uint32_t>(cull::k_none));
    m_device->set_fvf(k_fvf_xyz);
    ASSERT_EQ(m_device->draw_primitive_up(primitive_type::k_triangle_fan, 2, quad, 12), k_ok);
    // The alpha test of the block discards a second quad in the left quarter.
    m_device->set_render_state(render_state::k_alpha_test_enable, 1);
    // No alpha is greater than 0xFF, so the block's test rejects each fragment of the next draw.
    m_device->set_render_state(render_state::k_alpha_func, static_cast<std::uint32_t>(cmp_func::k_greater));
    m_device->set_render_state(render_state::k_alpha_ref, 0xFF);
    // Red times cyan is black, so if the second quad got through, it would wipe out the green that
    // is checked below.
    const float tint2[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    m_device->set_vertex_shader_constant_f(7, tint2, 1);
    ASSERT_EQ(m_device->draw_primitive_up(primitive_type::k_triangle_fan, 2, quad, 12), k_ok);
    m_device->set_render_state(render_state::k_alpha_test_enable, 0);
    // Program 0 returns drawing to the device's own shaders; the alpha test is already off, so it
    // cannot reject the magenta corner.
    ASSERT_TRUE(gl::set_pass_program(m_device, 0, 0));
    draw_rect(k_width - 8, 0, k_width, 8, 0xFFFF00FFu);  // the layer's own program again
    m_device->end_scene();
    m_device->set_texture(1, nullptr);
    t->release();
    const auto px = read_back_buffer();
    save_png(px, k_width, k_height, "gl_pass_program.png");
    // Column 18 is just inside the shifted quad, which without the world matrix would start at
    // column 32. Column 48 is just past its right edge.
    EXPECT_EQ(at(px, k_width / 4 + 2, k_height / 2), 0xFF00FF00u);
    EXPECT_EQ(at(px, k_width * 3 / 4, k_height / 2), 0xFF000000u);
    EXPECT_EQ(at(px, k_width - 4, 4), 0xFFFF00FFu);
    // Deleted only after the device has stopped using it.
    glDeleteProgram(program);
}

}  // namespace
