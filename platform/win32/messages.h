#pragma once

// Window message ids and the codes carried in their parameters, with their
// Windows values. Every Windows constant of the layer is named k_ and its
// Windows name in lower case: WM_SIZE is k_wm_size, VK_RETURN k_vk_return.

#include <cstdint>

namespace win32 {

constexpr std::uint32_t k_wm_null = 0x0000;
constexpr std::uint32_t k_wm_create = 0x0001;
constexpr std::uint32_t k_wm_destroy = 0x0002;
constexpr std::uint32_t k_wm_move = 0x0003;
constexpr std::uint32_t k_wm_size = 0x0005;
constexpr std::uint32_t k_wm_activate = 0x0006;
constexpr std::uint32_t k_wm_paint = 0x000F;
constexpr std::uint32_t k_wm_close = 0x0010;
constexpr std::uint32_t k_wm_quit = 0x0012;
constexpr std::uint32_t k_wm_setcursor = 0x0020;
constexpr std::uint32_t k_wm_inputlangchange = 0x0051;
constexpr std::uint32_t k_wm_keydown = 0x0100;
constexpr std::uint32_t k_wm_keyup = 0x0101;
constexpr std::uint32_t k_wm_char = 0x0102;
constexpr std::uint32_t k_wm_syskeydown = 0x0104;
constexpr std::uint32_t k_wm_syskeyup = 0x0105;
constexpr std::uint32_t k_wm_syschar = 0x0106;
constexpr std::uint32_t k_wm_mousemove = 0x0200;
constexpr std::uint32_t k_wm_lbuttondown = 0x0201;
constexpr std::uint32_t k_wm_lbuttonup = 0x0202;
constexpr std::uint32_t k_wm_lbuttondblclk = 0x0203;
constexpr std::uint32_t k_wm_rbuttondown = 0x0204;
constexpr std::uint32_t k_wm_rbuttonup = 0x0205;
constexpr std::uint32_t k_wm_rbuttondblclk = 0x0206;
constexpr std::uint32_t k_wm_mbuttondown = 0x0207;
constexpr std::uint32_t k_wm_mbuttonup = 0x0208;
constexpr std::uint32_t k_wm_mbuttondblclk = 0x0209;
constexpr std::uint32_t k_wm_mousewheel = 0x020A;
constexpr std::uint32_t k_wm_xbuttondown = 0x020B;
constexpr std::uint32_t k_wm_xbuttonup = 0x020C;
constexpr std::uint32_t k_wm_xbuttondblclk = 0x020D;
constexpr std::uint32_t k_wm_entersizemove = 0x0231;
constexpr std::uint32_t k_wm_exitsizemove = 0x0232;
constexpr std::uint32_t k_wm_user = 0x0400;

// k_wm_size wparam.
constexpr std::uint32_t k_size_restored = 0;
constexpr std::uint32_t k_size_minimized = 1;
constexpr std::uint32_t k_size_maximized = 2;

// k_wm_activate low word of wparam (the high word is non-zero when minimised).
constexpr std::uint32_t k_wa_inactive = 0;
constexpr std::uint32_t k_wa_active = 1;
constexpr std::uint32_t k_wa_clickactive = 2;

// k_wm_setcursor hit-test code (low word of lparam; the high word is the mouse message).
constexpr std::uint16_t k_htclient = 1;

// Mouse-message wparam flags.
constexpr std::uint32_t k_mk_lbutton = 0x0001;
constexpr std::uint32_t k_mk_rbutton = 0x0002;
constexpr std::uint32_t k_mk_shift = 0x0004;
constexpr std::uint32_t k_mk_control = 0x0008;
constexpr std::uint32_t k_mk_mbutton = 0x0010;
constexpr std::uint32_t k_mk_xbutton1 = 0x0020;
constexpr std::uint32_t k_mk_xbutton2 = 0x0040;
constexpr std::uint16_t k_xbutton1 = 1;  // high word of WM_XBUTTON* wparam
constexpr std::uint16_t k_xbutton2 = 2;
constexpr int k_wheel_delta = 120;  // one wheel notch, high word of k_wm_mousewheel wparam

// Key-message flags in the high word of lparam (bits 16-23 hold the scan code).
constexpr std::uint16_t k_kf_extended = 0x0100;
constexpr std::uint16_t k_kf_altdown = 0x2000;  // Alt held: the bit 29 of lparam that Alt chords test
constexpr std::uint16_t k_kf_repeat = 0x4000;   // the key was already down
constexpr std::uint16_t k_kf_up = 0x8000;       // the key is being released

}  // namespace win32
