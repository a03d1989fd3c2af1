/*
 * Turns SDL events into Windows-style messages. Each pump lets the registered hooks run, drains
 * SDL's queue and then tells the hooks that it has ended. Every event goes to the hooks first and
 * then to translate, which finds the target window by its SDL id and posts key, text, mouse, size
 * or close messages, or changes the active window. Window data lives in a store shared under its
 * mutex, while the hook list and the list of pending sizes have no lock, so pumping and hook
 * registration must stay on the main thread.
 */
#include "platform/win32/detail/sdl_window.h"

#include "platform/win32/detail/window_store.h"
#include "platform/win32/key_state.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"
#include "platform/win32/virtual_keys.h"

#include <algorithm>
#include <vector>

namespace win32 {

using detail::find_window;
using detail::store;

namespace {

// The pointers are not owned: a hook must be removed before it is destroyed, or the next pump
// calls through a dangling pointer.
std::vector<sdl_event_hook*>& hooks()
{
    static std::vector<sdl_event_hook*> h;  // main thread only
    return h;
}

// The sided virtual key of an SDL key: letters follow the layout (as Windows'
// codes do), everything else the key's position.
int virtual_key_of(const SDL_Keysym& key)
{
    // The symbol is tried before the position, so the key that types z on a German layout gives
    // 'Z' although it sits where a US keyboard has Y. Symbols outside a to z, as on a Cyrillic
    // layout, fall through to the position tests below.
    if (key.sym >= SDLK_a && key.sym <= SDLK_z)
        return 'A' + (key.sym - SDLK_a);
    const SDL_Scancode s = key.scancode;
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return 'A' + (s - SDL_SCANCODE_A);
    // SDL numbers the digit row 1 to 9 and then 0, so 0 cannot join this range and has its own
    // case in the switch. The keypad digits are split the same way.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return '1' + (s - SDL_SCANCODE_1);
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return k_vk_f1 + (s - SDL_SCANCODE_F1);
    // SDL's codes for F13 to F24 do not follow F12, so they need a second range: F14 gives k_vk_f1
    // + 12 + 1.
    if (s >= SDL_SCANCODE_F13 && s <= SDL_SCANCODE_F24)
        return k_vk_f1 + 12 + (s - SDL_SCANCODE_F13);
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9)
        return k_vk_numpad0 + 1 + (s - SDL_SCANCODE_KP_1);
    switch (s) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: return k_vk_return;
    // Both Enter keys share one virtual key; the extended flag set in translate_key tells them
    // apart.
    case SDL_SCANCODE_KP_ENTER: return k_vk_return;
    case SDL_SCANCODE_ESCAPE: return k_vk_escape;
    case SDL_SCANCODE_BACKSPACE: return k_vk_back;
    case SDL_SCANCODE_TAB: return k_vk_tab;
    case SDL_SCANCODE_SPACE: return k_vk_space;
    case SDL_SCANCODE_MINUS: return k_vk_oem_minus;
    case SDL_SCANCODE_EQUALS: return k_vk_oem_plus;
    case SDL_SCANCODE_LEFTBRACKET: return k_vk_oem_4;
    case SDL_SCANCODE_RIGHTBRACKET: return k_vk_oem_6;
    case SDL_SCANCODE_BACKSLASH: return k_vk_oem_5;
    case SDL_SCANCODE_SEMICOLON: return k_vk_oem_1;
    case SDL_SCANCODE_APOSTROPHE: return k_vk_oem_7;
    case SDL_SCANCODE_GRAVE: return k_vk_oem_3;
    case SDL_SCANCODE_COMMA: return k_vk_oem_comma;
    case SDL_SCANCODE_PERIOD: return k_vk_oem_period;
    case SDL_SCANCODE_SLASH: return k_vk_oem_2;
    case SDL_SCANCODE_NONUSBACKSLASH: return k_vk_oem_102;
    case SDL_SCANCODE_CAPSLOCK: return k_vk_capital;
    case SDL_SCANCODE_PRINTSCREEN: return k_vk_snapshot;
    case SDL_SCANCODE_SCROLLLOCK: return k_vk_scroll;
    case SDL_SCANCODE_PAUSE: return k_vk_pause;
    case SDL_SCANCODE_INSERT: return k_vk_insert;
    case SDL_SCANCODE_HOME: return k_vk_home;
    case SDL_SCANCODE_PAGEUP: return k_vk_prior;
    case SDL_SCANCODE_DELETE: return k_vk_delete;
    case SDL_SCANCODE_END: return k_vk_end;
    case SDL_SCANCODE_PAGEDOWN: return k_vk_next;
    case SDL_SCANCODE_RIGHT: return k_vk_right;
    case SDL_SCANCODE_LEFT: return k_vk_left;
    case SDL_SCANCODE_DOWN: return k_vk_down;
    case SDL_SCANCODE_UP: return k_vk_up;
    case SDL_SCANCODE_NUMLOCKCLEAR: return k_vk_numlock;
    case SDL_SCANCODE_KP_DIVIDE: return k_vk_divide;
    case SDL_SCANCODE_KP_MULTIPLY: return k_vk_multiply;
    case SDL_SCANCODE_KP_MINUS: return k_vk_subtract;
    case SDL_SCANCODE_KP_PLUS: return k_vk_add;
    case SDL_SCANCODE_KP_0: return k_vk_numpad0;
    case SDL_SCANCODE_KP_PERIOD: return k_vk_decimal;
    case SDL_SCANCODE_APPLICATION: return k_vk_apps;
    case SDL_SCANCODE_LCTRL: return k_vk_lcontrol;
    case SDL_SCANCODE_LSHIFT: return k_vk_lshift;
    case SDL_SCANCODE_LALT: return k_vk_lmenu;
    case SDL_SCANCODE_LGUI: return k_vk_lwin;
    case SDL_SCANCODE_RCTRL: return k_vk_rcontrol;
    case SDL_SCANCODE_RSHIFT: return k_vk_rshift;
    case SDL_SCANCODE_RALT: return k_vk_rmenu;
    case SDL_SCANCODE_RGUI: return k_vk_rwin;
    // Zero means that the key has no virtual key here; callers then neither record its state nor
    // post a message.
    default: return 0;
    }
}

