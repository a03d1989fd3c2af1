/*
 * Checks the rules the Direct3D 9 interfaces keep on the null back-end: which calls are refused,
 * with what code, and what state they leave. The fixture selects the back-end, opens a window and
 * creates a device, then expects zero reference counts at teardown, so a test that leaks an object
 * fails there. Tests act through the public interfaces, and script failures or read recorded calls
 * through null::control for one device and null::current for the back-end. The scripted setup
 * outlives a single test, so it is put back to its default before and after.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/d3d9/interfaces.h"
#include "platform/d3d9/null_backend.h"
#include "platform/win32/backend.h"
#include "test_window.h"

namespace {

using namespace d3d9;

// Size and format of the back buffer are left unset, which asks the device to take them from the
// window and the desktop. Passing false for depth also leaves the device without a depth-stencil
// surface, which the reset test relies on.
present_parameters windowed_params(bool depth = true)
{
    present_parameters p;
    p.m_windowed = true;
    p.m_swap_effect = swap_effect::k_discard;
    p.m_back_buffer_count = 1;
    p.m_enable_auto_depth_stencil = depth;
    p.m_auto_depth_stencil_format = format::k_d24s8;
    p.m_presentation_interval = k_present_interval_immediate;
    return p;
}

class null_device_test : public ::testing::Test {
protected:
    // The order matters: the window belongs to the back-end selected when it is made, so the
    // selection comes first. Restoring the default setup before direct3d_create9 keeps a failure
    // scripted by an earlier test from reaching this one.
    void SetUp() override
    {
        win32::select_backend(win32::backend::k_null);
        null::restore_default();
        m_window = std::make_unique<d3d9_test::test_window>(800, 600);
        ASSERT_NE(m_window->handle(), nullptr);
        m_d3d = direct3d_create9(k_sdk_version);
        ASSERT_NE(m_d3d, nullptr);
        m_params = windowed_params();
        ASSERT_EQ(m_d3d->create_device(0, device_type::k_hal, fake_window(), k_create_hardware_vertex_processing,
                                       m_params, &m_device),
                  k_ok);
    }
    // The device goes before the direct3d object and the window it was created on. Both counts
    // must reach zero, so a test has to release the surfaces, buffers and textures it obtained,
    // since those keep the device alive.
    void TearDown() override
    {
        // Null when creation failed, or when the test released the device itself and cleared the
        // pointer.
        if (m_device) {
            EXPECT_EQ(m_device->release(), 0u);
        }
        EXPECT_EQ(m_d3d->release(), 0u);
        m_window.reset();
        null::restore_default();
    }

    window_handle fake_window() const { return m_window->handle(); }

    // Gives the null back-end's view of the fixture's device: the recorded clears, draws, resets
    // and scenes, and the switches that script a device loss.
    null::device_control& control() { return null::control(*m_device); }

    std::unique_ptr<d3d9_test::test_window> m_window;
    direct3d* m_d3d = nullptr;
    device* m_device = nullptr;
    // create_device writes the resolved size and format back into this, so it holds more after
    // SetUp than windowed_params put in.
    present_parameters m_params;
};

TEST_F(null_device_test, a_zero_back_buffer_takes_the_client_size_and_the_desktop_format)
{
    // The zeros from windowed_params were replaced by the client size of the 800 x 600 window, and
    // the format by that of the default desktop.
    EXPECT_EQ(m_params.m_back_buffer_width, 800u);
    EXPECT_EQ(m_params.m_back_buffer_height, 600u);
    EXPECT_EQ(m_params.m_back_buffer_format, format::k_x8r8g8b8);
    viewport vp;
    m_device->get_viewport(vp);
    EXPECT_EQ(vp, (viewport{0, 0, 800, 600, 0.0f, 1.0f}));
    std::uint32_t z = 0;
    m_device->get_render_state(render_state::k_z_enable, z);
    // Depth testing starts on because the parameters asked for an automatic depth-stencil surface;
    // the reset test sees 0 here when they do not.
    EXPECT_EQ(z, 1u);
}

TEST_F(null_device_test, creation_checks_behaviour_flags_and_scripted_failures)
{
    device* d = nullptr;
    present_parameters p = windowed_params();
    // A pure device still needs a vertex processing flag, and that flag cannot be the software
    // one, as the next call shows. The third call fails on the adapter, since the default setup
    // has adapter 0 but no adapter 1.
    EXPECT_EQ(m_d3d->create_device(0, device_type::k_hal, fake_window(), k_create_pure_device, p, &d),
              k_err_invalid_call);
    EXPECT_EQ(m_d3d->create_device(0, device_type::k_hal, fake_window(),
                                   k_create_pure_device | k_create_software_vertex_processing, p, &d),
              k_err_invalid_call);
    EXPECT_EQ(m_d3d->create_device(1, device_type::k_hal, fake_window(), k_create_mixed_vertex_processing, p, &d),
              k_err_invalid_call);
    // The parameters and flags of the next call are valid, so the code it returns can come from
    // the script alone. The fixture's own device already exists and is unaffected; TearDown
    // removes the script.
    null::current().m_create_device_result = k_err_not_available;
    EXPECT_EQ(m_d3d->create_device(0, device_type::k_hal, fake_window(), k_create_mixed_vertex_processing, p, &d),
              k_err_not_available);
    // None of the refused calls wrote a device through the out pointer.
    EXPECT_EQ(d, nullptr);
}

TEST_F(null_device_test, reset_waits_for_default_pool_resources)
{
    // One buffer per pool, both alive during the first reset, so that releasing just one of them
    // shows which was in the way.
    vertex_buffer* def = nullptr;
    vertex_buffer* managed = nullptr;
    ASSERT_EQ(m_device->create_vertex_buffer(64, k_usage_dynamic | k_usage_write_only, 0, pool::k_default, &def),
              k_ok);
    ASSERT_EQ(m_device->create_vertex_buffer(64, 0, 0, pool::k_managed, &managed), k_ok);

    present_parameters p = windowed_params();
    // A refused reset is not without effect: the device moves to the not-reset state, and present
    // fails as lost until a later reset succeeds.
    EXPECT_EQ(m_device->reset(p), k_err_invalid_call);
    EXPECT_EQ(m_device->test_cooperative_level(), k_err_device_not_reset);
    EXPECT_EQ(m_device->present(nullptr, nullptr, nullptr, nullptr), k_err_device_lost);

    // With the default-pool buffer gone the reset succeeds although the managed buffer is still
    // held, so managed resources may live across a reset.
    def->release();
    EXPECT_EQ(m_device->reset(p), k_ok);
    EXPECT_EQ(m_device->test_cooperative_level(), k_ok);
    managed->release();
}

TEST_F(null_device_test, a_held_back_buffer_blocks_reset)
{
    // The back buffer belongs to the device, yet a reference taken by the caller blocks a reset
    // just as a default-pool resource does. Code that fetches it must release it before resetting.
    surface* back = nullptr;
    ASSERT_EQ(m_device->get_back_buffer(0, 0, back_buffer_type::k_mono, &back), k_ok);
    present_parameters p = windowed_params();
    EXPECT_EQ(m_device->reset(p), k_err_invalid_call);
    back->release();
    EXPECT_EQ(m_device->reset(p), k_ok);
}

TEST_F(null_device_test, reset_restores_the_default_state)
{
    surface* target = nullptr;
    ASSERT_EQ(m_device->create_render_target(16, 16, format::k_a8r8g8b8, multisample_type::k_none, 0, false,
                                             &target),
              k_ok);
    ASSERT_EQ(m_device->set_render_target(0, target), k_ok);
    viewport vp;
    // Binding a render target also sets the viewport to the target's full size, here 16 wide
    // instead of 800.
    m_device->get_viewport(vp);
    EXPECT_EQ(vp.m_width, 16u);
    m_device->set_render_state(render_state::k_cull_mode, static_cast<std::uint32_t>(cull::k_none));
    // The device's binding now keeps the target alive. The reset below still succeeds, because it
    // drops the device's own bindings and is blocked by references callers hold.
    target->release();

    // Changes both the size and the depth request, so the checks after the reset can tell new
    // values from ones left over.
    present_parameters p = windowed_params(false);
    p.m_back_buffer_width = 320;
    p.m_back_buffer_height = 200;
    ASSERT_EQ(m_device->reset(p), k_ok);

    surface* current = nullptr;
    surface* back = nullptr;
    m_device->get_render_target(0, &current);
    m_device->get_back_buffer(0, 0, back_buffer_type::k_mono, &back);
    // After the reset, target 0 is the new back buffer again. Both getters hand out a reference,
    // so the same surface has to be released twice.
    EXPECT_EQ(current, back);
    surface_desc desc;
    back->get_desc(desc);
    EXPECT_EQ(desc.m_width, 320u);
    current->release();
    back->release();
    std::uint32_t cull_mode = 0;
    std::uint32_t z = 0;
    m_device->get_render_state(render_state::k_cull_mode, cull_mode);
    m_device->get_render_state(render_state::k_z_enable, z);
    // The culling mode set before the reset is gone. Depth testing is now off and no depth-stencil
    // surface is bound, because these parameters did not ask for one.
    EXPECT_EQ(cull_mode, static_cast<std::uint32_t>(cull::k_ccw));
    EXPECT_EQ(z, 0u);
    surface* depth = nullptr;
    EXPECT_EQ(m_device->get_depth_stencil_surface(&depth), k_err_not_found);
}

TEST_F(null_device_test, scripted_loss)
{
    // Loss has two stages. While the device is lost even a reset is refused; once it is
    // resettable, test_cooperative_level changes its answer and a reset brings the device back.
    control().lose();
    EXPECT_EQ(m_device->test_cooperative_level(), k_err_device_lost);
    EXPECT_EQ(m_device->present(nullptr, nullptr, nullptr, nullptr), k_err_device_lost);
    present_parameters p = windowed_params();
    EXPECT_EQ(m_device->reset(p), k_err_device_lost);
    control().make_resettable();
    EXPECT_EQ(m_device->test_cooperative_level(), k_err_device_not_reset);
    EXPECT_EQ(m_device->reset(p), k_ok);
    EXPECT_EQ(m_device->test_cooperative_level(), k_ok);
    // The two records differ: m_reset_calls counts both attempts, while m_resets holds just the
    // one that succeeded.
    EXPECT_EQ(control().m_resets.size(), 1u);
    EXPECT_EQ(control().m_reset_calls, 2u);
}

TEST_F(null_device_test, objects_keep_their_device_alive)
{
    texture* t = nullptr;
    // Zero levels asks for the full chain: 8, 4, 2 and 1 make four levels, and level 2 is 8 >> 2 =
    // 2 texels wide.
    ASSERT_EQ(m_device->create_texture(8, 8, 0, 0, format::k_a8r8g8b8, pool::k_managed, &t), k_ok);
    EXPECT_EQ(t->get_level_count(), 4u);
    surface* level = nullptr;
    ASSERT_EQ(t->get_surface_level(2, &level), k_ok);
    surface_desc desc;
    level->get_desc(desc);
    EXPECT_EQ(desc.m_width, 2u);

    // The fixture's reference is given up here, and the one that remains is held on behalf of the
    // texture. Clearing m_device stops TearDown from releasing it again.
    EXPECT_EQ(m_device->release(), 1u);
    m_device = nullptr;
    EXPECT_EQ(t->release(), 1u);  // the level's reference is the texture's
    device* d = nullptr;
    // The device can still be reached through the level after the test dropped its own pointers.
    // get_device adds a reference, so releasing it leaves 1; the level's release then frees the
    // texture and with it the device.
    ASSERT_EQ(level->get_device(&d), k_ok);
    EXPECT_EQ(d->release(), 1u);
    EXPECT_EQ(level->release(), 0u);
}

TEST_F(null_device_test, a_bound_texture_outlives_its_last_reference)
{
    texture* t = nullptr;
    ASSERT_EQ(m_device->create_texture(4, 4, 1, 0, format::k_a8r8g8b8, pool::k_managed, &t), k_ok);
    // The binding keeps the texture alive without showing in its public count, so release returns
    // 0 while the object still exists. get_texture then hands out a fresh reference to it.
    m_device->set_texture(0, t);
    EXPECT_EQ(t->release(), 0u);
    base_texture* bound = nullptr;
    ASSERT_EQ(m_device->get_texture(0, &bound), k_ok);
    EXPECT_EQ(bound->get_level_count(), 1u);
    bound->release();
    // Unbinding lets go of the texture, whose count is already back at zero.
    m_device->set_texture(0, nullptr);
}

TEST_F(null_device_test, surface_lock_rules)
{
    surface* plain = nullptr;
    ASSERT_EQ(m_device->create_offscreen_plain_surface(8, 4, format::k_a8r8g8b8, pool::k_system_mem, &plain), k_ok);
    locked_rect lr;
    // The right edge is 9 on a surface 8 wide. A rectangle that reaches outside is refused, not
    // clipped.
    const rect outside{0, 0, 9, 4};
    EXPECT_EQ(plain->lock_rect(lr, &outside, 0), k_err_invalid_call);
    const rect part{2, 1, 4, 3};
    ASSERT_EQ(plain->lock_rect(lr, &part, 0), k_ok);
    // The pitch is that of the whole surface, 8 texels of 4 bytes, even though the locked part is
    // 2 wide. m_bits, however, points at the part's own corner.
    EXPECT_EQ(lr.m_pitch, 32);
    locked_rect again;
    // A surface holds one lock at a time, and an unlock without a lock is refused as well.
    EXPECT_EQ(plain->lock_rect(again, nullptr, 0), k_err_invalid_call);
    static_cast<std::uint32_t*>(lr.m_bits)[0] = 0xAABBCCDDu;
    EXPECT_EQ(plain->unlock_rect(), k_ok);
    EXPECT_EQ(plain->unlock_rect(), k_err_invalid_call);
    ASSERT_EQ(plain->lock_rect(lr, nullptr, k_lock_read_only), k_ok);
    // The write went to the first texel of the part at (2, 1), which in the full lock is element 1
    // * 8 + 2 = 10.
    EXPECT_EQ(static_cast<const std::uint32_t*>(lr.m_bits)[1 * 8 + 2], 0xAABBCCDDu);
    plain->unlock_rect();
    plain->release();

    surface* target = nullptr;
    ASSERT_EQ(m_device->create_render_target(2, 2, format::k_a8r8g8b8, multisample_type::k_none, 0, false,
                                             &target),
              k_ok);
    // The target was created with its lockable argument false, so its texels have to be read
    // through get_render_target_data. A default-pool texture without dynamic usage is refused in
    // the same way below.
    EXPECT_EQ(target->lock_rect(lr, nullptr, 0), k_err_invalid_call);
    target->release();

    texture* fixed = nullptr;
    ASSERT_EQ(m_device->create_texture(4, 4, 1, 0, format::k_a8r8g8b8, pool::k_default, &fixed), k_ok);
    EXPECT_EQ(fixed->lock_rect(0, lr, nullptr, 0), k_err_invalid_call);
    fixed->release();
}

TEST_F(null_device_test, buffer_lock_rules)
{
    index_buffer* ib = nullptr;
    // An index buffer takes an index format; a colour format is refused even though its elements
    // are also 16 bits wide.
    EXPECT_EQ(m_device->create_index_buffer(12, 0, format::k_r5g6b5, pool::k_managed, &ib), k_err_invalid_call);
    ASSERT_EQ(m_device->create_index_buffer(12, 0, format::k_index16, pool::k_managed, &ib), k_ok);
    void* bits = nullptr;
    // Offset 8 plus 8 bytes ends at 16, past the 12 bytes of the buffer. The next lock passes a
    // size of 0 at the same offset and is accepted.
    EXPECT_EQ(ib->lock(8, 8, &bits, 0), k_err_invalid_call);
    ASSERT_EQ(ib->lock(8, 0, &bits, 0), k_ok);
    EXPECT_EQ(ib->lock(0, 0, &bits, 0), k_err_invalid_call);
    EXPECT_EQ(ib->unlock(), k_ok);
    EXPECT_EQ(ib->unlock(), k_err_invalid_call);
    index_buffer_desc desc;
    ib->get_desc(desc);
    EXPECT_EQ(desc.m_size, 12u);
    ib->release();
}

TEST_F(null_device_test, clear_checks_its_flags_and_fills_the_viewport)
{
    // No flags at all is refused, and so is a count of one rectangle with no array to read it
    // from.
    EXPECT_EQ(m_device->clear(0, nullptr, 0, 0, 1.0f, 0), k_err_invalid_call);
    EXPECT_EQ(m_device->clear(1, nullptr, k_clear_target, 0, 1.0f, 0), k_err_invalid_call);

    surface* target = nullptr;
    ASSERT_EQ(m_device->create_render_target(4, 4, format::k_x8r8g8b8, multisample_type::k_none, 0, false,
                                             &target),
              k_ok);
    // Must come before set_viewport, since binding a target resets the viewport to its full size.
    // Unbinding the depth surface is what makes the z-buffer flag invalid in the next clear.
    m_device->set_render_target(0, target);
    m_device->set_depth_stencil_surface(nullptr);
    EXPECT_EQ(m_device->clear(0, nullptr, k_clear_target | k_clear_zbuffer, 0, 1.0f, 0), k_err_invalid_call);
    m_device->set_viewport({1, 1, 2, 2, 0.0f, 1.0f});
    // The viewport spans 1 to 3 on both axes and this area spans 0 to 2 across and 0 to 4 down.
    // Their overlap is left 1, top 1, right 2, bottom 3: one column of two pixels.
    const rect area{0, 0, 2, 4};
    ASSERT_EQ(m_device->clear(1, &area, k_clear_target, 0xFF102030u, 1.0f, 0), k_ok);
    // The three refused clears left no record.
    ASSERT_EQ(control().m_clears.size(), 1u);
    ASSERT_EQ(control().m_clears[0].m_rects.size(), 1u);
    const rect clipped = control().m_clears[0].m_rects[0];
    EXPECT_EQ(clipped.m_left, 1);
    EXPECT_EQ(clipped.m_top, 1);
    EXPECT_EQ(clipped.m_right, 2);
    EXPECT_EQ(clipped.m_bottom, 3);

    surface* copy = nullptr;
    ASSERT_EQ(m_device->create_offscreen_plain_surface(4, 4, format::k_x8r8g8b8, pool::k_system_mem, &copy), k_ok);
    ASSERT_EQ(m_device->get_render_target_data(target, copy), k_ok);
    locked_rect lr;
    copy->lock_rect(lr, nullptr, k_lock_read_only);
    const auto* px = static_cast<const std::uint32_t*>(lr.m_bits);
    // The filled pixels are (1, 1) and (1, 2), elements 5 and 9. Element 0 lies outside the
    // viewport and element 10 outside the rectangle, so both keep the zero a new target starts
    // with.
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(px[1 * 4 + 1], 0xFF102030u);
    EXPECT_EQ(px[2 * 4 + 1], 0xFF102030u);
    EXPECT_EQ(px[2 * 4 + 2], 0u);
    copy->unlock_rect();
    copy->release();
    target->release();
}

TEST_F(null_device_test, draws_are_checked_against_the_bound_buffers)
{
    vertex_buffer* vb = nullptr;
    // 36 bytes hold three vertices of 12 bytes, exactly one triangle.
    ASSERT_EQ(m_device->create_vertex_buffer(36, 0, k_fvf_xyz, pool::k_managed, &vb), k_ok);
    EXPECT_EQ(m_device->draw_primitive(primitive_type::k_triangle_list, 0, 1), k_err_invalid_call);  // no scene
    m_device->begin_scene();
    EXPECT_EQ(m_device->draw_primitive(primitive_type::k_triangle_list, 0, 1), k_err_invalid_call);  // no layout
    m_device->set_fvf(k_fvf_xyz);
    EXPECT_EQ(m_device->draw_primitive(primitive_type::k_triangle_list, 0, 1), k_err_invalid_call);  // no stream
    m_device->set_stream_source(0, vb, 0, 12);
    EXPECT_EQ(m_device->draw_primitive(primitive_type::k_triangle_list, 0, 1), k_ok);
    // Starting at vertex 1, the triangle needs vertices 1 to 3, and the last would end at byte 48
    // of 36.
    EXPECT_EQ(m_device->draw_primitive(primitive_type::k_triangle_list, 1, 1), k_err_invalid_call);

    index_buffer* ib = nullptr;
    ASSERT_EQ(m_device->create_index_buffer(6, 0, format::k_index16, pool::k_managed, &ib), k_ok);
    void* bits = nullptr;
    ib->lock(0, 0, &bits, 0);
    // Index 3 names a fourth vertex that the buffer does not have, so the draw with base 0 is
    // refused. A base of -1 brings 3 down to 2, which fits, but sends index 0 to vertex -1.
    const std::uint16_t indices[3] = {0, 1, 3};
    std::memcpy(bits, indices, sizeof indices);
    ib->unlock();
    m_device->set_indices(ib);
    EXPECT_EQ(m_device->draw_indexed_primitive(primitive_type::k_triangle_list, 0, 0, 3, 0, 1), k_err_invalid_call);
    EXPECT_EQ(m_device->draw_indexed_primitive(primitive_type::k_triangle_list, -1, 1, 3, 0, 1), k_err_invalid_call);

    const float triangle[9] = {};
    // Drawing from user memory succeeds and clears stream 0 as a side effect, so the buffer has to
    // be bound again before the next buffered draw.
    EXPECT_EQ(m_device->draw_primitive_up(primitive_type::k_triangle_list, 1, triangle, 12), k_ok);
    EXPECT_EQ(m_device->draw_primitive(primitive_type::k_triangle_list, 0, 1), k_err_invalid_call);  // stream 0 unset
    const std::uint16_t outside[3] = {0, 1, 3};
    // The caller declares three vertices, and index 3 falls outside that range. User memory has no
    // size of its own to check against.
    EXPECT_EQ(m_device->draw_indexed_primitive_up(primitive_type::k_triangle_list, 0, 3, 1, outside,
                                                  format::k_index16, triangle, 12),
              k_err_invalid_call);
    m_device->end_scene();

    // Refused draws are not recorded, so the two entries are the buffered draw and the user-memory
    // draw that returned k_ok.
    ASSERT_EQ(control().m_draws.size(), 2u);
    EXPECT_FALSE(control().m_draws[0].m_user_memory);
    EXPECT_TRUE(control().m_draws[1].m_user_memory);
    EXPECT_EQ(control().m_draws[1].m_fvf, k_fvf_xyz);
    vb->release();
    ib->release();
}

// A draw is checked against the vertices its own run of indices reaches, whatever
// the rest of the buffer holds, and the check follows what later locks write.
TEST_F(null_device_test, indexed_draws_are_checked_against_their_own_run_of_indices)
{
    vertex_buffer* vb = nullptr;
    // Four vertices of 12 bytes, so indices 0 to 3 are in range.
    ASSERT_EQ(m_device->create_vertex_buffer(4 * 12, 0, k_fvf_xyz, pool::k_managed, &vb), k_ok);
    index_buffer* ib = nullptr;
    ASSERT_EQ(m_device->create_index_buffer(24 * 2, k_usage_dynamic | k_usage_write_only, format::k_index16,
                                            pool::k_default, &ib),
              k_ok);
    void* bits = nullptr;
    ASSERT_EQ(ib->lock(0, 0, &bits, k_lock_discard), k_ok);
    std::vector<std::uint16_t> indices(24, 3);
    indices[20] = 40;  // reaches past the four vertices
    std::memcpy(bits, indices.data(), 48);
    ib->unlock();
    m_device->begin_scene();
    m_device->set_fvf(k_fvf_xyz);
    m_device->set_stream_source(0, vb, 0, 12);
    m_device->set_indices(ib);
    // One row of a check: the first index, the number of triangles, and the result expected. A row
    // reads indices m_start_index up to m_start_index + 3 * m_triangles - 1.
    struct draw {
        std::uint32_t m_start_index;
        std::uint32_t m_triangles;
        hresult m_result;
    };
    const auto check = [&](std::initializer_list<draw> draws) {
        for (const draw& d : draws)
            EXPECT_EQ(m_device->draw_indexed_primitive(primitive_type::k_triangle_list, 0, 0, 4, d.m_start_index,
                                                       d.m_triangles),
                      d.m_result)
                << d.m_start_index << " + " << d.m_triangles;
    };
    // Index 20 is the far one. Starting at 0, six triangles read 0 to 17 and pass; 18 + 1 reads 18
    // to 20 and 12 + 3 reads 12 to 20, so both meet it; 21 + 1 starts just after it.
    check({{0, 6, k_ok}, {1, 5, k_ok}, {15, 1, k_ok}, {18, 1, k_err_invalid_call}, {12, 3, k_err_invalid_call},
           {21, 1, k_ok}});
    // NOOVERWRITE over the far index, then a byte lock that puts one back mid-buffer.
    ASSERT_EQ(ib->lock(40, 2, &bits, k_lock_no_overwrite), k_ok);
    const std::uint16_t near_index = 1;
    std::memcpy(bits, &near_index, 2);
    ib->unlock();
    // Reads 12 to 23, across the index just repaired, so a result remembered from before the lock
    // would be wrong here.
    check({{12, 4, k_ok}});
    // The lock starts at an odd byte and straddles two indices: byte 9 is the high byte of index 4
    // and byte 10 the low byte of index 5. Index 4 held 3, so it becomes 0x0103 = 259.
    ASSERT_EQ(ib->lock(9, 2, &bits, 0), k_ok);
    const std::uint8_t far_bytes[2] = {0x01, 0x00};  // index 4 becomes 259, index 5 becomes 0
    std::memcpy(bits, far_bytes, 2);
    ib->unlock();
    // Index 4 is now out of range, which fails the run 3 to 5 but neither 0 to 2 before it nor 6
    // to 23 after it.
    check({{0, 1, k_ok}, {3, 1, k_err_invalid_call}, {6, 6, k_ok}});
    m_device->end_scene();
    m_device->set_indices(nullptr);
    m_device->set_stream_source(0, nullptr, 0, 0);
    vb->release();
    ib->release();
}

TEST_F(null_device_test, show_cursor_gives_whether_the_device_cursor_was_shown)
{
    // The return value is the state before the call, not the one it sets, so the first call to
    // show the cursor gives false and the second gives true.
    EXPECT_FALSE(m_device->show_cursor(false));  // hidden from the start
    EXPECT_FALSE(m_device->show_cursor(true));
    EXPECT_TRUE(m_device->show_cursor(true));
    EXPECT_TRUE(m_device->show_cursor(false));
    EXPECT_FALSE(m_device->show_cursor(false));
}

TEST_F(null_device_test, scenes_do_not_nest)
{
    EXPECT_EQ(m_device->end_scene(), k_err_invalid_call);
    EXPECT_EQ(m_device->begin_scene(), k_ok);
    EXPECT_EQ(m_device->begin_scene(), k_err_invalid_call);
    EXPECT_EQ(m_device->end_scene(), k_ok);
    // The refused second begin_scene added nothing to the count.
    EXPECT_EQ(control().m_scenes, 1u);
}

TEST_F(null_device_test, software_vertex_processing_switches_only_on_a_mixed_device)
{
    // The fixture's device was created for hardware processing alone, so the switch is refused. A
    // mixed device starts in hardware mode and accepts it.
    EXPECT_EQ(m_device->set_software_vertex_processing(true), k_err_invalid_call);
    device* mixed = nullptr;
    present_parameters p = windowed_params();
    ASSERT_EQ(m_d3d->create_device(0, device_type::k_hal, fake_window(), k_create_mixed_vertex_processing, p, &mixed),
              k_ok);
    EXPECT_FALSE(mixed->get_software_vertex_processing());
    EXPECT_EQ(mixed->set_software_vertex_processing(true), k_ok);
    EXPECT_TRUE(mixed->get_software_vertex_processing());
    mixed->release();
}

// Runs without the fixture, so it restores the default setup itself at both ends.
TEST(null_direct3d, scripted_adapter)
{
    null::restore_default();
    // A reference to the live setup: changes made through it after the direct3d object exists
    // still alter what that object answers.
    null::setup& s = null::current();
    s.m_adapters[0].m_modes = {{640, 480, 60, format::k_r5g6b5}, {800, 600, 75, format::k_x8r8g8b8},
                               {640, 480, 72, format::k_r5g6b5}};
    direct3d* d3d = null::create_direct3d();
    EXPECT_EQ(d3d->get_adapter_mode_count(0, format::k_r5g6b5), 2u);
    EXPECT_EQ(d3d->get_adapter_mode_count(0, format::k_a8r8g8b8), 0u);
    display_mode m;
    // Modes are numbered within their format. Index 1 among the k_r5g6b5 modes is the third entry
    // of the list, at 72 Hz, and index 2 is past the end.
    ASSERT_EQ(d3d->enum_adapter_modes(0, format::k_r5g6b5, 1, m), k_ok);
    EXPECT_EQ(m.m_refresh_rate, 72u);
    EXPECT_EQ(d3d->enum_adapter_modes(0, format::k_r5g6b5, 2, m), k_err_invalid_call);
    // An alpha format works as a back buffer over an x8r8g8b8 display, but is refused as the
    // display format itself.
    EXPECT_EQ(d3d->check_device_type(0, device_type::k_hal, format::k_x8r8g8b8, format::k_a8r8g8b8, false), k_ok);
    EXPECT_EQ(d3d->check_device_type(0, device_type::k_hal, format::k_a8r8g8b8, format::k_a8r8g8b8, false),
              k_err_not_available);
    // The format is still supported by itself; it is just refused in combination with a render
    // target, which is why callers have to ask both questions.
    s.m_unmatched_depth_formats = {format::k_d16};
    EXPECT_EQ(d3d->check_device_format(0, device_type::k_hal, format::k_x8r8g8b8, k_usage_depth_stencil,
                                       resource_type::k_surface, format::k_d16),
              k_ok);
    EXPECT_EQ(d3d->check_depth_stencil_match(0, device_type::k_hal, format::k_x8r8g8b8, format::k_x8r8g8b8,
                                             format::k_d16),
              k_err_not_available);
    s.m_display_mode_result = k_err_not_available;
    EXPECT_EQ(d3d->get_adapter_display_mode(0, m), k_err_not_available);
    EXPECT_EQ(d3d->release(), 0u);
    s.m_direct3d_unavailable = true;
    EXPECT_EQ(direct3d_create9(k_sdk_version), nullptr);
    null::restore_default();
}

}  // namespace
