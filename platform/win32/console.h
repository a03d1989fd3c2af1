#pragma once

// The Win32 console operations of the debug console. A process has at most one
// console. On the real back-end it is the process's terminal (stderr): text is
// written as UTF-8 and the text attributes become ANSI colours (only when stderr is
// a terminal). On the null back-end nothing is written anywhere; the output is kept
// in memory for tests, and a failing allocation can be scripted.

#include <cstdint>
#include <string>

namespace win32 {

// Console character attributes.
constexpr std::uint16_t k_foreground_blue = 0x0001;
constexpr std::uint16_t k_foreground_green = 0x0002;
constexpr std::uint16_t k_foreground_red = 0x0004;
constexpr std::uint16_t k_foreground_intensity = 0x0008;
constexpr std::uint16_t k_background_blue = 0x0010;
constexpr std::uint16_t k_background_green = 0x0020;
constexpr std::uint16_t k_background_red = 0x0040;
constexpr std::uint16_t k_background_intensity = 0x0080;
// What a new console starts with: grey on black.
constexpr std::uint16_t k_default_console_attributes = k_foreground_red | k_foreground_green | k_foreground_blue;

using console_handle = std::uintptr_t;
constexpr console_handle k_null_console_handle = 0;
constexpr console_handle k_invalid_handle_value = ~console_handle(0);

constexpr std::int32_t k_std_input_handle = -10;
constexpr std::int32_t k_std_output_handle = -11;
constexpr std::int32_t k_std_error_handle = -12;

struct console_screen_buffer_info {
    std::uint16_t m_attributes = k_default_console_attributes;
};

// False when the process already has a console (or the null back-end was told to
// fail). The back-end is chosen here, for the console's lifetime.
bool alloc_console();
// False when there is no console. Handles given out before become invalid.
bool free_console();
// The console's output handle for k_std_output_handle or k_std_error_handle while
// a console exists, else null; k_invalid_handle_value for other ids.
console_handle get_std_handle(std::int32_t which);
bool set_console_title(const wchar_t* title);
bool get_console_screen_buffer_info(console_handle handle, console_screen_buffer_info* info);
bool set_console_text_attribute(console_handle handle, std::uint16_t attributes);
// Writes count UTF-16 units; written (may be null) receives the number written.
bool write_console(console_handle handle, const wchar_t* text, std::uint32_t count, std::uint32_t* written);

// The escape sequence that selects the colours of a console attribute; the default
// attributes select the terminal's own colours.
std::string ansi_colour_sequence(std::uint16_t attributes);

// Test controls of the null back-end.
namespace null_console {

// Makes every later alloc_console fail (true) or work again (false).
void script_alloc_failure(bool fail);
// Makes get_std_handle give k_invalid_handle_value while set.
void script_invalid_std_handle(bool invalid);
// Everything written to the null console since it was allocated, escape sequences
// included, as the terminal would have received it.
std::string output();
std::wstring title();

}  // namespace null_console

}  // namespace win32
