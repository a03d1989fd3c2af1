#pragma once

#include <string>
#include <string_view>

namespace vask {

// Wide strings hold UTF-16 code units, one per wchar_t. These conversions work per
// unit, as logs and exception texts expect: narrowing keeps the low 8 bits of each
// unit, widening zero-extends each byte.
std::string narrow(std::wstring_view wide);
std::wstring widen(std::string_view narrow_text);

// Throws std::runtime_error with the narrowed message.
[[noreturn]] void throw_runtime_error(std::wstring_view message);

}  // namespace vask
