/*
 * Converts text between UTF-8 bytes and UTF-16 units, with a 32-bit code point as the step between
 * them. Both UTF-8 readers walk the text with decode_sequence and write through append_utf16. They
 * part ways only on a length of 0: the strict one gives up, the lenient one writes U+FFFD and goes
 * on. The other direction joins surrogate pairs first and writes through append_utf8. No state is
 * kept between calls.
 */
#include "platform/win32/text_encoding.h"

#include <cstdint>

namespace win32 {

namespace {

constexpr std::uint32_t k_replacement = 0xFFFD;

bool is_high_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The length of the valid sequence at text[i] with its code point, or 0 when the
// byte there starts none.
std::size_t decode_sequence(std::string_view text, std::size_t i, std::uint32_t& cp)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so the ranges
    // leave them out.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07u;
    } else {
        return 0;
    }
    // Callers pass i below the size, so the subtraction can't wrap. E2 82 at the end of the text
    // leaves 2 bytes where extra is 2, and is refused.
    if (text.size() - i <= extra)
        return 0;
    for (std::size_t k = 1; k <= extra; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six low bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (c & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr std::uint32_t min_for_length[] = {0, 0x80, 0x800, 0x10000};
    if (cp < min_for_length[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return extra + 1;
}

void append_utf16(std::wstring& out, std::uint32_t cp)
{
    if (cp >= 0x10000) {
        // U+1F600 leaves 0xF600, whose top ten bits (0x3D) give D83D and low ten (0x200) give
        // DE00.
        cp -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<wchar_t>(cp));
    }
}

void append_utf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

bool multi_byte_to_wide_char_strict(std::string_view utf8, std::wstring& out)
{
    out.clear();
    // No sequence yields more units than it has bytes, so this is enough for the whole result.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::uint32_t cp = 0;
        const std::size_t length = decode_sequence(utf8, i, cp);
        if (length == 0) {
            // Drops what was converted before the bad byte, so a caller doesn't mistake a prefix
            // for the text.
            out.clear();
            return false;
        }
        append_utf16(out, cp);
        i += length;
    }
    return true;
}

std::wstring multi_byte_to_wide_char(std::string_view utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::uint32_t cp = 0;
        const std::size_t length = decode_sequence(utf8, i, cp);
        // Only the bad byte is replaced: the bytes after it may start a valid sequence.
        append_utf16(out, length == 0 ? k_replacement : cp);
        i += length == 0 ? 1 : length;
    }
    return out;
}

std::string wide_char_to_multi_byte(std::wstring_view utf16)
{
    std::string out;
    // Only a first guess: a single unit can take three bytes, and the string then grows.
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const auto unit = static_cast<std::uint32_t>(utf16[i]);
        std::uint32_t cp = unit;
        if (unit > 0xFFFF) {
            // wchar_t is wider than a unit here; cutting such a value could turn it
            // into a separator or a NUL.
            cp = k_replacement;
        } else if (is_high_surrogate(unit) && i + 1 < utf16.size() &&
                   is_low_surrogate(static_cast<std::uint32_t>(utf16[i + 1]))) {
            cp = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<std::uint32_t>(utf16[i + 1]) - 0xDC00);
            // Steps over the low half, which would otherwise be read again as a lone surrogate.
            ++i;
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            cp = k_replacement;
        }
        append_utf8(out, cp);
    }
    return out;
}

}  // namespace win32
