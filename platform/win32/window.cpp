// Sections, each marked "[SECTION] name" below:
// - Helpers: the window memory and SDL video
// - Classes
// - Creation and destruction
// - Window memory and text
// - Geometry: rectangles, moves and sizes
// - Showing, focus and the default procedure

#include "platform/win32/window.h"

#include "platform/win32/backend.h"
#include "platform/win32/cursor.h"
#include "platform/win32/detail/window_store.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"
#include "platform/win32/virtual_keys.h"

#include <algorithm>
#include <cstring>

namespace win32 {

using detail::find_class;
using detail::find_window;
using detail::store;

// [SECTION] Helpers: the window memory and SDL video

namespace {

// A fixed handle for the desktop, which has no window record here, so functions that accept it
// compare against it before any lookup.
const hwnd k_desktop = reinterpret_cast<hwnd>(std::uintptr_t{0x10004});

// The four-iterator std::equal compares lengths too, so a name doesn't match a longer one that
// begins with it.
bool same_name(const std::wstring& a, const std::wstring& b)
{
    // Class names compare without regard to ASCII case, as on Windows.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
        return lower(x) == lower(y);
    });
}

bool start_sdl_video()
{
    if (detail::sdl_video_active())
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // SDL video and the GL driver stay loaded for the rest of the run: SDL would
    // otherwise unload the driver with every last OpenGL window and load it again
    // with the next, and the driver does not free all it allocates.
    SDL_GL_LoadLibrary(nullptr);
    detail::note_sdl_video_started();
    detail::read_lock_keys();
    return true;
}

// Client size of a window's record; caller holds the mutex.
void client_size_of(const detail::window_record& w, int& width, int& height)
{
    // SDL already reports the client area. Without an SDL window it is worked out from the outer
    // rectangle: 800 wide with frame edges of 8 and 8 gives 784, and a window smaller than its
    // frame gives 0.
    if (w.sdl) {
        SDL_GetWindowSize(w.sdl, &width, &height);
        return;
    }
    const rect f = detail::frame_of(w.style, nullptr);
    width = std::max(0, (w.outer.right - w.outer.left) - f.left - f.right);
    height = std::max(0, (w.outer.bottom - w.outer.top) - f.top - f.bottom);
}

// Reads or writes `size` bytes of window memory at a non-negative index.
bool extra_bytes(std::vector<std::uint8_t>& extra, int index, void* value, std::size_t size, bool write)
{
    // The whole value must fit: with 8 bytes of memory, an 8-byte value fits at index 0 but not at
    // index 4. Negative indexes that the callers' switches don't know end here too. The copies use
    // memcpy because the index need not be aligned.
    if (index < 0 || static_cast<std::size_t>(index) + size > extra.size())
        return false;
    if (write)
        std::memcpy(extra.data() + index, value, size);
    else
        std::memcpy(value, extra.data() + index, size);
    return true;
}

// Swaps in the new value and returns the old one. A return of 0 can mean an old value of 0, an
// unknown window or an index outside the window memory.
std::intptr_t set_long(hwnd window, int index, std::intptr_t value, std::size_t size)
{
    std::intptr_t old = 0;
    SDL_Window* sdl = nullptr;
    bool caption = false;
    {
        std::lock_guard lock(store().mutex);
        auto* w = find_window(window);
        if (!w)
            return 0;
        switch (index) {
        case k_gwl_style:
            // Going through int32_t sign-extends the style, so 0x80000000 comes back as a negative
            // number, as a 32-bit LONG would.
            old = static_cast<std::int32_t>(w->style);
            w->style = static_cast<std::uint32_t>(value);
            sdl = w->sdl;
            caption = (w->style & k_ws_caption) == k_ws_caption;
            break;
        case k_gwl_exstyle:
            old = static_cast<std::int32_t>(w->ex_style);
            w->ex_style = static_cast<std::uint32_t>(value);
            break;
        case k_gwlp_userdata:
            old = w->user_data;
            w->user_data = value;
            break;
        case k_gwlp_wndproc:
            old = reinterpret_cast<std::intptr_t>(w->proc);
            w->proc = reinterpret_cast<wndproc>(value);
            break;
        default:
            if (size == sizeof(std::int32_t)) {
                std::int32_t before = 0;
                auto now = static_cast<std::int32_t>(value);
                // The read doubles as the bounds check for the write below it, so a refused index
                // leaves the memory untouched.
                if (!extra_bytes(w->extra, index, &before, size, false))
                    return 0;
                extra_bytes(w->extra, index, &now, size, true);
                old = before;
            } else {
                if (!extra_bytes(w->extra, index, &old, size, false))
                    return 0;
                extra_bytes(w->extra, index, &value, size, true);
            }
        }
    }
    // Only a style change sets sdl, so the border is not touched for the other indexes.
    if (sdl)
        SDL_SetWindowBordered(sdl, caption ? SDL_TRUE : SDL_FALSE);
    return old;
}

