/*
 * Tests the buffered mouse against a null DirectInput device. Records fed to the device are read
 * by a thread inside dinput_mouse, turned into events and queued until the test takes them, as a
 * frame would. The other tests cover lost input, which the reader or a later poll recovers, and
 * set-up failures, which give either no mouse or one that reports its input as lost. A script on
 * the null device chooses which call fails, and since it is global it is reset around each test.
 */
#include "engine/render/dinput_mouse.h"

#include "platform/dinput/null_mouse.h"
#include "platform/win32/window.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <thread>

using namespace vask;

namespace {

win32::lresult plain_procedure(win32::hwnd w, std::uint32_t m, win32::wparam wp, win32::lparam lp)
{
    return win32::def_window_proc(w, m, wp, lp);
}

// Waits for the reader thread to reach a state. The limit only keeps a broken
// reader from hanging the run; nothing here measures time.
template <class F>
bool eventually(F done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Supplies a shown window and a DirectInput object for each test. The mouse is a local of the test
// body, so it is gone before TearDown counts the devices left.
class dinput_mouse_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        dinput::set_null_mouse_script({});
        win32::wndclassex wc;
        wc.wnd_proc = &plain_procedure;
        wc.class_name = L"dinput_mouse_test";
        m_class = win32::register_class_ex(wc);
        m_window = win32::create_window_ex(0, m_class, L"w", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr);
        // Acquiring depends on this window being in the foreground, as the test that brings
        // another window to the front shows.
        win32::show_window(m_window, win32::k_sw_show);
        ASSERT_EQ(dinput::direct_input8_create(nullptr, dinput::k_directinput_version, dinput::k_iid_idirect_input8w,
                                               &m_input, nullptr),
                  dinput::k_di_ok);
    }

    void TearDown() override
    {
        m_input->release();
        win32::destroy_window(m_window);
        win32::unregister_class(m_class, nullptr);
        dinput::set_null_mouse_script({});
        EXPECT_EQ(dinput::null_mouse_count(), 0);  // every device released
    }

    // Feeds one input event and waits until the reader has read it.
    static void feed(std::initializer_list<std::pair<std::uint32_t, std::int32_t>> records)
    {
        dinput::null_mouse_input(records);
        ASSERT_TRUE(eventually([] { return dinput::null_mouse_pending_records() == 0; }));
    }

    // Empties the queue, so a second call returns only what has arrived since the first.
    std::vector<mouse_event> take(dinput_mouse& mouse)
    {
        std::vector<mouse_event> events;
        mouse.take_events(events);
        return events;
    }

    win32::atom m_class = 0;
    win32::hwnd m_window = nullptr;
    dinput::direct_input8* m_input = nullptr;
};

}  // namespace

TEST_F(dinput_mouse_test, records_become_events_of_their_kinds)
{
    auto mouse = dinput_mouse::create(m_input, m_window);
    ASSERT_TRUE(mouse);
    EXPECT_FALSE(mouse->input_lost());
    // Poll tells whether events are waiting; nothing has been fed yet.
    EXPECT_FALSE(mouse->poll());

    // The device counts y downward and the events count it upward, so -4 arrives as 4 and the 3
    // below as -3. One feed with two records gives two events in the same order.
    feed({{dinput::k_dimofs_x, 7}, {dinput::k_dimofs_y, -4}});  // right and up
    feed({{dinput::k_dimofs_y, 3}});                           // down
    feed({{dinput::k_dimofs_z, -120}});
    feed({{dinput::k_dimofs_button0, 0x80}});
    feed({{dinput::k_dimofs_button1, 0x80}});
    feed({{dinput::k_dimofs_button7, 0x00}});
    feed({{dinput::k_dimofs_button2, 0x81}});  // only the 0x80 bit counts
    feed({{23, 0x80}});                        // an unknown offset is button 0
    EXPECT_TRUE(mouse->poll());

    // A button event holds the button number in the high 16 bits and the 0x80 pressed bit in the
    // low ones: button 1 pressed is 0x10080, and button 7 released is 0x70000.
    const std::vector<mouse_event> expected = {
        {7, mouse_event::k_x},
        {4, mouse_event::k_y},
        {-3, mouse_event::k_y},
        {-120, mouse_event::k_wheel},
        {0x80, mouse_event::k_button},
        {(1 << 16) | 0x80, mouse_event::k_button},
        {7 << 16, mouse_event::k_button},
        {(2 << 16) | 0x80, mouse_event::k_button},
        {0x80, mouse_event::k_button},
    };
    EXPECT_EQ(take(*mouse), expected);
    EXPECT_FALSE(mouse->poll());
    EXPECT_TRUE(take(*mouse).empty());
}

