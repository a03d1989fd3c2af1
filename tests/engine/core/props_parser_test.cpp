/*
 * The tests feed short property texts to append_from_range and compare three results: the returned
 * flag, the tree and the message text. The two dump functions call each other to turn a tree into
 * one line of text, parse runs a text against an empty root, and check_rows applies both to a
 * table of rows. Tests that need a filled root, an exception or a generated text call the parser
 * more directly. The last group goes through load_stream instead, with a fixture that serves files
 * from a map by way of a registered stream opener.
 */
#include "engine/core/props_parser.h"

#include "engine/core/memory_stream.h"
#include "engine/core/open_stream.h"

#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <stdexcept>
#include <string>

namespace {

using vask::props::composite;
using vask::props::value;

// Declared ahead because the two overloads are mutually recursive: a value may hold a composite,
// and a composite holds values.
std::wstring dump(const composite& c);

std::wstring dump(const value& v)
{
    switch (v.kind()) {
    case vask::props::k_int:
        return L"i" + std::to_wstring(v.int_value());
    case vask::props::k_float: {
        // to_chars writes the shortest digits that read back as the same float, whatever the
        // locale, so 1024.0 prints as f1024. It adds no terminating zero, so the returned end
        // pointer has to bound the copy.
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v.float_value()).ptr;
        return L"f" + std::wstring(buffer, end);
    }
    case vask::props::k_wstring:
        return L"'" + std::wstring(v.wstring_value()) + L"'";
    case vask::props::k_composite:
        return dump(*v.composite_value());
    case vask::props::k_array: {
        std::wstring out = L"(";
        // The opening bracket makes the size 1, so a larger size means an element is already there
        // and a comma is due. An empty array gives "()".
        for (const value& e : *v.array_value())
            out += (out.size() > 1 ? L"," : L"") + dump(e);
        return out + L")";
    }
    // A kind without a case above prints as none, just like a name that was stored without a
    // value.
    default:
        return L"none";
    }
}

// A compact picture of a tree: {name=value ...} with i/f prefixes for numbers.
std::wstring dump(const composite& c)
{
    // Members come out in the composite's own order, by code unit and not by position in the text.
    // Expected trees must be written that way, so X10 stands before mask.
    std::wstring out = L"{";
    for (const auto& [name, member] : c)
        out += (out.size() > 1 ? L" " : L"") + name + L"=" + dump(member);
    return out + L"}";
}

// The flag and the messages are independent: a parse may succeed with messages recorded, or fail
// with none, so rows must state both.
struct parsed {
    bool ok;
    composite root;
    std::wstring errors;
};

parsed parse(const std::string& text, const std::wstring& path = L"t.sp")
{
    parsed p;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // The range ends before the string's terminating zero, so the parser gets exactly text.size()
    // bytes. The path serves as the prefix of messages, as in "t.sp(1)".
    p.ok = vask::props::append_from_range(bytes, bytes + text.size(), p.root, p.errors, path);
    return p;
}

struct parse_row {
    const char* text;
    bool ok;
    const wchar_t* tree;
    const wchar_t* errors;
};

// Uses EXPECT and not ASSERT, so one bad row does not hide those after it; the streamed text tells
// which row failed.
void check_rows(const parse_row* first, const parse_row* last)
{
    for (; first != last; ++first) {
        const parsed p = parse(first->text);
        EXPECT_EQ(p.ok, first->ok) << first->text;
        EXPECT_EQ(dump(p.root), first->tree) << first->text;
        EXPECT_EQ(p.errors, first->errors) << first->text;
    }
}

