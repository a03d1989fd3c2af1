#pragma once

// Window message ids and the codes carried in their parameters, with their
// Windows values.

#include <cstdint>

namespace win32 {

constexpr std::uint32_t WM_NULL = 0x0000;
constexpr std::uint32_t WM_CREATE = 0x0001;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_MOVE = 0x0003;
constexpr std::uint32_t WM_SIZE = 0x0005;
constexpr std::uint32_t WM_ACTIVATE = 0x0006;
constexpr std::uint32_t WM_PAINT = 0x000F;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_SETCURSOR = 0x0020;
constexpr std::uint32_t WM_INPUTLANGCHANGE = 0x0051;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr std::uint32_t WM_XBUTTONDOWN = 0x020B;
constexpr std::uint32_t WM_XBUTTONUP = 0x020C;
constexpr std::uint32_t WM_XBUTTONDBLCLK = 0x020D;
constexpr std::uint32_t WM_ENTERSIZEMOVE = 0x0231;
constexpr std::uint32_t WM_EXITSIZEMOVE = 0x0232;
constexpr std::uint32_t WM_USER = 0x0400;

// WM_SIZE wparam.
constexpr std::uint32_t SIZE_RESTORED = 0;
constexpr std::uint32_t SIZE_MINIMIZED = 1;
constexpr std::uint32_t SIZE_MAXIMIZED = 2;

// WM_ACTIVATE low word of wparam (the high word is non-zero when minimised).
constexpr std::uint32_t WA_INACTIVE = 0;
constexpr std::uint32_t WA_ACTIVE = 1;
constexpr std::uint32_t WA_CLICKACTIVE = 2;

// WM_SETCURSOR hit-test code (low word of lparam; the high word is the mouse message).
constexpr std::uint16_t HTCLIENT = 1;

// Mouse-message wparam flags.
constexpr std::uint32_t MK_LBUTTON = 0x0001;
constexpr std::uint32_t MK_RBUTTON = 0x0002;
constexpr std::uint32_t MK_SHIFT = 0x0004;
constexpr std::uint32_t MK_CONTROL = 0x0008;
constexpr std::uint32_t MK_MBUTTON = 0x0010;
constexpr std::uint32_t MK_XBUTTON1 = 0x0020;
constexpr std::uint32_t MK_XBUTTON2 = 0x0040;
constexpr std::uint16_t XBUTTON1 = 1;  // high word of WM_XBUTTON* wparam
constexpr std::uint16_t XBUTTON2 = 2;
constexpr int WHEEL_DELTA = 120;  // one wheel notch, high word of WM_MOUSEWHEEL wparam

// Key-message flags in the high word of lparam (bits 16-23 hold the scan code).
constexpr std::uint16_t KF_EXTENDED = 0x0100;
constexpr std::uint16_t KF_ALTDOWN = 0x2000;  // Alt held: the bit 29 of lparam that Alt chords test
constexpr std::uint16_t KF_REPEAT = 0x4000;   // the key was already down
constexpr std::uint16_t KF_UP = 0x8000;       // the key is being released

}  // namespace win32
