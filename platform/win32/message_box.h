#pragma once

// Modal message box. The text always goes to stderr too; under the real back-end
// SDL shows the box when a display exists.

#include "platform/win32/handles.h"

#include <cstdint>
#include <string_view>

namespace win32 {

constexpr std::uint32_t MB_OK = 0x00000000;
constexpr std::uint32_t MB_OKCANCEL = 0x00000001;
constexpr std::uint32_t MB_YESNO = 0x00000004;
constexpr std::uint32_t MB_ICONERROR = 0x00000010;
constexpr std::uint32_t MB_ICONQUESTION = 0x00000020;
constexpr std::uint32_t MB_ICONWARNING = 0x00000030;
constexpr std::uint32_t MB_ICONINFORMATION = 0x00000040;
constexpr std::uint32_t MB_SETFOREGROUND = 0x00010000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Returns the button pressed; IDOK (or IDYES) when no box could be shown.
int message_box(hwnd owner, std::wstring_view text, std::wstring_view caption, std::uint32_t type);

}  // namespace win32
