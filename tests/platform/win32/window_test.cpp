/*
 * Drives windows, the message queue, key state, message boxes and events inside one process. The
 * window tests share a procedure that logs each message as its number and first parameter, so "5
 * 0" is a size message with parameter 0. A test usually creates its windows, clears the log, acts,
 * and compares the log with the exact expected sequence. The queue, the log and the key table
 * outlive a single test, so they are emptied or reset around the tests that use them.
 */
#include "platform/win32/detail/sdl_window.h"
#include "platform/win32/key_state.h"
#include "platform/win32/message_box.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"
#include "platform/win32/sync.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace win32;

namespace {

// A window procedure is a plain function pointer and cannot capture a fixture, so the log has to
// be global.
std::vector<std::string> g_seen;

lresult recording_procedure(hwnd w, std::uint32_t m, wparam wp, lparam lp)
{
    // Logging comes before the create check, so a refused creation leaves its entry too.
    g_seen.push_back(std::to_string(m) + " " + std::to_string(wp));
    if (m == k_wm_create) {
        const auto* cs = reinterpret_cast<const create_struct*>(lp);
        // The value 1 is only a marker compared as a pointer and is never dereferenced. Returning
        // -1 makes the creation fail.
        return cs->create_params == reinterpret_cast<void*>(1) ? -1 : 0;
    }
    return def_window_proc(w, m, wp, lp);
}

// Null and the two zeros mean no filter by window or by message number, so the loop ends only when
// nothing is left.
void drain()
{
    msg m;
    while (peek_message(m, nullptr, 0, 0, k_pm_remove)) {
    }
}

class window_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Messages left by an earlier test would otherwise show up in this one's queue.
        drain();
        g_seen.clear();
        wndclassex wc;
        wc.wnd_proc = &recording_procedure;
        // The window memory test relies on exactly four bytes.
        wc.wnd_extra = 4;
        wc.class_name = L"Window_Test";
        m_class = register_class_ex(wc);
        ASSERT_NE(m_class, 0);
    }
    void TearDown() override
    {
        // Windows go first because a class with a live window cannot be unregistered. Some may
        // already have been destroyed by the test; destroying them again just returns false.
        for (hwnd w : m_windows)
            destroy_window(w);
        EXPECT_TRUE(unregister_class(m_class, nullptr));
        drain();
    }

    // Width and height are outer sizes, frame included. Only windows that were really created are
    // remembered for TearDown.
    hwnd make(std::uint32_t style, int width = 400, int height = 300, void* param = nullptr)
    {
        hwnd w = create_window_ex(0, m_class, L"t", style, 10, 20, width, height, get_desktop_window(), nullptr, param);
        if (w)
            m_windows.push_back(w);
        return w;
    }

    atom m_class = 0;
    std::vector<hwnd> m_windows;
};

}  // namespace

TEST_F(window_test, a_class_name_is_registered_once)
{
    wndclassex wc;
    wc.wnd_proc = &recording_procedure;
    wc.class_name = L"window_test";  // names compare without case
    EXPECT_EQ(register_class_ex(wc), 0);
    // The name below is free, so the refusal can only come from the structure size, which differs
    // from the default that SetUp registers with.
    wc.size = 48;
    wc.class_name = L"other";
    EXPECT_EQ(register_class_ex(wc), 0);

    const hwnd w = create_window_ex(0, m_class, L"t", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr);
    EXPECT_FALSE(unregister_class(m_class, nullptr));  // a window of the class is alive
    destroy_window(w);
}

TEST_F(window_test, creation_sends_create_and_can_be_refused)
{
    const hwnd w = make(0);
    ASSERT_TRUE(w);
    EXPECT_EQ(g_seen, std::vector<std::string>{"1 0"});
    EXPECT_FALSE(is_window_visible(w));
    // The procedure answers -1 to the create message, and the caller gets null instead of a
    // window.
    EXPECT_EQ(make(0, 10, 10, reinterpret_cast<void*>(1)), nullptr);

    g_seen.clear();
    EXPECT_TRUE(destroy_window(w));
    EXPECT_EQ(g_seen, std::vector<std::string>{"2 0"});
    EXPECT_FALSE(destroy_window(w));
    EXPECT_FALSE(is_window(w));
}

