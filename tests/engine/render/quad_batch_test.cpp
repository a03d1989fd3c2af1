/*
 * Checks the quad batch on a null device that records what it is asked to do: tests add quads,
 * then compare the recorded draws and buffer locks with expected lists, or read the vertices back.
 * A test calls make() first, which builds the device, effect, textures and batch and opens the
 * scene; quads then go in between begin() and end(). The expected numbers rest on one layout: 128
 * quads to a buffer, with four 20-byte vertices and six 16-bit indices to a quad. Colour packing,
 * the screen parameters, the single rectangle draws and a lost device are covered as well.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/render/packed_colour.h"
#include "engine/render/quad_batch.h"
#include "engine/render/screen_quads.h"
#include "gui_fixture.h"
#include "null_device_fixture.h"

namespace vask {
namespace {

using testing::blank_texture_cache;
using testing::blank_texture_loader;
using testing::gui_effect;

// There is no SetUp() here, so the members stay null until the test body calls make(); this lets a
// test choose the kind of device first.
class quad_batch_test : public testing::null_device_fixture {
protected:
    // A mixed device: no pure-device cap, so start-up chooses mixed vertex processing.
    void make(bool mixed = false)
    {
        // The caps have to be changed before make_device(), because the vertex processing mode is
        // chosen while the device is being made.
        if (mixed)
            d3d9::null::current().m_adapters[0].m_caps.m_dev_caps = d3d9::k_devcaps_hw_transform_and_light;
        make_device();
        ASSERT_EQ(m_device->mixed_vertex_processing(), mixed);
        m_effect = std::make_unique<gui_effect>(m_d3d_device);
        m_loader = std::make_unique<blank_texture_loader>(m_d3d_device);
        m_textures = std::make_unique<blank_texture_cache>(*m_loader);
        m_batch = std::make_unique<quad_batch>(*m_device, m_effect->entry());
        ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    }

    void TearDown() override
    {
        // The batch goes first because it was built from the effect's entry, and the base class
        // tears down last because the device has to outlive what was made on it. Resetting an
        // empty pointer does nothing, so this also works when make() was not called.
        m_batch.reset();
        m_textures.reset();
        m_effect.reset();
        null_device_fixture::TearDown();
    }

    texture_entry* texture(const wchar_t* name) { return m_textures->get(name, 0); }

    // The draws of the batch's own buffer, and the locks of its vertex buffer.
    std::vector<d3d9::null::draw_record> batch_draws()
    {
        // Indexed draws from a real buffer are the batch's; the single rectangle helpers draw from
        // user memory and are left out here.
        std::vector<d3d9::null::draw_record> out;
        for (const auto& d : control().m_draws)
            if (d.m_indexed && !d.m_user_memory)
                out.push_back(d);
        return out;
    }
    std::vector<d3d9::null::buffer_lock_record> vertex_locks()
    {
        std::vector<d3d9::null::buffer_lock_record> out;
        for (const auto& l : control().m_buffer_locks)
            if (l.m_buffer == m_batch->vertex_buffer())
                out.push_back(l);
        return out;
    }

    std::vector<quad_vertex> read_vertices(std::uint32_t count)
    {
        // Call this after end(), when the batch no longer holds the buffer locked. A size of 0
        // locks the whole buffer, and count may be at most 512, the vertices of 128 quads. The
        // check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        void* bits = nullptr;
        EXPECT_EQ(m_batch->vertex_buffer()->lock(0, 0, &bits, d3d9::k_lock_read_only), d3d9::k_ok);
        std::vector<quad_vertex> out(count);
        std::memcpy(out.data(), bits, count * sizeof(quad_vertex));
        m_batch->vertex_buffer()->unlock();
        return out;
    }

    std::unique_ptr<gui_effect> m_effect;
    std::unique_ptr<blank_texture_loader> m_loader;
    std::unique_ptr<blank_texture_cache> m_textures;
    std::unique_ptr<quad_batch> m_batch;
};

TEST(packed_colour, channels_clamp_and_round_as_the_interface_expects)
{
    // Inputs are in the order red, green, blue, alpha, while the packed value has alpha in the top
    // byte. Channels are clamped to 0..1, scaled by 255 and rounded to nearest: 0.25 gives 63.75,
    // so 0x40, and 0.998 gives 254.49, so 0xFE. A NaN becomes 0, which an ordinary pair of
    // comparisons would not guarantee.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        std::array<float, 4> m_rgba;
        std::uint32_t m_packed;
    } cases[] = {
        {{1.0f, 0.5f, 0.0f, 0.25f}, 0x40FF8000u},
        {{1.5f, -0.5f, 2.0f, 1.0f}, 0xFFFF00FFu},
        {{0.2f, 0.998f, 0.001f, 0.0f}, 0x0033FE00u},
        {{nan, 0.5f, 0.5f, nan}, 0x00008080u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pack_colour(c.m_rgba), c.m_packed) << c.m_rgba[0] << " " << c.m_rgba[1];
}

TEST_F(quad_batch_test, quads_become_four_corners_with_their_uvs_and_one_colour)
{
    make();
    texture_entry* a = texture(L"a");
    const std::uint32_t colour = pack_colour({1.0f, 0.5f, 0.0f, 0.25f});
    m_batch->begin();
    // The rectangle is x, y, width, height, but the texture coordinates are left, top, right,
    // bottom. So the right edge is 10 + 30 = 40 and the bottom edge 20 + 40 = 60, while u runs
    // from 0.25 to 0.5.
    m_batch->add_quad({10, 20, 30, 40}, a, {0.25f, 0.5f, 0.5f, 0.75f}, colour);
    // A mirrored rectangle stays a quad: its corners simply cross.
    m_batch->add_quad({5, 6, -5, 0}, texture_ref{a, {0.0f, 0.0f, 1.0f, 1.0f}}, 0xFFFFFFFFu);
    m_batch->end();

    const std::vector<quad_vertex> v = read_vertices(8);
    // Rows are x, y, u, v, with corners clockwise on screen from the top left. The index pattern
    // depends on this order. In the second quad the width of -5 takes x from 5 to 0 and the zero
    // height keeps y at 6.
    const float expected[8][4] = {{10, 20, 0.25f, 0.5f}, {40, 20, 0.5f, 0.5f}, {40, 60, 0.5f, 0.75f},
                                  {10, 60, 0.25f, 0.75f}, {5, 6, 0, 0},        {0, 6, 1, 0},
                                  {0, 6, 1, 1},           {5, 6, 0, 1}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(v[i].m_x, expected[i][0]) << i;
        EXPECT_EQ(v[i].m_y, expected[i][1]) << i;
        EXPECT_EQ(v[i].m_u, expected[i][2]) << i;
        EXPECT_EQ(v[i].m_v, expected[i][3]) << i;
        EXPECT_EQ(v[i].m_colour, i < 4 ? 0x40FF8000u : 0xFFFFFFFFu) << i;
    }
    const auto draws = batch_draws();
    // Both quads use the same texture, one through the overload with separate coordinates and one
    // through a texture_ref, so they share a draw of 2 x 2 triangles.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].m_primitive_count, 4u);
    EXPECT_EQ(draws[0].m_vertex_count, 8u);
    EXPECT_EQ(draws[0].m_texture0, a->m_object);
}

// Each run of quads on one texture is one draw; after a draw the rest of the buffer
// is locked without overwriting, and only a full buffer is discarded.
TEST_F(quad_batch_test, texture_runs_and_a_full_buffer_decide_the_draws_and_the_locks)
{
    // First and count are in quads, whereas the lock offsets below are in bytes, at 80 bytes a
    // quad.
    struct draw {
        std::uint32_t m_first;
        std::uint32_t m_count;
        int m_texture;  // index into the textures below, -1 none
    };
    struct lock {
        std::uint32_t m_offset;
        std::uint32_t m_flags;
    };
    constexpr std::uint32_t d = d3d9::k_lock_discard;
    constexpr std::uint32_t n = d3d9::k_lock_no_overwrite;
    // In "A A B A" the change to B draws quads 0 and 1 and locks again at 2 x 80 = 160; the change
    // back to A draws quad 2 and locks at 240; end() draws quad 3 and takes no new lock. Quads
    // without a texture take on the texture that follows them, but one that comes after a textured
    // run starts a draw of its own. A flush with nothing pending neither draws nor locks.
    const struct {
        const char* m_name;
        std::vector<int> m_quads;  // texture per quad; -2 is an explicit flush
        std::vector<draw> m_draws;
        std::vector<lock> m_locks;
    } cases[] = {
        {"A A B A", {0, 0, 1, 0}, {{0, 2, 0}, {2, 1, 1}, {3, 1, 0}}, {{0, d}, {160, n}, {240, n}}},
        {"none then A", {-1, 0}, {{0, 2, 0}}, {{0, d}}},
        {"A then none", {0, -1}, {{0, 1, 0}, {1, 1, -1}}, {{0, d}, {80, n}}},
        {"flush between", {0, 0, 0, -2, 0, 0}, {{0, 3, 0}, {3, 2, 0}}, {{0, d}, {240, n}}},
        {"flush with nothing pending", {-2, 0, -2, -2}, {{0, 1, 0}}, {{0, d}, {80, n}}},
        {"129 on one texture", std::vector<int>(129, 0), {{0, 128, 0}, {0, 1, 0}}, {{0, d}, {0, d}}},
        {"nothing", {}, {}, {{0, d}}},
    };
    make();
    texture_entry* textures[] = {texture(L"a"), texture(L"b")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_name);
        // The batch is shared by the cases, so the records are emptied before begin(), whose own
        // lock is the first one expected, even in the case without quads.
        control().m_draws.clear();
        control().m_buffer_locks.clear();
        m_batch->begin();
        for (int q : c.m_quads) {
            if (q == -2)
                m_batch->flush();
            else
                m_batch->add_quad({0, 0, 8, 8}, q < 0 ? nullptr : textures[q], {}, 0xFFFFFFFFu);
        }
        m_batch->end();
        // The batch must be back at quad 0 with nothing pending, or the next case would not begin
        // with a discard at offset 0.
        EXPECT_EQ(m_batch->first_quad(), 0);
        EXPECT_EQ(m_batch->pending_quads(), 0);
        EXPECT_EQ(m_batch->current_texture(), nullptr);

        const auto draws = batch_draws();
        ASSERT_EQ(draws.size(), c.m_draws.size());
        for (std::size_t i = 0; i < draws.size(); ++i) {
            // Indices count from the start of the buffer, so a draw moves its start index and not
            // a base vertex. The single B quad, number 2, starts at index 12 and its lowest vertex
            // is 8.
            EXPECT_EQ(draws[i].m_start_index, c.m_draws[i].m_first * 6) << i;
            EXPECT_EQ(draws[i].m_min_index, c.m_draws[i].m_first * 4) << i;
            EXPECT_EQ(draws[i].m_vertex_count, c.m_draws[i].m_count * 4) << i;
            EXPECT_EQ(draws[i].m_primitive_count, c.m_draws[i].m_count * 2) << i;
            const int t = c.m_draws[i].m_texture;
            EXPECT_EQ(draws[i].m_texture0, t < 0 ? nullptr : textures[t]->m_object) << i;
        }
        const auto locks = vertex_locks();
        ASSERT_EQ(locks.size(), c.m_locks.size());
        for (std::size_t i = 0; i < locks.size(); ++i) {
            EXPECT_EQ(locks[i].m_offset, c.m_locks[i].m_offset) << i;
            // A lock reaches from its offset to the end of the buffer: at offset 160 it covers
            // 10240 - 160 = 10080 bytes.
            EXPECT_EQ(locks[i].m_size, quad_batch::k_buffer_bytes - c.m_locks[i].m_offset) << i;
            EXPECT_EQ(locks[i].m_flags, c.m_locks[i].m_flags) << i;
        }
    }
}

TEST_F(quad_batch_test, a_frame_of_5000_quads_fills_the_buffer_front_to_back_40_times)
{
    make();
    texture_entry* a = texture(L"a");
    m_batch->begin();
    for (int i = 0; i < 5000; ++i)
        m_batch->add_quad({i % 1000, i / 1000, 4, 4}, a, {}, 0xFF00FF00u);
    m_batch->end();
    const auto draws = batch_draws();
    ASSERT_EQ(draws.size(), 40u);
    for (std::size_t i = 0; i + 1 < draws.size(); ++i)
        EXPECT_EQ(draws[i].m_primitive_count, 256u);
    // 39 full buffers hold 4992 quads, which leaves 8 quads, or 16 triangles, for the draw made by
    // end().
    EXPECT_EQ(draws.back().m_primitive_count, (5000u - 39u * 128u) * 2);
    const auto locks = vertex_locks();
    // One lock comes from begin() and 39 follow a full buffer. The last draw is made by end() and
    // needs no further lock.
    ASSERT_EQ(locks.size(), 40u);
    for (const auto& l : locks)
        EXPECT_EQ(l.m_flags, d3d9::k_lock_discard);
}

TEST_F(quad_batch_test, the_viewport_parameters_are_set_in_c0_after_the_pass_began)
{
    make();
    // What the pass itself writes to c0 must not survive into the draw.
    (*m_effect)->set_vector("screen_params", d3dx::vector4(7.0f, 7.0f, 7.0f, 7.0f));
    m_batch->begin();
    m_batch->add_quad({0, 0, 1, 1}, texture(L"a"), {}, 0);
    m_batch->end();
    const auto draws = batch_draws();
    ASSERT_EQ(draws.size(), 1u);
    // An exact comparison is fine here, since the expected value comes from the function under
    // test's own formula; the test after this one checks the numbers.
    const std::array<float, 4> expected = make_screen_params(800, 600);
    EXPECT_EQ(draws[0].m_vs_c0, expected);
    d3dx::vector4 left;
    (*m_effect)->get_vector("screen_params", &left);
    // The effect still holds its 7s, so the batch wrote the register on the device and left the
    // effect's parameter alone.
    EXPECT_EQ(left.x, 7.0f);
}

TEST(screen_params, carry_the_half_pixel_shift_of_the_viewport)
{
    // The first two values scale and the last two shift: 2 / 800, -2 / 600, -1 - 1 / 800 and 1 + 1
    // / 600. The vertical scale is negative because screen y grows downwards and clip y upwards.
    const std::array<float, 4> p = make_screen_params(800, 600);
    EXPECT_FLOAT_EQ(p[0], 0.0025f);
    EXPECT_FLOAT_EQ(p[1], -0.0033333333f);
    EXPECT_FLOAT_EQ(p[2], -1.00125f);
    EXPECT_FLOAT_EQ(p[3], 1.0016666667f);
    // Pixel (0, 0)'s centre under Direct3D 9 is the clip corner (-1, 1) less half a pixel.
    EXPECT_FLOAT_EQ(0.0f * p[0] + p[2], -1.0f - 1.0f / 800.0f);
}

TEST_F(quad_batch_test, a_lost_device_leaves_no_buffer_and_the_frame_does_nothing)
{
    make();
    texture_entry* a = texture(L"a");
    ASSERT_NE(m_batch->vertex_buffer(), nullptr);

    // Lost in the middle of a frame: the frame ends with the buffer.
    m_batch->begin();
    m_batch->add_quad({0, 0, 1, 1}, a, {}, 0);
    // A default-pool buffer has to be released before Direct3D 9 can reset the device, so the
    // batch gives it up here even with a quad pending.
    m_device->lose_resources();
    EXPECT_EQ(m_batch->vertex_buffer(), nullptr);
    EXPECT_FALSE(m_batch->in_frame());

    control().m_draws.clear();
    // Without a buffer begin() does not enter a frame, and the calls that follow must be harmless,
    // so callers need not test for a lost device themselves.
    m_batch->begin();
    EXPECT_FALSE(m_batch->in_frame());
    m_batch->add_quad({0, 0, 1, 1}, a, {}, 0);
    m_batch->flush();
    m_batch->end();
    EXPECT_TRUE(batch_draws().empty());
    EXPECT_EQ(m_batch->pending_quads(), 0);

    // The reset brings the buffer back in the same batch object, so the one draw counted at the
    // end comes from the new buffer.
    m_device->reset_device();
    ASSERT_NE(m_batch->vertex_buffer(), nullptr);
    ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    m_batch->begin();
    m_batch->add_quad({0, 0, 1, 1}, a, {}, 0);
    m_batch->end();
    EXPECT_EQ(batch_draws().size(), 1u);
}

TEST_F(quad_batch_test, buffers_follow_the_vertex_processing_of_the_device)
{
    for (bool mixed : {false, true}) {
        SCOPED_TRACE(mixed);
        // A device keeps its vertex processing mode for life, so both modes need a device of their
        // own. The first pass tears down a fixture that has no device yet.
        TearDown();
        SetUp();
        make(mixed);
        d3d9::vertex_buffer_desc vb;
        m_batch->vertex_buffer()->get_desc(vb);
        // 128 quads x 4 vertices x 20 bytes make 10240, and 128 x 6 indices x 2 bytes make 1536.
        EXPECT_EQ(vb.m_size, 10240u);
        EXPECT_EQ(vb.m_usage, d3d9::k_usage_dynamic | d3d9::k_usage_write_only);
        // Software vertex processing reads the vertices with the processor, which suits system
        // memory; otherwise the dynamic buffer lies in the default pool.
        EXPECT_EQ(vb.m_pool, mixed ? d3d9::pool::k_system_mem : d3d9::pool::k_default);
        d3d9::index_buffer_desc ib;
        m_batch->index_buffer()->get_desc(ib);
        EXPECT_EQ(ib.m_size, 1536u);
        EXPECT_EQ(ib.m_pool, mixed ? d3d9::pool::k_system_mem : d3d9::pool::k_managed);

        void* bits = nullptr;
        ASSERT_EQ(m_batch->index_buffer()->lock(0, 0, &bits, d3d9::k_lock_read_only), d3d9::k_ok);
        const auto* indices = static_cast<const std::uint16_t*>(bits);
        // The last quad, number 127, begins at vertex 127 x 4 = 508. Its two triangles share the
        // diagonal from 508 to 510.
        EXPECT_EQ(std::vector<std::uint16_t>(indices + 6 * 127, indices + 6 * 128),
                  (std::vector<std::uint16_t>{508, 509, 510, 508, 510, 511}));
        m_batch->index_buffer()->unlock();

        m_batch->begin();
        m_batch->add_quad({0, 0, 1, 1}, texture(L"a"), {}, 0);
        m_batch->end();
        EXPECT_FALSE(m_d3d_device->get_software_vertex_processing());
        EXPECT_EQ(batch_draws().size(), 1u);
    }
}

TEST_F(quad_batch_test, single_quads_draw_from_memory_and_the_depth_reset_restores_its_state)
{
    make(true);
    // Software processing is switched on beforehand so that a helper that left it off would be
    // noticed; on a mixed device it can be switched at any time.
    m_d3d_device->set_software_vertex_processing(true);
    const d3dx::handle gui = (*m_effect)->get_current_technique();

    draw_rect({1, 2, 3, 4}, m_d3d_device);
    draw_textured_rect({0, 0, 1, 1}, {1, 2, 3, 4}, m_d3d_device);
    write_depth_rect(*m_device, {0, 0, 800, 600}, m_effect->entry(), 0.75f);

    // The records are read directly because batch_draws() leaves out draws from user memory. They
    // stand in call order, so index 2 is the depth rectangle.
    const auto& draws = control().m_draws;
    ASSERT_EQ(draws.size(), 3u);
    const std::uint32_t fvfs[] = {d3d9::k_fvf_xyz, d3d9::k_fvf_xyz | d3d9::fvf_tex(1), d3d9::k_fvf_xyz};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(draws[i].m_user_memory) << i;
        EXPECT_EQ(draws[i].m_fvf, fvfs[i]) << i;
        EXPECT_EQ(draws[i].m_primitive_count, 2u) << i;
        EXPECT_EQ(draws[i].m_vertex_count, 4u) << i;
    }
    EXPECT_EQ(draws[2].m_vs_c0, make_screen_params(800, 600));
    float z = 0.0f;
    (*m_effect)->get_float("z_value", &z);
    // The depth value stays in the effect after the call; the technique and the vertex processing
    // mode are what must be as before.
    EXPECT_EQ(z, 0.75f);
    EXPECT_EQ((*m_effect)->get_current_technique(), gui);
    EXPECT_TRUE(m_d3d_device->get_software_vertex_processing());
}

}  // namespace
}  // namespace vask