TEST_F(dinput_mouse_test, a_click_between_frames_arrives_as_press_then_release)
{
    auto mouse = dinput_mouse::create(m_input, m_window);
    ASSERT_TRUE(mouse);
    // Both changes come before one take. Reading just the current button state there would show it
    // released and miss the click.
    feed({{dinput::k_dimofs_button0, 0x80}});
    feed({{dinput::k_dimofs_button0, 0}});
    const std::vector<mouse_event> expected = {{0x80, mouse_event::k_button}, {0, mouse_event::k_button}};
    EXPECT_EQ(take(*mouse), expected);
}

TEST_F(dinput_mouse_test, the_queue_keeps_at_most_256_events)
{
    auto mouse = dinput_mouse::create(m_input, m_window);
    ASSERT_TRUE(mouse);
    // The values run from 0 to 299 and no one takes them meanwhile. The queue keeps the first 256,
    // so its last value is 255 and the later ones are dropped.
    for (int i = 0; i < 300; ++i)
        feed({{dinput::k_dimofs_x, i}});
    const auto events = take(*mouse);
    ASSERT_EQ(events.size(), dinput_mouse::k_queue_capacity);
    EXPECT_EQ(events.back().value, 255);
    // Taking the events made room, so new input is queued again.
    feed({{dinput::k_dimofs_x, 1000}});
    EXPECT_EQ(take(*mouse), (std::vector<mouse_event>{{1000, mouse_event::k_x}}));
}

TEST_F(dinput_mouse_test, losing_the_foreground_and_coming_back_reacquires_at_the_next_poll)
{
    auto mouse = dinput_mouse::create(m_input, m_window);
    ASSERT_TRUE(mouse);
    const win32::hwnd other = win32::create_window_ex(0, m_class, L"other", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr);
    win32::set_foreground_window(other);
    dinput::null_mouse_lose_input();
    // The reader is told of the loss, fails to re-acquire and marks the input lost.
    ASSERT_TRUE(eventually([&] { return mouse->input_lost(); }));
    // Poll tries to acquire again, but the other window is still in front, so the input stays
    // lost.
    mouse->poll();
    EXPECT_TRUE(mouse->input_lost());

    win32::set_foreground_window(m_window);
    mouse->poll();
    EXPECT_FALSE(mouse->input_lost());
    feed({{dinput::k_dimofs_x, 2}});
    EXPECT_EQ(take(*mouse), (std::vector<mouse_event>{{2, mouse_event::k_x}}));
    win32::destroy_window(other);
}

TEST_F(dinput_mouse_test, a_loss_while_in_the_foreground_is_recovered_by_the_reader)
{
    auto mouse = dinput_mouse::create(m_input, m_window);
    ASSERT_TRUE(mouse);
    dinput::null_mouse_lose_input();
    // The reader re-acquires at once; input goes on without a poll.
    ASSERT_TRUE(eventually([&] {
        std::vector<mouse_event> events;
        mouse->take_events(events);
        if (events.empty())
            dinput::null_mouse_input({{dinput::k_dimofs_x, 1}});
        return !events.empty();
    }));
    EXPECT_FALSE(mouse->input_lost());
}

