/*
 * Checks that narrowing keeps the low 8 bits of each wide unit and widening adds zero bits, with
 * no character set involved.
 */
#include "engine/core/string_convert.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(string_convert, narrow_keeps_low_byte_of_each_unit)
{
    EXPECT_EQ(vask::narrow(L"\x0410"), std::string("\x10"));
    EXPECT_EQ(vask::narrow(L"abc"), "abc");
    // The explicit length of 3 carries the text past its zero unit.
    EXPECT_EQ(vask::narrow(std::wstring(L"a\0b", 3)), std::string("a\0b", 3));
}

TEST(string_convert, widen_zero_extends_each_byte)
{
    EXPECT_EQ(vask::widen("\xC0"), std::wstring(L"\x00C0"));
    EXPECT_EQ(vask::widen("abc"), L"abc");
}

TEST(string_convert, throw_runtime_error_carries_narrowed_text)
{
    try {
        vask::throw_runtime_error(L"bad \x0141 thing");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "bad \x41 thing");
    }
}
