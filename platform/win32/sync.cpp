/*
 * Provides waitable events with one mutex, one condition variable and a table from handle to event
 * state. Setting or closing an event wakes every waiter, and each then checks its own events again
 * under the lock before it returns or sleeps on. A wait shares ownership of its events, so their
 * state outlives a handle closed in the meantime.
 */
#include "platform/win32/sync.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace win32 {

namespace {

struct event_object {
    bool manual_reset = false;
    bool signalled = false;
    bool closed = false;
};

// One lock and one condition for all events keeps waits on several events simple;
// events are few and rarely set.
struct event_table {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<handle, std::shared_ptr<event_object>> events;
    std::uintptr_t next = 0x1000;
};

event_table& table()
{
    static event_table t;
    return t;
}

}  // namespace

handle create_event(bool manual_reset, bool initial_state)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const auto h = reinterpret_cast<handle>(t.next);
    // Handles are plain numbers (0x1000, 0x1004, and so on), not addresses. Closed ones are not
    // handed out again, so a stale handle is not found instead of reaching a newer event.
    t.next += 4;
    auto e = std::make_shared<event_object>();
    e->manual_reset = manual_reset;
    e->signalled = initial_state;
    t.events.emplace(h, std::move(e));
    return h;
}

bool set_event(handle event)
{
    auto& t = table();
    {
        std::lock_guard lock(t.mutex);
        auto it = t.events.find(event);
        if (it == t.events.end())
            return false;
        // Sets are not counted: two sets before a wait release an auto-reset event only once.
        it->second->signalled = true;
    }
    t.changed.notify_all();
    return true;
}

bool reset_event(handle event)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.events.find(event);
    if (it == t.events.end())
        return false;
    it->second->signalled = false;
    return true;
}

bool close_handle(handle object)
{
    auto& t = table();
    {
        std::lock_guard lock(t.mutex);
        auto it = t.events.find(object);
        if (it == t.events.end())
            return false;
        // A waiter no longer looks at the table, so the mark on the shared object is how it learns
        // of the closing.
        it->second->closed = true;
        t.events.erase(it);
    }
    t.changed.notify_all();
    return true;
}

std::uint32_t wait_for_single_object(handle object, std::uint32_t milliseconds)
{
    return wait_for_multiple_objects(1, &object, false, milliseconds);
}

std::uint32_t wait_for_multiple_objects(std::uint32_t count, const handle* objects, bool wait_all,
                                        std::uint32_t milliseconds)
{
    if (count == 0 || count > k_maximum_wait_objects || !objects)
        return k_wait_failed;
    auto& t = table();
    std::unique_lock lock(t.mutex);
    std::vector<std::shared_ptr<event_object>> events;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto it = t.events.find(objects[i]);
        if (it == t.events.end())
            return k_wait_failed;
        events.push_back(it->second);
    }
    // A fixed deadline keeps wake-ups for other events from lengthening the wait. With 0
    // milliseconds the events are still checked once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        bool all = true;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (events[i]->closed)
                return k_wait_failed;
            if (!events[i]->signalled) {
                all = false;
            } else if (!wait_all) {
                if (!events[i]->manual_reset)
                    events[i]->signalled = false;
                // The lowest signalled index wins and only that event is reset: with events 1 and
                // 2 set, the result is index 1 and event 2 stays set.
                return k_wait_object_0 + i;
            }
        }
        // Auto-reset events are reset only once all are signalled, in the same hold of the lock,
        // so an unfinished wait takes nothing from other threads.
        if (wait_all && all) {
            for (auto& e : events)
                if (!e->manual_reset)
                    e->signalled = false;
            return k_wait_object_0;
        }
        if (milliseconds == k_infinite)
            t.changed.wait(lock);
        else if (t.changed.wait_until(lock, deadline) == std::cv_status::timeout)
            return k_wait_timeout;
    }
}

std::uint32_t get_current_thread_id() { return static_cast<std::uint32_t>(gettid()); }

}  // namespace win32
