/*
 * Runs each periodic timer on a thread of its own and keeps the live ones in one registry under a
 * mutex. time_set_event adds a timer and returns its id; time_kill_event takes it out and joins
 * its thread. The null_timers functions change settings in the same registry, which apply only
 * under the null back-end.
 */
#include "platform/mmio/periodic_timer.h"

#include "platform/win32/backend.h"
#include "platform/win32/sync.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace mmio {

namespace {

// A timer made held starts no thread, and that absence is what held() reports.
class timer {
public:
    timer(std::uint32_t delay_ms, win32::handle event, bool held) : m_period(delay_ms), m_event(event)
    {
        if (!held)
            m_thread = std::thread(&timer::run, this);
    }
    ~timer()
    {
        {
            // Set under the mutex, so the thread cannot check m_quit, miss the change and then
            // sleep through the notification.
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    timer(const timer&) = delete;
    timer& operator=(const timer&) = delete;

    bool held() const { return !m_thread.joinable(); }
    void fire() const { win32::set_event(m_event); }

private:
    void run()
    {
        using clock = std::chrono::steady_clock;
        clock::time_point deadline = clock::now() + m_period;
        std::unique_lock lock(m_mutex);
        for (;;) {
            // Quitting wins even when the deadline has also passed, so no last tick is sent.
            if (m_wake.wait_until(lock, deadline, [this] { return m_quit; }))
                return;
            win32::set_event(m_event);
            // Counting from the deadline, not from the wake-up, avoids drift. With a 10 ms period,
            // a tick due at 20 but run at 25 is followed by one at 30; run at 35, the next comes
            // at 45.
            deadline += m_period;
            const clock::time_point now = clock::now();
            if (deadline <= now)
                deadline = now + m_period;
        }
    }

    std::chrono::milliseconds m_period;
    win32::handle m_event;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    std::thread m_thread;
};

struct registry {
    std::mutex m_mutex;
    std::map<std::uint32_t, std::unique_ptr<timer>> m_timers;
    std::uint32_t m_next_id = 1;
    bool m_held = false;
    int m_failures = 0;
};

// Built on first use; timers still live at program exit are joined when it is destroyed.
registry& timers()
{
    static registry r;
    return r;
}

}  // namespace

std::uint32_t time_set_event(std::uint32_t delay_ms, std::uint32_t, win32::handle event, std::uint32_t flags)
{
    if (flags != (k_time_periodic | k_time_callback_event_set) || delay_ms == 0 || !event)
        return 0;
    registry& r = timers();
    std::lock_guard lock(r.m_mutex);
    const bool null_backend = win32::current_backend() == win32::backend::k_null;
    // Tested after the arguments, so an invalid call does not use up a scripted failure.
    if (null_backend && r.m_failures > 0) {
        --r.m_failures;
        return 0;
    }
    const std::uint32_t id = r.m_next_id++;
    // 0 means failure to the caller, so the counter skips it when it wraps.
    if (r.m_next_id == 0)
        r.m_next_id = 1;
    r.m_timers.emplace(id, std::make_unique<timer>(delay_ms, event, null_backend && r.m_held));
    return id;
}

std::uint32_t time_kill_event(std::uint32_t id)
{
    registry& r = timers();
    std::unique_ptr<timer> killed;
    {
        std::lock_guard lock(r.m_mutex);
        auto it = r.m_timers.find(id);
        if (it == r.m_timers.end())
            return k_mmsyserr_invalparam;
        // Taking the timer out under the lock means a second kill of the same id fails instead of
        // joining twice.
        killed = std::move(it->second);
        r.m_timers.erase(it);
    }
    // Joined outside the registry's lock, so that other timers keep working meanwhile.
    killed.reset();
    return k_timerr_noerror;
}

namespace null_timers {

// Affects timers made from now on; existing ones keep ticking or stay held.
void hold(bool held)
{
    std::lock_guard lock(timers().m_mutex);
    timers().m_held = held;
}

int fire()
{
    registry& r = timers();
    // The lock keeps a timer from being killed while its event is being set.
    std::lock_guard lock(r.m_mutex);
    int fired = 0;
    for (const auto& [id, t] : r.m_timers) {
        if (t->held()) {
            t->fire();
            ++fired;
        }
    }
    return fired;
}

// Replaces any count still left rather than adding to it.
void fail_next(int count)
{
    std::lock_guard lock(timers().m_mutex);
    timers().m_failures = count;
}

int live_count()
{
    std::lock_guard lock(timers().m_mutex);
    return static_cast<int>(timers().m_timers.size());
}

void reset()
{
    std::lock_guard lock(timers().m_mutex);
    timers().m_held = false;
    timers().m_failures = 0;
}

}  // namespace null_timers

}  // namespace mmio
