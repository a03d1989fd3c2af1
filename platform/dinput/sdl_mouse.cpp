#include "platform/dinput/direct_input.h"
#include "platform/dinput/system_mouse.h"

#include "platform/win32/messages.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/window.h"

#include <SDL.h>

namespace dinput {

namespace {

// The real back-end's mouse: fed by the window service's SDL pump on the main
// thread. While it is acquired exclusively SDL's relative mode hides the cursor
// and keeps the motion unbounded, as an exclusive DirectInput mouse does.
class sdl_mouse final : public detail::system_mouse, public win32::sdl_event_hook {
public:
    sdl_mouse() { win32::add_sdl_event_hook(this); }
    ~sdl_mouse() override
    {
        win32::remove_sdl_event_hook(this);
        if (m_relative)
            SDL_SetRelativeMouseMode(SDL_FALSE);
    }

    void on_pump() override
    {
        // Acquisition may change on the reader thread; SDL is touched here only.
        const bool want = acquired() && exclusive();
        if (want != m_relative) {
            SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
            m_relative = want;
        }
    }

    void on_sdl_event(const SDL_Event& e) override
    {
        const win32::hwnd own = window();
        auto mine = [&](std::uint32_t id) { return !own || win32::window_from_sdl_id(id) == own; };
        switch (e.type) {
        case SDL_MOUSEMOTION:
            if (!mine(e.motion.windowID))
                return;
            if (e.motion.xrel && e.motion.yrel)
                input({{k_dimofs_x, e.motion.xrel}, {k_dimofs_y, e.motion.yrel}}, e.motion.timestamp);
            else if (e.motion.xrel)
                input({{k_dimofs_x, e.motion.xrel}}, e.motion.timestamp);
            else if (e.motion.yrel)
                input({{k_dimofs_y, e.motion.yrel}}, e.motion.timestamp);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (!mine(e.button.windowID))
                return;
            std::uint32_t offset = 0;
            switch (e.button.button) {
            case SDL_BUTTON_LEFT: offset = k_dimofs_button0; break;
            case SDL_BUTTON_RIGHT: offset = k_dimofs_button1; break;
            case SDL_BUTTON_MIDDLE: offset = k_dimofs_button2; break;
            case SDL_BUTTON_X1: offset = k_dimofs_button3; break;
            case SDL_BUTTON_X2: offset = k_dimofs_button4; break;
            default: return;
            }
            input({{offset, e.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0}}, e.button.timestamp);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (!mine(e.wheel.windowID))
                return;
            int y = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                y = -y;
            if (y)
                input({{k_dimofs_z, y * win32::k_wheel_delta}}, e.wheel.timestamp);
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && mine(e.window.windowID))
                lose();
            break;
        default:
            break;
        }
    }

private:
    bool m_relative = false;
};

}  // namespace

hresult detail::create_sdl_mouse(direct_input_device8** out)
{
    *out = new sdl_mouse;
    return k_di_ok;
}

}  // namespace dinput