TEST(props_parser, numbers)
{
    // A dot or an exponent makes a float, otherwise the number is an int. Hexadecimal values fill
    // 32 bits and wrap to signed, so 0xFFFFFFFF gives -1. The quoted text after "near" is at most
    // ten characters long, which is why 2147483648 loses its last digit there. That number does
    // not fit an int, so a gets none, the digits become a name that lacks a value too, and b is
    // still read.
    const parse_row rows[] = {
        {"width 1024", true, L"{width=i1024}", L""},
        {"width 1024.0", true, L"{width=f1024}", L""},
        {"width 1e3", true, L"{width=f1000}", L""},
        {"width -7", true, L"{width=i-7}", L""},
        {"a 12. b .5 c -2.5E-2 d +3", true, L"{a=f12 b=f0.5 c=f-0.025 d=i3}", L""},
        {"top 0x80000000 all 0xFFFFFFFF low 0xff", true, L"{all=i-1 low=i255 top=i-2147483648}", L""},
        // Only a lower-case x makes a hexadecimal number.
        {"mask 0X10 5", true, L"{X10=i5 mask=i0}", L""},
        {"x 0x", true, L"{x=none}", L"t.sp(1) : error: invalid number, near: ''\n"},
        {"x 0xg 1", true, L"{g=i1 x=none}", L"t.sp(1) : error: invalid number, near: 'g 1'\n"},
        // Too large for 32 bits: no number, and the digits start the next statement.
        {"a 0x123456789", true, L"{123456789=none a=none}",
         L"t.sp(1) : error: invalid number, near: '123456789'\n"
         L"t.sp(1) : error: expecting value, near: ''\n"},
        {"a 2147483648 b 1", true, L"{2147483648=none a=none b=i1}",
         L"t.sp(1) : error: expecting value, near: ' 214748364'\n"
         L"t.sp(1) : error: expecting value, near: ' b 1'\n"},
        {"angle $PI", true, L"{angle=f3.1415927}", L""},
    };
    check_rows(std::begin(rows), std::end(rows));
}

TEST(props_parser, strings_names_and_comments)
{
    const parse_row rows[] = {
        {"s\"text\"", true, L"{s='text'}", L""},
        {"s \"x\\ny\"", true, L"{s='x\ny'}", L""},
        {"s \"a\\\\b\\q\\\"", true, L"{s='a\\bq\\'}", L""},
        {"s \"two\nlines\" t 1", true, L"{s='two\nlines' t=i1}", L""},
        {".5x 1 _9 2", true, L"{.5x=i1 _9=i2}", L""},
        {"a 1 a 2", true, L"{a=i2}", L""},
        {"// head\na /* one */ 1 /* two\n */ b 2 // tail\n", true, L"{a=i1 b=i2}", L""},
        {"\xC2\xA0" "a\xE3\x80\x80" "1", true, L"{a=i1}", L""},
    };
    check_rows(std::begin(rows), std::end(rows));
}

TEST(props_parser, arrays_and_composites)
{
    // A name after the colon is a base whose members are copied first, then overridden: derived
    // gets a=1 and b=2, and its own b 3 replaces the 2. An unknown base adds nothing and gives no
    // message. Base paths are split at slashes with empty parts skipped, so //a//b/ means a/b.
    const parse_row rows[] = {
        {"colour (1, 0.5, 0, 1)", true, L"{colour=(i1,f0.5,i0,i1)}", L""},
        {"m ((1,2),(3,4))", true, L"{m=((i1,i2),(i3,i4))}", L""},
        {"v (\"a\", $PI)", true, L"{v=('a',f3.1415927)}", L""},
        {"base { a 1 b 2 } derived : base { b 3 }", true, L"{base={a=i1 b=i2} derived={a=i1 b=i3}}", L""},
        {"d : missing { x 1 }", true, L"{d={x=i1}}", L""},
        {"outer { inner { q 1 } } p : outer/inner { r 2 }", true,
         L"{outer={inner={q=i1}} p={q=i1 r=i2}}", L""},
        {"a { b { c 1 } } a : //a//b/ { d 2 }", true, L"{a={c=i1 d=i2}}", L""},
        {"n { } n 5", true, L"{n=i5}", L""},
    };
    check_rows(std::begin(rows), std::end(rows));
}

