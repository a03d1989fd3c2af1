#pragma once

// A frameless window of the window service under the back-end selected when it is
// made; its client area is its whole size.

#include <gtest/gtest.h>

#include "platform/win32/window.h"

namespace d3d9_test {

class test_window {
public:
    test_window(int width, int height)
    {
        win32::wndclassex wc;
        wc.wnd_proc = &win32::def_window_proc;
        wc.class_name = L"d3d9_test_window";
        m_class = win32::register_class_ex(wc);
        EXPECT_NE(m_class, 0);
        m_window = win32::create_window_ex(0, m_class, L"d3d9 test", 0, 0, 0, width, height,
                                           win32::get_desktop_window(), nullptr, nullptr);
    }
    ~test_window()
    {
        if (m_window)
            win32::destroy_window(m_window);
        win32::unregister_class(m_class, nullptr);
    }
    test_window(const test_window&) = delete;
    test_window& operator=(const test_window&) = delete;

    win32::hwnd handle() const { return m_window; }

private:
    win32::atom m_class = 0;
    win32::hwnd m_window = nullptr;
};

}  // namespace d3d9_test
