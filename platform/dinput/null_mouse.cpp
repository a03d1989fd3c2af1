/*
 * Implements the mouse of the null back-end, which has no hardware and is driven by calls from
 * tests. One process-wide state holds the script of results and the list of live mice, both under
 * one mutex. Device setup calls ask the script first and go on to system_mouse unless it names a
 * failure. Injected input and loss travel the other way, through each_mouse to the list's devices.
 */
#include "platform/dinput/null_mouse.h"

#include "platform/dinput/detail/direct_input.h"
#include "platform/dinput/detail/system_mouse.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace dinput {

namespace {

struct null_state {
    std::mutex mutex;
    null_mouse_script script;
    // Plain pointers without a reference: the constructor enters a mouse and the destructor takes
    // it out. A counted entry would keep the mouse alive for good.
    std::vector<detail::system_mouse*> mice;
};

null_state& state()
{
    static null_state s;
    return s;
}

std::uint32_t now_ms()
{
    // Fixed at the first call, so timestamps start near 0; the 32-bit result wraps after about
    // 49.7 days.
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// The member pointer selects which scripted result to read. Reading does not use it up: a failure
// repeats until another script is set, unlike acquire_failures, which counts down.
hresult scripted(hresult null_mouse_script::*call)
{
    std::lock_guard lock(state().mutex);
    return state().script.*call;
}

class null_mouse final : public detail::system_mouse {
public:
    null_mouse()
    {
        std::lock_guard lock(state().mutex);
        state().mice.push_back(this);
    }
    ~null_mouse() override
    {
        std::lock_guard lock(state().mutex);
        std::erase(state().mice, this);
    }

    hresult set_data_format(const data_format* format) override
    {
        const hresult hr = scripted(&null_mouse_script::set_data_format);
        return win32::failed(hr) ? hr : system_mouse::set_data_format(format);
    }
    hresult set_cooperative_level(win32::hwnd window, std::uint32_t flags) override
    {
        const hresult hr = scripted(&null_mouse_script::set_cooperative_level);
        return win32::failed(hr) ? hr : system_mouse::set_cooperative_level(window, flags);
    }
    hresult set_event_notification(win32::handle event) override
    {
        const hresult hr = scripted(&null_mouse_script::set_event_notification);
        return win32::failed(hr) ? hr : system_mouse::set_event_notification(event);
    }
    hresult set_property(property_id property, const prop_header* header) override
    {
        const hresult hr = scripted(&null_mouse_script::set_property);
        return win32::failed(hr) ? hr : system_mouse::set_property(property, header);
    }

protected:
    // Called by system_mouse::acquire after its own checks, so an attempt refused there does not
    // use up a failure. With acquire_failures at 2, two attempts that get this far are refused and
    // the third succeeds.
    hresult may_acquire() override
    {
        std::lock_guard lock(state().mutex);
        if (state().script.acquire_failures > 0) {
            --state().script.acquire_failures;
            return k_dierr_otherapphasprio;
        }
        return k_di_ok;
    }
};

// Calls f on every live mouse with a reference held, outside the state's lock.
template <class F>
void each_mouse(F f)
{
    std::vector<detail::system_mouse*> mice;
    {
        std::lock_guard lock(state().mutex);
        mice = state().mice;
        for (auto* m : mice)
            m->add_ref();
    }
    // Must run unlocked: release may destroy the mouse, and its destructor locks the same
    // non-recursive mutex.
    for (auto* m : mice) {
        f(*m);
        m->release();
    }
}

}  // namespace

void set_null_mouse_script(const null_mouse_script& script)
{
    std::lock_guard lock(state().mutex);
    state().script = script;
}

void null_mouse_input(std::initializer_list<std::pair<std::uint32_t, std::int32_t>> records)
{
    // Taken once, so all mice stamp this event with the same time.
    const std::uint32_t t = now_ms();
    each_mouse([&](detail::system_mouse& m) { m.input(records, t); });
}

void null_mouse_lose_input()
{
    each_mouse([](detail::system_mouse& m) { m.lose(); });
}

int null_mouse_count()
{
    std::lock_guard lock(state().mutex);
    return static_cast<int>(state().mice.size());
}

int null_mouse_pending_records()
{
    int pending = 0;
    each_mouse([&](detail::system_mouse& m) { pending += static_cast<int>(m.pending()); });
    return pending;
}

hresult detail::create_null_mouse(direct_input_device8** out)
{
    const hresult hr = scripted(&null_mouse_script::create_device);
    if (win32::failed(hr))
        return hr;
    *out = new null_mouse;
    return k_di_ok;
}

}  // namespace dinput