TEST(props_parser, errors)
{
    // In these rows the flag tells whether the parser got to the end of the text, not whether it
    // was free of errors. "v (1 2" records two errors but is used up, with 2 taken as a name, and
    // gives true; "a 1 }" stops at the brace and gives false. What was stored before the stop
    // stays in the tree. Line ends are shown as a slash in the quoted text.
    const parse_row rows[] = {
        {"", true, L"{}", L"t.sp(1) : error: invalid statement, near: ''\n"},
        {" // only a comment\n/* and a block */ ", true, L"{}",
         L"t.sp(1) : error: invalid statement, near: ' // only a'\n"},
        {"e ()", false, L"{e=none}", L"t.sp(1) : error: expecting value, near: ' ()'\n"},
        {"v (1, 2,)", false, L"{v=(i1,i2)}", L"t.sp(1) : error: no matching closing brace for array, near: ',)'\n"},
        {"v (1 2", true, L"{2=none v=(i1)}",
         L"t.sp(1) : error: no matching closing brace for array, near: ' 2'\n"
         L"t.sp(1) : error: expecting value, near: ''\n"},
        {"c { a 1", true, L"{c={a=i1}}", L"t.sp(1) : error: unmatched brace, near: ''\n"},
        // Stops without an error alternative: false with no message.
        {"a 1 }", false, L"{a=i1}", L""},
        {"a 1 /* open", false, L"{a=i1}", L""},
        {"a 1 // no line end", false, L"{a=i1}", L""},
        {"a 1\nb 2\nname\n }\n", false, L"{a=i1 b=i2 name=none}",
         L"t.sp(3) : error: expecting value, near: '/ }/'\n"},
        // LF, CR, CR LF and LF CR are one line end each.
        {"a 1\r\nb 2\n\rc 3\rd", true, L"{a=i1 b=i2 c=i3 d=none}", L"t.sp(4) : error: expecting value, near: ''\n"},
        // A lone CR ends a line comment as LF does.
        {"// one\ra 1 // two\rb 2", true, L"{a=i1 b=i2}", L""},
        {"a 0x\n\n\nb 0x", true, L"{a=none b=none}",
         L"t.sp(1) : error: invalid number, near: '///b 0x'\n"
         L"t.sp(4) : error: invalid number, near: ''\n"},
    };
    check_rows(std::begin(rows), std::end(rows));
}

TEST(props_parser, each_value_starts_from_a_fresh_record)
{
    // In "a 5 b $nope" the 5 read for a must not leak into b. An unknown reference stores none and
    // records no message, unlike a missing value.
    const parse_row rows[] = {
        // After a closed composite, a missing value or an unknown reference must not
        // end the enclosing composite: y belongs at the top.
        {"o { i { } x } y 1", true, L"{o={i={} x=none} y=i1}", L"t.sp(1) : error: expecting value, near: ' } y 1'\n"},
        {"o { i { } x $nope } y 1", true, L"{o={i={} x=none} y=i1}", L""},
        {"a 5 b $nope", true, L"{a=i5 b=none}", L""},
        {"a 0x10 b 0x", true, L"{a=i16 b=none}", L"t.sp(1) : error: invalid number, near: ''\n"},
        // A string without its closing quote is no value and stores nothing of itself.
        {"a \"abc", false, L"{a=none}", L"t.sp(1) : error: expecting value, near: ' \"abc'\n"},
    };
    check_rows(std::begin(rows), std::end(rows));
}

TEST(props_parser, failed_arrays_and_composites_keep_the_stacks_balanced)
{
    // After a failed array the position stays where the array began, so the enclosing composite
    // finds no closing brace and the rest, such as d 1, is not read. A composite is refused as an
    // array element, yet its slot remains as none.
    const parse_row rows[] = {
        {"c { a () } d 1", false, L"{c={a=none}}",
         L"t.sp(1) : error: expecting value, near: ' () } d 1'\n"
         L"t.sp(1) : error: unmatched brace, near: ' () } d 1'\n"},
        {"a ((), 1)", false, L"{a=none}", L"t.sp(1) : error: expecting value, near: ' ((), 1)'\n"},
        {"a ({ x 1 }) b 2", false, L"{a=(none)}",
         L"t.sp(1) : error: composite value in array, near: '{ x 1 }) b'\n"
         L"t.sp(1) : error: no matching closing brace for array, near: '{ x 1 }) b'\n"},
        {"k { a (1, : k { }) } z 1", false, L"{k={a=(i1,none)}}",
         L"t.sp(1) : error: composite value in array, near: ' : k { }) '\n"
         L"t.sp(1) : error: no matching closing brace for array, near: ' : k { }) '\n"
         L"t.sp(1) : error: unmatched brace, near: ' : k { }) '\n"},
    };
    check_rows(std::begin(rows), std::end(rows));
}

