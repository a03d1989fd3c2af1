#include "platform/dinput/detail/direct_input.h"
#include "platform/dinput/detail/system_mouse.h"

#include "platform/win32/detail/sdl_window.h"
#include "platform/win32/messages.h"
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
            m_motion_x += e.motion.xrel;
            m_motion_y += e.motion.yrel;
            m_motion_time = e.motion.timestamp;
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
            flush_motion(1);
            input({{offset, e.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0}}, e.button.timestamp);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (!mine(e.wheel.windowID))
                return;
            int y = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                y = -y;
            if (y) {
                flush_motion(1);
                input({{k_dimofs_z, y * win32::k_wheel_delta}}, e.wheel.timestamp);
            }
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

    void on_pump_end() override { flush_motion(0); }

private:
    // Motion is summed into one X/Y pair until a button or wheel record follows or
    // the pump ends, as the system mouse of Windows coalesces it, so that a burst
    // of motion cannot fill the buffer. Motion that finds no room, with reserve
    // records kept free for what follows, waits for the next flush rather than
    // pushing a button or wheel record out.
    void flush_motion(std::size_t reserve)
    {
        if (!acquired()) {
            m_motion_x = m_motion_y = 0;
            return;
        }
        const std::size_t needed = (m_motion_x != 0) + (m_motion_y != 0);
        if (needed == 0 || room() < needed + reserve)
            return;
        if (m_motion_x && m_motion_y)
            input({{k_dimofs_x, m_motion_x}, {k_dimofs_y, m_motion_y}}, m_motion_time);
        else if (m_motion_x)
            input({{k_dimofs_x, m_motion_x}}, m_motion_time);
        else
            input({{k_dimofs_y, m_motion_y}}, m_motion_time);
        m_motion_x = m_motion_y = 0;
    }

    bool m_relative = false;
    std::int32_t m_motion_x = 0;
    std::int32_t m_motion_y = 0;
    std::uint32_t m_motion_time = 0;
};

}  // namespace

hresult detail::create_sdl_mouse(direct_input_device8** out)
{
    *out = new sdl_mouse;
    return k_di_ok;
}

}  // namespace dinput
