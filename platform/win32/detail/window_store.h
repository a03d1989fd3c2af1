#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// Inside the window service only: the records of window classes and windows
// shared by the window calls, the message queue and the SDL event translation.
// Every record is guarded by one mutex; no procedure, hook or SDL call that can
// re-enter the service is made while it is held.

#include "platform/win32/detail/sdl_window.h"
#include "platform/win32/handles.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace win32::detail {

struct class_record {
    std::wstring name;
    hinstance instance = nullptr;
    std::uint32_t style = 0;
    wndproc proc = nullptr;
    std::vector<std::uint8_t> extra;
    int wnd_extra = 0;
    hicon icon = nullptr;
    hcursor cursor = nullptr;
    hicon small_icon = nullptr;
    int windows = 0;  // live windows of the class
};

struct window_record {
    atom class_atom = 0;
    wndproc proc = nullptr;
    std::wstring title;
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    rect outer;  // null back-end placement; the real one asks SDL
    bool visible = false;
    bool minimized = false;
    bool destroying = false;
    std::vector<std::uint8_t> extra;
    std::intptr_t user_data = 0;
    hwnd parent = nullptr;
    SDL_Window* sdl = nullptr;
    client_size_hook on_client_size;
    destroy_hook on_destroy;
};

struct window_store {
    std::mutex mutex;
    std::map<atom, class_record> classes;
    std::map<hwnd, window_record> windows;
    atom next_atom = 0xC000;  // registered class atoms start here on Windows
    std::uintptr_t next_window = 0x10010;
};

window_store& store();
// Caller holds the store's mutex.
window_record* find_window(hwnd window);
class_record* find_class(atom class_atom);

std::atomic<hwnd>& foreground();
// Whether the service has started SDL video (with the first real window), so
// that the queue pumps SDL. Once started it stays up until the process ends.
bool sdl_video_active();
void note_sdl_video_started();

// Decorations around the client area of a window of that style (left, top,
// right, bottom thicknesses); sdl is the window's SDL window or null.
rect frame_of(std::uint32_t style, SDL_Window* sdl);

// Makes window the foreground window, telling the old and new ones with
// k_wm_activate; sent at once, or posted when called from the event pump.
void activate(hwnd window, bool post);

// Takes the toggles of Caps Lock, Num Lock and Scroll Lock from SDL's key state.
void read_lock_keys();

// Turns pending SDL events into queued messages (main thread).
void pump_sdl_events();

// Appends text to the newest queued message of window when that is a key-down;
// false (nothing attached) otherwise.
bool attach_key_text(hwnd window, std::wstring_view units);
// Gives the newest queued message of window with that id new parameters; false
// when none is queued.
bool replace_queued_message(hwnd window, std::uint32_t message, wparam w, lparam l);
// The key-down message whose window procedure dispatch_message is running; null
// outside one (main thread).
const msg* key_down_being_handled();

// Text at the edges to SDL: UTF-16 units held in wchar_t to and from UTF-8.
std::string to_utf8(std::wstring_view units);
std::wstring to_utf16_units(std::string_view utf8);

}  // namespace win32::detail