std::intptr_t get_long(hwnd window, int index, std::size_t size)
{
    std::lock_guard lock(store().mutex);
    auto* w = find_window(window);
    if (!w)
        return 0;
    switch (index) {
    case k_gwl_style:
        return static_cast<std::int32_t>(w->style);
    case k_gwl_exstyle:
        return static_cast<std::int32_t>(w->ex_style);
    case k_gwlp_userdata:
        return w->user_data;
    case k_gwlp_wndproc:
        return reinterpret_cast<std::intptr_t>(w->proc);
    default:
        if (size == sizeof(std::int32_t)) {
            std::int32_t v = 0;
            // A refused index leaves v at 0, which is what the caller then gets.
            extra_bytes(w->extra, index, &v, size, false);
            return v;
        }
        std::intptr_t v = 0;
        extra_bytes(w->extra, index, &v, size, false);
        return v;
    }
}

}  // namespace

// [SECTION] Classes

atom register_class_ex(const wndclassex& wc)
{
    // The size field must be filled in by the caller. The extra sizes are checked for negatives
    // because they become unsigned lengths later, where -1 would be a huge allocation.
    if (wc.size != sizeof(wndclassex) || !wc.wnd_proc || wc.class_name.empty() || wc.cls_extra < 0 ||
        wc.wnd_extra < 0)
        return 0;
    std::lock_guard lock(store().mutex);
    for (const auto& [id, c] : store().classes)
        if (c.instance == wc.instance && same_name(c.name, wc.class_name))
            return 0;
    // Atoms are counted upwards and unregister_class does not give them back, so registration
    // stops for good once the counter reaches 0xFFFF.
    if (store().next_atom == 0xFFFF)
        return 0;
    const atom id = store().next_atom++;
    detail::class_record c;
    c.name = wc.class_name;
    c.instance = wc.instance;
    c.style = wc.style;
    c.proc = wc.wnd_proc;
    c.extra.assign(static_cast<std::size_t>(wc.cls_extra), 0);
    // Only a size at this point: create_window_ex allocates this many zero bytes for each window,
    // while the class memory above exists once and is shared.
    c.wnd_extra = wc.wnd_extra;
    c.icon = wc.icon;
    c.cursor = wc.cursor;
    c.small_icon = wc.small_icon;
    store().classes.emplace(id, std::move(c));
    return id;
}

bool unregister_class(atom class_atom, hinstance instance)
{
    std::lock_guard lock(store().mutex);
    // The window count tested below is raised by create_window_ex and lowered by destroy_window.
    auto* c = find_class(class_atom);
    // Windows refuses while windows of the class exist.
    if (!c || c->instance != instance || c->windows > 0)
        return false;
    store().classes.erase(class_atom);
    return true;
}

std::uintptr_t get_class_long_ptr(hwnd window, int index)
{
    std::lock_guard lock(store().mutex);
    auto* w = find_window(window);
    auto* c = w ? find_class(w->class_atom) : nullptr;
    if (!c)
        return 0;
    switch (index) {
    case k_gclp_hicon:
        return reinterpret_cast<std::uintptr_t>(c->icon);
    case k_gclp_hiconsm:
        return reinterpret_cast<std::uintptr_t>(c->small_icon);
    case k_gclp_hcursor:
        return reinterpret_cast<std::uintptr_t>(c->cursor);
    default: {
        std::uintptr_t v = 0;
        extra_bytes(c->extra, index, &v, sizeof v, false);
        return v;
    }
    }
}

