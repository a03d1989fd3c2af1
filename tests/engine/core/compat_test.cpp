/*
 * Checks the fixed number sequence that follows a generator reset, and the strict conversion
 * between UTF-8 and UTF-16 units held in wide strings.
 */
#include "engine/core/compat.h"

#include <gtest/gtest.h>

TEST(crt_rand, classic_sequence_from_first_state)
{
    // The generator keeps its state between calls, so the sequence is only predictable right after
    // a reset.
    vask::crt_rand_reset();
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected)
        EXPECT_EQ(vask::crt_rand(), e);
}

TEST(utf, round_trip_through_utf16_units)
{
    struct row {
        const char* utf8;
        std::wstring units;
    };
    // The last row needs a surrogate pair: U+1F600 less 0x10000 is 0xF600, which splits into
    // 0xD83D and 0xDE00.
    const row rows[] = {
        {"", L""},
        {"abc", L"abc"},
        {"\xC3\xA9", L"\x00E9"},
        {"\xE2\x82\xAC", L"\x20AC"},
        {"\xF0\x9F\x98\x80", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}},
    };
    for (const auto& r : rows) {
        std::wstring out;
        ASSERT_TRUE(vask::utf8_to_utf16(r.utf8, out)) << r.utf8;
        EXPECT_EQ(out, r.units);
        EXPECT_EQ(vask::utf16_to_utf8(out), r.utf8);
    }
}

TEST(utf, invalid_utf8_is_refused)
{
    // In order: two cut-off sequences, a lone continuation byte, an overlong form, an encoded
    // surrogate, a value above U+10FFFF and an impossible byte after valid text.
    const char* bad[] = {"\xC3", "\xE2\x82", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xFF"};
    for (const char* b : bad) {
        // Starts filled, so the check below proves that a refusal clears the output.
        std::wstring out = L"x";
        EXPECT_FALSE(vask::utf8_to_utf16(b, out)) << b;
        EXPECT_TRUE(out.empty());
    }
}
