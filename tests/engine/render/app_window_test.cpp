/*
 * Tests how a window turns system messages into calls on its application, mouse, key and hook
 * listeners. A recorder stands in for all four and logs each call as text, so one comparison
 * covers content, order and absence of calls. The application is attached only while run is
 * active; messages sent directly reach the window without it. A test therefore either posts
 * messages and runs the loop for one frame, or sends from inside a frame. Quit messages left in
 * the queue would end a later loop early, so the queue is drained around each window.
 */
#include "engine/render/app_window.h"

#include "platform/win32/cursor.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace vask;

namespace {

// Writes every call it receives into one log, so a test reads the order of calls.
struct recorder : app_listener, mouse_listener, key_listener, message_hook {
    std::vector<std::string> calls;
    std::int32_t window_message_result = 0;
    bool handle_in_hook = false;
    int frames_to_run = 0;
    bool skip = false;
    bool throw_in_frame = false;

    void on_idle() override
    {
        calls.push_back("idle");
        // Throws before any quit is posted, so the exception is what ends the loop.
        if (throw_in_frame)
            throw std::runtime_error("frame");
        // With frames_to_run at 1 the counter drops to 0 and the first frame is also the last. The
        // default of 0 ends the loop after one frame as well.
        if (--frames_to_run <= 0)
            win32::post_quit_message(0);
    }
    void on_resize(int w, int h) override { calls.push_back("resize " + std::to_string(w) + "x" + std::to_string(h)); }
    // The logged kind is 0 for a cursor request, 1 for activation and 2 for a size change, as the
    // expected logs below show. The return value matters for the cursor request, where non-zero
    // means handled.
    std::int32_t on_window_message(int kind, win32::wparam w, win32::lparam) override
    {
        calls.push_back("message " + std::to_string(kind) + " " + std::to_string(w));
        return window_message_result;
    }
    bool skip_frame() override
    {
        calls.push_back("skip?");
        // Skips once and then clears itself; otherwise the loop would never reach a frame and
        // never quit.
        if (skip) {
            skip = false;
            return true;
        }
        return false;
    }
    void on_mouse_move(int x, int y) override { calls.push_back("move " + std::to_string(x) + "," + std::to_string(y)); }
    void on_mouse_button(int b, bool down) override
    {
        calls.push_back("button " + std::to_string(b) + (down ? " down" : " up"));
    }
    void on_key(std::uint32_t vk, win32::lparam, bool down) override
    {
        calls.push_back("key " + std::to_string(vk) + (down ? " down" : " up"));
    }
    win32::lresult pre_handle(win32::hwnd, std::uint32_t message, win32::wparam, win32::lparam, bool& handled) override
    {
        calls.push_back("hook " + std::to_string(message));
        handled = handle_in_hook;
        // An arbitrary, recognisable result; it should reach the sender only when handled is set.
        return 77;
    }
};

// Gives a window and a recorder; run_loop drives messages through app_window::run
// so that the application listener is attached as in the program.
class app_window_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removes whatever an earlier test left in the queue. A leftover quit would end run before
        // the messages under test are seen.
        drain();
        ASSERT_TRUE(m_window.create(nullptr, L"Quillent", 800, 600, false));
        win32::show_window(m_window.handle(), win32::k_sw_showdefault);
    }
    void TearDown() override
    {
        m_window.destroy();
        // Destroying the window posts a quit message, so the queue is emptied after that and not
        // before.
        drain();
    }

    static void drain()
    {
        win32::msg m;
        while (win32::peek_message(m, nullptr, 0, 0, win32::k_pm_remove)) {
        }
    }

    // Posts the messages, then runs the loop for one frame.
    void run_loop(std::initializer_list<win32::msg> messages)
    {
        for (const auto& m : messages)
            win32::post_message(m_window.handle(), m.message, m.w_param, m.l_param);
        // The posted messages are handled before the frame, so their calls come ahead of "skip?"
        // and "idle" in the log. The quit posted by that frame carries exit code 0, which run
        // returns.
        m_app.frames_to_run = 1;
        EXPECT_EQ(m_window.run(m_app), 0);
    }

    // Delivers straight to the window procedure and returns its result, which a posted message
    // cannot do. Outside run the application gets no calls from it.
    win32::lresult send(std::uint32_t message, win32::wparam w = 0, win32::lparam l = 0)
    {
        return win32::send_message(m_window.handle(), message, w, l);
    }

    app_window m_window;
    recorder m_app;
};