// Changes the record shared by all windows of the class, not just this one. A new cursor is picked
// up by def_window_proc at the next k_wm_setcursor for any of them.
std::uintptr_t set_class_long_ptr(hwnd window, int index, std::uintptr_t value)
{
    std::lock_guard lock(store().mutex);
    auto* w = find_window(window);
    auto* c = w ? find_class(w->class_atom) : nullptr;
    if (!c)
        return 0;
    std::uintptr_t old = 0;
    switch (index) {
    case k_gclp_hicon:
        old = reinterpret_cast<std::uintptr_t>(c->icon);
        c->icon = reinterpret_cast<hicon>(value);
        break;
    case k_gclp_hiconsm:
        old = reinterpret_cast<std::uintptr_t>(c->small_icon);
        c->small_icon = reinterpret_cast<hicon>(value);
        break;
    case k_gclp_hcursor:
        old = reinterpret_cast<std::uintptr_t>(c->cursor);
        c->cursor = reinterpret_cast<hcursor>(value);
        break;
    default:
        if (!extra_bytes(c->extra, index, &old, sizeof old, false))
            return 0;
        extra_bytes(c->extra, index, &value, sizeof value, true);
    }
    return old;
}

// [SECTION] Creation and destruction

hwnd get_desktop_window() { return k_desktop; }

hwnd create_window_ex(std::uint32_t ex_style, atom class_atom, std::wstring_view title, std::uint32_t style,
                      int x, int y, int width, int height, hwnd parent, hinstance instance, void* param)
{
    // With any other back-end the record's sdl stays null, and the functions below work from the
    // stored rectangle and flags instead.
    const bool real = current_backend() == backend::k_real;
    if (real && !start_sdl_video())
        return nullptr;

    hwnd window = nullptr;
    wndproc proc = nullptr;
    {
        std::lock_guard lock(store().mutex);
        auto* c = find_class(class_atom);
        if (!c || (parent && parent != k_desktop && !find_window(parent)))
            return nullptr;
        window = reinterpret_cast<hwnd>(store().next_window);
        store().next_window += 4;
        detail::window_record w;
        w.class_atom = class_atom;
        w.proc = c->proc;
        w.title = title;
        // The visible bit is held back because the window isn't shown yet. show_window, called at
        // the end with the caller's style in hand, sets the record's visible flag.
        w.style = style & ~k_ws_visible;
        w.ex_style = ex_style;
        w.outer = {x, y, x + std::max(0, width), y + std::max(0, height)};
        w.extra.assign(static_cast<std::size_t>(c->wnd_extra), 0);
        w.parent = parent == k_desktop ? nullptr : parent;
        // From here on unregister_class refuses the class, so each way out that drops the window
        // must lower the count again.
        ++c->windows;
        proc = c->proc;
        store().windows.emplace(window, std::move(w));
    }

    if (real) {
        const rect f = detail::frame_of(style, nullptr);
        // The caller gives outer sizes and SDL wants client sizes. A width of 800 with edges of 8
        // and 8 asks SDL for 784, and never for less than 1.
        const int cw = std::max(1, width - f.left - f.right);
        const int ch = std::max(1, height - f.top - f.bottom);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
        // k_ws_caption is made of more than one bit, so all of them must be set; a plain non-zero
        // test would take a window with just a border for a captioned one.
        if ((style & k_ws_caption) != k_ws_caption)
            flags |= SDL_WINDOW_BORDERLESS;
        if (style & k_ws_thickframe)
            flags |= SDL_WINDOW_RESIZABLE;
        SDL_Window* sdl = SDL_CreateWindow(detail::to_utf8(title).c_str(), x + f.left, y + f.top, cw, ch, flags);
        std::lock_guard lock(store().mutex);
        auto* w = find_window(window);
        if (!sdl) {
            // Undoes the record and the count by hand. destroy_window would send k_wm_destroy to a
            // procedure that has not yet seen k_wm_create.
            --find_class(class_atom)->windows;
            store().windows.erase(window);
            return nullptr;
        }
        w->sdl = sdl;
    }

    create_struct cs;
    cs.create_params = param;
    cs.instance = instance;
    cs.parent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = style;
    cs.name = title;
    cs.class_atom = class_atom;
    cs.ex_style = ex_style;
    // Called without the mutex, so the procedure can use the handle with the functions here that
    // lock it. cs is a local, so a handler must copy what it wants to keep.
    if (proc(window, k_wm_create, 0, reinterpret_cast<lparam>(&cs)) == -1) {
        // The procedure gets k_wm_destroy even though it refused the creation, and must cope with
        // a half-built state.
        destroy_window(window);
        return nullptr;
    }
    if (style & k_ws_visible)
        show_window(window, k_sw_show);
    return window;
}

