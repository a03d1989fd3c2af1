/*
 * Runs a periodic timer that signals an event, on the null backend. The fixture makes a fresh
 * event for each test and resets the null timers before and after it, so that a hold or a scripted
 * failure stays within its test. The tests start a timer with time_set_event, wait on the event to
 * see its ticks, and end it with time_kill_event.
 */
#include "platform/mmio/periodic_timer.h"

#include "platform/win32/backend.h"
#include "platform/win32/sync.h"

#include <gtest/gtest.h>

namespace {

class periodic_timer : public testing::Test {
protected:
    void SetUp() override
    {
        win32::select_backend(win32::backend::k_null);
        mmio::null_timers::reset();
        m_event = win32::create_event(false, false);
    }
    void TearDown() override
    {
        win32::close_handle(m_event);
        mmio::null_timers::reset();
    }
    win32::handle m_event = nullptr;
};

constexpr std::uint32_t k_flags = mmio::k_time_periodic | mmio::k_time_callback_event_set;

TEST_F(periodic_timer, sets_its_event_every_period_until_killed)
{
    const std::uint32_t id = mmio::time_set_event(10, 5, m_event, k_flags);
    ASSERT_NE(id, 0u);
    // The 5000 ms is only an upper limit for a slow machine; with a period of 10 a tick normally
    // ends each wait much sooner.
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_EQ(win32::wait_for_single_object(m_event, 5000), win32::k_wait_object_0);
    EXPECT_EQ(mmio::time_kill_event(id), mmio::k_timerr_noerror);
    // Killing joins the thread: no tick comes afterwards.
    win32::reset_event(m_event);
    // 50 ms covers five periods of 10, so a timer still running would show up here.
    EXPECT_EQ(win32::wait_for_single_object(m_event, 50), win32::k_wait_timeout);
    EXPECT_EQ(mmio::time_kill_event(id), mmio::k_mmsyserr_invalparam);
    EXPECT_EQ(mmio::null_timers::live_count(), 0);
}

TEST_F(periodic_timer, refuses_what_it_does_not_offer)
{
    // Each of these four calls spoils one thing: the event flag, the periodic flag, the delay,
    // then the event handle.
    EXPECT_EQ(mmio::time_set_event(100, 50, m_event, mmio::k_time_periodic), 0u);
    EXPECT_EQ(mmio::time_set_event(100, 50, m_event, mmio::k_time_oneshot | mmio::k_time_callback_event_set), 0u);
    EXPECT_EQ(mmio::time_set_event(0, 50, m_event, k_flags), 0u);
    EXPECT_EQ(mmio::time_set_event(100, 50, nullptr, k_flags), 0u);
    EXPECT_EQ(mmio::time_kill_event(0), mmio::k_mmsyserr_invalparam);
}

TEST_F(periodic_timer, held_null_timers_tick_only_when_fired_and_failures_can_be_scripted)
{
    mmio::null_timers::hold(true);
    const std::uint32_t id = mmio::time_set_event(1, 1, m_event, k_flags);
    ASSERT_NE(id, 0u);
    // Thirty periods pass without a signal, so the hold really stops the ticking.
    EXPECT_EQ(win32::wait_for_single_object(m_event, 30), win32::k_wait_timeout);
    EXPECT_EQ(mmio::null_timers::fire(), 1);
    // A wait of 0 means the event must already be set when fire() returns.
    EXPECT_EQ(win32::wait_for_single_object(m_event, 0), win32::k_wait_object_0);
    EXPECT_EQ(mmio::time_kill_event(id), mmio::k_timerr_noerror);

    mmio::null_timers::fail_next(1);
    // The scripted failure is used up by one call: the same arguments succeed on the next line.
    EXPECT_EQ(mmio::time_set_event(100, 50, m_event, k_flags), 0u);
    const std::uint32_t next = mmio::time_set_event(100, 50, m_event, k_flags);
    EXPECT_NE(next, 0u);
    mmio::time_kill_event(next);
}

}  // namespace