TEST(props_parser, composite_may_copy_the_member_it_replaces)
{
    // The second a is built from a/b, which lives inside the a it replaces, so c must be copied
    // before the old member goes. For e there is no earlier definition to copy, and it stays
    // empty.
    const parsed p = parse("a { b { c 1 } } a : a/b { d 2 } e : e { }");
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(dump(p.root), L"{a={c=i1 d=i2} e={}}");
}

TEST(props_parser, appends_to_an_existing_composite)
{
    // Members already in the root survive unless the text names them: keep stays and over goes
    // from 1 to 2. The old message text is discarded. As keep is an int and not a composite, using
    // it as a base copies nothing.
    composite root;
    value keep;
    keep.set_int(1);
    root.set(L"keep", keep);
    root.set(L"over", keep);
    const std::string text = "over 2 base { x 3 } copy : keep { }";
    std::wstring errors = L"old";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_TRUE(vask::props::append_from_range(bytes, bytes + text.size(), root, errors, L"t.sp"));
    EXPECT_EQ(errors, L"");
    EXPECT_EQ(dump(root), L"{base={x=i3} copy={} keep=i1 over=i2}");
}

TEST(props_parser, signature_and_encoding)
{
    const parsed with_signature = parse("\xEF\xBB\xBF" "a 1");
    EXPECT_TRUE(with_signature.ok);
    EXPECT_EQ(dump(with_signature.root), L"{a=i1}");

    try {
        // The length is given because the zero byte would otherwise end the string after one byte.
        // The text starts with EF but does not go on with BB BF, and that is thrown, not recorded
        // as a message.
        parse(std::string("\xEF\x00\x01 a 1", 7));
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "vask::props::append_from_range requires UTF-8 encoded file");
    }

    // Too short for the signature test; then it is no UTF-8.
    const parsed short_text = parse("\xEF\xBB");
    EXPECT_FALSE(short_text.ok);
    EXPECT_EQ(short_text.errors, L"t.sp(1) : error: invalid UTF-8 text\n");

    const parsed bad_line = parse("a \"\xC3\xA9\"\r\nb 2\nc \"\xFF\"\n", L"lang.sp");
    EXPECT_FALSE(bad_line.ok);
    EXPECT_EQ(bad_line.errors, L"lang.sp(3) : error: invalid UTF-8 text\n");
    EXPECT_TRUE(bad_line.root.empty());

    const parsed wide = parse("t \"\xC3\xA9\xE2\x82\xAC\"");
    EXPECT_EQ(dump(wide.root), L"{t='\x00E9\x20AC'}");
}

TEST(props_parser, file_name_in_messages_is_cut_to_bytes)
{
    // U+0141 keeps just its low byte, 0x41, which is the letter A.
    const parsed p = parse("a", std::wstring(L"d\x0141.sp"));
    EXPECT_EQ(p.errors, L"dA.sp(1) : error: expecting value, near: ''\n");
}