bool destroy_window(hwnd window)
{
    {
        std::lock_guard lock(store().mutex);
        auto* w = find_window(window);
        if (!w || w->destroying)
            return false;
        // A nested or second destroy_window now returns false. The record itself stays until the
        // erase below, so k_wm_destroy handlers can still use the handle, and the later lookups
        // here need no null test.
        w->destroying = true;
    }
    // A failed exchange overwrites expected, hence the copy. The foreground is cleared only if
    // this window holds it.
    hwnd expected = window;
    detail::foreground().compare_exchange_strong(expected, nullptr);
    send_message(window, k_wm_destroy, 0, 0);

    destroy_hook on_destroy;
    {
        std::lock_guard lock(store().mutex);
        // Moved out so that it runs without the mutex. It comes after k_wm_destroy but before the
        // SDL window goes, so the hook can still rely on that window.
        on_destroy = std::move(find_window(window)->on_destroy);
    }
    if (on_destroy)
        on_destroy();

    SDL_Window* sdl = nullptr;
    {
        std::lock_guard lock(store().mutex);
        auto* w = find_window(window);
        sdl = w->sdl;
        if (auto* c = find_class(w->class_atom))
            --c->windows;
        // The record goes before the SDL window does, so a lookup can't return a pointer to a
        // destroyed SDL window.
        store().windows.erase(window);
    }
    if (sdl)
        SDL_DestroyWindow(sdl);
    return true;
}

bool is_window(hwnd window)
{
    std::lock_guard lock(store().mutex);
    return find_window(window) != nullptr;
}

// [SECTION] Window memory and text

std::intptr_t get_window_long_ptr(hwnd window, int index) { return get_long(window, index, sizeof(std::intptr_t)); }

std::intptr_t set_window_long_ptr(hwnd window, int index, std::intptr_t value)
{
    return set_long(window, index, value, sizeof(std::intptr_t));
}

// Values held at full width, such as the user data, are cut to their low 32 bits: 0x100000005
// reads as 5.
std::int32_t get_window_long(hwnd window, int index)
{
    return static_cast<std::int32_t>(get_long(window, index, sizeof(std::int32_t)));
}

std::int32_t set_window_long(hwnd window, int index, std::int32_t value)
{
    return static_cast<std::int32_t>(set_long(window, index, value, sizeof(std::int32_t)));
}

bool set_window_text(hwnd window, std::wstring_view text)
{
    SDL_Window* sdl = nullptr;
    {
        std::lock_guard lock(store().mutex);
        auto* w = find_window(window);
        if (!w)
            return false;
        w->title = text;
        sdl = w->sdl;
    }
    if (sdl)
        SDL_SetWindowTitle(sdl, detail::to_utf8(text).c_str());
    return true;
}

std::wstring get_window_text(hwnd window)
{
    std::lock_guard lock(store().mutex);
    auto* w = find_window(window);
    // An empty result means either an untitled window or an unknown handle.
    return w ? w->title : std::wstring();
}