TEST_F(window_test, window_memory_is_bounded_by_its_extra_bytes)
{
    const hwnd w = make(0);
    // Four extra bytes hold a 32-bit value but not a pointer.
    EXPECT_EQ(set_window_long(w, 0, 0x12345678), 0);
    EXPECT_EQ(get_window_long(w, 0), 0x12345678);
    // Where pointers have eight bytes, the write does not fit into four and must change nothing.
    // The setter returns 0 both for a refusal and for an old value of 0, so the read that follows
    // is the real check.
    EXPECT_EQ(set_window_long_ptr(w, 0, 42), 0);
    EXPECT_EQ(get_window_long(w, 0), 0x12345678);
    // Offset 4 is the first one past the extra bytes.
    EXPECT_EQ(get_window_long(w, 4), 0);

    wndclassex wc;
    wc.wnd_proc = &recording_procedure;
    wc.wnd_extra = sizeof(void*);
    wc.class_name = L"pointer_sized";
    const atom pointer_class = register_class_ex(wc);
    const hwnd p = create_window_ex(0, pointer_class, L"p", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr);
    // A real address fills the pointer width, so a value cut to 32 bits would normally not compare
    // equal.
    const auto value = reinterpret_cast<std::intptr_t>(&wc);
    set_window_long_ptr(p, 0, value);
    EXPECT_EQ(get_window_long_ptr(p, 0), value);
    destroy_window(p);
    unregister_class(pointer_class, nullptr);
}

TEST_F(window_test, outer_and_client_sizes_by_style)
{
    struct row {
        std::uint32_t style;
        int frame_width;  // outer minus client
        int frame_height;
    };
    // With an outer size of 400 by 300, the caption style leaves a client area of 394 by 271 and
    // the overlapped style one of 384 by 261.
    const row rows[] = {
        {0, 0, 0},
        {k_ws_caption | k_ws_sysmenu | k_ws_minimizebox, 6, 29},
        {k_ws_overlappedwindow, 16, 39},
    };
    for (const auto& r : rows) {
        const hwnd w = make(r.style);
        rect outer, client;
        get_window_rect(w, outer);
        get_client_rect(w, client);
        EXPECT_EQ(outer.right - outer.left - client.right, r.frame_width) << r.style;
        EXPECT_EQ(outer.bottom - outer.top - client.bottom, r.frame_height) << r.style;
        // Growing the client size by the frame must lead back to the outer size, so both
        // calculations have to agree on the frame.
        rect adjusted{0, 0, client.right, client.bottom};
        adjust_window_rect_ex(adjusted, r.style, false, 0);
        EXPECT_EQ(adjusted.right - adjusted.left, 400) << r.style;
        EXPECT_EQ(adjusted.bottom - adjusted.top, 300) << r.style;
    }
}

TEST_F(window_test, moving_to_a_new_size_sends_size_and_calls_the_hook)
{
    const hwnd w = make(0);
    std::vector<std::string> hook_calls;
    set_client_size_hook(w, [&](int width, int height) {
        hook_calls.push_back(std::to_string(width) + "x" + std::to_string(height));
    });
    g_seen.clear();
    // The position changes from 10, 20 to 50, 60, but only a change of size is reported.
    move_window(w, 50, 60, 400, 300, true);  // same size: no message
    EXPECT_TRUE(g_seen.empty());
    move_window(w, 50, 60, 640, 480, true);
    EXPECT_EQ(g_seen, std::vector<std::string>{"5 0"});
    EXPECT_EQ(hook_calls, std::vector<std::string>{"640x480"});
    rect outer;
    get_window_rect(w, outer);
    EXPECT_EQ(outer.left, 50);
    // The bottom edge is the top plus the new height: 60 + 480 = 540.
    EXPECT_EQ(outer.bottom, 540);
}

