/*
 * Holds the message queue and carries messages from posting to the window procedure. post_message
 * appends, get_message and peek_message take the first match, translate_message puts a key's
 * characters at the front, and dispatch_message calls the procedure; send_message skips the queue.
 * The queue state is guarded by its own mutex, which is not held while a window procedure runs. A
 * loop should translate a key-down before dispatching it and before taking the next message, so
 * that its characters come directly after it.
 */
#include "platform/win32/message_queue.h"

#include "platform/win32/detail/window_store.h"
#include "platform/win32/messages.h"
#include "platform/win32/virtual_keys.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace win32 {

namespace {

struct queue_state {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<msg> messages;
    // Quit is a flag beside the queue, not an entry in it, which lets take hand it out after the
    // queued messages.
    bool quit = false;
    int quit_code = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

queue_state& queue()
{
    static queue_state q;
    return q;
}

std::uint32_t now_ms(const queue_state& q)
{
    // The 32-bit count wraps to 0 after 2^32 ms, about 49.7 days.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - q.start).count());
}

bool matches(const msg& m, hwnd window, std::uint32_t min, std::uint32_t max)
{
    // A null window in the filter lets through the messages of all windows, including those posted
    // without one.
    if (window && m.window != window)
        return false;
    if (min == 0 && max == 0)
        return true;
    return m.message >= min && m.message <= max;
}

// Caller holds the queue's mutex.
bool take(queue_state& q, msg& out, hwnd window, std::uint32_t min, std::uint32_t max, bool remove)
{
    for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
        if (matches(*it, window, min, max)) {
            // The scan runs from the front, so among matching messages the oldest place in the
            // queue wins; those that do not match stay where they are.
            out = *it;
            if (remove)
                q.messages.erase(it);
            return true;
        }
    }
    if (q.quit && ((min == 0 && max == 0) || (k_wm_quit >= min && k_wm_quit <= max))) {
        // The quit message has no window, so dispatch_message returns 0 for it. Taking it with
        // remove clears the flag, so one quit request ends one message loop; a mere peek leaves it
        // set.
        out = msg{};
        out.message = k_wm_quit;
        out.w_param = static_cast<wparam>(q.quit_code);
        out.time = now_ms(q);
        if (remove)
            q.quit = false;
        return true;
    }
    return false;
}

wndproc procedure_of(hwnd window)
{
    // The store is locked only for the lookup, so the procedure is called after this lock is
    // released.
    std::lock_guard lock(detail::store().mutex);
    auto* w = detail::find_window(window);
    return w ? w->proc : nullptr;
}

}  // namespace

bool peek_message(msg& out, hwnd window, std::uint32_t min, std::uint32_t max, std::uint32_t remove)
{
    // Pumping comes before the queue's lock: post_message, attach_key_text and
    // replace_queued_message lock the same mutex, which a thread cannot take twice.
    if (detail::sdl_video_active())
        detail::pump_sdl_events();
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    return take(q, out, window, min, max, (remove & k_pm_remove) != 0);
}

int get_message(msg& out, hwnd window, std::uint32_t min, std::uint32_t max)
{
    for (;;) {
        if (peek_message(out, window, min, max, k_pm_remove))
            return out.message == k_wm_quit ? 0 : 1;
        if (detail::sdl_video_active()) {
            // Posts from other threads do not wake SDL, so the wait is bounded.
            SDL_WaitEventTimeout(nullptr, 10);
        } else {
            auto& q = queue();
            std::unique_lock lock(q.mutex);
            // The condition is tested under the lock before waiting, so a message posted since the
            // peek above is not slept through.
            q.posted.wait_for(lock, std::chrono::milliseconds(10), [&] { return !q.messages.empty() || q.quit; });
        }
    }
}

