#include "engine/core/string_table.h"

#include "engine/core/props_parser.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using vask::string_table;

class string_table_test : public ::testing::Test {
protected:
    void SetUp() override { string_table::clear(); }
    void TearDown() override { string_table::clear(); }
};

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
    EXPECT_THROW(string_table::add_all(root), std::runtime_error);
}

TEST_F(string_table_test, format)
{
    string_table::add(L"ratio", L"%d/%d");
    string_table::add(L"long", std::wstring(3000, L'x'));
    EXPECT_EQ(string_table::format(L"ratio", 3, 5), L"3/5");
    EXPECT_EQ(string_table::format(L"nothing", 3, 5), L"missing");
    EXPECT_EQ(string_table::format(L"long"), std::wstring(2047, L'x'));

    wchar_t buffer[4];
    EXPECT_EQ(string_table::vformat(buffer, 4, L"ratio", std::array<vask::format_arg, 2>{10, 20}), 3u);
    EXPECT_STREQ(buffer, L"10/");
}

}  // namespace
