/*
 * Tests the buffer and surface helpers and the two-target frame synchroniser against a null
 * Direct3D device that records draws and locks. Failing helpers must throw with a message that
 * names the helper and the Direct3D error. The synchroniser draws into one small target per frame,
 * reads back the other, then swaps them. It gives up both targets when the device is lost and
 * makes them again on reset; a Direct3D 9 reset fails while such resources are still held.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/render/d3d_helpers.h"
#include "engine/render/gpu_frame_sync.h"
#include "engine/render/surface_scoped_lock.h"
#include "null_device_fixture.h"

namespace vask {
namespace {

using testing::null_device_fixture;

class buffers_test : public null_device_fixture {};

// Locks the whole buffer, as offset 0 and size 0 mean in Direct3D 9, and copies two bytes per
// index. The caller must not ask for more indices than the buffer holds.
std::vector<std::uint16_t> read_indices(d3d9::index_buffer* ib, std::size_t count)
{
    void* bits = nullptr;
    EXPECT_EQ(ib->lock(0, 0, &bits, d3d9::k_lock_read_only), d3d9::k_ok);
    std::vector<std::uint16_t> out(count);
    std::memcpy(out.data(), bits, count * 2);
    ib->unlock();
    return out;
}

TEST_F(buffers_test, vertex_buffers_are_dynamic_and_write_only)
{
    dx9_device& d = make_device();
    auto vb = create_vertex_buffer(d.device(), 160, 0x20242, d3d9::pool::k_default);
    d3d9::vertex_buffer_desc desc;
    vb->get_desc(desc);
    // 0x208 is the dynamic flag 0x200 together with the write-only flag 0x8.
    EXPECT_EQ(desc.m_usage, 0x208u);
    EXPECT_EQ(desc.m_size, 160u);
    EXPECT_EQ(desc.m_fvf, 0x20242u);
    EXPECT_EQ(desc.m_pool, d3d9::pool::k_default);
    try {
        create_vertex_buffer(d.device(), 0, 0, d3d9::pool::k_default);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "create_vertex_buffer: cannot create buffer (D3DERR_INVALIDCALL: Invalid call.)");
    }
}

TEST_F(buffers_test, index_buffers_hold_sixteen_bit_indices)
{
    dx9_device& d = make_device();
    auto ib = create_dynamic_index_buffer(d.device(), 768, 0, d3d9::pool::k_managed);
    d3d9::index_buffer_desc desc;
    ib->get_desc(desc);
    // The helper takes a number of indices, not bytes: 768 x 2 = 1536.
    EXPECT_EQ(desc.m_size, 1536u);
    EXPECT_EQ(desc.m_format, d3d9::format::k_index16);
    EXPECT_EQ(desc.m_pool, d3d9::pool::k_managed);
    EXPECT_THROW(create_dynamic_index_buffer(d.device(), 0, 0, d3d9::pool::k_managed), std::runtime_error);
}

TEST_F(buffers_test, ib_lock_writes_two_triangles_a_quad)
{
    dx9_device& d = make_device();
    auto ib = create_dynamic_index_buffer(d.device(), 12, 0, d3d9::pool::k_managed);
    ib_lock(ib.get(), 2);
    // Quad i uses vertices 4i to 4i + 3, split along the diagonal from its first to its third
    // corner. The second quad therefore repeats the pattern 0, 1, 2, 0, 2, 3 with 4 added.
    EXPECT_EQ(read_indices(ib.get(), 12), (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

TEST_F(buffers_test, ib_lock_counts_in_sixteen_bits_and_refuses_too_many_quads)
{
    dx9_device& d = make_device();
    auto ib = create_dynamic_index_buffer(d.device(), 16385 * 6, 0, d3d9::pool::k_managed);
    ib_lock(ib.get(), 16385);
    const auto all = read_indices(ib.get(), 16385 * 6);
    // Quad 16384 starts at 65536, which wraps to 0.
    EXPECT_EQ(std::vector<std::uint16_t>(all.end() - 6, all.end()), (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));

    auto small = create_dynamic_index_buffer(d.device(), 6, 0, d3d9::pool::k_managed);
    // Two quads need 12 indices and the buffer has 6, so the helper has to refuse before writing
    // past the end.
    EXPECT_THROW(ib_lock(small.get(), 2), std::runtime_error);
}

TEST_F(buffers_test, ib_lock_reports_a_failed_lock)
{
    dx9_device& d = make_device();
    auto ib = create_dynamic_index_buffer(d.device(), 6, 0, d3d9::pool::k_managed);
    void* bits = nullptr;
    // Holds a lock so that the one ib_lock tries to take fails.
    ib->lock(0, 0, &bits, 0);
    try {
        ib_lock(ib.get(), 1);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "ib_lock: Failed to lock index buffer (D3DERR_INVALIDCALL: Invalid call.)");
    }
    // Succeeds only if the failed call left the first lock in place.
    EXPECT_EQ(ib->unlock(), d3d9::k_ok);
}

TEST_F(buffers_test, render_targets_are_small_and_lockable)
{
    dx9_device& d = make_device();
    auto target = create_render_target(d.device());
    d3d9::surface_desc desc;
    target->get_desc(desc);
    EXPECT_EQ(desc.m_width, 2u);
    EXPECT_EQ(desc.m_height, 2u);
    EXPECT_EQ(desc.m_format, d3d9::format::k_a8r8g8b8);
    EXPECT_EQ(desc.m_usage, d3d9::k_usage_render_target);
    surface_scoped_lock lock(target.get(), d3d9::k_lock_read_only);
    // Two pixels of four bytes each make a row of 8 bytes.
    EXPECT_EQ(lock.pitch(), 8);
    EXPECT_NE(lock.bits(), nullptr);
}

TEST_F(buffers_test, surface_scoped_lock_unlocks_and_reports_failure)
{
    dx9_device& d = make_device();
    auto target = create_render_target(d.device());
    { surface_scoped_lock lock(target.get(), 0); }
    d3d9::locked_rect lr;
    // Works only because the scoped lock above released the surface at the end of its block. This
    // plain lock then stays held, which makes the next scoped lock fail.
    ASSERT_EQ(target->lock_rect(lr, nullptr, 0), d3d9::k_ok);
    try {
        surface_scoped_lock again(target.get(), 0);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "surface_scoped_lock: whole surface lock failed (D3DERR_INVALIDCALL: Invalid call.)");
    }
    target->unlock_rect();
}

TEST_F(buffers_test, clear_flags_follow_the_depth_format)
{
    struct row {
        bool m_depth;
        d3d9::format m_format;
        std::uint32_t m_flags;
    };
    const std::uint32_t t = d3d9::k_clear_target;
    const std::uint32_t z = d3d9::k_clear_zbuffer;
    const std::uint32_t s = d3d9::k_clear_stencil;
    // The stencil flag is expected only for formats that have stencil bits. Without automatic
    // depth only the colour target is cleared, even when the format names a stencil.
    const row rows[] = {
        {true, d3d9::format::k_d16, t | z},       {false, d3d9::format::k_d24s8, t},
        {true, d3d9::format::k_d24s8, t | z | s}, {true, d3d9::format::k_d24x8, t | z},
        {true, d3d9::format::k_d15s1, t | z | s}, {true, d3d9::format::k_d24x4s4, t | z | s},
        {true, d3d9::format::k_d24fs8, t | z | s}, {true, d3d9::format::k_d32, t | z},
    };
    dx9_device& d = make_device();
    for (const row& r : rows) {
        // The device is made once, before the loop, so get_clear_flags has to look at the
        // parameters as they are at the time of the call.
        m_factory->present_parameters().m_enable_auto_depth_stencil = r.m_depth;
        m_factory->present_parameters().m_auto_depth_stencil_format = r.m_format;
        EXPECT_EQ(get_clear_flags(d), r.m_flags) << static_cast<std::uint32_t>(r.m_format);
    }
}

class gpu_frame_sync_test : public null_device_fixture {};

TEST_F(gpu_frame_sync_test, targets_exist_while_the_device_works)
{
    dx9_device& d = make_device();
    gpu_frame_sync sync(d);
    ASSERT_TRUE(sync.target(0));
    ASSERT_TRUE(sync.target(1));
    EXPECT_EQ(sync.index(), 0);

    // Each working sync moves the index to the other target, here from 0 to 1.
    sync.sync();  // the other target was never drawn into: returns at once
    EXPECT_EQ(sync.index(), 1);

    d.lose_resources();
    EXPECT_FALSE(sync.target(0));
    EXPECT_FALSE(sync.target(1));
    // With the device lost there is nothing to draw into, so the call does nothing and leaves the
    // index at 1. The reset keeps that index too.
    sync.sync();
    EXPECT_EQ(sync.index(), 1);

    // The Reset only succeeds because the targets were released.
    d.reset_device();
    ASSERT_FALSE(d.lost());
    EXPECT_TRUE(sync.target(0));
    EXPECT_TRUE(sync.target(1));
    EXPECT_EQ(sync.index(), 1);
}

TEST_F(gpu_frame_sync_test, each_sync_draws_one_triangle_into_the_current_target_and_restores_the_device)
{
    dx9_device& d = make_device();
    gpu_frame_sync sync(d);
    d3d9::surface* back = nullptr;
    d3d9::surface* depth = nullptr;
    d.device()->get_back_buffer(0, 0, d3d9::back_buffer_type::k_mono, &back);
    d.device()->get_depth_stencil_surface(&depth);

    for (int frame = 0; frame < 3; ++frame) {
        // Fetched before the call, because sync changes the index and the same expression would
        // then name the other target.
        d3d9::surface* drawn = sync.target(static_cast<std::size_t>(sync.index()));
        sync.sync();
        ASSERT_EQ(control().m_draws.size(), static_cast<std::size_t>(frame + 1));
        const auto& draw = control().m_draws.back();
        EXPECT_EQ(draw.m_target, drawn);
        EXPECT_EQ(draw.m_fvf, d3d9::k_fvf_xyz);
        EXPECT_EQ(draw.m_primitive_count, 1u);
        // The triangle is drawn from the caller's memory, so no vertex buffer has to survive a
        // reset.
        EXPECT_TRUE(draw.m_user_memory);
    }
    d3d9::surface* target = nullptr;
    d3d9::surface* now_depth = nullptr;
    d.device()->get_render_target(0, &target);
    d.device()->get_depth_stencil_surface(&now_depth);
    EXPECT_EQ(target, back);
    EXPECT_EQ(now_depth, depth);
    // Ending a scene fails when none is open, which shows that sync closed the one it used.
    EXPECT_FALSE(d.device()->end_scene() == d3d9::k_ok);
    // Each getter added a reference, so each of the four pointers is released once, even where two
    // name the same surface.
    for (d3d9::surface* s : {back, depth, target, now_depth})
        s->release();
}

// Each sync reads back the target drawn in the previous frame, read-only, so the
// processor waits for that frame only; a Reset makes both targets anew.
TEST_F(gpu_frame_sync_test, each_sync_reads_the_other_target_and_a_reset_makes_new_ones)
{
    dx9_device& d = make_device();
    gpu_frame_sync sync(d);
    for (int frame = 0; frame < 3; ++frame) {
        d3d9::surface* other = sync.target(static_cast<std::size_t>(1 - sync.index()));
        // Emptied for each frame, so that the single lock expected below belongs to this sync.
        control().m_locks.clear();
        sync.sync();
        ASSERT_EQ(control().m_locks.size(), 1u);
        EXPECT_EQ(control().m_locks[0].m_surface, other);
        EXPECT_EQ(control().m_locks[0].m_flags, d3d9::k_lock_read_only);
    }
    // Mark both targets, so that targets made anew are told apart even at the same address.
    for (std::size_t i = 0; i < 2; ++i) {
        d.device()->set_render_target(0, sync.target(i));
        d.device()->clear(0, nullptr, d3d9::k_clear_target, 0xFF112233u, 1.0f, 0);
    }
    d3d9::surface* back = nullptr;
    d.device()->get_back_buffer(0, 0, d3d9::back_buffer_type::k_mono, &back);
    // Puts the back buffer in place again, so the device no longer has target 1 bound when both
    // targets are given up.
    d.device()->set_render_target(0, back);
    back->release();
    const std::int32_t index = sync.index();
    d.lose_resources();
    d.reset_device();
    EXPECT_EQ(sync.index(), index);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(sync.target(i));
        d3d9::locked_rect lr;
        ASSERT_EQ(sync.target(i)->lock_rect(lr, nullptr, d3d9::k_lock_read_only), d3d9::k_ok);
        std::uint32_t first = 0;
        std::memcpy(&first, lr.m_bits, sizeof first);
        sync.target(i)->unlock_rect();
        // The first pixel would still be 0xFF112233 if the old surface had survived; a new one
        // reads 0 on this device.
        EXPECT_EQ(first, 0u) << i;
    }
}

TEST_F(gpu_frame_sync_test, made_while_lost_it_waits_for_the_reset)
{
    dx9_device& d = make_device();
    d.lose_resources();
    // Construction must not fail on a lost device. The targets stay null, sync does nothing, and
    // the reset makes both without further help from the test, so the object has to follow the
    // device from its construction on.
    gpu_frame_sync sync(d);
    EXPECT_FALSE(sync.target(0));
    sync.sync();
    d.reset_device();
    EXPECT_TRUE(sync.target(0));
    EXPECT_TRUE(sync.target(1));
}

TEST_F(gpu_frame_sync_test, leaving_a_working_device_releases_the_targets)
{
    dx9_device& d = make_device();
    { gpu_frame_sync sync(d); }
    d.lose_resources();
    // Fails if the destroyed object had kept a target. It must also have stopped following the
    // device, or the loss and reset would call into an object that is gone.
    EXPECT_NO_THROW(d.reset_device());
}

}  // namespace
}  // namespace vask
