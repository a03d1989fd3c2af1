/*
 * Drives a device through loss and reset and counts what its registered resources are told.
 * lose_resources() makes them release their objects and reset_device() resets the device and makes
 * them create again; check_device() chooses between these from the cooperative level, and resize()
 * forces the cycle for a new size. Adding a resource to a working device calls on_reset_device()
 * at once, so a reset count starts at 1 and a full cycle raises both counts by one. While the
 * device is lost, adding or removing a resource calls nothing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/d3d_helpers.h"
#include "engine/render/device_resource.h"
#include "null_device_fixture.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window.h"
#include "tests/support/resizing_application.h"

namespace vask {
namespace {

using testing::null_device_fixture;

// Counts its calls; holds a default-pool render target while the device works, so a
// Reset only succeeds when it was told to release it.
class counting_resource final : public device_resource {
public:
    // Registration can call on_reset_device() before this constructor returns. It stands in the
    // body, where m_device and the other members are already initialised.
    explicit counting_resource(dx9_device& device) : m_device(device) { m_device.add_resource(this); }
    // The device holds a plain pointer to this object, so it has to be taken off the list before
    // the object goes. The target is released by its com_ptr afterwards.
    ~counting_resource() override { m_device.remove_resource(this); }
    void on_lost_device() override
    {
        ++m_lost;
        m_target.reset();
    }
    void on_reset_device() override
    {
        ++m_reset;
        m_target = create_render_target(m_device.device());
    }

    int m_lost = 0;
    int m_reset = 0;
    com_ptr<d3d9::surface> m_target;

private:
    dx9_device& m_device;
};

// Neither registers nor removes itself, so a test decides when it is on the list and may let it
// outlive the device.
class recording_resource final : public device_resource {
public:
    void on_lost_device() override { ++m_lost; }
    void on_reset_device() override { ++m_reset; }
    int m_lost = 0;
    int m_reset = 0;
};

// Stands for a resource whose objects cannot be created: every call to on_reset_device() throws.
class failing_resource final : public device_resource {
public:
    void on_lost_device() override {}
    void on_reset_device() override { throw std::runtime_error("no"); }
};

class dx9_device_test : public null_device_fixture {};

TEST_F(dx9_device_test, a_resource_made_while_the_device_works_is_created_and_released_at_once)
{
    dx9_device& d = make_device();
    counting_resource* r = new counting_resource(d);
    EXPECT_EQ(r->m_reset, 1);
    EXPECT_TRUE(r->m_target);
    EXPECT_EQ(r->m_lost, 0);
    // Destroyed by hand, so that the resource is gone before the cycle below.
    delete r;
    // Its target was released, so nothing keeps a Reset from succeeding.
    d.lose_resources();
    d.reset_device();
    EXPECT_FALSE(d.lost());
}

TEST_F(dx9_device_test, resources_made_or_destroyed_while_lost_are_not_called)
{
    dx9_device& d = make_device();
    counting_resource stays(d);
    d.lose_resources();
    // Registered between loss and reset, so its creation waits until reset_device().
    counting_resource born_lost(d);
    EXPECT_EQ(born_lost.m_reset, 0);
    // Joins and leaves the list within the same loss, so it must not hear of the device at all.
    recording_resource dies_lost;
    d.add_resource(&dies_lost);
    d.remove_resource(&dies_lost);
    EXPECT_EQ(dies_lost.m_lost, 0);
    EXPECT_EQ(dies_lost.m_reset, 0);
    d.reset_device();
    EXPECT_EQ(dies_lost.m_reset, 0);
    EXPECT_EQ(born_lost.m_reset, 1);
    // It had nothing to release, as it was never told to create anything before the reset.
    EXPECT_EQ(born_lost.m_lost, 0);
    EXPECT_EQ(stays.m_lost, 1);
    // One call from registration on the working device and one from the reset.
    EXPECT_EQ(stays.m_reset, 2);
}

// Its objects include another device resource, made and registered while the
// device resets it.
class parent_resource final : public device_resource {
public:
    explicit parent_resource(dx9_device& device) : m_device(device) { m_device.add_resource(this); }
    ~parent_resource() override { m_device.remove_resource(this); }
    // Destroying the child calls remove_resource() from inside lose_resources(), so the device
    // must cope with its list shrinking while it notifies the resources.
    void on_lost_device() override { m_child.reset(); }
    // The child's constructor calls add_resource() while the device is still notifying, so the
    // list can also grow under the loop.
    void on_reset_device() override { m_child = std::make_unique<counting_resource>(m_device); }

    std::unique_ptr<counting_resource> m_child;

private:
    dx9_device& m_device;
};

TEST_F(dx9_device_test, a_resource_registered_during_the_reset_is_reset_too)
{
    dx9_device& d = make_device();
    parent_resource parent(d);
    ASSERT_TRUE(parent.m_child);
    EXPECT_EQ(parent.m_child->m_reset, 1);
    d.lose_resources();
    EXPECT_FALSE(parent.m_child);
    d.reset_device();
    ASSERT_FALSE(d.lost());
    ASSERT_TRUE(parent.m_child);
    // This is a new child, and it must be created exactly once. A count of 2 would mean that both
    // its registration and the running loop had called it.
    EXPECT_EQ(parent.m_child->m_reset, 1);
    EXPECT_TRUE(parent.m_child->m_target);
}

TEST_F(dx9_device_test, a_resource_whose_creation_throws_is_not_kept)
{
    dx9_device& d = make_device();
    failing_resource r;
    // The exception passes through add_resource(), which must leave the list as if the call had
    // not been made.
    EXPECT_THROW(d.add_resource(&r), std::runtime_error);
    d.lose_resources();
    d.reset_device();  // would throw again if r were still registered
    EXPECT_FALSE(d.lost());
}

TEST_F(dx9_device_test, destruction_calls_no_resource)
{
    make_device();
    recording_resource r;
    // No remove_resource() follows, because the device is destroyed first. The single reset call
    // comes from this registration.
    m_device->add_resource(&r);
    m_device.reset();
    EXPECT_EQ(r.m_lost, 0);
    EXPECT_EQ(r.m_reset, 1);
}

TEST_F(dx9_device_test, check_device_follows_the_cooperative_level)
{
    struct row {
        const char* m_name;
        std::vector<d3d9::hresult> m_levels;  // what the device reports, one per call
        bool m_lost;
        int m_lost_calls;
        int m_reset_calls;
    };
    const d3d9::hresult ok = d3d9::k_ok;
    const d3d9::hresult lost = d3d9::k_err_device_lost;
    const d3d9::hresult not_reset = d3d9::k_err_device_not_reset;
    // The counts include the creation at registration, so a reset count of 1 means no reset since.
    // In the fourth row the first report is already "not reset": the resources must still be
    // released before the Reset, which gives one loss and two creations. In the last row the loss
    // is reported three times but the resources are told once.
    const row rows[] = {
        {"working", {ok}, false, 0, 1},
        {"lost, not yet ready", {lost, lost}, true, 1, 1},
        {"lost and at once ready: reset in the same call", {lost, not_reset}, false, 1, 2},
        {"not reset without a loss first", {not_reset, not_reset}, false, 1, 2},
        {"lost over two checks", {lost, lost, lost, not_reset}, false, 1, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.m_name);
        TearDown();
        SetUp();
        dx9_device& d = make_device();
        counting_resource res(d);
        control().m_cooperative_sequence.assign(r.m_levels.begin(), r.m_levels.end());
        // Queries made after the scripted levels run out get the last of them again.
        control().m_cooperative_level = r.m_levels.back();
        // The loop runs until all levels are used up, so a row need not say how many of them one
        // check reads.
        while (!control().m_cooperative_sequence.empty())
            d.check_device();
        EXPECT_EQ(d.lost(), r.m_lost);
        EXPECT_EQ(res.m_lost, r.m_lost_calls);
        EXPECT_EQ(res.m_reset, r.m_reset_calls);
        control().m_cooperative_level = ok;
    }
}

TEST_F(dx9_device_test, a_failed_reset_throws_with_the_error_text)
{
    dx9_device& d = make_device();
    // Queues one result for the next Reset, an error other than a lost device, which must be
    // raised and not waited out.
    control().m_reset_results.push_back(d3d9::k_err_invalid_call);
    d.lose_resources();
    try {
        d.reset_device();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot reset device (D3DERR_INVALIDCALL: Invalid call.)");
    }
    // After the failed Reset the resources are still released, so the device must go on counting
    // as lost.
    EXPECT_TRUE(d.lost());
}

TEST_F(dx9_device_test, a_reset_refused_because_the_device_is_lost_again_waits)
{
    dx9_device& d = make_device();
    counting_resource r(d);
    // The device itself is lost here, so the Reset below is refused with that error. It is a
    // normal state: no exception, no creation call, and a later check_device() completes the
    // cycle.
    control().lose();
    d.lose_resources();
    EXPECT_NO_THROW(d.reset_device());
    EXPECT_TRUE(d.lost());
    EXPECT_EQ(r.m_reset, 1);
    control().make_resettable();
    d.check_device();
    EXPECT_FALSE(d.lost());
    EXPECT_EQ(r.m_reset, 2);
}

TEST_F(dx9_device_test, resize_resets_only_for_another_size)
{
    dx9_device& d = make_device();
    counting_resource r(d);
    const d3d9::present_parameters& params = m_factory->present_parameters();
    ASSERT_EQ(params.m_back_buffer_width, 800u);
    ASSERT_EQ(params.m_back_buffer_height, 600u);

    // Equal to the current back buffer, so no Reset takes place.
    d.resize(800, 600);
    EXPECT_EQ(control().m_reset_calls, 0u);

    // A windowed window reports its outer size, larger than the client area, so
    // every report resets, and the Reset takes the client size.
    m_window->set_client_size(640, 480);
    win32::rect outer;
    win32::get_window_rect(m_window->handle(), outer);
    const int outer_width = outer.right - outer.left;
    const int outer_height = outer.bottom - outer.top;
    // The test rests on the outer size differing from the client size; without a frame the two
    // calls below would prove nothing.
    ASSERT_GT(outer_width, 640);
    d.resize(outer_width, outer_height);
    // The back buffer is 640 wide after the first call, which still differs from the outer width,
    // so the same report resets again.
    d.resize(outer_width, outer_height);
    // Fatal on failure, because the next line indexes the second entry.
    ASSERT_EQ(control().m_resets.size(), 2u);
    EXPECT_EQ(control().m_resets[1].m_back_buffer_width, 640u);
    EXPECT_EQ(params.m_back_buffer_width, 640u);
    EXPECT_EQ(params.m_back_buffer_height, 480u);
    EXPECT_EQ(d.viewport().m_width, 640u);
    EXPECT_EQ(d.viewport().m_height, 480u);
    EXPECT_EQ(r.m_lost, 2);
    // One creation at registration and one for each of the two resets.
    EXPECT_EQ(r.m_reset, 3);
    EXPECT_FALSE(d.lost());
}

TEST_F(dx9_device_test, a_full_screen_device_rejects_the_size_it_has)
{
    // Start-up makes a frameless window of the desktop's size for full screen.
    m_window = std::make_unique<app_window>();
    ASSERT_TRUE(m_window->create(nullptr, L"test", 1024, 768, true));
    dx9_device_factory& f = make_factory();
    // A mode of exactly the window's size, so that back buffer and window agree.
    ASSERT_TRUE(f.select_fullscreen(1024, 768, -1));
    f.select_depth_stencil();
    m_d3d_device = f.create_device(m_window->handle());
    // A style of zero means no frame, so outer and client size are the same. The reported 1024x768
    // then equals the back buffer and resize() has nothing to do.
    EXPECT_EQ(win32::get_window_long(m_window->handle(), win32::k_gwl_style), 0);
    m_device = std::make_unique<dx9_device>(f, m_d3d_device);
    win32::rect outer;
    win32::get_window_rect(m_window->handle(), outer);
    m_device->resize(outer.right - outer.left, outer.bottom - outer.top);
    EXPECT_EQ(control().m_reset_calls, 0u);
}

TEST_F(dx9_device_test, a_resize_of_the_window_resets_the_device_at_its_client_size)
{
    dx9_device& d = make_device();
    counting_resource r(d);
    // The new size comes through the window's own message loop here, not from a direct call to
    // resize().
    quillent_test::resizing_application application(*m_window, d, 1000, 700, 1);
    m_window->run(application);
    EXPECT_EQ(application.m_reports, 1);
    EXPECT_EQ(m_factory->present_parameters().m_back_buffer_width, 1000u);
    EXPECT_EQ(m_factory->present_parameters().m_back_buffer_height, 700u);
    EXPECT_EQ(d.viewport().m_width, 1000u);
    EXPECT_EQ(r.m_reset, 2);
}

TEST_F(dx9_device_test, resize_while_lost_does_not_release_twice)
{
    dx9_device& d = make_device();
    counting_resource r(d);
    // First a plain loss through check_device(), which releases the resource once.
    control().m_cooperative_sequence = {d3d9::k_err_device_lost};
    control().m_cooperative_level = d3d9::k_err_device_lost;
    d.check_device();
    ASSERT_TRUE(d.lost());
    control().make_resettable();
    // The size is new, but the resource has already been released. Only the Reset and the creation
    // are left to do, so the loss count stays at 1.
    d.resize(1000, 700);
    EXPECT_EQ(r.m_lost, 1);
    EXPECT_EQ(r.m_reset, 2);
    EXPECT_FALSE(d.lost());
}

TEST_F(dx9_device_test, the_device_record_follows_the_factory)
{
    dx9_device& d = make_device();
    EXPECT_FALSE(d.mixed_vertex_processing());
    EXPECT_EQ(d.viewport().m_width, 800u);
    TearDown();
    SetUp();
    // Hardware transform without the pure-device bit makes the factory choose mixed vertex
    // processing, and the device reports that choice.
    d3d9::null::current().m_adapters[0].m_caps.m_dev_caps = d3d9::k_devcaps_hw_transform_and_light;
    EXPECT_TRUE(make_device().mixed_vertex_processing());
}

}  // namespace
}  // namespace vask