// Key messages carry the generic code of a sided modifier.
int message_key_of(int sided)
{
    switch (sided) {
    case k_vk_lshift:
    case k_vk_rshift: return k_vk_shift;
    case k_vk_lcontrol:
    case k_vk_rcontrol: return k_vk_control;
    case k_vk_lmenu:
    case k_vk_rmenu: return k_vk_menu;
    // The Windows keys have no generic code, so they keep their side, like every key that is not a
    // modifier.
    default: return sided;
    }
}

// Tells which keys get the extended flag. Once message_key_of has merged the sides, this flag
// separates right Ctrl and right Alt from the left ones. Right Shift is not listed; its scancode
// alone tells it from left Shift.
bool extended(const SDL_Scancode s)
{
    switch (s) {
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return true;
    default:
        return false;
    }
}

// Builds the button and modifier bits of a mouse message from SDL's current state, not from the
// event being translated.
wparam mouse_key_flags()
{
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    const SDL_Keymod mods = SDL_GetModState();
    wparam f = 0;
    if (buttons & SDL_BUTTON_LMASK) f |= k_mk_lbutton;
    if (buttons & SDL_BUTTON_RMASK) f |= k_mk_rbutton;
    if (buttons & SDL_BUTTON_MMASK) f |= k_mk_mbutton;
    if (buttons & SDL_BUTTON_X1MASK) f |= k_mk_xbutton1;
    if (buttons & SDL_BUTTON_X2MASK) f |= k_mk_xbutton2;
    if (mods & KMOD_SHIFT) f |= k_mk_shift;
    if (mods & KMOD_CTRL) f |= k_mk_control;
    return f;
}

lparam client_point(int x, int y)
{
    // Going through a signed 16-bit value keeps negative coordinates, which occur when the mouse
    // is dragged out of the window: x = -5 becomes 0xFFFB, and a receiver that sign-extends it
    // gets -5 back.
    return make_lparam(static_cast<std::uint16_t>(static_cast<std::int16_t>(x)),
                       static_cast<std::uint16_t>(static_cast<std::int16_t>(y)));
}