TEST_F(dinput_mouse_test, a_failed_first_acquire_is_retried_by_poll)
{
    dinput::null_mouse_script script;
    // The first acquire, made during create, fails and the next one succeeds. The mouse is still
    // created, marked as lost, and one poll is enough to recover it.
    script.acquire_failures = 1;
    dinput::set_null_mouse_script(script);
    auto mouse = dinput_mouse::create(m_input, m_window);
    ASSERT_TRUE(mouse);
    EXPECT_TRUE(mouse->input_lost());
    mouse->poll();
    EXPECT_FALSE(mouse->input_lost());
}

TEST_F(dinput_mouse_test, create_gives_none_when_the_device_cannot_be_set_up)
{
    struct row {
        const char* name;
        dinput::null_mouse_script script;
    };
    // Each row makes a single set-up step fail. After any of them create must return null and also
    // release the device it had begun to set up, which the count of 0 shows.
    row rows[3];
    rows[0].name = "create_device";
    rows[0].script.create_device = dinput::k_dierr_devicenotreg;
    rows[1].name = "set_data_format";
    rows[1].script.set_data_format = dinput::k_dierr_invalidparam;
    rows[2].name = "set_cooperative_level";
    rows[2].script.set_cooperative_level = dinput::k_dierr_invalidparam;
    for (const auto& r : rows) {
        dinput::set_null_mouse_script(r.script);
        EXPECT_EQ(dinput_mouse::create(m_input, m_window), nullptr) << r.name;
        EXPECT_EQ(dinput::null_mouse_count(), 0) << r.name;
    }
    EXPECT_EQ(dinput_mouse::create(nullptr, m_window), nullptr);
}

TEST_F(dinput_mouse_test, a_reader_that_never_started_is_not_waited_for)
{
    dinput::null_mouse_script script;
    // Unlike the steps in the table above, a failure here still yields a mouse, but one whose
    // input is lost and whose reader does not run.
    script.set_event_notification = dinput::k_dierr_invalidparam;
    dinput::set_null_mouse_script(script);
    auto mouse = dinput_mouse::create(m_input, m_window);
    ASSERT_TRUE(mouse);
    EXPECT_TRUE(mouse->input_lost());
    mouse.reset();  // returns although no thread will ever answer
    EXPECT_EQ(dinput::null_mouse_count(), 0);
}

TEST_F(dinput_mouse_test, a_failed_buffer_size_leaves_the_reader_inert)
{
    dinput::null_mouse_script script;
    script.set_property = dinput::k_dierr_invalidparam;
    dinput::set_null_mouse_script(script);
    auto mouse = dinput_mouse::create(m_input, m_window);
    ASSERT_TRUE(mouse);
    EXPECT_TRUE(mouse->input_lost());
    // Clears the scripted error, so the polls below meet a device that works again apart from the
    // buffer it did not get.
    dinput::set_null_mouse_script({});
    // Acquired without a buffer, the device gives no records.
    mouse->poll();
    EXPECT_FALSE(mouse->poll());
}

TEST_F(dinput_mouse_test, a_reader_thread_that_cannot_start_leaves_an_inert_mouse_and_no_reference)
{
    // A default stack larger than the address space makes every thread start fail.
    pthread_attr_t saved;
    ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    // 2 to the 56th bytes is more than a 64-bit process can map, so the thread's stack cannot be
    // allocated.
    pthread_attr_setstacksize(&huge, std::size_t{1} << 56);
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
    std::unique_ptr<dinput_mouse> mouse;
    // std::thread reports a failed start by throwing std::system_error, so create has to catch it
    // for this to pass.
    EXPECT_NO_THROW(mouse = dinput_mouse::create(m_input, m_window));
    // Restored before the next assertion that could leave the test; otherwise threads started by
    // later tests would fail as well.
    pthread_setattr_default_np(&saved);
    pthread_attr_destroy(&huge);
    pthread_attr_destroy(&saved);
    ASSERT_TRUE(mouse);
    EXPECT_TRUE(mouse->input_lost());
    dinput::null_mouse_input({{dinput::k_dimofs_x, 1}});
    EXPECT_FALSE(mouse->poll());
    mouse.reset();
    EXPECT_EQ(dinput::null_mouse_count(), 0);
}