TEST(props_parser, nesting_is_bounded)
{
    // One level above the limit must fail for arrays and for composites; the last part shows that
    // exactly max_nesting levels still pass. The brackets match in number, so depth is the sole
    // fault.
    const std::size_t deep = vask::props::max_nesting + 1;
    const parsed arrays = parse("a " + std::string(deep, '(') + "1" + std::string(deep, ')'));
    EXPECT_FALSE(arrays.ok);
    EXPECT_NE(arrays.errors.find(L"error: too deeply nested"), std::wstring::npos);

    std::string composites;
    for (std::size_t i = 0; i < deep; ++i)
        composites += "a { ";
    composites += std::string(deep, '}');
    const parsed nested = parse(composites);
    EXPECT_FALSE(nested.ok);
    EXPECT_NE(nested.errors.find(L"error: too deeply nested"), std::wstring::npos);

    const std::size_t fits = vask::props::max_nesting;
    const parsed fitting = parse("a " + std::string(fits, '(') + "1" + std::string(fits, ')'));
    EXPECT_TRUE(fitting.ok);
    EXPECT_EQ(fitting.errors, L"");
}

TEST(props_parser, copies_from_bases_are_bounded)
{
    // Each member copies the composite that holds all the earlier copies, so the
    // copies double at every step.
    std::string text = "x { ";
    // With n values in x, the next step adds one member and n copies, giving 2n + 1. Forty steps
    // would come to 2^40 - 1 values, about a million million, so the parser has to stop early for
    // this test to finish.
    for (int i = 0; i < 40; ++i)
        text += "m" + std::to_string(i) + " : x { } ";
    text += "}";
    const parsed p = parse(text);
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.errors.find(L"error: too many values copied from base composites"), std::wstring::npos);
}

TEST(props_parser, unescape)
{
    // A backslash before a character with no special meaning is dropped and the character kept; a
    // single one at the very end has nothing to escape and stays.
    const std::pair<std::wstring, std::wstring> rows[] = {
        {L"", L""},
        {L"plain", L"plain"},
        {L"\\b\\n\\r\\t", L"\b\n\r\t"},
        {L"\\\\", L"\\"},
        {L"\\q\\\"", L"q\""},
        {L"end\\", L"end\\"},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(vask::props::unescape(text), expected) << vask::props::unescape(text).size();
}

class props_load : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The opener looks into m_files when a file is opened, so a test can add its files after
        // SetUp. It keeps a pointer to the fixture, which is why TearDown must clear the openers
        // before the fixture is destroyed.
        vask::register_stream_opener([this](const std::wstring& name) -> vask::read_stream_ptr {
            const auto it = m_files.find(name);
            if (it == m_files.end())
                return nullptr;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(it->second.data());
            return std::make_unique<vask::text_stream>(name, std::span(bytes, it->second.size()));
        });
    }
    void TearDown() override { vask::clear_stream_openers(); }

    std::map<std::wstring, std::string> m_files;
};

TEST_F(props_load, reads_a_file_through_the_openers)
{
    m_files[L"config/good.sp"] = "// settings\r\nwidth 800\n\rname \"x\"\r\n";
    const auto root = vask::props::load_stream(L"config/good.sp");
    ASSERT_TRUE(root);
    EXPECT_EQ(dump(*root), L"{name='x' width=i800}");
}

TEST_F(props_load, missing_file_gives_null)
{
    EXPECT_EQ(vask::props::load_stream(L"config/none.sp"), nullptr);
}

TEST_F(props_load, bad_file_throws_with_file_and_line)
{
    m_files[L"config/bad.sp"] = "a 1\r\nb (1, 2,)\r\n";
    try {
        vask::props::load_stream(L"config/bad.sp");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The parser's message follows the file name and loses its wide form. CR LF counts as one
        // line end, so it shows as one slash after the bracket.
        EXPECT_STREQ(e.what(),
                     "Error loading 'config/bad.sp': config/bad.sp(2) : error: no matching closing brace for "
                     "array, near: ',)/'\n");
    }
}

TEST_F(props_load, recorded_errors_of_a_complete_text_are_dropped)
{
    // The open brace records an unmatched brace error, but the text is used up and the parser
    // returns true, so the tree is handed out.
    m_files[L"c.sp"] = "a 1 b { c 2";
    const auto root = vask::props::load_stream(L"c.sp");
    ASSERT_TRUE(root);
    EXPECT_EQ(dump(*root), L"{a=i1 b={c=i2}}");
}

}  // namespace
