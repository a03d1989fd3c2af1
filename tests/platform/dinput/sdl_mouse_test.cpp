/*
 * Sends made-up SDL events through the real window back-end and reads them back as buffered mouse
 * records. Events are only queued when pushed; they reach the mouse when pump runs the message
 * loop, so each check pushes, pumps and then reads. One window and one device with room for 16
 * records serve the whole test, and each step relies on the one before having emptied the buffer.
 * The back-end choice holds for the whole process, so the null one is selected again at the end.
 */
#include "platform/dinput/dinput.h"
#include "platform/win32/backend.h"
#include "platform/win32/detail/sdl_window.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window.h"
#include "tests/support/sdl_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace dinput;
using namespace quillent_test;

namespace {

win32::lresult plain_procedure(win32::hwnd w, std::uint32_t m, win32::wparam wp, win32::lparam lp)
{
    return win32::def_window_proc(w, m, wp, lp);
}

// A null window takes the messages of every window of this thread. The loop runs until none is
// left, so SDL events pushed before the call have been handled when it returns.
void pump()
{
    win32::msg m;
    while (win32::peek_message(m, nullptr, 0, 0, win32::k_pm_remove))
        win32::dispatch_message(m);
}

}  // namespace

// The real mouse is fed by the window service's SDL pump; SDL runs on its
// offscreen driver.
TEST(sdl_mouse, pumped_sdl_events_become_buffered_records)
{
    // The last argument keeps a driver that the environment has already chosen.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    win32::select_backend(win32::backend::k_real);
    win32::wndclassex wc;
    wc.wnd_proc = &plain_procedure;
    wc.class_name = L"sdl_mouse_test";
    const win32::atom cls = win32::register_class_ex(wc);
    const win32::hwnd window =
        win32::create_window_ex(0, cls, L"m", 0, 0, 0, 200, 100, nullptr, nullptr, nullptr);
    if (!window) {
        // FAIL leaves the test at once, so the null back-end has to be restored first for the
        // tests that follow.
        win32::select_backend(win32::backend::k_null);
        FAIL() << "no SDL window could be made on the offscreen driver";
    }
    win32::show_window(window, win32::k_sw_show);
    // Handles the messages caused by showing the window before the mouse is set up and acquired.
    pump();

    direct_input8* input = nullptr;
    ASSERT_EQ(direct_input8_create(nullptr, k_directinput_version, k_iid_idirect_input8w, &input, nullptr), k_di_ok);
    direct_input_device8* mouse = nullptr;
    ASSERT_EQ(input->create_device(k_guid_sys_mouse_em, &mouse, nullptr), k_di_ok);
    ASSERT_EQ(mouse->set_data_format(&k_df_di_mouse), k_di_ok);
    ASSERT_EQ(mouse->set_cooperative_level(window, k_discl_nonexclusive | k_discl_foreground), k_di_ok);
    prop_dword size;
    size.data = 16;
    ASSERT_EQ(mouse->set_property(k_diprop_buffersize, &size.header), k_di_ok);
    ASSERT_EQ(mouse->acquire(), k_di_ok);

    // SDL events name their window by a number, so the window handle has to be mapped to its SDL
    // window first.
    const Uint32 id = SDL_GetWindowID(win32::sdl_window_of(window));
    push_mouse_motion(id, 3, -2);
    push_mouse_button(id, true, SDL_BUTTON_RIGHT);
    push_mouse_wheel(id, -1);
    pump();

    device_object_data data[16];
    std::uint32_t count = 16;
    ASSERT_EQ(mouse->get_device_data(sizeof(device_object_data), data, &count, 0), k_di_ok);
    // Three events give four records, because one motion splits into an x and a y record.
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(data[0].offset, k_dimofs_x);
    EXPECT_EQ(static_cast<std::int32_t>(data[0].data), 3);
    EXPECT_EQ(data[1].offset, k_dimofs_y);
    EXPECT_EQ(static_cast<std::int32_t>(data[1].data), -2);
    EXPECT_EQ(data[2].offset, k_dimofs_button1);
    EXPECT_EQ(data[2].data, 0x80u);
    EXPECT_EQ(data[3].offset, k_dimofs_z);
    // One wheel step counts as 120, so a step of -1 arrives as -120.
    EXPECT_EQ(static_cast<std::int32_t>(data[3].data), -120);

    // A burst of motion in one pump, not waiting for a reader between events,
    // arrives summed before the button record that follows it, which is kept.
    struct burst_case {
        int motions;
        int buttons;  // presses and releases of the left button after the motion
    };
    // Unsummed, 20 motions would need 40 records and overflow the 16 places. Summed, they take
    // two, so the cases give 2 + 1 = 3 and 2 + 2 = 4 records. The first case leaves the button
    // down, and the press that opens the second is still recorded.
    for (const burst_case& c : {burst_case{20, 1}, burst_case{40, 2}}) {
        for (int i = 0; i < c.motions; ++i)
            push_mouse_motion(id, 1, 1);
        for (int i = 0; i < c.buttons; ++i)
            push_mouse_button(id, i % 2 == 0, SDL_BUTTON_LEFT);
        pump();
        count = 16;
        ASSERT_EQ(mouse->get_device_data(sizeof(device_object_data), data, &count, 0), k_di_ok) << c.motions;
        ASSERT_EQ(count, static_cast<std::uint32_t>(2 + c.buttons)) << c.motions;
        EXPECT_EQ(data[0].offset, k_dimofs_x);
        EXPECT_EQ(static_cast<std::int32_t>(data[0].data), c.motions);
        EXPECT_EQ(data[1].offset, k_dimofs_y);
        EXPECT_EQ(static_cast<std::int32_t>(data[1].data), c.motions);
        for (int i = 0; i < c.buttons; ++i) {
            EXPECT_EQ(data[2 + i].offset, k_dimofs_button0) << c.motions;
            EXPECT_EQ(data[2 + i].data, i % 2 == 0 ? 0x80u : 0u) << c.motions;
        }
    }

    // A buffer that cannot take the motion and the button keeps the button; the
    // motion follows once there is room.
    for (int i = 0; i < 15; ++i)
        push_mouse_wheel(id, 1);
    // Wheel steps are not summed, so fifteen of them leave one free place. The motion needs two,
    // for x and y, while the button needs one and takes the last place although it was pushed
    // later.
    push_mouse_motion(id, 5, 7);
    push_mouse_button(id, false, SDL_BUTTON_LEFT);
    pump();
    count = 16;
    ASSERT_EQ(mouse->get_device_data(sizeof(device_object_data), data, &count, 0), k_di_ok);
    ASSERT_EQ(count, 16u);
    EXPECT_EQ(data[15].offset, k_dimofs_button0);
    // No new event is pushed here: pumping again is enough to deliver the motion that was held
    // back.
    pump();
    count = 16;
    ASSERT_EQ(mouse->get_device_data(sizeof(device_object_data), data, &count, 0), k_di_ok);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(static_cast<std::int32_t>(data[0].data), 5);
    EXPECT_EQ(static_cast<std::int32_t>(data[1].data), 7);

    // Losing the focus loses the device.
    push_window_event(id, SDL_WINDOWEVENT_FOCUS_LOST);
    pump();
    count = 16;
    EXPECT_EQ(mouse->get_device_data(sizeof(device_object_data), data, &count, 0), k_dierr_inputlost);
    // The window is no longer in front, so the foreground level keeps the device from being
    // acquired again.
    EXPECT_EQ(mouse->acquire(), k_dierr_otherapphasprio);

    mouse->release();
    input->release();
    win32::destroy_window(window);
    win32::unregister_class(cls, nullptr);
    // Takes the messages left by destroying the window while the real back-end is still the
    // selected one.
    pump();
    win32::select_backend(win32::backend::k_null);
}
