#pragma once

// The program's single top-level window and its message loop. It knows nothing
// of the game: it hands what it receives to the listeners the application
// implements and, whenever the queue is empty, runs the application's frame.

#include "platform/win32/handles.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vask {

// How the window drives the application. Not deleted through this interface.
class app_listener {
public:
    enum window_message_kind : int { k_set_cursor = 0, k_activation = 1, k_size = 2 };

    virtual void on_idle() = 0;  // the frame
    virtual void on_resize(int width, int height) = 0;
    virtual std::int32_t on_window_message(int kind, win32::wparam w, win32::lparam l);
    virtual bool skip_frame();

protected:
    ~app_listener() = default;
};

class mouse_listener {
public:
    virtual ~mouse_listener() = default;
    virtual void on_mouse_move(int x, int y) = 0;            // client coordinates
    virtual void on_mouse_button(int button, bool down) = 0;  // 1 left, 2 right, 3 middle
};

class key_listener {
public:
    virtual ~key_listener() = default;
    virtual void on_key(std::uint32_t virtual_key, win32::lparam l, bool down) = 0;
};

// Offered every window message first; setting handled makes its result the message's.
class message_hook {
public:
    virtual ~message_hook() = default;
    virtual win32::lresult pre_handle(win32::hwnd window, std::uint32_t message, win32::wparam w, win32::lparam l,
                                      bool& handled) = 0;
};

// Keeps the window's top-left corner and sizes it to that client area in its
// current style.
void set_client_size(win32::hwnd window, int width, int height);

class app_window {
public:
    static constexpr const wchar_t* k_class_name = L"vask_app_wnd";

    app_window() = default;
    // Destroys the window and its class when destroy() was not called.
    ~app_window();
    app_window(const app_window&) = delete;
    app_window& operator=(const app_window&) = delete;

    // Registers the window class (a second call reuses this object's
    // registration) and creates the window hidden; width and height are the
    // outer size. False when no window was made.
    bool create(win32::hinstance instance, std::wstring_view title, int width, int height, bool full_screen);
    // Runs the loop until k_wm_quit; the listener is attached for the loop only,
    // also when an exception leaves it.
    int run(app_listener& application);
    // Keeps the top-left corner and sizes the window to that client area.
    void set_client_size(int width, int height);
    win32::lresult handle_message(win32::hwnd window, std::uint32_t message, win32::wparam w, win32::lparam l);
    // Reports the window's outer size to the application.
    void send_resize(win32::hwnd window);
    // Destroys the window, then unregisters the class.
    void destroy();

    void set_mouse_listener(mouse_listener* listener) { m_mouse_listener = listener; }
    void set_key_listener(key_listener* listener) { m_key_listener = listener; }
    void set_message_hook(message_hook* hook) { m_message_hook = hook; }
    // Cleared by start-up when an exception leaves the application, so that no
    // message reaches it while the stack unwinds.
    void set_listeners_enabled(bool enabled) { m_listeners_enabled = enabled; }
    bool listeners_enabled() const { return m_listeners_enabled; }

    win32::hwnd handle() const { return m_window; }
    win32::atom class_atom() const { return m_class_atom; }
    win32::hinstance instance() const { return m_instance; }
    const std::wstring& title() const { return m_title; }

private:
    static win32::lresult window_procedure(win32::hwnd window, std::uint32_t message, win32::wparam w,
                                           win32::lparam l);

    app_listener* m_app_listener = nullptr;
    mouse_listener* m_mouse_listener = nullptr;
    key_listener* m_key_listener = nullptr;
    message_hook* m_message_hook = nullptr;
    std::wstring m_title;
    win32::hwnd m_window = nullptr;
    win32::atom m_class_atom = 0;
    win32::hinstance m_instance = nullptr;
    win32::rect m_drag_start_rect;
    bool m_sizing = false;
    bool m_listeners_enabled = true;
};

}  // namespace vask
