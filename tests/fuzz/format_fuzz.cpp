// Formats from data meet the formatter with whatever arguments the code passes:
// every format must give a text, never a crash or a read past an argument.
#include "engine/core/compat.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string narrow_format(reinterpret_cast<const char*>(data), size);
    std::wstring wide_format;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        wide_format.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    const char short_text[] = {'a', 'b', '\0'};
    const wchar_t wide_text[] = {L'\x0410', L'x', L'\0'};
    int target = 0;
    const vask::format_arg args[] = {7, -1, 2.5, short_text, wide_text, static_cast<const void*>(&target),
                                     1ULL << 40, static_cast<const char*>(nullptr), 3};
    (void)vask::format_narrow(narrow_format, args);
    (void)vask::format_wide(wide_format, args);
    if (target != 0)
        __builtin_trap();
    return 0;
}