// Leaves the window handle unset, since run_loop posts to its own window and uses only the id and
// the two parameters.
win32::msg message(std::uint32_t id, win32::wparam w = 0, win32::lparam l = 0)
{
    win32::msg m;
    m.message = id;
    m.w_param = w;
    m.l_param = l;
    return m;
}

}  // namespace

TEST_F(app_window_test, window_memory_holds_the_object_at_pointer_size)
{
    // The pointer is read back at full width; a 32-bit slot would cut it short in a 64-bit
    // program.
    EXPECT_EQ(win32::get_window_long_ptr(m_window.handle(), 0), reinterpret_cast<std::intptr_t>(&m_window));
    EXPECT_EQ(static_cast<std::uint32_t>(win32::get_window_long(m_window.handle(), win32::k_gwl_style)),
              win32::k_ws_caption | win32::k_ws_sysmenu | win32::k_ws_minimizebox);
}

TEST_F(app_window_test, windowed_resize_reports_the_outer_size)
{
    win32::rect client, outer;
    win32::get_client_rect(m_window.handle(), client);
    win32::get_window_rect(m_window.handle(), outer);
    // The frame makes the two sizes differ; if they were equal, the test could not tell which one
    // is reported.
    EXPECT_LT(client.right, outer.right - outer.left);

    // The message carries 794x571, yet the listener must get 800x600, so the size has to come from
    // the window and not from the message. The resize call comes before the general size message.
    run_loop({message(win32::k_wm_size, win32::k_size_restored, win32::make_lparam(794, 571))});
    const std::vector<std::string> expected = {"resize 800x600", "message 2 0", "skip?", "idle"};
    EXPECT_EQ(m_app.calls, expected);
}

TEST_F(app_window_test, minimising_reports_no_resize_but_tells_the_application)
{
    // A minimised window has no useful size to report, so only "message 2 1" appears, where 1 is
    // the minimised state.
    run_loop({message(win32::k_wm_size, win32::k_size_minimized, 0)});
    const std::vector<std::string> expected = {"message 2 1", "skip?", "idle"};
    EXPECT_EQ(m_app.calls, expected);
}

TEST_F(app_window_test, a_drag_reports_one_resize_at_its_end)
{
    // Between the enter and exit messages each size change is passed on as a message, but the
    // resize call is held back. It comes once, on exit, with the window's real size although the
    // size messages carried 0.
    run_loop({message(win32::k_wm_entersizemove), message(win32::k_wm_size, win32::k_size_restored, 0),
              message(win32::k_wm_size, win32::k_size_restored, 0), message(win32::k_wm_exitsizemove)});
    const std::vector<std::string> expected = {"message 2 0", "message 2 0", "resize 800x600", "skip?", "idle"};
    EXPECT_EQ(m_app.calls, expected);
}

TEST_F(app_window_test, set_client_size_keeps_the_corner_and_reports_the_new_outer_size)
{
    // Moves the window off the origin, so that a corner reset to 0,0 would show. No application is
    // attached yet, so the move itself is not logged.
    win32::move_window(m_window.handle(), 40, 30, 800, 600, true);
    // Calls set_client_size from inside a frame, because only then is a listener attached to
    // receive the resize. It overrides neither on_window_message nor skip_frame, so the log holds
    // resize calls only.
    struct sizer : app_listener {
        app_window& w;
        std::vector<std::string>& calls;
        sizer(app_window& win, std::vector<std::string>& c) : w(win), calls(c) {}
        void on_idle() override
        {
            w.set_client_size(640, 480);
            win32::post_quit_message(0);
        }
        void on_resize(int width, int height) override
        {
            calls.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
        }
    } app{m_window, m_app.calls};
    m_window.run(app);

    win32::rect client, outer;
    win32::get_client_rect(m_window.handle(), client);
    win32::get_window_rect(m_window.handle(), outer);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_EQ(outer.left, 40);
    EXPECT_EQ(outer.top, 30);
    const std::string reported =
        "resize " + std::to_string(outer.right - outer.left) + "x" + std::to_string(outer.bottom - outer.top);
    // Exactly one entry is expected, and it gives the outer size, which is larger than the 640x480
    // asked for.
    EXPECT_EQ(m_app.calls, std::vector<std::string>{reported});
}

