#pragma once

// Window classes and windows: registration, creation, window memory, placement,
// visibility and activation. A window made while the null back-end is selected
// lives only in memory; one made under the real back-end is an SDL window whose
// events the message queue turns into window messages.

#include "platform/win32/handles.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace win32 {

using wndproc = lresult (*)(hwnd window, std::uint32_t message, wparam w, lparam l);

// Class styles.
constexpr std::uint32_t k_cs_vredraw = 0x0001;
constexpr std::uint32_t k_cs_hredraw = 0x0002;
constexpr std::uint32_t k_cs_dblclks = 0x0008;  // double clicks arrive as WM_*BUTTONDBLCLK
constexpr std::uint32_t k_cs_owndc = 0x0020;
constexpr std::uint32_t k_cs_classdc = 0x0040;

// Window styles.
constexpr std::uint32_t k_ws_overlapped = 0x00000000;
constexpr std::uint32_t k_ws_popup = 0x80000000;
constexpr std::uint32_t k_ws_child = 0x40000000;
constexpr std::uint32_t k_ws_minimize = 0x20000000;
constexpr std::uint32_t k_ws_visible = 0x10000000;
constexpr std::uint32_t k_ws_disabled = 0x08000000;
constexpr std::uint32_t k_ws_caption = 0x00C00000;  // k_ws_border | k_ws_dlgframe
constexpr std::uint32_t k_ws_border = 0x00800000;
constexpr std::uint32_t k_ws_dlgframe = 0x00400000;
constexpr std::uint32_t k_ws_sysmenu = 0x00080000;
constexpr std::uint32_t k_ws_thickframe = 0x00040000;
constexpr std::uint32_t k_ws_minimizebox = 0x00020000;
constexpr std::uint32_t k_ws_maximizebox = 0x00010000;
constexpr std::uint32_t k_ws_overlappedwindow = 0x00CF0000;

// Window memory indices (non-negative indices are byte offsets into the extra bytes).
constexpr int k_gwlp_wndproc = -4;
constexpr int k_gwl_style = -16;
constexpr int k_gwl_exstyle = -20;
constexpr int k_gwlp_userdata = -21;

// Class memory indices.
constexpr int k_gclp_hcursor = -12;
constexpr int k_gclp_hicon = -14;
constexpr int k_gclp_hiconsm = -34;

// show_window commands.
constexpr int k_sw_hide = 0;
constexpr int k_sw_shownormal = 1;
constexpr int k_sw_showminimized = 2;
constexpr int k_sw_showmaximized = 3;
constexpr int k_sw_shownoactivate = 4;
constexpr int k_sw_show = 5;
constexpr int k_sw_minimize = 6;
constexpr int k_sw_showna = 8;
constexpr int k_sw_restore = 9;
constexpr int k_sw_showdefault = 10;

struct wndclassex {
    std::uint32_t size = sizeof(wndclassex);  // must be sizeof(wndclassex)
    std::uint32_t style = 0;
    wndproc wnd_proc = nullptr;
    int cls_extra = 0;  // bytes of class memory
    int wnd_extra = 0;  // bytes of window memory, read and written at offsets from 0
    hinstance instance = nullptr;
    hicon icon = nullptr;
    hcursor cursor = nullptr;  // the cursor DefWindowProc sets over the client area
    std::wstring class_name;
    hicon small_icon = nullptr;
};

// lparam of k_wm_create points to this record.
struct create_struct {
    void* create_params = nullptr;
    hinstance instance = nullptr;
    hwnd parent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    std::uint32_t style = 0;
    std::wstring_view name;
    atom class_atom = 0;
    std::uint32_t ex_style = 0;
};

// Registration refuses a second class of the same name (and instance) while the
// first stands, and a size other than sizeof(wndclassex); both give 0.
atom register_class_ex(const wndclassex& wc);
bool unregister_class(atom class_atom, hinstance instance);
std::uintptr_t get_class_long_ptr(hwnd window, int index);
std::uintptr_t set_class_long_ptr(hwnd window, int index, std::uintptr_t value);

// The pseudo-window that top-level windows name as their parent.
hwnd get_desktop_window();

// Sends k_wm_create (with a create_struct) before returning; a procedure that
// returns -1 from it makes creation fail. width and height are the outer size.
// The window is hidden unless the style holds k_ws_visible. Null on failure.
hwnd create_window_ex(std::uint32_t ex_style, atom class_atom, std::wstring_view title, std::uint32_t style,
                      int x, int y, int width, int height, hwnd parent, hinstance instance, void* param);
// Sends k_wm_destroy, then forgets the window; false for a window that is not (or no longer) one.
bool destroy_window(hwnd window);
bool is_window(hwnd window);

// Window memory. A pointer needs pointer-sized memory: *_long_ptr reads and
// writes sizeof(void*) bytes, *_long four; both fail (0) past the extra bytes.
std::intptr_t get_window_long_ptr(hwnd window, int index);
std::intptr_t set_window_long_ptr(hwnd window, int index, std::intptr_t value);
std::int32_t get_window_long(hwnd window, int index);
std::int32_t set_window_long(hwnd window, int index, std::int32_t value);

bool set_window_text(hwnd window, std::wstring_view text);
std::wstring get_window_text(hwnd window);

// Outer rectangle in screen coordinates (client area plus decorations) and the
// client rectangle (origin 0, 0).
bool get_window_rect(hwnd window, rect& out);
bool get_client_rect(hwnd window, rect& out);
// Places the outer rectangle; a change of client size sends k_wm_size.
bool move_window(hwnd window, int x, int y, int width, int height, bool repaint);
// Grows a client rectangle to the outer rectangle of a window of that style.
bool adjust_window_rect_ex(rect& r, std::uint32_t style, bool menu, std::uint32_t ex_style);

// Returns whether the window was visible before. Showing a top-level window
// activates it (k_wm_activate) unless the command says not to; minimising and
// restoring send k_wm_size.
bool show_window(hwnd window, int command);
bool update_window(hwnd window);
bool is_window_visible(hwnd window);
bool is_iconic(hwnd window);  // minimised

// The active top-level window of the program; null while another program has the
// foreground. Safe to read from any thread.
hwnd get_foreground_window();
bool set_foreground_window(hwnd window);

// The default handling of a message: k_wm_close destroys the window, Alt+F4 closes
// it, k_wm_setcursor over the client area sets the class cursor; everything else 0.
lresult def_window_proc(hwnd window, std::uint32_t message, wparam w, lparam l);

}  // namespace win32
