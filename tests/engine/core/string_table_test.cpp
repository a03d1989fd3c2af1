/*
 * Checks the text table that maps keys to display strings: lookup, loading from a parsed language
 * file, and formatting. The table is static, so the fixture clears it around each test. Language
 * text goes through the props parser into a composite, and add_all copies its text members into
 * the table.
 */
#include "engine/core/string_table.h"

#include "engine/core/logging.h"
#include "engine/core/props_parser.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

namespace {

using vask::string_table;

class string_table_test : public ::testing::Test {
protected:
    void SetUp() override { string_table::clear(); }
    void TearDown() override { string_table::clear(); }
};

// The empty key gives an empty text, while another unknown key gives "missing". Keys are
// case-sensitive.
TEST_F(string_table_test, unknown_keys)
{
    EXPECT_EQ(string_table::get(L""), L"");
    EXPECT_EQ(string_table::get(L"title"), L"missing");
    string_table::add(L"title", L"Quillent");
    EXPECT_EQ(string_table::get(L"title"), L"Quillent");
    EXPECT_EQ(string_table::get(L"Title"), L"missing");
    EXPECT_EQ(string_table::get(L""), L"");
}

TEST_F(string_table_test, duplicate_key_throws_and_keeps_the_first_text)
{
    // The message shows the key narrowed: U+0142 cut to 8 bits is 0x42, 'B'.
    string_table::add(L"k\x0142", L"first");
    try {
        string_table::add(L"k\x0142", L"second");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "string_table: 'kB' already exists: first\n");
    }
    EXPECT_EQ(string_table::get(L"k\x0142"), L"first");
}

TEST_F(string_table_test, add_all_takes_the_texts_of_a_language_file)
{
    const std::string text = "b \"Bee\" a \"Ay\" n 5";
    vask::props::composite root;
    std::wstring errors;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    ASSERT_TRUE(vask::props::append_from_range(bytes, bytes + text.size(), root, errors, L"lang.sp"));
    string_table::add_all(root);
    EXPECT_EQ(string_table::get(L"a"), L"Ay");
    EXPECT_EQ(string_table::get(L"b"), L"Bee");
    EXPECT_EQ(string_table::get(L"n"), L"missing");
    // The second pass meets keys that are already there, and add_all does not overwrite them.
    EXPECT_THROW(string_table::add_all(root), std::runtime_error);
}

// A member of the language file that is not a text is skipped, and said so: a
// missing text would otherwise show only as "missing" on the screen.
TEST_F(string_table_test, a_member_that_is_not_a_text_is_skipped_with_a_warning)
{
    vask::flush_log_cache();
    auto lines = std::make_shared<std::vector<std::string>>();
    const vask::log_rule_id rule = vask::log_manager::instance().add_appender(
        "warning", [lines](const std::string&, const std::string& message) { lines->push_back(message); }, "test", 0);
    const std::string text = "t \"Tee\" n 5 c { x \"y\" }";
    vask::props::composite root;
    std::wstring errors;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    ASSERT_TRUE(vask::props::append_from_range(bytes, bytes + text.size(), root, errors, L"lang.sp"));
    string_table::add_all(root);
    // Removed before the checks, so the rule does not stay behind in the shared log manager.
    vask::log_manager::instance().remove_rule(rule);
    EXPECT_EQ(string_table::get(L"t"), L"Tee");
    // The warnings come in name order, c before n, although the file has n first.
    EXPECT_EQ(*lines, (std::vector<std::string>{"string_table: 'c' is not a text, skipped\n",
                                                "string_table: 'n' is not a text, skipped\n"}));
}

TEST_F(string_table_test, format)
{
    string_table::add(L"ratio", L"%d/%d");
    string_table::add(L"long", std::wstring(3000, L'x'));
    EXPECT_EQ(string_table::format(L"ratio", 3, 5), L"3/5");
    EXPECT_EQ(string_table::format(L"nothing", 3, 5), L"missing");
    // The 3000 characters are cut to 2047, which is 2048 with the terminator.
    EXPECT_EQ(string_table::format(L"long"), std::wstring(2047, L'x'));

    wchar_t buffer[4];
    // The full text would be "10/20". Four units hold "10/" and the terminator, and the result
    // counts the 3 characters written, not the 5 wanted.
    EXPECT_EQ(string_table::vformat(buffer, 4, L"ratio", std::array<vask::format_arg, 2>{10, 20}), 3u);
    EXPECT_STREQ(buffer, L"10/");
}

}  // namespace
