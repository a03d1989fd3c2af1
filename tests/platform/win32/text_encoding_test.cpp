/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions with tables of edge cases.
 * Wide text carries one UTF-16 unit per wchar_t even where that type is wider, so a character past
 * U+FFFF is always a surrogate pair. Valid text must survive the round trip, while bad input
 * either fails as a whole or is repaired with U+FFFD, depending on the call.
 */
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

namespace {

const std::wstring k_fffd(1, wchar_t(0xFFFD));

// Numbers allow what literals cannot portably express: lone surrogate halves, and values too large
// for one unit.
std::wstring units(std::initializer_list<std::uint32_t> values)
{
    std::wstring out;
    for (std::uint32_t v : values)
        out.push_back(static_cast<wchar_t>(v));
    return out;
}

}  // namespace

// Valid text decodes the same both ways and encodes back to its bytes.
TEST(text_encoding, valid_text_round_trips)
{
    struct row {
        std::string utf8;
        std::wstring utf16;
    };
    // The rows sit on the borders of the encoded lengths: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF
    // and U+10000. They also cover both sides of the surrogate gap and the last character,
    // U+10FFFF, which is DBFF DFFF.
    const row rows[] = {
        {"", L""},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"\x7F\xC2\x80\xDF\xBF", units({0x7F, 0x80, 0x7FF})},
        {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", units({0x800, 0xD7FF, 0xE000, 0xFFFF})},
        {"\xF0\x90\x80\x80", units({0xD800, 0xDC00})},
        {"\xF4\x8F\xBF\xBF", units({0xDBFF, 0xDFFF})},
    };
    for (const auto& r : rows) {
        // The old content must be replaced, which the empty row would not show if the string
        // started empty.
        std::wstring strict = L"x";
        ASSERT_TRUE(win32::multi_byte_to_wide_char_strict(r.utf8, strict)) << r.utf8;
        EXPECT_EQ(strict, r.utf16) << r.utf8;
        EXPECT_EQ(win32::multi_byte_to_wide_char(r.utf8), r.utf16) << r.utf8;
        EXPECT_EQ(win32::wide_char_to_multi_byte(r.utf16), r.utf8) << r.utf8;
    }
}

// The strict decode refuses what the lenient one repairs: each byte that starts no
// valid sequence becomes one U+FFFD and decoding goes on at the next byte.
TEST(text_encoding, invalid_bytes_fail_strictly_and_become_fffd_leniently)
{
    struct row {
        const char* why;
        std::string utf8;
        std::wstring lenient;
    };
    const std::wstring r = k_fffd;
    // A broken sequence counts by bytes: E2 82 at the end gives two replacements, not one. In C3
    // F0 9F 98 80 only C3 is replaced, because the next byte starts a valid sequence.
    const row rows[] = {
        {"lone continuation", "a\x80z", L"a" + r + L"z"},
        {"truncated at the end", "a\xE2\x82", L"a" + r + r},
        {"continuation missing", "\xE2\x82z\xC3\xA9", r + r + L"z\xE9"},
        {"overlong two bytes", "\xC0\xAF", r + r},
        {"overlong three bytes", "\xE0\x80\xAF", r + r + r},
        {"overlong four bytes", "\xF0\x80\x80\x80", r + r + r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"lead never valid", "\xF5\xFF\xFE", r + r + r},
        {"valid sequence after a bad byte", "\xC3\xF0\x9F\x98\x80", r + units({0xD83D, 0xDE00})},
    };
    for (const auto& c : rows) {
        std::wstring strict = L"x";
        EXPECT_FALSE(win32::multi_byte_to_wide_char_strict(c.utf8, strict)) << c.why;
        // A failed decode leaves no partial text, even when valid characters came before the bad
        // byte.
        EXPECT_TRUE(strict.empty()) << c.why;
        EXPECT_EQ(win32::multi_byte_to_wide_char(c.utf8), c.lenient) << c.why;
    }
}

TEST(text_encoding, units_that_are_no_character_encode_as_fffd)
{
    const std::string r = "\xEF\xBF\xBD";
    struct row {
        const char* why;
        std::wstring utf16;
        std::string utf8;
    };
    // An unpaired high half must not swallow the unit after it: in D83D D83D DE00 the first is
    // replaced and the second still pairs with the low half.
    const row rows[] = {
        {"lone high at the end", units({'a', 0xD83D}), "a" + r},
        {"lone low", units({0xDE00, 'z'}), r + "z"},
        {"high before a non-surrogate", units({0xD83D, 'z'}), r + "z"},
        {"two highs, then a low", units({0xD83D, 0xD83D, 0xDE00}), r + "\xF0\x9F\x98\x80"},
        {"low before high", units({0xDC00, 0xD800}), r + r},
        // Not cut to its low 16 bits: that would give '/' and NUL.
        {"values above one unit", units({0x1002F, 0x10000}), r + r},
    };
    for (const auto& c : rows)
        EXPECT_EQ(win32::wide_char_to_multi_byte(c.utf16), c.utf8) << c.why;
}