TEST_F(app_window_test, input_reaches_the_listeners)
{
    m_window.set_key_listener(&m_app);
    m_window.set_mouse_listener(&m_app);
    // The mouse position is packed with x in the low half and y in the high half. Buttons are
    // numbered 1 for left, 2 for right and 3 for middle; key 32 is the space bar.
    run_loop({message(win32::k_wm_keydown, win32::k_vk_space), message(win32::k_wm_keyup, win32::k_vk_space),
              message(win32::k_wm_mousemove, 0, win32::make_lparam(12, 34)), message(win32::k_wm_lbuttondown),
              message(win32::k_wm_lbuttonup), message(win32::k_wm_rbuttondown), message(win32::k_wm_rbuttonup),
              message(win32::k_wm_mbuttondown), message(win32::k_wm_mbuttonup)});
    const std::vector<std::string> expected = {"key 32 down", "key 32 up",     "move 12,34",   "button 1 down",
                                               "button 1 up", "button 2 down", "button 2 up", "button 3 down",
                                               "button 3 up", "skip?",         "idle"};
    EXPECT_EQ(m_app.calls, expected);
}

TEST_F(app_window_test, unset_listeners_are_skipped)
{
    // The application is attached but no key or mouse listener is set, so the window must tolerate
    // null for both.
    run_loop({message(win32::k_wm_keydown, win32::k_vk_space), message(win32::k_wm_mousemove, 0, 0),
              message(win32::k_wm_lbuttondown)});
    EXPECT_EQ(m_app.calls, (std::vector<std::string>{"skip?", "idle"}));
}

TEST_F(app_window_test, disabled_listeners_leave_only_activation)
{
    m_window.set_key_listener(&m_app);
    m_window.set_mouse_listener(&m_app);
    m_window.set_message_hook(&m_app);
    // Switches off the hook, the input listeners and the size and cursor calls to the application
    // together. Activation still gets through, and the loop goes on asking for frames.
    m_window.set_listeners_enabled(false);
    m_app.window_message_result = 1;
    run_loop({message(win32::k_wm_size, win32::k_size_restored, 0), message(win32::k_wm_keydown, win32::k_vk_space),
              message(win32::k_wm_mousemove, 0, 0), message(win32::k_wm_lbuttondown), message(win32::k_wm_exitsizemove),
              message(win32::k_wm_setcursor, 0, win32::make_lparam(win32::k_htclient, 0)),
              message(win32::k_wm_activate, win32::k_wa_active)});
    const std::vector<std::string> expected = {"message 1 1", "skip?", "idle"};
    EXPECT_EQ(m_app.calls, expected);
}

TEST_F(app_window_test, set_cursor_without_application_returns_zero_without_default_handling)
{
    // Clears the cursor first, so that a non-null cursor later can only come from the default
    // handling.
    win32::set_cursor(nullptr);
    // Outside run no application is attached.
    EXPECT_EQ(send(win32::k_wm_setcursor, 0, win32::make_lparam(win32::k_htclient, win32::k_wm_mousemove)), 0);
    EXPECT_EQ(win32::get_cursor(), nullptr);
    // With the listeners disabled the default sets the class cursor.
    m_window.set_listeners_enabled(false);
    EXPECT_EQ(send(win32::k_wm_setcursor, 0, win32::make_lparam(win32::k_htclient, win32::k_wm_mousemove)), 1);
    EXPECT_EQ(win32::get_cursor(), win32::load_cursor(nullptr, win32::k_idc_arrow));
}

TEST_F(app_window_test, set_cursor_handled_by_the_application_returns_one)
{
    m_app.window_message_result = 1;
    run_loop({message(win32::k_wm_setcursor, 0, win32::make_lparam(win32::k_htclient, 0))});
    // Looks only at the first entry: the cursor request is kind 0 with a zero first parameter.
    EXPECT_EQ(m_app.calls.front(), "message 0 0");
}

TEST_F(app_window_test, set_cursor_with_the_application_attached_is_its_call_or_the_default)
{
    // Sends k_wm_setcursor from inside the loop, where the application is attached.
    struct cursor_application : app_listener {
        win32::hwnd window = nullptr;
        std::int32_t answer = 0;
        // Starts at -1, a value neither case expects, so a frame that never ran would fail the
        // check.
        win32::lresult result = -1;
        void on_idle() override
        {
            result = win32::send_message(window, win32::k_wm_setcursor, 0,
                                         win32::make_lparam(win32::k_htclient, win32::k_wm_mousemove));
            win32::post_quit_message(0);
        }
        void on_resize(int, int) override {}
        std::int32_t on_window_message(int kind, win32::wparam, win32::lparam) override
        {
            return kind == k_set_cursor ? answer : 0;
        }
    };
    struct row {
        std::int32_t answer;
        bool class_cursor_set;  // the default handling ran
    };
    // Both rows must return 1, so the result alone cannot tell them apart. The cursor does: it
    // stays null when the application answers 1, and becomes the class cursor when it answers 0
    // and the default runs.
    for (const row r : {row{1, false}, row{0, true}}) {
        win32::set_cursor(nullptr);
        cursor_application app;
        app.window = m_window.handle();
        app.answer = r.answer;
        m_window.run(app);
        EXPECT_EQ(app.result, 1) << r.answer;
        EXPECT_EQ(win32::get_cursor() != nullptr, r.class_cursor_set) << r.answer;
    }
}

