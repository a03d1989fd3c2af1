/*
 * Checks the printf-style formatters for wide and narrow strings against tables of finished text.
 * Each row calls the formatter while its table is being built, so the loop at the end of a test
 * only compares results and names the failing row by its label. The wide and narrow tables mirror
 * each other, because %s and %S swap their meaning with the width of the format string. A
 * directive that cannot be served must leave <?> in its place while the text and directives around
 * it are still formatted.
 */
#include "engine/core/compat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using vask::format;
using vask::wformat;

namespace {

// The formatter's result is stored as a string of its own, so a row holds no reference to the
// arguments it was made from.
struct wide_row {
    const char* what;
    std::wstring got;
    std::wstring expected;
};

struct narrow_row {
    const char* what;
    std::string got;
    std::string expected;
};

}  // namespace

TEST(format_wide, strings_follow_the_windows_rules)
{
    // The variable gives the null pointer the type of a wide string; a bare nullptr would arrive
    // as std::nullptr_t, which is a different argument type.
    const wchar_t* no_text = nullptr;
    // A negative star width means left alignment in the absolute width: -4 with "ab" gives two
    // trailing blanks. %C goes through a narrow character, so 0x1C1 keeps only its low byte 0xC1,
    // while %c keeps 0x410 whole.
    const wide_row rows[] = {
        {"%s takes wide", wformat(L"[%s]", L"abc"), L"[abc]"},
        {"%S takes narrow", wformat(L"[%S]", "abc"), L"[abc]"},
        {"%S widens per byte", wformat(L"%S", "\xC0"), L"\x00C0"},
        {"%hs narrow", wformat(L"%hs", "n"), L"n"},
        {"%ls wide", wformat(L"%ls", L"w"), L"w"},
        {"%ws wide", wformat(L"%ws", L"w"), L"w"},
        {"std::wstring", wformat(L"%s", std::wstring(L"\x0410x")), L"\x0410x"},
        {"width", wformat(L"%5s|", L"ab"), L"   ab|"},
        {"left", wformat(L"%-5s|", L"ab"), L"ab   |"},
        {"zero pads text", wformat(L"%05s", L"ab"), L"000ab"},
        {"precision", wformat(L"%.2s", L"abcdef"), L"ab"},
        {"star width", wformat(L"%*s|", 4, L"ab"), L"  ab|"},
        {"negative star width", wformat(L"%*s|", -4, L"ab"), L"ab  |"},
        {"star precision", wformat(L"%.*s", 3, L"abcdef"), L"abc"},
        {"null string", wformat(L"%s", no_text), L"(null)"},
        {"wide char", wformat(L"%c%c", L'x', 0x410), L"x\x0410"},
        {"%C narrow char", wformat(L"%C", 0x1C1), L"\x00C1"},
        {"screenshot name", wformat(L"%squillent_ss%05d.png", L"shots/", 42), L"shots/quillent_ss00042.png"},
        {"text around", wformat(L"\x0410 %d%c", 3, L'%'), L"\x0410 3%"},
    };
    for (const wide_row& r : rows)
        EXPECT_EQ(r.got, r.expected) << r.what;
}

TEST(format_wide, numbers)
{
    // Its address is handed to %n in the last row, so a formatter that stored a count would change
    // it from 0.
    int value = 0;
    // Integers are cut to the size the directive names: %hd of 70000 gives 70000 - 65536 = 4464,
    // %hhd of 200 gives 200 - 256 = -56, and %d of 1LL << 40 gives 0 because its low 32 bits are
    // empty. 0.25 and 2.25 are exact in binary, so rounding them to one decimal is a tie, which
    // goes to the even digit: 0.2 and 2.2.
    const wide_row rows[] = {
        {"d", wformat(L"%d/%d", 3, 5), L"3/5"},
        {"i negative", wformat(L"%i", -17), L"-17"},
        {"width and zero", wformat(L"%02d:%04d", 7, 2007), L"07:2007"},
        {"flags", wformat(L"%+d|% d|%-4d|", 5, 5, 5), L"+5| 5|5   |"},
        {"integer precision", wformat(L"%.3d", 7), L"007"},
        {"hex", wformat(L"%x %X %#x %o", 255, 255, 255, 8), L"ff FF 0xff 10"},
        {"unsigned of negative is 32-bit", wformat(L"%u", -1), L"4294967295"},
        {"no prefix cuts to 32 bits", wformat(L"%d", 1LL << 40), L"0"},
        {"I64", wformat(L"%I64d %I64u", 1LL << 40, ~0ULL), L"1099511627776 18446744073709551615"},
        {"ll", wformat(L"%lld", -(1LL << 40)), L"-1099511627776"},
        {"h", wformat(L"%hd %hu", 70000, -1), L"4464 65535"},
        {"hh", wformat(L"%hhd", 200), L"-56"},
        {"size_t", wformat(L"%Iu %zu", std::size_t(1) << 33, std::size_t(5)), L"8589934592 5"},
        {"fixed", wformat(L"%.2f/%.2fms", 1.5, 16.666), L"1.50/16.67ms"},
        {"float promotes", wformat(L"%.1f", 0.25f), L"0.2"},
        {"fixed width", wformat(L"%8.3f|", 3.14159), L"   3.142|"},
        {"star precision float", wformat(L"%.*f", 1, 2.25), L"2.2"},
        {"exponent", wformat(L"%e %E", 12345.678, 0.5), L"1.234568e+04 5.000000E-01"},
        {"general", wformat(L"%g %G", 0.0001, 1e-10), L"0.0001 1E-10"},
        {"pointer", wformat(L"%p", reinterpret_cast<const void*>(std::uintptr_t(0xBEEF))), L"000000000000BEEF"},
        {"percent", wformat(L"100%% %5%"), L"100% %"},
        {"extra arguments are ignored", wformat(L"%d", 1, 2), L"1"},
        {"%n writes nothing", wformat(L"a%nb%d", &value, 9), L"a<?>b9"},
    };
    for (const wide_row& r : rows)
        EXPECT_EQ(r.got, r.expected) << r.what;
    // %n uses up the pointer without writing through it; that the following %d prints 9 shows the
    // pointer was consumed.
    EXPECT_EQ(value, 0);
}

