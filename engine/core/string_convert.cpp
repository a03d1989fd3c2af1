/*
 * Converts between wide and byte strings unit by unit, with no code page, and throws wide messages
 * as narrow exceptions.
 */
#include "engine/core/string_convert.h"

#include <stdexcept>

namespace vask {

std::string narrow(std::wstring_view wide)
{
    std::string out;
    out.reserve(wide.size());
    for (wchar_t c : wide)
        out.push_back(static_cast<char>(static_cast<unsigned char>(static_cast<unsigned>(c) & 0xFFu)));
    return out;
}

std::wstring widen(std::string_view narrow_text)
{
    std::wstring out;
    out.reserve(narrow_text.size());
    // The unsigned char step prevents sign extension where char is signed: byte 0xE9 must become
    // 0x00E9.
    for (char c : narrow_text)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

void throw_runtime_error(std::wstring_view message)
{
    throw std::runtime_error(narrow(message));
}

}  // namespace vask
