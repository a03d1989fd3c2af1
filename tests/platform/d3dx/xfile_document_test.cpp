/*
 * Checks the parser that turns the text of an X file into a document of nested objects, and the
 * value_reader that takes the values of an object one after another as numbers, counts or strings.
 * The parser keeps each value as text with a kind, and range checks come with the read, so a file
 * can parse well and still fail when its values are read.
 */
#include "platform/d3dx/detail/xfile_document.h"

#include <gtest/gtest.h>

#include <string>

using namespace d3dx::xfile;

TEST(xfile_document, objects_keep_values_children_and_references_in_order)
{
    const std::string text = "xof 0303txt 0032\n"
                             "// a comment { not an object\n"
                             "template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; [...] }\n"
                             "Thing first { <01234567-0000-0000-0000-000000000000>\n"
                             "  3; -1.5, +2e1; \"a b\";  # another comment\n"
                             "  Inner { 7;; }\n"
                             "  { other }\n"
                             "  Inner named { }\n"
                             "}\n"
                             "Other other { 1.; }\n";
    document doc;
    ASSERT_EQ(parse_document(text, doc), d3d9::k_ok);
    // The template and the brace inside the comment make no objects, so Thing and Other are left.
    ASSERT_EQ(doc.m_objects.size(), 2u);
    const object& first = doc.m_objects[0];
    EXPECT_EQ(first.m_type, "Thing");
    EXPECT_EQ(first.m_name, "first");
    // Lines count from 1 and include the header, the comment and the template.
    EXPECT_EQ(first.m_line, 4u);
    // The GUID is no value, and the 7 belongs to Inner. +2e1 is a float because of its exponent,
    // though it has no point.
    ASSERT_EQ(first.m_values.size(), 4u);
    EXPECT_EQ(first.m_values[0].m_kind, value::kind::k_integer);
    EXPECT_EQ(first.m_values[1].m_text, "-1.5");
    EXPECT_EQ(first.m_values[2].m_kind, value::kind::k_float);
    EXPECT_EQ(first.m_values[3].m_kind, value::kind::k_string);
    EXPECT_EQ(first.m_values[3].m_text, "a b");
    ASSERT_EQ(first.m_children.size(), 3u);
    EXPECT_EQ(first.m_children[0].m_type, "Inner");
    EXPECT_TRUE(first.m_children[1].is_reference());
    // The object other stands later in the text than the reference to it, so the name is looked up
    // in the finished document. References sit in the same list as the nested objects, which keeps
    // their order.
    EXPECT_EQ(doc.resolve(first.m_children[1]), &doc.m_objects[1]);
    EXPECT_EQ(first.m_children[2].m_name, "named");

    value_reader r(first);
    std::uint32_t n = 0;
    float a = 0, b = 0;
    std::string_view s;
    EXPECT_EQ(r.read_dword(n), d3d9::k_ok);
    EXPECT_EQ(r.read_float(a), d3d9::k_ok);
    EXPECT_EQ(r.read_float(b), d3d9::k_ok);
    EXPECT_EQ(r.read_string(s), d3d9::k_ok);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(a, -1.5f);
    EXPECT_EQ(b, 20.0f);
    EXPECT_EQ(r.read_float(a), k_err_bad_value) << "past the last value";
}

