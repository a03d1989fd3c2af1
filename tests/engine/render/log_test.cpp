/*
 * Checks the exact log text that device setup, window handling, camera drags, the mouse reader and
 * Direct3D errors produce. Each test opens a capture on one channel, runs the action and compares
 * the collected lines, mostly as a whole list, so an extra or reordered line fails too. Where the
 * capture is opened decides what is seen: it comes after the setup whose messages are not wanted.
 */
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/logging.h"
#include "engine/render/camera_drag.h"
#include "engine/render/d3d_error.h"
#include "engine/render/dinput_mouse.h"
#include "log_capture.h"
#include "null_device_fixture.h"
#include "platform/dinput/null_mouse.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"
#include "platform/win32/window.h"

namespace vask {
namespace {

using testing::log_capture;
using testing::null_device_fixture;

class log_test : public null_device_fixture {};

TEST_F(log_test, the_adapter_list_with_twelve_modes_a_line)
{
    d3d9::null::setup& s = d3d9::null::current();
    s.m_adapters[0].m_modes.clear();
    // Rates 60 to 72 make thirteen modes, one more than fits on a line, so the last must wrap.
    for (std::uint32_t rate = 60; rate < 73; ++rate)
        s.m_adapters[0].m_modes.push_back({800, 600, rate, d3d9::format::k_r5g6b5});
    // The adapter list is written while the factory is made, so the null setup must be changed and
    // the capture opened before that.
    log_capture gfx("gfx");
    make_factory();
    const std::vector<std::string> expected{
        "Adapter 0: \\\\.\\DISPLAY1\n",
        "  Description: Null Direct3D 9 adapter\n",
        "  Driver: null\n",
        "  Vertex Shader: 3.0\n",
        "  Pixel Shader: 3.0\n",
        "  Fullscreen Formats: 1\n",
        "D3DFMT_R5G6B5:\n",
        "       800x600@60, 800x600@61, 800x600@62, 800x600@63, 800x600@64, 800x600@65, 800x600@66, 800x600@67, "
        "800x600@68, 800x600@69, 800x600@70, 800x600@71\n",
        "       800x600@72\n",
    };
    EXPECT_EQ(gfx.m_lines, expected);
}

TEST_F(log_test, depth_formats_are_listed_best_first)
{
    // The formats are given out of order on purpose, so the expected listing can only come from
    // sorting. The choice is a separate step: D16 is selected although D32 heads the list.
    d3d9::null::current().m_depth_formats = {
        d3d9::format::k_d16_lockable, d3d9::format::k_d32,   d3d9::format::k_d15s1,  d3d9::format::k_d24s8,
        d3d9::format::k_d24x8,        d3d9::format::k_d24x4s4, d3d9::format::k_d24fs8, d3d9::format::k_d16,
    };
    dx9_device_factory& f = make_factory();
    log_capture gfx("gfx");
    ASSERT_TRUE(f.select_depth_stencil());
    EXPECT_EQ(gfx.m_lines, (std::vector<std::string>{
                               "   Z/Stencil: D3DFMT_D32 D3DFMT_D24FS8 D3DFMT_D24S8 D3DFMT_D24X4S4 D3DFMT_D24X8 "
                               "D3DFMT_D16 D3DFMT_D16_LOCKABLE D3DFMT_D15S1 \n",
                               "Z/Stencil selected: D3DFMT_D16\n",
                           }));
}

TEST_F(log_test, mode_choice_and_device_creation)
{
    dx9_device_factory& f = make_factory();
    log_capture gfx("gfx");
    // A refresh rate of -1 leaves the rate open, and the mode chosen runs at 75.
    f.select_fullscreen(1024, 768, -1);
    EXPECT_TRUE(gfx.contains("dx9_device_factory::find_format_by_resolution(0): 1024 x 768 @ -1 : 4\n"));
    EXPECT_TRUE(gfx.contains("Fullscreen selected: 1024x768@75:D3DFMT_X8R8G8B8:\n"));
    f.select_windowed();
    // Drops the mode messages so that the two lines of device creation can be checked by index.
    gfx.m_lines.clear();
    m_d3d_device = f.create_device(m_window->handle());
    ASSERT_EQ(gfx.m_lines.size(), 2u);
    // The window handle differs from run to run, so only the text before and after it is compared.
    EXPECT_EQ(gfx.m_lines[0].rfind("Created device: fullscreen:0 type:D3DDEVTYPE_HAL hwnd:", 0), 0u);
    EXPECT_NE(gfx.m_lines[0].find(" behaviour_flags_:D3DCREATE_HARDWARE_VERTEXPROCESSING|D3DCREATE_PUREDEVICE\n"),
              std::string::npos);
    EXPECT_EQ(gfx.m_lines[1], "Device created\n");
}

TEST_F(log_test, loss_reset_and_rejected_resize)
{
    dx9_device& d = make_device();
    log_capture gfx("gfx");
    // The scripted answers take the device through loss and then readiness for reset. The later
    // resize asks for 800 x 600, which the back buffer already has, and is turned down.
    control().m_cooperative_sequence = {d3d9::k_err_device_lost, d3d9::k_err_device_not_reset};
    d.check_device();
    d.resize(800, 600);
    EXPECT_EQ(gfx.m_lines, (std::vector<std::string>{
                               "Device lost\n",
                               "Reseting device\n",
                               "reset_device: viewport = {0, 0, 800, 600, 0, 1}\n",
                               "Device restored\n",
                               "resize rejected, backbuffer is (800, 600)\n",
                           }));
}

TEST_F(log_test, a_refused_windowed_format_is_only_logged)
{
    d3d9::null::current().m_windowed_formats.clear();
    dx9_device_factory& f = make_factory();
    log_capture gfx("gfx");
    f.select_windowed();
    EXPECT_EQ(gfx.m_lines, (std::vector<std::string>{"D3DFMT_X8R8G8B8 not supported for windowed\n"}));
}

TEST_F(log_test, window_size_reports_and_destruction)
{
    log_capture debug("debug");
    m_window->send_resize(m_window->handle());
    // The size is read while the window still exists. The logged dimensions are those of the outer
    // rectangle, frame included.
    win32::rect outer;
    win32::get_window_rect(m_window->handle(), outer);
    m_window->destroy();
    win32::msg m;
    // Empties the queue, including the quit message, so that none is left for a later test on this
    // thread.
    while (win32::peek_message(m, nullptr, 0, 0, win32::k_pm_remove)) {
    }
    EXPECT_EQ(debug.m_lines, (std::vector<std::string>{
                                 "send_resize: dimensions (" + std::to_string(outer.right - outer.left) + ", " +
                                     std::to_string(outer.bottom - outer.top) + ")\n",
                                 "WM_DESTROY: posting quit message\n",
                             }));
}

TEST(camera_drag_log, begin_start_cancel_and_accept)
{
    log_capture debug("debug");
    camera c(1, 500);
    camera_drag_controller drag;
    // Beginning a drag only logs its mode. The start is logged by the first update, which fixes
    // the start point; the second update logs nothing, and cancelling reports 3,4 and not the
    // latest 5,6.
    drag.begin_drag(c, drag_controller::k_pan);
    drag.update_drag(3, 4);
    drag.update_drag(5, 6);
    drag.cancel_drag();
    drag.begin_drag(c, drag_controller::k_dolly);
    drag.update_drag(1.5f, -2);
    drag.accept_drag();
    EXPECT_EQ(debug.m_lines, (std::vector<std::string>{
                                 "Begin drag (1)\n",
                                 "Drag started 3,4\n",
                                 "Cancel drag3,4\n",
                                 "Begin drag (2)\n",
                                 "Drag started 1.5,-2\n",
                                 "Accept drag1.5,-2\n",
                             }));
}

TEST_F(log_test, the_mouse_reader_has_logged_its_exit_when_destruction_returns)
{
    dinput::set_null_mouse_script({});
    dinput::direct_input8* input = nullptr;
    ASSERT_EQ(dinput::direct_input8_create(nullptr, dinput::k_directinput_version, dinput::k_iid_idirect_input8w,
                                           &input, nullptr),
              dinput::k_di_ok);
    log_capture debug("debug");
    auto mouse = dinput_mouse::create(input, m_window->handle());
    ASSERT_TRUE(mouse);
    // The line must be there as soon as this returns, with no waiting in the test, so destruction
    // has to wait for the reader thread to finish.
    mouse.reset();
    input->release();
    ASSERT_EQ(debug.m_lines.size(), 1u);
    // The thread number changes between runs, so a pattern stands in for it.
    const std::regex exit_line("Thread 0x[0-9a-f]+ exiting normally \\(dinput_mouse\\)\n");
    EXPECT_TRUE(std::regex_match(debug.m_lines[0], exit_line)) << debug.m_lines[0];
}

TEST(d3d_error_log, the_failure_goes_to_the_error_channel)
{
    log_capture error("error");
    // The same failure must be both thrown and logged, with the name and description of the result
    // code added to the given text.
    EXPECT_THROW(throw_d3d_error(d3d9::k_err_invalid_call, L"Failed to create render target"), std::runtime_error);
    EXPECT_EQ(error.m_lines,
              (std::vector<std::string>{"Failed to create render target (D3DERR_INVALIDCALL: Invalid call.)\n"}));
}

}  // namespace
}  // namespace vask
