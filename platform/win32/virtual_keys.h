/*
 * Gives the key and mouse button numbers as plain int constants, for comparing with the key value
 * a message carries, as def_window_proc does with k_vk_f4. The runs of numpad digits and function
 * keys are named only in part, and the codes between are reached by adding to the first one.
 */
#pragma once

// Windows virtual-key codes, with their Windows values. Letters and digits are
// their upper-case ASCII codes ('A' to 'Z', '0' to '9').

#include <cstdint>

namespace win32 {

// Mouse buttons share the number range with keys, and 0x03 between them is not a button.
constexpr int k_vk_lbutton = 0x01;
constexpr int k_vk_rbutton = 0x02;
constexpr int k_vk_cancel = 0x03;
constexpr int k_vk_mbutton = 0x04;
constexpr int k_vk_xbutton1 = 0x05;
constexpr int k_vk_xbutton2 = 0x06;
constexpr int k_vk_back = 0x08;
constexpr int k_vk_tab = 0x09;
constexpr int k_vk_clear = 0x0C;
constexpr int k_vk_return = 0x0D;
// Shift, control and menu stand for either side; the codes from 0xA0 to 0xA5 tell left from right.
constexpr int k_vk_shift = 0x10;
constexpr int k_vk_control = 0x11;
constexpr int k_vk_menu = 0x12;  // Alt
constexpr int k_vk_pause = 0x13;
// Caps Lock.
constexpr int k_vk_capital = 0x14;
constexpr int k_vk_escape = 0x1B;
constexpr int k_vk_space = 0x20;
constexpr int k_vk_prior = 0x21;  // Page Up
constexpr int k_vk_next = 0x22;   // Page Down
constexpr int k_vk_end = 0x23;
constexpr int k_vk_home = 0x24;
constexpr int k_vk_left = 0x25;
constexpr int k_vk_up = 0x26;
constexpr int k_vk_right = 0x27;
constexpr int k_vk_down = 0x28;
constexpr int k_vk_select = 0x29;
constexpr int k_vk_print = 0x2A;
constexpr int k_vk_execute = 0x2B;
constexpr int k_vk_snapshot = 0x2C;  // Print Screen
constexpr int k_vk_insert = 0x2D;
constexpr int k_vk_delete = 0x2E;
constexpr int k_vk_help = 0x2F;
constexpr int k_vk_lwin = 0x5B;
constexpr int k_vk_rwin = 0x5C;
constexpr int k_vk_apps = 0x5D;
// Digit n is k_vk_numpad0 + n, so 7 is 0x67.
constexpr int k_vk_numpad0 = 0x60;  // to k_vk_numpad9 = 0x69
constexpr int k_vk_numpad9 = 0x69;
constexpr int k_vk_multiply = 0x6A;
constexpr int k_vk_add = 0x6B;
constexpr int k_vk_separator = 0x6C;
constexpr int k_vk_subtract = 0x6D;
constexpr int k_vk_decimal = 0x6E;
constexpr int k_vk_divide = 0x6F;
// Function key n is k_vk_f1 + n - 1: F10 is 0x70 + 9 = 0x79.
constexpr int k_vk_f1 = 0x70;  // to k_vk_f24 = 0x87
constexpr int k_vk_f4 = 0x73;
constexpr int k_vk_f10 = 0x79;
constexpr int k_vk_f12 = 0x7B;
constexpr int k_vk_f24 = 0x87;
constexpr int k_vk_numlock = 0x90;
constexpr int k_vk_scroll = 0x91;
constexpr int k_vk_lshift = 0xA0;
constexpr int k_vk_rshift = 0xA1;
constexpr int k_vk_lcontrol = 0xA2;
constexpr int k_vk_rcontrol = 0xA3;
constexpr int k_vk_lmenu = 0xA4;
constexpr int k_vk_rmenu = 0xA5;
// The characters noted on the OEM codes are those of the US layout; other layouts can put
// different ones on the same code.
constexpr int k_vk_oem_1 = 0xBA;  // ;:
constexpr int k_vk_oem_plus = 0xBB;
constexpr int k_vk_oem_comma = 0xBC;
constexpr int k_vk_oem_minus = 0xBD;
constexpr int k_vk_oem_period = 0xBE;
constexpr int k_vk_oem_2 = 0xBF;  // /?
constexpr int k_vk_oem_3 = 0xC0;  // `~
constexpr int k_vk_oem_4 = 0xDB;  // [{
constexpr int k_vk_oem_5 = 0xDC;  // \|
constexpr int k_vk_oem_6 = 0xDD;  // ]}
constexpr int k_vk_oem_7 = 0xDE;  // '"
constexpr int k_vk_oem_102 = 0xE2;

}  // namespace win32