TEST_F(window_test, showing_activates_and_minimising_reports_its_size)
{
    const hwnd a = make(k_ws_caption);
    const hwnd b = make(k_ws_caption);
    g_seen.clear();
    // The return value tells whether the window was visible before, and a new one without the
    // visible style was not.
    EXPECT_FALSE(show_window(a, k_sw_showdefault));
    EXPECT_EQ(get_foreground_window(), a);
    EXPECT_EQ(g_seen, std::vector<std::string>{"6 1"});

    g_seen.clear();
    show_window(b, k_sw_show);
    EXPECT_EQ(get_foreground_window(), b);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"6 0", "6 1"}));  // a loses, b gains

    g_seen.clear();
    show_window(b, k_sw_minimize);
    EXPECT_TRUE(is_iconic(b));
    // Minimising the active window leaves none in front; the other visible window does not take
    // over.
    EXPECT_EQ(get_foreground_window(), nullptr);
    // The size message, with 1 for minimised, comes before the loss of activation.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"5 1", "6 0"}));
    g_seen.clear();
    show_window(b, k_sw_restore);
    EXPECT_FALSE(is_iconic(b));
    EXPECT_EQ(g_seen, (std::vector<std::string>{"5 0", "6 1"}));
}

TEST_F(window_test, close_and_alt_f4_destroy_the_window)
{
    const hwnd a = make(0);
    const hwnd b = make(0);
    // The recording procedure passes the message on, and the default handling of a close is to
    // destroy the window.
    send_message(a, k_wm_close, 0, 0);
    EXPECT_FALSE(is_window(a));
    send_message(b, k_wm_syskeydown, k_vk_f4, make_lparam(1, k_kf_altdown));
    EXPECT_FALSE(is_window(b));
    send_message(b, k_wm_close, 0, 0);  // a message to a gone window is dropped
}