// Posts one message per SDL key event. The message carries the generic key code, while the side of
// a modifier survives only in the scancode and the extended flag.
void translate_key(hwnd window, const SDL_KeyboardEvent& e)
{
    const int sided = virtual_key_of(e.keysym);
    if (!sided)
        return;
    const bool down = e.type == SDL_KEYDOWN;
    const int vk = message_key_of(sided);
    // A key with Ctrl held is an ordinary key message even with Alt (Ctrl+Alt
    // chords, AltGr), as on Windows; Alt alone makes it a system key.
    const bool ctrl = (e.keysym.mod & KMOD_CTRL) != 0;
    const bool alt = (e.keysym.mod & KMOD_ALT) != 0 && !ctrl;
    // F10 counts as a system key even without Alt. The last test is for the release of Alt itself:
    // SDL has already dropped Alt from the modifiers by then, so alt is false, yet the release
    // must match the system key-down that came before.
    const bool system = alt || vk == k_vk_f10 || (!down && vk == k_vk_menu && !ctrl);
    std::uint16_t high = static_cast<std::uint16_t>(e.keysym.scancode & 0xFF);
    if (extended(e.keysym.scancode)) high |= k_kf_extended;
    if (alt) high |= k_kf_altdown;
    // This flag says that the key was already down before the event, which holds for an
    // auto-repeat and for every release, but not for the first press.
    if (!down || e.repeat) high |= k_kf_repeat;
    if (!down) high |= k_kf_up;
    const std::uint32_t message =
        system ? (down ? k_wm_syskeydown : k_wm_syskeyup) : (down ? k_wm_keydown : k_wm_keyup);
    // The low half is the repeat count. It stays 1 because each SDL repeat is posted as a message
    // of its own.
    post_message(window, message, static_cast<wparam>(vk), make_lparam(1, high));
}

// Posts a press, release or double click. SDL counts the clicks of a series, so for a class that
// wants double clicks the presses 1, 2, 3, 4 arrive as down, double, down, double; other classes
// get four plain downs. A release is never a double.
void translate_button(hwnd window, const SDL_MouseButtonEvent& e)
{
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    bool double_clicks = false;
    {
        // The class style is read under the store's lock, which is released before the message is
        // posted. If the window or its class is gone, clicks are treated as plain ones.
        std::lock_guard lock(store().mutex);
        auto* w = find_window(window);
        auto* c = w ? detail::find_class(w->class_atom) : nullptr;
        double_clicks = c && (c->style & k_cs_dblclks);
    }
    // A second click of a pair is a double click for classes that ask for them.
    const bool dbl = down && double_clicks && e.clicks >= 2 && e.clicks % 2 == 0;
    std::uint32_t message = 0;
    wparam extra = 0;
    switch (e.button) {
    case SDL_BUTTON_LEFT:
        message = dbl ? k_wm_lbuttondblclk : down ? k_wm_lbuttondown : k_wm_lbuttonup;
        break;
    case SDL_BUTTON_RIGHT:
        message = dbl ? k_wm_rbuttondblclk : down ? k_wm_rbuttondown : k_wm_rbuttonup;
        break;
    case SDL_BUTTON_MIDDLE:
        message = dbl ? k_wm_mbuttondblclk : down ? k_wm_mbuttondown : k_wm_mbuttonup;
        break;
    case SDL_BUTTON_X1:
    case SDL_BUTTON_X2:
        message = dbl ? k_wm_xbuttondblclk : down ? k_wm_xbuttondown : k_wm_xbuttonup;
        // Both side buttons share one message, so the high word names the button. The key flags
        // use the low word, which lets the two be joined with a bitwise or below.
        extra = static_cast<wparam>(e.button == SDL_BUTTON_X1 ? k_xbutton1 : k_xbutton2) << 16;
        break;
    default:
        return;
    }
    post_message(window, message, mouse_key_flags() | extra, client_point(e.x, e.y));
}

// Windows whose size report of this pump is still queued: a mode switch makes
// SDL report passing sizes, and one WM_SIZE, holding the last, describes them.
std::vector<hwnd>& sized_this_pump()
{
    static std::vector<hwnd> w;  // main thread only
    return w;
}

// Posts a size message, or overwrites the one this pump has already queued for the window. Sizes
// 800x600 and then 1024x768 in one pump leave a single message with 1024x768. The kind is replaced
// too, so the last state wins.
void post_size(hwnd window, wparam kind, lparam size)
{
    auto& sized = sized_this_pump();
    // Both tests are needed: the list limits merging to this pump, and the replacement fails if
    // the earlier message has already left the queue, in which case a new one is posted.
    if (std::find(sized.begin(), sized.end(), window) != sized.end() &&
        detail::replace_queued_message(window, k_wm_size, kind, size))
        return;
    // A window may be listed twice after a failed replacement; only membership is ever asked for.
    sized.push_back(window);
    post_message(window, k_wm_size, kind, size);
}

// Reports a new client size in two ways: the window's hook is called at once for every size, even
// a passing one, while the message waits in the queue and may be merged.
void post_client_size(hwnd window, int width, int height, std::uint32_t kind)
{
    client_size_hook hook;
    {
        std::lock_guard lock(store().mutex);
        // The hook is copied under the lock and called after it is released, so it may use
        // functions that lock the store, or replace itself while it runs.
        if (auto* w = find_window(window))
            hook = w->on_client_size;
    }
    if (hook)
        hook(width, height);
    // Width goes in the low word and height in the high word, each cut to 16 bits.
    post_size(window, kind, make_lparam(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)));
}

