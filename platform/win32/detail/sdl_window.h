#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// For the platform layer's own real back-ends only (never included by engine or
// game code): the SDL window behind a window handle, and the hooks through which
// the device and the mouse follow the window and the SDL event pump.

#include "platform/win32/handles.h"

#include <SDL.h>

#include <cstdint>
#include <functional>

namespace win32 {

// The SDL window of a window made under the real back-end (created with
// SDL_WINDOW_OPENGL); null for a null-back-end window or a handle that is not a window.
SDL_Window* sdl_window_of(hwnd window);
// The window whose SDL window has that id (SDL_Event window ids); null when none.
hwnd window_from_sdl_id(std::uint32_t window_id);

// Called with the new client size whenever the client area of the window changes
// size (both back-ends), before the k_wm_size that reports it is handled. One hook
// per window; an empty function removes it.
using client_size_hook = std::function<void(int width, int height)>;
void set_client_size_hook(hwnd window, client_size_hook hook);

// Called once when the window is being destroyed, after k_wm_destroy and before its
// SDL window goes, so that a GL context on it can be released first.
using destroy_hook = std::function<void()>;
void set_destroy_hook(hwnd window, destroy_hook hook);

// Sees the SDL pump on the main thread: on_pump at the start of every pump,
// on_sdl_event for every event before it becomes window messages, on_pump_end
// after the last event of the pump.
class sdl_event_hook {
public:
    virtual void on_pump() {}
    virtual void on_sdl_event(const SDL_Event& event) = 0;
    virtual void on_pump_end() {}

protected:
    ~sdl_event_hook() = default;
};
void add_sdl_event_hook(sdl_event_hook* hook);
void remove_sdl_event_hook(sdl_event_hook* hook);

}  // namespace win32