// [SECTION] Geometry: rectangles, moves and sizes

bool get_window_rect(hwnd window, rect& out)
{
    if (window == k_desktop) {
        SDL_DisplayMode mode;
        if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0)
            out = {0, 0, mode.w, mode.h};
        else
            out = {0, 0, 1280, 1024};  // the null back-end's desktop
        return true;
    }
    std::lock_guard lock(store().mutex);
    auto* w = find_window(window);
    if (!w)
        return false;
    if (!w->sdl) {
        out = w->outer;
        return true;
    }
    // SDL gives the client area, and the frame is added around it. A client at 108,130 of 784 by
    // 562 with edges 8, 30, 8, 8 (left, top, right, bottom) becomes 100,100 to 900,700.
    int x = 0, y = 0, cw = 0, ch = 0;
    SDL_GetWindowPosition(w->sdl, &x, &y);
    SDL_GetWindowSize(w->sdl, &cw, &ch);
    const rect f = detail::frame_of(w->style, w->sdl);
    out = {x - f.left, y - f.top, x + cw + f.right, y + ch + f.bottom};
    return true;
}

bool get_client_rect(hwnd window, rect& out)
{
    std::lock_guard lock(store().mutex);
    auto* w = find_window(window);
    if (!w)
        return false;
    int cw = 0, ch = 0;
    client_size_of(*w, cw, ch);
    out = {0, 0, cw, ch};
    return true;
}

bool move_window(hwnd window, int x, int y, int width, int height, bool)
{
    int before_w = 0, before_h = 0, after_w = 0, after_h = 0;
    client_size_hook hook;
    {
        std::lock_guard lock(store().mutex);
        auto* w = find_window(window);
        if (!w)
            return false;
        // The stored outer rectangle is left alone for an SDL window, since get_window_rect and
        // client_size_of ask SDL for such windows.
        if (w->sdl) {
            const rect f = detail::frame_of(w->style, w->sdl);
            SDL_SetWindowPosition(w->sdl, x + f.left, y + f.top);
            // The new size reaches the hook and k_wm_size through the event pump.
            SDL_SetWindowSize(w->sdl, std::max(1, width - f.left - f.right), std::max(1, height - f.top - f.bottom));
            return true;
        }
        client_size_of(*w, before_w, before_h);
        w->outer = {x, y, x + std::max(0, width), y + std::max(0, height)};
        client_size_of(*w, after_w, after_h);
        hook = w->on_client_size;
    }
    // A move that keeps the client size tells nobody. Otherwise the hook runs before k_wm_size, so
    // the procedure finds its work already done.
    if (before_w != after_w || before_h != after_h) {
        if (hook)
            hook(after_w, after_h);
        send_message(window, k_wm_size, k_size_restored,
                     make_lparam(static_cast<std::uint16_t>(after_w), static_cast<std::uint16_t>(after_h)));
    }
    return true;
}

bool adjust_window_rect_ex(rect& r, std::uint32_t style, bool menu, std::uint32_t)
{
    // Grows a wanted client rectangle to the outer one. 0,0,800,600 with edges 8, 30, 8, 8 becomes
    // -8,-30,808,608, and the top becomes -50 with a menu.
    const rect f = detail::frame_of(style, nullptr);
    r.left -= f.left;
    r.top -= f.top + (menu ? 20 : 0);
    r.right += f.right;
    r.bottom += f.bottom;
    return true;
}

// [SECTION] Showing, focus and the default procedure