void translate_window_event(hwnd window, const SDL_WindowEvent& e)
{
    switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        // The size event does not say whether the window is maximized, so the window's present
        // flags decide.
        SDL_Window* sdl = sdl_window_of(window);
        const bool maximized = sdl && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MAXIMIZED);
        post_client_size(window, e.data1, e.data2, maximized ? k_size_maximized : k_size_restored);
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
        // A minimized window reports a size of zero, and the client size hook is not called, so
        // its owner keeps the last real size.
        post_size(window, k_size_minimized, 0);
        break;
    case SDL_WINDOWEVENT_RESTORED: {
        // SDL's restore event carries no size, so it is asked for; a client rectangle starts at
        // 0,0, which makes right and bottom the width and height.
        rect client;
        get_client_rect(window, client);
        post_size(window, k_size_restored,
                  make_lparam(static_cast<std::uint16_t>(client.right), static_cast<std::uint16_t>(client.bottom)));
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // Lock keys may have been toggled while another program had the keyboard.
        detail::read_lock_keys();
        detail::activate(window, true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // When focus moves between two windows of this program, the other one may already be
        // active by now; clearing the foreground unconditionally would deactivate it again.
        if (get_foreground_window() == window)
            detail::activate(nullptr, true);
        break;
    case SDL_WINDOWEVENT_ENTER:
        // Lets the window choose its cursor as soon as the pointer enters, before the first motion
        // event.
        post_message(window, k_wm_setcursor, reinterpret_cast<wparam>(window), make_lparam(k_htclient, k_wm_mousemove));
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // This is only a request: the window stays open until its handling of the message destroys
        // it.
        post_message(window, k_wm_close, 0, 0);
        break;
    default:
        break;
    }
}

void translate(const SDL_Event& e)
{
    // SDL reports the text of a key-down as the next event.
    static bool last_was_key_down = false;
    // The flag is read before this event overwrites it, because the text case needs to know what
    // came just before. Any event in between breaks the link between key and text. Being static,
    // the flag also links a key-down that ended one pump with text that starts the next.
    const bool after_key_down = last_was_key_down;
    last_was_key_down = e.type == SDL_KEYDOWN;
    switch (e.type) {
    case SDL_QUIT: {
        // SDL's quit (the last window closed, or an interrupt) closes every window.
        std::vector<hwnd> windows;
        {
            // Handles are collected under the lock and the messages posted after it is released.
            // Windows without an SDL window are left out.
            std::lock_guard lock(store().mutex);
            for (const auto& [h, w] : store().windows)
                if (w.sdl)
                    windows.push_back(h);
        }
        for (hwnd h : windows)
            post_message(h, k_wm_close, 0, 0);
        break;
    }
    case SDL_WINDOWEVENT:
        // An event whose window is no longer in the store finds no handle and is dropped; the
        // other cases do the same.
        if (hwnd w = window_from_sdl_id(e.window.windowID))
            translate_window_event(w, e.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // The key state is the keyboard's: keys SDL finds held when a window first
        // shows come before any window has the focus, with no window to go to.
        if (const int sided = virtual_key_of(e.key.keysym))
            note_key_event(sided, e.type == SDL_KEYDOWN);
        if (hwnd w = window_from_sdl_id(e.key.windowID))
            translate_key(w, e.key);
        break;
    case SDL_TEXTINPUT:
        // The text of a key goes with its key-down, which translate_message turns
        // into characters right after it; text without a key (an input method's)
        // arrives as characters of its own.
        if (hwnd w = window_from_sdl_id(e.text.windowID)) {
            // A character above U+FFFF becomes two units and so two character messages: U+1F600 is
            // sent as 0xD83D, then 0xDE00.
            const std::wstring units = detail::to_utf16_units(e.text.text);
            if (!(after_key_down && detail::attach_key_text(w, units)))
                for (wchar_t unit : units)
                    post_message(w, k_wm_char, static_cast<wparam>(unit), 1);
        }
        break;
    case SDL_MOUSEMOTION:
        if (hwnd w = window_from_sdl_id(e.motion.windowID)) {
            // The cursor message goes first, so the cursor is already right when the move is
            // handled.
            post_message(w, k_wm_setcursor, reinterpret_cast<wparam>(w), make_lparam(k_htclient, k_wm_mousemove));
            post_message(w, k_wm_mousemove, mouse_key_flags(), client_point(e.motion.x, e.motion.y));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (hwnd w = window_from_sdl_id(e.button.windowID))
            translate_button(w, e.button);
        break;
    case SDL_MOUSEWHEEL:
        if (hwnd w = window_from_sdl_id(e.wheel.windowID)) {
            int y = e.wheel.y;
            // With natural scrolling SDL reports the opposite sign; turning it back gives the
            // direction in which the wheel itself moved.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                y = -y;
            int mx = 0, my = 0;
            // A wheel message carries screen coordinates, unlike the other mouse messages, so the
            // global position is used.
            SDL_GetGlobalMouseState(&mx, &my);
            // One notch is 120 on Windows. A notch towards the user is -1 * 120 = -120, stored as
            // 0xFF88 in the high word.
            const auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(y * k_wheel_delta));
            post_message(w, k_wm_mousewheel, make_wparam(static_cast<std::uint16_t>(mouse_key_flags()), delta),
                         client_point(mx, my));
        }
        break;
    default:
        break;
    }
}

}  // namespace

