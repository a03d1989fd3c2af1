/*
 * Checks which preload texts parse to their end, which stop early, and what entries the list holds
 * in both cases. The grammar test hands byte strings straight to parse(), one table row at a time.
 * The file test goes through load(), with a stream opener that serves texts from a map in memory,
 * and also checks the logged errors. Both build their expected entries with e().
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "channel_log.h"
#include "engine/core/open_stream.h"
#include "engine/render/resource_list.h"
#include "tests/support/memory_read_stream.h"

namespace vask {
namespace {

using entries = std::vector<resource_list_entry>;

// An entry written without a number is expected to carry 0, hence the default.
resource_list_entry e(char id, const wchar_t* path, std::uint32_t number = 0)
{
    return {static_cast<unsigned char>(id), path, number};
}

// This is a view, not a copy, so the string must outlive every use of the span.
std::span<const std::uint8_t> bytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(resource_list_test, grammar)
{
    // m_full is the expected result of parse(), and m_entries what must be in the list even when
    // that is false. In "0x without digits" the entry bat stays with number 0, while "t next"
    // after the fault is not read.
    const struct {
        const char* m_what;
        std::string m_text;
        bool m_full;
        entries m_entries;
    } cases[] = {
        {"one entry per line", "t wall\nt floor/tiles\nt sky\n", true,
         {e('t', L"wall"), e('t', L"floor/tiles"), e('t', L"sky")}},
        {"every id letter and blanks or tabs", "m\t a\nk b\nf c\ns d\ne e\nt f\nc g\np h\n", true,
         {e('m', L"a"), e('k', L"b"), e('f', L"c"), e('s', L"d"), e('e', L"e"), e('t', L"f"), e('c', L"g"),
          e('p', L"h")}},
        {"hex number", "m bat 0x10\nk x 0xFFffFFff\n", true, {e('m', L"bat", 16), e('k', L"x", 0xFFFFFFFF)}},
        {"leading zeros are not significant", "m bat 0x000000001\n", true, {e('m', L"bat", 1)}},
        {"0x without digits", "m bat 0x\nt next\n", false, {e('m', L"bat")}},
        {"nine significant digits", "m bat 0x100000000\nt next\n", false, {e('m', L"bat")}},
        {"a number needs white space after it", "m bat 0x10", false, {e('m', L"bat")}},
        {"a number on the next line", "m bat\n\n 0x2\nt x", true, {e('m', L"bat", 2), e('t', L"x")}},
        {"comments of both kinds", "# textures\nt a\n- meshes\r\nm b\n", true, {e('t', L"a"), e('m', L"b")}},
        {"a lone CR ends a comment and counts as white space", "#c\rt a\rt b\r", true,
         {e('t', L"a"), e('t', L"b")}},
        {"last comment without a line end", "t a\nt b\n# end", false, {e('t', L"a"), e('t', L"b")}},
        {"empty first line", "\nt a\n", false, {}},
        {"blank line after a comment", "# c\n\nt a\n", false, {}},
        {"two blank lines between entries, indentation after", "t a\n\n\n   t b\n", true,
         {e('t', L"a"), e('t', L"b")}},
        {"an entry at the end of the text", "t a\nt b", true, {e('t', L"a"), e('t', L"b")}},
        {"upper-case id", "t a\nT b\nt c\n", false, {e('t', L"a")}},
        {"unknown id", "t a\nx b\n", false, {e('t', L"a")}},
        {"no path", "t \nt b\n", false, {}},
        {"id glued to its path", "ta\n", false, {}},
        {"the reserved characters alone belong to the path", "t a\\b/c<d>e:f*g\"h|i\n", true,
         {e('t', L"a\\b/c<d>e:f*g\"h|i")}},
        {"their whole sequence ends the path", "t ab\\/<>:*\"|\n", false, {}},
        {"bytes are widened one by one", "t caf\xe9\n", true, {e('t', L"caf\u00e9")}},
        {"empty text", "", true, {}},
    };
    for (const auto& c : cases) {
        // Each row needs a new list because reading appends to the entries already there.
        resource_list list;
        EXPECT_EQ(list.parse(bytes(c.m_text)), c.m_full) << c.m_what;
        EXPECT_EQ(list.entries(), c.m_entries) << c.m_what;
    }
}

class resource_list_file_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Openers are registered globally, so those left by earlier code are removed first;
        // otherwise one of them could answer for a name that m_files lacks.
        clear_stream_openers();
        register_stream_opener([this](const std::wstring& name) -> read_stream_ptr {
            auto found = m_files.find(name);
            if (found == m_files.end())
                return nullptr;
            return quillent_test::make_memory_stream(bytes(found->second), name);
        });
    }
    // The opener captured this, so it must be gone before the fixture is destroyed.
    void TearDown() override { clear_stream_openers(); }

    std::map<std::wstring, std::string> m_files;
};

TEST_F(resource_list_file_test, a_file_is_read_with_folded_line_ends_and_failures_are_logged)
{
    testing::channel_log log({"error"});
    // The text mixes both two-character line ends, "\r\n" and "\n\r". The last one also supplies
    // the white space that must follow the number 0x1.
    m_files[L"config/preload.txt"] = "# list\r\nt a\r\n\n\rm b 0x1\n\r";
    m_files[L"config/broken.txt"] = "f fx\nbad\n";
    resource_list list;
    list.load(L"config/preload.txt");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(list.entries(), (entries{e('t', L"a"), e('m', L"b", 1)}));

    // The same list is used on purpose: the missing file adds nothing, and the broken one adds "f
    // fx" before parsing stops at "bad", so two entries become three.
    list.load(L"config/missing.txt");
    list.load(L"config/broken.txt");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"error: Failed to open resource_list: config/missing.txt\n",
                                                     "error: Failed to parse resource_list\n"}));
    EXPECT_EQ(list.entries(), (entries{e('t', L"a"), e('m', L"b", 1), e('f', L"fx")})) << "appended, kept";
}

}  // namespace
}  // namespace vask