bool translate_message(const msg& m)
{
    const bool key = m.message == k_wm_keydown || m.message == k_wm_keyup || m.message == k_wm_syskeydown ||
                     m.message == k_wm_syskeyup;
    if (m.message != k_wm_keydown && m.message != k_wm_syskeydown)
        return key;
    std::wstring units = m.text;
    // Only a plain key-down gets this fallback; a k_wm_syskeydown without text posts no character.
    if (units.empty() && m.message == k_wm_keydown) {
        switch (m.w_param) {
        case k_vk_back:
        case k_vk_tab:
        case k_vk_return:
        case k_vk_escape:
            units.push_back(static_cast<wchar_t>(m.w_param));
            break;
        default:
            break;
        }
    }
    if (units.empty() || (m.window && !is_window(m.window)))
        return key;
    const std::uint32_t kind = m.message == k_wm_keydown ? k_wm_char : k_wm_syschar;
    auto& q = queue();
    {
        std::lock_guard lock(q.mutex);
        // In front of the queue, in their own order: the characters follow their key.
        for (auto unit = units.rbegin(); unit != units.rend(); ++unit) {
            msg c;
            c.window = m.window;
            c.message = kind;
            // Each message carries one 16-bit unit, even where wchar_t is wider.
            c.w_param = static_cast<wparam>(static_cast<std::uint16_t>(*unit));
            c.l_param = m.l_param;
            c.time = m.time;
            c.pt = m.pt;
            q.messages.push_front(c);
        }
    }
    q.posted.notify_all();
    return key;
}

namespace {
// The key-down whose window procedure runs (main thread only).
const msg* g_key_down_handled = nullptr;
}  // namespace

const msg* detail::key_down_being_handled() { return g_key_down_handled; }

lresult dispatch_message(const msg& m)
{
    if (!m.window)
        return 0;
    wndproc proc = procedure_of(m.window);
    if (!proc)
        return 0;
    // Other messages leave the mark alone, so a message sent or dispatched from inside a
    // key-down's procedure still sees that key-down.
    if (m.message != k_wm_keydown && m.message != k_wm_syskeydown)
        return proc(m.window, m.message, m.w_param, m.l_param);
    const msg* outer = g_key_down_handled;
    g_key_down_handled = &m;
    // A procedure may run a message loop of its own and dispatch another key-down. The destructor
    // puts the outer one back on return or exception, so the mark does not outlive the message it
    // points to.
    struct restore {
        const msg* previous;
        ~restore() { g_key_down_handled = previous; }
    } restore_outer{outer};
    return proc(m.window, m.message, m.w_param, m.l_param);
}

bool detail::replace_queued_message(hwnd window, std::uint32_t message, wparam w, lparam l)
{
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    // Searches from the back, so the newest matching message is changed. It keeps its place in the
    // queue and its time, and false tells the caller that nothing was there to replace.
    for (auto it = q.messages.rbegin(); it != q.messages.rend(); ++it) {
        if (it->window == window && it->message == message) {
            it->w_param = w;
            it->l_param = l;
            return true;
        }
    }
    return false;
}

bool detail::attach_key_text(hwnd window, std::wstring_view units)
{
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    for (auto it = q.messages.rbegin(); it != q.messages.rend(); ++it) {
        if (it->window != window)
            continue;
        // Text belongs to the window's newest queued message, and only if that is a key-down;
        // anything later for the same window ends the search. Messages of other windows are passed
        // over.
        if (it->message != k_wm_keydown && it->message != k_wm_syskeydown)
            return false;
        // Appending lets several pieces of text gather on one key-down.
        it->text.append(units);
        return true;
    }
    return false;
}

bool post_message(hwnd window, std::uint32_t message, wparam w, lparam l)
{
    // A null window is accepted: the message is queued and can be read, but dispatch_message calls
    // no procedure for it.
    if (window && !is_window(window))
        return false;
    auto& q = queue();
    {
        std::lock_guard lock(q.mutex);
        msg m;
        m.window = window;
        m.message = message;
        m.w_param = w;
        m.l_param = l;
        m.time = now_ms(q);
        q.messages.push_back(m);
    }
    q.posted.notify_all();
    return true;
}

lresult send_message(hwnd window, std::uint32_t message, wparam w, lparam l)
{
    // The procedure runs on the calling thread before this returns, ahead of anything queued.
    wndproc proc = procedure_of(window);
    return proc ? proc(window, message, w, l) : 0;
}

void post_quit_message(int exit_code)
{
    auto& q = queue();
    {
        std::lock_guard lock(q.mutex);
        q.quit = true;
        // A second call before the quit is taken replaces the exit code and does not add another
        // quit.
        q.quit_code = exit_code;
    }
    q.posted.notify_all();
}

}  // namespace win32