TEST(xfile_document, headers_and_syntax_errors)
{
    std::string nested;
    // 32 objects inside each other are the deepest nesting accepted; too_deep goes one further to
    // test the limit from the other side.
    for (int i = 0; i < 32; ++i)
        nested += "A { ";
    for (int i = 0; i < 32; ++i)
        nested += "} ";
    std::string too_deep;
    for (int i = 0; i < 33; ++i)
        too_deep += "A { ";
    for (int i = 0; i < 33; ++i)
        too_deep += "} ";

    struct row {
        const char* name;
        std::string text;
        d3d9::hresult expected;
    };
    // A header has 16 characters: xof and a space, four digits of version, four characters of
    // format and four digits of float size. A broken header gives a code for the part at fault,
    // while errors in the body all give k_err_parse_error.
    const row rows[] = {
        {"0302 and 64-bit floats", "xof 0302txt 0064 A { 1; }", d3d9::k_ok},
        {"empty body", "xof 0303txt 0032", d3d9::k_ok},
        {"32 levels", "xof 0303txt 0032 " + nested, d3d9::k_ok},
        {"too short", "xof 0303txt", k_err_bad_file_type},
        {"not xof", "xog 0303txt 0032 ", k_err_bad_file_type},
        {"binary", "xof 0303bin 0032 ", k_err_bad_file_type},
        {"compressed text", "xof 0303tzip0032 ", k_err_bad_file_type},
        {"compressed binary", "xof 0303bzip0032 ", k_err_bad_file_type},
        {"version", "xof 0201txt 0032 ", k_err_bad_file_version},
        {"float size", "xof 0303txt 0016 ", k_err_bad_file_float_size},
        {"33 levels", "xof 0303txt 0032 " + too_deep, k_err_parse_error},
        {"unclosed object", "xof 0303txt 0032 A { 1; B { 2; }", k_err_parse_error},
        {"unclosed string", "xof 0303txt 0032 A { \"abc; }", k_err_parse_error},
        {"unclosed guid", "xof 0303txt 0032 A { <1234 }", k_err_parse_error},
        {"unclosed template", "xof 0303txt 0032 template A { <1234> DWORD n;", k_err_parse_error},
        {"value at top level", "xof 0303txt 0032 1;", k_err_parse_error},
        {"stray character", "xof 0303txt 0032 A { 1 ! }", k_err_parse_error},
        {"bracket in data", "xof 0303txt 0032 A { [ }", k_err_parse_error},
        {"empty reference", "xof 0303txt 0032 A { { } }", k_err_parse_error},
        {"object without brace", "xof 0303txt 0032 A b c", k_err_parse_error},
    };
    for (const row& r : rows) {
        document doc;
        EXPECT_EQ(parse_document(r.text, doc), r.expected) << r.name;
        // A failed parse must leave no objects behind, not even finished parts such as B inside
        // the unclosed A.
        if (r.expected != d3d9::k_ok) {
            EXPECT_TRUE(doc.m_objects.empty()) << r.name;
        }
    }
}

TEST(xfile_document, readers_check_types_ranges_and_counts)
{
    document doc;
    ASSERT_EQ(parse_document("xof 0303txt 0032 A { 1.5; -1; 4294967296; \"s\"; 4294967295; 1; 2; } B { 1e39; }", doc),
              d3d9::k_ok);
    value_reader r(doc.m_objects[0]);
    std::uint32_t n = 0;
    float f = 0;
    std::string_view s;
    // A failed read stays on the same value, so one value can be tried as several types; the
    // successful read_float calls also serve to step past it. 4294967296 is one more than 32 bits
    // can hold.
    EXPECT_EQ(r.read_dword(n), k_err_bad_value) << "a float as an integer";
    EXPECT_EQ(r.remaining(), 7u) << "a failed read takes nothing";
    EXPECT_EQ(r.read_float(f), d3d9::k_ok);
    EXPECT_EQ(r.read_dword(n), k_err_bad_value) << "negative";
    EXPECT_EQ(r.read_float(f), d3d9::k_ok);
    EXPECT_EQ(r.read_dword(n), k_err_bad_value) << "past 32 bits";
    EXPECT_EQ(r.read_string(s), k_err_bad_value) << "a number is no string";
    EXPECT_EQ(r.read_float(f), d3d9::k_ok);
    EXPECT_EQ(r.read_float(f), k_err_bad_value) << "a string is no number";
    EXPECT_EQ(r.read_string(s), d3d9::k_ok);
    // 4294967295 fits in 32 bits, but just the values 1 and 2 follow it, so the count is refused.
    EXPECT_EQ(r.read_count(1, n), k_err_bad_array_size) << "four billion items, two values left";

    value_reader huge(doc.m_objects[1]);
    // 1e39 is above the largest float, about 3.4e38.
    EXPECT_EQ(huge.read_float(f), k_err_bad_value) << "not finite as a float";
}
