/*
 * Creates the window, pumps its messages and passes them to the attached listeners.
 * window_procedure finds the object through a pointer kept in the window's extra memory, then
 * handle_message offers the message to the hook, to the matching listener and, unless one of them
 * settles it, to the system's default handling. run alternates between emptying the queue and
 * running frames until the quit message that the window's destruction posts. m_listeners_enabled
 * cuts the listeners off, with activation as the exception.
 */
#include "engine/render/app_window.h"

#include "engine/core/log_channels.h"
#include "platform/win32/cursor.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"
#include "platform/win32/window.h"

namespace vask {

// Zero means not handled, so activation and cursor messages go on to the default handling.
std::int32_t app_listener::on_window_message(int, win32::wparam, win32::lparam) { return 0; }

bool app_listener::skip_frame() { return false; }

app_window::~app_window() { destroy(); }

bool app_window::create(win32::hinstance instance, std::wstring_view title, int width, int height, bool full_screen)
{
    m_instance = instance;
    m_title = title;
    if (!m_class_atom) {
        win32::wndclassex wc;
        wc.style = win32::k_cs_dblclks | win32::k_cs_classdc;
        wc.wnd_proc = &app_window::window_procedure;
        // The window memory holds this object's address, so it is pointer-sized.
        wc.wnd_extra = sizeof(app_window*);
        wc.instance = instance;
        wc.cursor = win32::copy_icon(win32::load_cursor(nullptr, win32::k_idc_arrow));
        wc.class_name = k_class_name;
        m_class_atom = win32::register_class_ex(wc);
        if (!m_class_atom)
            return false;
    }
    // Neither style has a sizing border or the visible bit.
    const std::uint32_t style =
        full_screen ? 0u : (win32::k_ws_caption | win32::k_ws_sysmenu | win32::k_ws_minimizebox);
    // The system sends k_wm_create before this call returns, while m_window is still unset;
    // message handling therefore works on the window it is passed.
    m_window = win32::create_window_ex(0, m_class_atom, m_title, style, 0, 0, width, height,
                                       win32::get_desktop_window(), instance, this);
    return m_window != nullptr;
}

int app_window::run(app_listener& application)
{
    m_app_listener = &application;
    // Whatever ends the loop, the application is no longer reachable from the window.
    struct detach {
        // A hook installed before run is detached with the application, so it has to be set again
        // for another run.
        app_window& w;
        ~detach()
        {
            w.m_app_listener = nullptr;
            w.m_message_hook = nullptr;
        }
    } guard{*this};

    win32::msg m;
    // The quit message is itself taken from the queue and dispatched before this test ends the
    // loop. Frames run only when the queue is empty, and a skipped frame goes straight back to
    // polling without a wait.
    while (m.message != win32::k_wm_quit) {
        if (win32::peek_message(m, nullptr, 0, 0, win32::k_pm_remove)) {
            win32::translate_message(m);
            win32::dispatch_message(m);
        } else if (!application.skip_frame()) {
            application.on_idle();
        }
    }
    return 0;
}

void set_client_size(win32::hwnd window, int width, int height)
{
    win32::rect outer;
    win32::get_window_rect(window, outer);
    // The rectangle starts at the origin, so the adjustment makes left and top negative. With
    // 3-pixel borders and a 23-pixel caption, 800 x 600 becomes (-3, -26, 803, 603), a window of
    // 806 x 629.
    win32::rect r{0, 0, width, height};
    const auto style = static_cast<std::uint32_t>(win32::get_window_long(window, win32::k_gwl_style));
    const auto ex_style = static_cast<std::uint32_t>(win32::get_window_long(window, win32::k_gwl_exstyle));
    if (win32::adjust_window_rect_ex(r, style, false, ex_style))
        win32::move_window(window, outer.left, outer.top, r.right - r.left, r.bottom - r.top, true);
}

void app_window::set_client_size(int width, int height) { vask::set_client_size(m_window, width, height); }

win32::lresult app_window::window_procedure(win32::hwnd window, std::uint32_t message, win32::wparam w,
                                            win32::lparam l)
{
    if (message == win32::k_wm_create) {
        auto* cs = reinterpret_cast<const win32::create_struct*>(l);
        auto* self = static_cast<app_window*>(cs->create_params);
        // Stored before the message is handled, so that the messages which follow find the object.
        win32::set_window_long_ptr(window, 0, reinterpret_cast<std::intptr_t>(self));
        return self->handle_message(window, message, w, l);
    }
    auto* self = reinterpret_cast<app_window*>(win32::get_window_long_ptr(window, 0));
    // Some messages, such as the one for non-client creation, arrive before k_wm_create has filled
    // the slot.
    if (!self)
        return win32::def_window_proc(window, message, w, l);
    return self->handle_message(window, message, w, l);
}

win32::lresult app_window::handle_message(win32::hwnd window, std::uint32_t message, win32::wparam w,
                                          win32::lparam l)
{
    // The hook's result is dropped unless it sets handled; the message then continues as if there
    // were no hook.
    if (m_message_hook && m_listeners_enabled) {
        bool handled = false;
        const win32::lresult result = m_message_hook->pre_handle(window, message, w, l, handled);
        if (handled)
            return result;
    }

    switch (message) {
    case win32::k_wm_destroy:
        log_record(log_debug()) << "WM_DESTROY: posting quit message\n";
        win32::post_quit_message(0);
        return 0;

    case win32::k_wm_size:
        if (!m_app_listener || !m_listeners_enabled)
            break;
        // During a drag the resize report waits for k_wm_exitsizemove, and a minimised window
        // reports none. The listener still gets the k_size notice in both cases.
        if (!m_sizing && w != win32::k_size_minimized)
            send_resize(window);
        m_app_listener->on_window_message(app_listener::k_size, w, l);
        return 0;

    // Testing the enabled flag after the call lets the listener hear of activation while disabled,
    // but its answer then cannot stop the default handling.
    case win32::k_wm_activate:
        // The only call made while the listeners are disabled.
        if (m_app_listener && m_app_listener->on_window_message(app_listener::k_activation, w, l) != 0 &&
            m_listeners_enabled)
            return 0;
        break;

    case win32::k_wm_setcursor:
        if (!m_listeners_enabled)
            break;
        if (!m_app_listener)
            return 0;
        // Returning 1 tells the system that the cursor is set; falling through lets the default
        // handling apply the class's arrow.
        if (m_app_listener->on_window_message(app_listener::k_set_cursor, w, l) != 0)
            return 1;
        break;

    case win32::k_wm_keydown:
    case win32::k_wm_keyup:
        if (m_key_listener && m_listeners_enabled)
            m_key_listener->on_key(static_cast<std::uint32_t>(w), l, message == win32::k_wm_keydown);
        break;

    case win32::k_wm_mousemove:
        if (m_mouse_listener && m_listeners_enabled)
            m_mouse_listener->on_mouse_move(win32::loword(static_cast<std::uintptr_t>(l)),
                                            win32::hiword(static_cast<std::uintptr_t>(l)));
        break;

    case win32::k_wm_lbuttondown:
    case win32::k_wm_lbuttonup:
    case win32::k_wm_rbuttondown:
    case win32::k_wm_rbuttonup:
    case win32::k_wm_mbuttondown:
    case win32::k_wm_mbuttonup:
        if (m_mouse_listener && m_listeners_enabled) {
            // Relies on the numeric order of the messages, left before right before middle. A
            // right press lies above k_wm_lbuttonup but not above k_wm_rbuttonup, which gives 2.
            const int button = message <= win32::k_wm_lbuttonup   ? 1
                               : message <= win32::k_wm_rbuttonup ? 2
                                                                : 3;
            const bool down = message == win32::k_wm_lbuttondown || message == win32::k_wm_rbuttondown ||
                              message == win32::k_wm_mbuttondown;
            m_mouse_listener->on_mouse_button(button, down);
        }
        break;

    case win32::k_wm_entersizemove:
        win32::get_window_rect(window, m_drag_start_rect);
        m_sizing = true;
        break;

    // Moving the window by its caption also ends here, so a report can carry an unchanged size.
    case win32::k_wm_exitsizemove:
        m_sizing = false;
        if (m_listeners_enabled)
            send_resize(window);
        break;

    default:
        break;
    }
    return win32::def_window_proc(window, message, w, l);
}

void app_window::send_resize(win32::hwnd window)
{
    win32::rect r;
    win32::get_window_rect(window, r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    log_record(log_debug()) << "send_resize: dimensions (" << width << ", " << height << ")\n";
    if (m_app_listener)
        m_app_listener->on_resize(width, height);
}

// The window goes first because a class with a live window cannot be unregistered. Destroying it
// sends k_wm_destroy back into this object before the call returns. Clearing both handles makes a
// repeated call, such as the destructor's after an explicit one, do nothing.
void app_window::destroy()
{
    if (m_window) {
        win32::destroy_window(m_window);
        m_window = nullptr;
    }
    if (m_class_atom) {
        win32::unregister_class(m_class_atom, m_instance);
        m_class_atom = 0;
    }
}

}  // namespace vask
