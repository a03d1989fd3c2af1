/*
 * Texts are parsed into a composite, and a reader then fetches typed members from it, storing the
 * given default when a member is missing or of an unsuitable kind. Read calls return the reader,
 * so they can be chained. A reader with a report stream records how members were used and writes
 * the lines when it is destroyed, so tests close a block before they look at the report. Nested
 * readers share the outer reader's stream and put a section name before their members.
 */
#include "engine/core/props_reader.h"

#include "engine/core/props_parser.h"

#include <gtest/gtest.h>

#include <iostream>

#include <sstream>
#include <string>

namespace {

using vask::props::composite;
using vask::props::reader;

composite parse(const std::string& text)
{
    composite root;
    std::wstring errors;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // The recorded messages are printed if the text does not parse. The test then goes on with
    // whatever was stored.
    EXPECT_TRUE(vask::props::append_from_range(bytes, bytes + text.size(), root, errors, L"r.sp")) << errors;
    return root;
}

TEST(props_reader, scalar_reads_convert_or_default)
{
    const composite root = parse("i 7.9 f 3 s \"text\" t 0.5 u -2 h 0x10");
    // The start values are chosen to differ from the expected results, so each check proves that
    // the read stored something. For half the default is true as well, so false can come only from
    // the 0.5 in the text, which truncates to 0. Text is not converted to a number, nor a number
    // to text.
    int i = 0, missing = 0, from_text = 0, hex = 0;
    float f = 0;
    bool half = true, negative = false, no_bool = false;
    std::wstring s, from_number;
    reader r(root);
    r.read_int(L"i", i, 1)
        .read_int(L"none", missing, 2)
        .read_int(L"s", from_text, 3)
        .read_int(L"h", hex, 0)
        .read_float(L"f", f, 0)
        .read_bool(L"t", half, true)
        .read_bool(L"u", negative, false)
        .read_bool(L"s", no_bool, true)
        .read_wstring(L"s", s, L"d")
        .read_wstring(L"f", from_number, L"d");
    EXPECT_EQ(i, 7);
    EXPECT_EQ(missing, 2);
    EXPECT_EQ(from_text, 3);
    EXPECT_EQ(hex, 16);
    EXPECT_EQ(f, 3.0f);
    EXPECT_FALSE(half);
    EXPECT_TRUE(negative);
    EXPECT_TRUE(no_bool);
    EXPECT_EQ(s, L"text");
    EXPECT_EQ(from_number, L"d");
}

TEST(props_reader, array_reads)
{
    // Surplus elements are ignored, so four serves for two or three components as well. Too few
    // elements, or one of the wrong kind, give the whole default and no mixture: bad yields {5, 6,
    // 7, 8} although its first element is a number. For the int reads 2.5 truncates to 2. The
    // colour has alpha in its top byte, then red, green and blue, while the result is ordered red,
    // green, blue, alpha.
    const composite root = parse("two (1, 2) four (1, 2.5, 3, 4) bad (1, \"x\", 3, 4) n 5 c 0x80FF0000");
    std::array<float, 3> v3{};
    std::array<float, 3> v3_short{};
    std::array<float, 2> v2{};
    std::array<float, 4> v4{}, v4_bad{}, colour{};
    std::array<int, 2> i2{};
    std::array<int, 4> rect{}, rect_bad{}, rect_number{};
    reader r(root);
    r.read_vec3(L"two", v3_short, {7, 8, 9})
        .read_vec3(L"four", v3, {0, 0, 0})
        .read_vec2(L"two", v2, {0, 0})
        .read_vec4(L"four", v4, {0, 0, 0, 0})
        .read_vec4(L"bad", v4_bad, {5, 6, 7, 8})
        .read_int2(L"four", i2, {0, 0})
        .read_rect(L"four", rect, {0, 0, 0, 0})
        .read_rect(L"bad", rect_bad, {1, 2, 3, 4})
        .read_rect(L"n", rect_number, {4, 3, 2, 1})
        .read_color(L"c", colour, {0, 0, 0, 0});
    EXPECT_EQ(v3_short, (std::array<float, 3>{7, 8, 9}));
    EXPECT_EQ(v3, (std::array<float, 3>{1, 2.5f, 3}));
    EXPECT_EQ(v2, (std::array<float, 2>{1, 2}));
    EXPECT_EQ(v4, (std::array<float, 4>{1, 2.5f, 3, 4}));
    EXPECT_EQ(v4_bad, (std::array<float, 4>{5, 6, 7, 8}));
    EXPECT_EQ(i2, (std::array<int, 2>{1, 2}));
    EXPECT_EQ(rect, (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_EQ(rect_bad, (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_EQ(rect_number, (std::array<int, 4>{4, 3, 2, 1}));
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[1], 0.0f);
    EXPECT_FLOAT_EQ(colour[2], 0.0f);
    EXPECT_FLOAT_EQ(colour[3], 128.0f / 255.0f);
}

TEST(props_reader, report_lists_garbage_then_defaults_then_used)
{
    const composite root = parse("a 1 b 2 c 3 s \"x\"");
    std::wostringstream report;
    {
        reader r(root, &report);
        int b = 0, s = 0, z = 0;
        // Here s exists but is text, so it counts as defaulted and also remains garbage, since it
        // was not used. The missing z is only defaulted, and b is listed once for each read.
        r.read_int(L"b", b, 0).read_int(L"s", s, 0).read_int(L"z", z, 0).read_int(L"b", b, 0);
    }
    EXPECT_EQ(report.str(),
              L"GARBAGE:a\nGARBAGE:c\nGARBAGE:s\n"
              L"DEFAULT:s\nDEFAULT:z\n"
              L"USED:b\nUSED:b\n");
}

TEST(props_reader, nested_reader_reports_under_its_section_first)
{
    const composite root = parse("minigun { speed 2 junk 1 } rate 3");
    std::wostringstream report;
    {
        reader r(root, &report);
        // Found through find_child and not through r, so the outer reader does not know that
        // minigun was used and lists it as garbage.
        const composite* gun = vask::props::find_child(root, L"minigun")->second.composite_value();
        {
            // The inner block destroys the nested reader first, which puts its lines ahead of
            // those of the outer one.
            reader nested = reader::reader_nested(*gun, r);
            nested.push_section(L"minigun");
            EXPECT_EQ(nested.section(), L":minigun");
            float speed = 0;
            nested.read_float(L"speed", speed, 0);
        }
        int rate = 0;
        r.read_int(L"rate", rate, 0);
    }
    EXPECT_EQ(report.str(), L"GARBAGE:minigun:junk\nUSED:minigun:speed\nGARBAGE:minigun\nUSED:rate\n");
}

TEST(props_reader, without_report_no_section_and_no_lines)
{
    const composite root = parse("a { b 1 }");
    reader r(root);
    // With no stream to report to, push_section leaves the section empty, yet reads work as usual
    // and write_report may still be called.
    reader nested = reader::reader_nested(*vask::props::find_child(root, L"a")->second.composite_value(), r);
    nested.push_section(L"a");
    EXPECT_EQ(nested.section(), L"");
    int b = 0;
    nested.read_int(L"b", b, 0);
    EXPECT_EQ(b, 1);
    nested.write_report();
}

// Without a report stream the lines go nowhere: not to the wide or narrow standard
// streams either, which a reader might take as its default.
TEST(props_reader, without_report_no_line_reaches_any_standard_stream)
{
    const composite root = parse("a { b 1 junk 2 } c 3");
    std::wostringstream wide_out;
    std::wostream* const wide_streams[] = {&std::wcout, &std::wcerr, &std::wclog};
    std::wstreambuf* saved[3];
    // Swaps the buffers of the wide streams so that their output lands in wide_out. The narrow
    // streams are captured separately.
    for (int i = 0; i < 3; ++i)
        saved[i] = wide_streams[i]->rdbuf(wide_out.rdbuf());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        // Both readers live inside this block so that anything their destructors write falls
        // within the capture. The text and reads would give lines of all three sorts: junk is
        // unread, missing is absent and b is used.
        reader r(root);
        reader nested = reader::reader_nested(*vask::props::find_child(root, L"a")->second.composite_value(), r);
        nested.push_section(L"a");
        int b = 0;
        nested.read_int(L"b", b, 0).read_int(L"missing", b, 0);
        nested.write_report();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // The old buffers must be back before wide_out is destroyed, or the standard streams would
    // point to a dead buffer.
    for (int i = 0; i < 3; ++i)
        wide_streams[i]->rdbuf(saved[i]);
    EXPECT_EQ(wide_out.str(), L"");
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

}  // namespace