bool show_window(hwnd window, int command)
{
    bool was_visible = false;
    bool was_minimized = false;
    SDL_Window* sdl = nullptr;
    int cw = 0, ch = 0;
    {
        std::lock_guard lock(store().mutex);
        auto* w = find_window(window);
        if (!w)
            return false;
        // The old flags are read before they are changed: the return value tells whether the
        // window was visible before, not whether the call worked.
        was_visible = w->visible;
        was_minimized = w->minimized;
        sdl = w->sdl;
        w->visible = command != k_sw_hide;
        // Hiding leaves the minimized flag as it was, so a later normal show still knows that it
        // has to restore the window.
        if (command == k_sw_minimize || command == k_sw_showminimized)
            w->minimized = true;
        else if (command != k_sw_hide)
            w->minimized = false;
        client_size_of(*w, cw, ch);
    }
    const bool minimize = command == k_sw_minimize || command == k_sw_showminimized;
    // k_sw_showminimized passes this test, but both places that use the result deal with
    // minimizing first, so it doesn't activate the window.
    const bool activates = command != k_sw_hide && command != k_sw_shownoactivate && command != k_sw_showna &&
                           command != k_sw_minimize;
    if (sdl) {
        // SDL reports the state changes as events, which the pump turns into k_wm_size.
        if (command == k_sw_hide) {
            SDL_HideWindow(sdl);
        } else {
            SDL_ShowWindow(sdl);
            if (minimize)
                SDL_MinimizeWindow(sdl);
            else if (command == k_sw_showmaximized)
                SDL_MaximizeWindow(sdl);
            else if (was_minimized || command == k_sw_restore)
                SDL_RestoreWindow(sdl);
            if (activates && !minimize)
                SDL_RaiseWindow(sdl);
        }
    } else if (minimize && !was_minimized) {
        // Without SDL no event will report the change, so the message is sent from here, and only
        // on a real change: minimizing twice sends it once.
        send_message(window, k_wm_size, k_size_minimized, 0);
    } else if (!minimize && command != k_sw_hide && was_minimized) {
        send_message(window, k_wm_size, k_size_restored,
                     make_lparam(static_cast<std::uint16_t>(cw), static_cast<std::uint16_t>(ch)));
    }
    // Hiding or minimizing a background window leaves the foreground window alone.
    if (command == k_sw_hide || minimize) {
        if (detail::foreground().load() == window)
            detail::activate(nullptr, false);
    } else if (activates) {
        detail::activate(window, false);
    }
    return was_visible;
}

// Sends no paint message; the result only says whether the handle is known.
bool update_window(hwnd window) { return is_window(window); }

bool is_window_visible(hwnd window)
{
    std::lock_guard lock(store().mutex);
    auto* w = find_window(window);
    return w && w->visible;
}

bool is_iconic(hwnd window)
{
    std::lock_guard lock(store().mutex);
    auto* w = find_window(window);
    if (!w)
        return false;
    // SDL's own flag also covers minimizing done outside show_window, for instance by the user.
    if (w->sdl)
        return (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MINIMIZED) != 0;
    return w->minimized;
}

hwnd get_foreground_window() { return detail::foreground().load(); }

bool set_foreground_window(hwnd window)
{
    SDL_Window* sdl = nullptr;
    {
        std::lock_guard lock(store().mutex);
        auto* w = find_window(window);
        if (!w)
            return false;
        sdl = w->sdl;
    }
    if (sdl)
        SDL_RaiseWindow(sdl);
    detail::activate(window, false);
    return true;
}

lresult def_window_proc(hwnd window, std::uint32_t message, wparam w, lparam l)
{
    switch (message) {
    case k_wm_close:
        destroy_window(window);
        return 0;
    case k_wm_syskeydown:
        // Alt+F4 is sent as k_wm_close rather than destroying the window directly, so the window's
        // own procedure can handle the close and keep the window open.
        if (w == static_cast<wparam>(k_vk_f4) && (hiword(static_cast<std::uintptr_t>(l)) & k_kf_altdown))
            send_message(window, k_wm_close, 0, 0);
        return 0;
    case k_wm_setcursor: {
        // The low word says which part of the window the pointer is over. Outside the client area
        // the cursor is left as it is, and 0 reports that nothing was set.
        if (loword(static_cast<std::uintptr_t>(l)) != k_htclient)
            return 0;
        const auto cursor = reinterpret_cast<hcursor>(get_class_long_ptr(window, k_gclp_hcursor));
        if (!cursor)
            return 0;
        set_cursor(cursor);
        return 1;
    }
    default:
        return 0;
    }
}

}  // namespace win32