// Returns null both for an unknown handle and for a window that has no SDL window. The lock is
// gone on return, so the pointer is good only while the window is not destroyed.
SDL_Window* sdl_window_of(hwnd window)
{
    std::lock_guard lock(store().mutex);
    auto* w = find_window(window);
    return w ? w->sdl : nullptr;
}

hwnd window_from_sdl_id(std::uint32_t window_id)
{
    SDL_Window* sdl = SDL_GetWindowFromID(window_id);
    // Without this test a null pointer would match the first stored window that has no SDL window.
    if (!sdl)
        return nullptr;
    std::lock_guard lock(store().mutex);
    for (const auto& [h, w] : store().windows)
        if (w.sdl == sdl)
            return h;
    return nullptr;
}

// Replaces any earlier hook, and an empty one turns the calls off. For an unknown window the hook
// is dropped without notice.
void set_client_size_hook(hwnd window, client_size_hook hook)
{
    std::lock_guard lock(store().mutex);
    if (auto* w = find_window(window))
        w->on_client_size = std::move(hook);
}

void set_destroy_hook(hwnd window, destroy_hook hook)
{
    std::lock_guard lock(store().mutex);
    if (auto* w = find_window(window))
        w->on_destroy = std::move(hook);
}

// Hooks are called in the order in which they were added. Adding one twice keeps a single entry,
// so one removal is enough. The pointer must not be null, since the pump calls through it
// unchecked.
void add_sdl_event_hook(sdl_event_hook* hook)
{
    if (std::find(hooks().begin(), hooks().end(), hook) == hooks().end())
        hooks().push_back(hook);
}

// May be called from inside a hook, because the pump walks copies of the list. Removing an unknown
// hook does nothing.
void remove_sdl_event_hook(sdl_event_hook* hook)
{
    std::erase(hooks(), hook);
}

// Copies the lock states SDL knows into the key state, setting or clearing each one, so that
// toggles made elsewhere are caught up with.
void detail::read_lock_keys()
{
    const SDL_Keymod mods = SDL_GetModState();
    note_key_toggled(k_vk_capital, (mods & KMOD_CAPS) != 0);
    note_key_toggled(k_vk_numlock, (mods & KMOD_NUM) != 0);
    note_key_toggled(k_vk_scroll, (mods & KMOD_SCROLL) != 0);
}

void detail::pump_sdl_events()
{
    // Starts a new round of merging: a size left in the queue by an earlier pump is not
    // overwritten by this one.
    sized_this_pump().clear();
    // A hook may remove itself while it runs, so each pass works on a copy.
    for (sdl_event_hook* h : std::vector<sdl_event_hook*>(hooks()))
        h->on_pump();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The copy still holds hooks that an earlier hook removed during this event, and they may
        // be destroyed already, so each is looked up in the live list before the call. A hook
        // added meanwhile first sees the next event.
        for (sdl_event_hook* h : std::vector<sdl_event_hook*>(hooks()))
            if (std::find(hooks().begin(), hooks().end(), h) != hooks().end())
                h->on_sdl_event(e);
        // Hooks see the raw event before its messages are posted, but they cannot hold it back.
        translate(e);
    }
    for (sdl_event_hook* h : std::vector<sdl_event_hook*>(hooks()))
        if (std::find(hooks().begin(), hooks().end(), h) != hooks().end())
            h->on_pump_end();
}

}  // namespace win32