TEST(format_wide, mismatches_give_the_placeholder)
{
    // A refused argument is still consumed, so later directives stay aligned: in "%*d|%d" the text
    // given for the star and the 1 are both used up, and the second %d prints 2. An unknown letter
    // consumes nothing, so "%y%d" prints the 4. In "%1$d" the placeholder replaces the part up to
    // the "$", and the d remains as plain text.
    const wide_row rows[] = {
        {"int to %f", wformat(L"%f", 3), L"<?>"},
        {"double to %d", wformat(L"%d", 2.5), L"<?>"},
        {"string to %d", wformat(L"%d", L"x"), L"<?>"},
        {"int to %s", wformat(L"%s", 5), L"<?>"},
        {"narrow to %s", wformat(L"%s", "abc"), L"<?>"},
        {"wide to %S", wformat(L"%S", L"abc"), L"<?>"},
        {"wide to %hs", wformat(L"%hs", L"abc"), L"<?>"},
        {"string to %c", wformat(L"%c", L"x"), L"<?>"},
        {"int to %p", wformat(L"%p", 5), L"<?>"},
        {"missing argument", wformat(L"%d and %d", 1), L"1 and <?>"},
        {"no arguments", wformat(L"%s"), L"<?>"},
        {"string as star", wformat(L"%*d|%d", L"x", 1, 2), L"<?>|2"},
        {"unknown conversion", wformat(L"%y%d", 4), L"<?>4"},
        {"positional form", wformat(L"%1$d", 4), L"<?>d"},
        {"percent at the end", wformat(L"abc%"), L"abc<?>"},
        {"unfinished directive at the end", wformat(L"abc%-5", 1), L"abc<?>"},
        {"absurd width", wformat(L"%99999d", 1), L"<?>"},
        {"absurd star precision", wformat(L"%.*f", 100000, 1.0), L"<?>"},
    };
    for (const wide_row& r : rows)
        EXPECT_EQ(r.got, r.expected) << r.what;
}

TEST(format_narrow, strings_swap_their_meaning)
{
    // Narrowing keeps the low 8 bits of each unit, so 0x0410 becomes 0x10 and 0x0141 becomes 0x41.
    const narrow_row rows[] = {
        {"%s takes narrow", format("[%s]", "abc"), "[abc]"},
        {"%S takes wide", format("[%S]", L"abc"), "[abc]"},
        {"%S narrows per unit", format("%S", L"\x0410"), "\x10"},
        {"%ls wide", format("%ls", L"w"), "w"},
        {"%hs narrow", format("%hs", "n"), "n"},
        {"std::string", format("%s", std::string("log")), "log"},
        {"wide to %s", format("%s", L"abc"), "<?>"},
        {"narrow to %S", format("%S", "abc"), "<?>"},
        {"chars", format("%c%C", 'x', L'\x0141'), "x\x41"},
        {"numbers", format("%5.1f|%-3d|%X", 2.25, 7, 48879), "  2.2|7  |BEEF"},
        {"crash dump suffix", format("-crash-%02d_%02d_%02d-%02d_%02d-%02d", 7, 3, 17, 18, 50, 56),
         "-crash-07_03_17-18_50-56"},
        {"mismatch", format("%d %f", 1.0, 1), "<?> <?>"},
        {"missing", format("%s=%d", "key"), "key=<?>"},
    };
    for (const narrow_row& r : rows)
        EXPECT_EQ(r.got, r.expected) << r.what;
}