TEST_F(app_window_test, a_handling_hook_takes_the_message)
{
    m_window.set_key_listener(&m_app);
    m_window.set_message_hook(&m_app);
    m_app.handle_in_hook = true;
    // The hook's 77 comes back and the key listener hears nothing. In the second round the hook is
    // still called, but its 77 is dropped and the key goes on to the listener. Message 256 is the
    // key-down message.
    EXPECT_EQ(send(win32::k_wm_keydown, win32::k_vk_space), 77);
    m_app.handle_in_hook = false;
    EXPECT_EQ(send(win32::k_wm_keydown, win32::k_vk_space), 0);
    const std::vector<std::string> expected = {"hook 256", "hook 256", "key 32 down"};
    EXPECT_EQ(m_app.calls, expected);
}

TEST_F(app_window_test, skip_frame_holds_back_the_frame)
{
    m_app.skip = true;
    m_app.frames_to_run = 1;
    m_window.run(m_app);
    // A skipped frame does not call on_idle; the loop comes round and asks again before running
    // the frame.
    EXPECT_EQ(m_app.calls, (std::vector<std::string>{"skip?", "skip?", "idle"}));
}

TEST_F(app_window_test, run_detaches_the_application_and_hook_also_after_an_exception)
{
    m_window.set_message_hook(&m_app);
    m_app.throw_in_frame = true;
    EXPECT_THROW(m_window.run(m_app), std::runtime_error);
    // Drops the calls made during run, so that what follows shows only calls made after it. An
    // entry here would mean that run had left a listener or hook attached, perhaps to an object
    // that no longer exists.
    m_app.calls.clear();
    send(win32::k_wm_size, win32::k_size_restored, 0);
    send(win32::k_wm_activate, win32::k_wa_active);
    EXPECT_TRUE(m_app.calls.empty());
}

TEST_F(app_window_test, closing_destroys_the_window_and_ends_the_loop)
{
    run_loop({message(win32::k_wm_close)});
    // The quit that k_wm_destroy posted ended the loop before the frame.
    EXPECT_EQ(m_app.calls, std::vector<std::string>{});
    EXPECT_FALSE(win32::is_window(m_window.handle()));
}

TEST(app_window, a_second_create_reuses_the_class_and_another_window_object_cannot_register_it)
{
    app_window first;
    ASSERT_TRUE(first.create(nullptr, L"a", 320, 240, false));
    const win32::atom registered = first.class_atom();
    // Destroys only the window and leaves the object and its window class as they are, so the
    // second create finds the class already registered and must keep the same atom.
    win32::destroy_window(first.handle());
    ASSERT_TRUE(first.create(nullptr, L"a", 320, 240, true));
    EXPECT_EQ(first.class_atom(), registered);
    EXPECT_EQ(static_cast<std::uint32_t>(win32::get_window_long(first.handle(), win32::k_gwl_style)), 0u);

    app_window second;
    // The class belongs to the first object until its destroy is called; after that the same
    // create succeeds.
    EXPECT_FALSE(second.create(nullptr, L"b", 320, 240, false));
    first.destroy();
    EXPECT_TRUE(second.create(nullptr, L"b", 320, 240, false));
    second.destroy();
    win32::msg m;
    // Takes out the quit messages posted by the destroyed windows, since no fixture does it for
    // this test.
    while (win32::peek_message(m, nullptr, 0, 0, win32::k_pm_remove)) {
    }
}

TEST(app_window, full_screen_size_reported_equals_the_client_area)
{
    app_window w;
    ASSERT_TRUE(w.create(nullptr, L"f", 1024, 768, true));
    win32::rect client, outer;
    win32::get_client_rect(w.handle(), client);
    win32::get_window_rect(w.handle(), outer);
    // A full-screen window has no frame, so the size reported to listeners is also the drawable
    // size.
    EXPECT_EQ(client.right, outer.right - outer.left);
    EXPECT_EQ(client.bottom, outer.bottom - outer.top);
    w.destroy();
    win32::msg m;
    while (win32::peek_message(m, nullptr, 0, 0, win32::k_pm_remove)) {
    }
}
