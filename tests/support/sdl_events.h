#pragma once

// Events put on SDL's queue for a window of the real back-end, as the system would
// deliver them; the next pump of the message queue reads them.

#include <SDL.h>

#include <cstdint>

namespace quillent_test {

inline void push_key(std::uint32_t window_id, bool down, SDL_Scancode code, SDL_Keycode sym, std::uint16_t mod)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window_id;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

// UTF-8 text that the system's layout typed.
inline void push_text(std::uint32_t window_id, const char* text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window_id;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    SDL_PushEvent(&e);
}

// A key going down, then the text it typed unless text is null.
inline void push_typed_key(std::uint32_t window_id, SDL_Scancode code, SDL_Keycode sym, std::uint16_t mod,
                           const char* text)
{
    push_key(window_id, true, code, sym, mod);
    if (text)
        push_text(window_id, text);
}

inline void push_mouse_motion(std::uint32_t window_id, int xrel, int yrel)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window_id;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    SDL_PushEvent(&e);
}

// A single click's press or release at (x, y) of the client area.
inline void push_mouse_button(std::uint32_t window_id, bool down, std::uint8_t button, int x = 0, int y = 0)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window_id;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

inline void push_mouse_wheel(std::uint32_t window_id, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window_id;
    e.wheel.y = y;
    SDL_PushEvent(&e);
}

// SDL_WINDOWEVENT_SIZE_CHANGED, _CLOSE, _FOCUS_GAINED, ...; data1 and data2 are the
// new size where the event has one.
inline void push_window_event(std::uint32_t window_id, SDL_WindowEventID event, int data1 = 0, int data2 = 0)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window_id;
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    SDL_PushEvent(&e);
}

}  // namespace quillent_test
