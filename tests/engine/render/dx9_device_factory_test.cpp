/*
 * Runs a device factory against a null Direct3D 9 whose state the tests script, and checks how
 * reported modes, formats and capabilities become presentation parameters, behaviour flags and a
 * device. A test changes d3d9::null::current() before make_factory(), because construction already
 * queries the display mode and chooses flags. The select functions then rewrite the factory's one
 * present_parameters object, and create_device() consumes it. Tests driven by a table rebuild the
 * fixture by hand for every row, so that no row sees the factory of the row before.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <set>
#include <string>

#include "null_device_fixture.h"

namespace vask {
namespace {

using testing::null_device_fixture;
using d3d9::format;

class dx9_device_factory_test : public null_device_fixture {};

TEST_F(dx9_device_factory_test, construction_lists_formats_with_modes_and_sets_windowed_defaults)
{
    dx9_device_factory& f = make_factory();
    ASSERT_EQ(f.adapters().size(), 1u);
    const auto& adapter = *f.adapters()[0];
    EXPECT_EQ(adapter.m_format_count, 2u);
    EXPECT_EQ(adapter.m_modes.at(format::k_x8r8g8b8).size(), 8u);
    // A format without modes has no key at all, so at() on it would throw rather than return an
    // empty list.
    EXPECT_FALSE(adapter.m_modes.contains(format::k_a8r8g8b8));
    EXPECT_EQ(f.desktop_mode(), (d3d9::display_mode{1024, 768, 60, format::k_x8r8g8b8}));

    const d3d9::present_parameters& p = f.present_parameters();
    EXPECT_TRUE(p.m_windowed);
    // Direct3D 9 takes a zero width in windowed mode as the width of the window's client area.
    EXPECT_EQ(p.m_back_buffer_width, 0u);
    EXPECT_EQ(p.m_back_buffer_format, format::k_x8r8g8b8);
    EXPECT_EQ(p.m_back_buffer_count, 1u);
    EXPECT_EQ(p.m_swap_effect, d3d9::swap_effect::k_discard);
    EXPECT_EQ(p.m_presentation_interval, d3d9::k_present_interval_immediate);
    // 0x50 is hardware vertex processing (0x40) together with a pure device (0x10).
    EXPECT_EQ(f.behaviour_flags(), 0x50u);
    EXPECT_FALSE(f.fullscreen());
}

TEST_F(dx9_device_factory_test, a_missing_desktop_mode_is_fatal)
{
    // This must be set before make_factory(), since the factory's construction makes the failing
    // query.
    d3d9::null::current().m_display_mode_result = d3d9::k_err_not_available;
    try {
        make_factory();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "Failed to get current display mode (D3DERR_NOTAVAILABLE: This device does not support the "
                     "queried technique.)");
    }
}

TEST_F(dx9_device_factory_test, behaviour_flags_by_caps)
{
    struct row {
        std::uint32_t m_dev_caps;
        std::uint32_t m_vertex_shader;
        bool m_mixed_allowed;
        std::uint32_t m_flags;
    };
    const std::uint32_t pure = d3d9::k_devcaps_pure_device;
    const std::uint32_t tnl = d3d9::k_devcaps_hw_transform_and_light;
    // In these rows, pure device plus hardware transform with a vertex shader version of at least
    // 1.0 gives 0x50, whatever the mixed setting. Hardware transform alone gives mixed processing,
    // 0x80, if that is allowed. The rest ends at software, 0x20. The third row has both bits but
    // shader version 0.0, so it drops from 0x50 to 0x80.
    const row rows[] = {
        {pure | tnl, d3d9::vertex_shader_version(1, 0), false, 0x50},
        {pure | tnl, d3d9::vertex_shader_version(3, 0), true, 0x50},
        {pure | tnl, d3d9::vertex_shader_version(0, 0), true, 0x80},
        {tnl, d3d9::vertex_shader_version(2, 0), true, 0x80},
        {tnl, d3d9::vertex_shader_version(2, 0), false, 0x20},
        {pure, d3d9::vertex_shader_version(0, 0), true, 0x20},
        {0, d3d9::vertex_shader_version(3, 0), true, 0x20},
    };
    for (const row& r : rows) {
        // Googletest calls these once per test, so the loop repeats them to give the row a fresh
        // fixture. The capabilities are edited afterwards and before the factory is made.
        TearDown();
        SetUp();
        d3d9::caps& c = d3d9::null::current().m_adapters[0].m_caps;
        c.m_dev_caps = r.m_dev_caps;
        c.m_vertex_shader_version = r.m_vertex_shader;
        dx9_device_factory& f = make_factory();
        f.set_mixed_allowed(r.m_mixed_allowed);
        // Construction has already chosen flags, before the mixed setting of this row was known,
        // so the choice has to be made again.
        f.choose_behaviour_flags();
        EXPECT_EQ(f.behaviour_flags(), r.m_flags) << std::hex << r.m_dev_caps << " " << r.m_vertex_shader;
    }
}

TEST_F(dx9_device_factory_test, find_format_by_resolution_prefers_the_lowest_format_then_the_highest_rate)
{
    d3d9::null::setup s = d3d9::null::default_setup();
    // The modes are mixed in format and rate, so neither the first nor the last match in the list
    // is the right answer by accident.
    s.m_adapters[0].m_modes = {
        {1024, 768, 60, format::k_r5g6b5},   {1024, 768, 85, format::k_r5g6b5},   {1024, 768, 60, format::k_x8r8g8b8},
        {1024, 768, 75, format::k_x8r8g8b8}, {800, 600, 100, format::k_x8r8g8b8}, {1024, 768, 70, format::k_a8r8g8b8},
    };
    struct row {
        int m_width;
        int m_height;
        // An upper limit for the rate, not an exact request; -1 means no limit.
        int m_refresh;
        bool m_a8r8g8b8_allowed;
        d3d9::display_mode m_expected;
    };
    // The format is decided before the rate: with A8R8G8B8 allowed, its 70 Hz mode beats the 75 Hz
    // mode of X8R8G8B8. A limit of 74 rules out 75 and leaves 60. A limit of 65 rules out the only
    // A8R8G8B8 mode, so the search moves on to X8R8G8B8 at 60. When nothing fits, as for 800x600
    // where 100 Hz exceeds 85, the result is a default display_mode.
    const row rows[] = {
        {1024, 768, -1, false, {1024, 768, 75, format::k_x8r8g8b8}},
        {1024, 768, 60, false, {1024, 768, 60, format::k_x8r8g8b8}},
        {1024, 768, 74, false, {1024, 768, 60, format::k_x8r8g8b8}},
        {1024, 768, -1, true, {1024, 768, 70, format::k_a8r8g8b8}},
        {1024, 768, 65, true, {1024, 768, 60, format::k_x8r8g8b8}},
        {1024, 768, 59, false, {}},
        {1280, 1024, -1, false, {}},
        {800, 600, 85, false, {}},
    };
    for (const row& r : rows) {
        // The set is built anew in every row, because the format inserted below would otherwise
        // stay allowed in later rows.
        s.m_fullscreen_formats = {format::k_x8r8g8b8, format::k_r5g6b5};
        if (r.m_a8r8g8b8_allowed)
            s.m_fullscreen_formats.insert(format::k_a8r8g8b8);
        TearDown();
        SetUp();
        // The whole set-up is replaced after SetUp() and before make_factory(), so the factory is
        // built on these modes.
        d3d9::null::current() = s;
        EXPECT_EQ(make_factory().find_format_by_resolution(r.m_width, r.m_height, r.m_refresh), r.m_expected)
            << r.m_width << "x" << r.m_height << "@" << r.m_refresh;
    }
}

TEST_F(dx9_device_factory_test, a_format_the_device_refuses_is_skipped)
{
    // The device accepts only R5G6B5 in full screen, so the X8R8G8B8 modes, which would otherwise
    // win, are passed over.
    d3d9::null::current().m_fullscreen_formats = {format::k_r5g6b5};
    EXPECT_EQ(make_factory().find_format_by_resolution(1024, 768, -1),
              (d3d9::display_mode{1024, 768, 75, format::k_r5g6b5}));
}

TEST_F(dx9_device_factory_test, select_fullscreen_and_back_to_windowed)
{
    dx9_device_factory& f = make_factory();
    // No listed mode is 1000x700. The refusal is reported by the return value and leaves the
    // windowed parameters alone.
    EXPECT_FALSE(f.select_fullscreen(1000, 700, -1));
    EXPECT_FALSE(f.fullscreen());
    EXPECT_TRUE(f.present_parameters().m_windowed);

    ASSERT_TRUE(f.select_fullscreen(800, 600, 60));
    // The reference is read again after the later calls without being fetched anew, so those calls
    // must change this same object.
    const d3d9::present_parameters& p = f.present_parameters();
    EXPECT_TRUE(f.fullscreen());
    EXPECT_FALSE(p.m_windowed);
    EXPECT_EQ(p.m_back_buffer_width, 800u);
    EXPECT_EQ(p.m_back_buffer_height, 600u);
    EXPECT_EQ(p.m_back_buffer_format, format::k_x8r8g8b8);
    EXPECT_EQ(p.m_full_screen_refresh_rate_in_hz, 60u);

    // A failed request keeps the full-screen choice that stands.
    EXPECT_FALSE(f.select_fullscreen(1000, 700, -1));
    EXPECT_TRUE(f.fullscreen());
    EXPECT_EQ(p.m_back_buffer_width, 800u);

    EXPECT_TRUE(f.select_windowed());
    EXPECT_FALSE(f.fullscreen());
    EXPECT_TRUE(p.m_windowed);
    // Going back to windowed clears the 800x600 size and the 60 Hz rate, so nothing of the
    // full-screen mode reaches a windowed device.
    EXPECT_EQ(p.m_back_buffer_width, 0u);
    EXPECT_EQ(p.m_back_buffer_height, 0u);
    EXPECT_EQ(p.m_back_buffer_format, format::k_x8r8g8b8);
    EXPECT_EQ(p.m_full_screen_refresh_rate_in_hz, 0u);
}

TEST_F(dx9_device_factory_test, select_windowed_goes_on_when_the_desktop_format_is_refused)
{
    // No format is accepted for windowed use. Unlike a missing desktop mode, this does not stop
    // the selection.
    d3d9::null::current().m_windowed_formats = {};
    dx9_device_factory& f = make_factory();
    EXPECT_TRUE(f.select_windowed());
    EXPECT_TRUE(f.present_parameters().m_windowed);
}

TEST_F(dx9_device_factory_test, select_depth_stencil_takes_the_best_sixteen_bit_format_without_stencil)
{
    struct row {
        std::set<format> m_supported;
        // Formats the device supports but refuses in combination with the render target.
        std::set<format> m_unmatched;
        format m_expected;  // unknown: none
    };
    // D16 is preferred to its lockable variant, which is the fallback when D16 is unsupported or,
    // as in the fourth row, unmatched. Deeper formats do not count, and D15S1 is left out although
    // it has sixteen bits, because one of them is stencil.
    const row rows[] = {
        {{format::k_d16, format::k_d24s8, format::k_d24x8, format::k_d32}, {}, format::k_d16},
        {{format::k_d16_lockable, format::k_d16}, {}, format::k_d16},
        {{format::k_d16_lockable, format::k_d32}, {}, format::k_d16_lockable},
        {{format::k_d16_lockable, format::k_d16}, {format::k_d16}, format::k_d16_lockable},
        {{format::k_d24s8, format::k_d32, format::k_d15s1}, {}, format::k_unknown},
        {{}, {}, format::k_unknown},
    };
    for (const row& r : rows) {
        TearDown();
        SetUp();
        d3d9::null::current().m_depth_formats = r.m_supported;
        d3d9::null::current().m_unmatched_depth_formats = r.m_unmatched;
        dx9_device_factory& f = make_factory();
        const bool found = f.select_depth_stencil();
        EXPECT_EQ(found, r.m_expected != format::k_unknown);
        // The automatic depth buffer is enabled exactly when a format was found; the format field
        // is only compared in that case.
        EXPECT_EQ(f.present_parameters().m_enable_auto_depth_stencil, found);
        if (found) {
            EXPECT_EQ(f.present_parameters().m_auto_depth_stencil_format, r.m_expected);
        }
    }
}

TEST_F(dx9_device_factory_test, create_device_makes_a_windowed_device_at_the_client_size)
{
    dx9_device_factory& f = make_factory();
    f.select_windowed();
    f.select_depth_stencil();
    // A stale full-screen rate. Direct3D 9 requires zero for a windowed device, so create_device()
    // has to clear it.
    f.present_parameters().m_full_screen_refresh_rate_in_hz = 75;
    m_d3d_device = f.create_device(m_window->handle());
    ASSERT_NE(m_d3d_device, nullptr);
    EXPECT_EQ(f.present_parameters().m_full_screen_refresh_rate_in_hz, 0u);
    // The zero width left by select_windowed() has been replaced by the actual client width.
    EXPECT_EQ(f.present_parameters().m_back_buffer_width, 800u);
    // The getter adds a reference to the surface, which the release at the end gives back.
    d3d9::surface* depth = nullptr;
    ASSERT_EQ(m_d3d_device->get_depth_stencil_surface(&depth), d3d9::k_ok);
    d3d9::surface_desc desc;
    depth->get_desc(desc);
    EXPECT_EQ(desc.m_format, format::k_d16);
    depth->release();
}

TEST_F(dx9_device_factory_test, a_device_that_cannot_be_made_is_fatal)
{
    d3d9::null::current().m_create_device_result = d3d9::k_err_out_of_video_memory;
    dx9_device_factory& f = make_factory();
    try {
        f.create_device(m_window->handle());
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // rfind with position 0 tests for a prefix, so the description after the colon is free to
        // vary.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create Direct3D9 device (D3DERR_OUTOFVIDEOMEMORY: ", 0), 0u)
            << e.what();
    }
}

}  // namespace
}  // namespace vask
