#pragma once

// UTF-8 <-> UTF-16 units, as MultiByteToWideChar and WideCharToMultiByte convert for
// the UTF-8 code page. Wide strings hold one UTF-16 unit per wchar_t; code points
// above U+FFFF are surrogate pairs.

#include <string>
#include <string_view>

namespace win32 {

// MultiByteToWideChar with MB_ERR_INVALID_CHARS: false, and an empty out, when the
// text is not valid UTF-8 (a bad or missing continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF).
bool multi_byte_to_wide_char_strict(std::string_view utf8, std::wstring& out);

// MultiByteToWideChar without the flag: every text converts; each byte that starts
// no valid sequence becomes U+FFFD.
std::wstring multi_byte_to_wide_char(std::string_view utf8);

// WideCharToMultiByte: a lone surrogate, or a value above one unit, becomes U+FFFD.
// A NUL unit is written like any other.
std::string wide_char_to_multi_byte(std::wstring_view utf16);

}  // namespace win32
