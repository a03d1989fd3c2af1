// Bytes from files and the OS meet the UTF-8 decoders, and any wide text the encoder:
// the strict and the lenient decode must agree on valid text, the lenient one must
// give units that encode and decode back unchanged, and the encoder must always give
// valid UTF-8.
#include "platform/win32/text_encoding.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring lenient = win32::multi_byte_to_wide_char(bytes);
    std::wstring strict;
    if (win32::multi_byte_to_wide_char_strict(bytes, strict)) {
        if (strict != lenient || win32::wide_char_to_multi_byte(strict) != bytes)
            __builtin_trap();
    } else if (!strict.empty()) {
        __builtin_trap();
    }
    std::wstring again;
    if (!win32::multi_byte_to_wide_char_strict(win32::wide_char_to_multi_byte(lenient), again) || again != lenient)
        __builtin_trap();

    std::wstring wide;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        wide.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    const std::string encoded = win32::wide_char_to_multi_byte(wide);
    if (!win32::multi_byte_to_wide_char_strict(encoded, again) || again.size() != wide.size())
        __builtin_trap();
    // Only a lone surrogate may change, and only into U+FFFD.
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (again[i] != wide[i] && (again[i] != 0xFFFD || wide[i] < 0xD800 || wide[i] > 0xDFFF))
            __builtin_trap();
    }
    return 0;
}