TEST_F(window_test, the_queue_keeps_order_filters_and_ends_with_quit)
{
    const hwnd w = make(0);
    // Quit is posted first on purpose: it must still be delivered after everything queued later.
    post_quit_message(3);
    post_message(w, k_wm_user, 1, 0);
    post_message(w, k_wm_keydown, k_vk_return, 0);
    post_message(w, k_wm_user, 2, 0);

    msg m;
    // The filter finds the key message behind the first user message, and leaving it queued keeps
    // the order for the reads below.
    ASSERT_TRUE(peek_message(m, nullptr, k_wm_keydown, k_wm_keydown, k_pm_noremove));
    EXPECT_EQ(m.message, k_wm_keydown);
    ASSERT_TRUE(peek_message(m, nullptr, 0, 0, k_pm_remove));
    EXPECT_EQ(m.w_param, 1u);
    ASSERT_TRUE(peek_message(m, nullptr, 0, 0, k_pm_remove));
    EXPECT_TRUE(translate_message(m));  // Enter gives its character ahead of the queued messages
    ASSERT_TRUE(peek_message(m, nullptr, 0, 0, k_pm_remove));
    EXPECT_EQ(m.message, k_wm_char);
    EXPECT_EQ(m.w_param, 13u);
    g_seen.clear();
    // Dispatch calls the window's procedure directly; 258 is the character message and 13 the
    // carriage return.
    dispatch_message(m);
    EXPECT_EQ(g_seen, std::vector<std::string>{"258 13"});
    ASSERT_TRUE(peek_message(m, nullptr, 0, 0, k_pm_remove));
    EXPECT_EQ(m.w_param, 2u);

    // Quit comes last, and once.
    EXPECT_EQ(get_message(m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, k_wm_quit);
    EXPECT_EQ(m.w_param, 3u);
    // Quit was used up by the read above and is not produced again.
    EXPECT_FALSE(peek_message(m, nullptr, 0, 0, k_pm_remove));
    EXPECT_FALSE(post_message(reinterpret_cast<hwnd>(std::uintptr_t{8}), k_wm_user, 0, 0));
}

TEST(key_state, follows_key_events_with_generic_codes_and_toggles)
{
    // The key table is shared by the process, so the test starts from all keys up.
    std::uint8_t keys[256] = {};
    set_keyboard_state(keys);
    note_key_event(k_vk_rshift, true);
    // An event for one side also drives the generic shift code. The high bit, 0x8000, means the
    // key is down.
    EXPECT_EQ(get_async_key_state(k_vk_shift), static_cast<std::int16_t>(0x8000));
    EXPECT_EQ(get_async_key_state(k_vk_rshift), static_cast<std::int16_t>(0x8000));
    EXPECT_EQ(get_async_key_state(k_vk_lshift), 0);
    note_key_event(k_vk_lshift, true);
    note_key_event(k_vk_rshift, false);
    EXPECT_NE(get_async_key_state(k_vk_shift), 0);  // the left one is still down
    note_key_event(k_vk_lshift, false);
    EXPECT_EQ(get_async_key_state(k_vk_shift), 0);

    note_key_event(k_vk_capital, true);
    note_key_event(k_vk_capital, false);
    EXPECT_EQ(get_key_state(k_vk_capital), 1);  // up, toggled on
    keys[k_vk_control] = 0x80;
    // Setting the table replaces all of it, so the caps toggle from above is lost as well.
    set_keyboard_state(keys);
    EXPECT_NE(get_async_key_state(k_vk_control), 0);
    EXPECT_EQ(get_key_state(k_vk_capital), 0);
    // The table has 256 entries, and a code beyond it reads as up.
    EXPECT_EQ(get_async_key_state(300), 0);
    std::uint8_t none[256] = {};
    set_keyboard_state(none);
}

TEST(message_box, the_null_back_end_writes_the_text_to_stderr)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(message_box(nullptr, L"Failed to load language file", L"Fatal error", k_mb_iconerror | k_mb_setforeground),
              k_idok);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Fatal error: Failed to load language file\n");
}

TEST(events, auto_and_manual_reset)
{
    // The first argument asks for manual reset and the second gives the starting state: this one
    // resets itself and starts unset.
    const handle a = create_event(false, false);
    const handle m = create_event(true, true);
    EXPECT_EQ(wait_for_single_object(a, 0), k_wait_timeout);
    EXPECT_EQ(wait_for_single_object(m, 0), k_wait_object_0);
    EXPECT_EQ(wait_for_single_object(m, 0), k_wait_object_0);  // stays set
    reset_event(m);
    set_event(a);
    const handle both[2] = {m, a};
    // The result adds the index of the event that ended the wait; only the second is set here.
    EXPECT_EQ(wait_for_multiple_objects(2, both, false, k_infinite), k_wait_object_0 + 1);
    EXPECT_EQ(wait_for_single_object(a, 0), k_wait_timeout);  // the wait reset it
    set_event(a);
    // A wait for both that times out must not consume the one already set, since the successful
    // wait below still needs it.
    EXPECT_EQ(wait_for_multiple_objects(2, both, true, 0), k_wait_timeout);
    set_event(m);
    EXPECT_EQ(wait_for_multiple_objects(2, both, true, 0), k_wait_object_0);
    close_handle(a);
    close_handle(m);
    // A closed handle gives a failure, not a timeout, so callers can tell the two apart.
    EXPECT_EQ(wait_for_single_object(a, 0), k_wait_failed);
    EXPECT_FALSE(set_event(a));
    EXPECT_EQ(wait_for_multiple_objects(0, both, false, 0), k_wait_failed);
}
