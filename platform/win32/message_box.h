#pragma once

// Modal message box. The text always goes to stderr too; under the real back-end
// SDL shows the box when a display exists.

#include "platform/win32/handles.h"

#include <cstdint>
#include <string_view>

namespace win32 {

constexpr std::uint32_t k_mb_ok = 0x00000000;
constexpr std::uint32_t k_mb_okcancel = 0x00000001;
constexpr std::uint32_t k_mb_yesno = 0x00000004;
constexpr std::uint32_t k_mb_iconerror = 0x00000010;
constexpr std::uint32_t k_mb_iconquestion = 0x00000020;
constexpr std::uint32_t k_mb_iconwarning = 0x00000030;
constexpr std::uint32_t k_mb_iconinformation = 0x00000040;
constexpr std::uint32_t k_mb_setforeground = 0x00010000;

constexpr int k_idok = 1;
constexpr int k_idcancel = 2;
constexpr int k_idyes = 6;
constexpr int k_idno = 7;

// Returns the button pressed; k_idok (or k_idyes) when no box could be shown.
int message_box(hwnd owner, std::wstring_view text, std::wstring_view caption, std::uint32_t type);

}  // namespace win32
