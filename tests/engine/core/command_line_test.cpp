#include "engine/core/command_line.h"

#include "engine/core/log_channels.h"
#include "engine/core/string_convert.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct line_case {
    const wchar_t* m_line;
    std::map<std::wstring, std::wstring> m_expected;  // every option and its value
    std::vector<std::wstring> m_absent;
};

void PrintTo(const line_case& c, std::ostream* os) { *os << '\'' << vask::narrow(c.m_line) << '\''; }

class command_line_cases : public testing::TestWithParam<line_case> {};

TEST_P(command_line_cases, gives_options_and_values)
{
    const line_case& c = GetParam();
    const vask::command_line line(c.m_line);
    for (const auto& [name, value] : c.m_expected) {
        EXPECT_TRUE(line.has(name)) << name;
        EXPECT_EQ(line.get(name), value) << name;
    }
    for (const auto& name : c.m_absent) {
        EXPECT_FALSE(line.has(name)) << name;
        EXPECT_EQ(line.get(name), L"") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    command_line, command_line_cases,
    testing::Values(
        line_case{L"", {}, {L"fps"}},
        line_case{L"-fps -log", {{L"fps", L""}, {L"log", L""}}, {}},
        // The program path in front is skipped; what follows is read normally.
        line_case{L"C:\\Games\\Quillent\\quillent.exe -fps -level_name L01", {{L"fps", L""}, {L"level_name", L"L01"}},
                  {L"C:\\Games\\Quillent\\quillent.exe"}},
        line_case{L"\"C:\\Program Files\\Quillent\\quillent.exe\" -console", {{L"console", L""}}, {}},
        // An option without a value takes the value read last.
        line_case{L"-level_name \"My Level\" -nosound", {{L"level_name", L"My Level"}, {L"nosound", L"My Level"}}, {}},
        line_case{L"-data_prefix mods/ -fps -log", {{L"data_prefix", L"mods/"}, {L"fps", L"mods/"}, {L"log", L"mods/"}},
                  {}},
        // A value may not begin with "-".
        line_case{L"-data_prefix -fps", {{L"data_prefix", L""}, {L"fps", L""}}, {}},
        line_case{L"-window=1", {{L"window=1", L""}}, {L"window"}},
        // An unclosed quote is no value; the rest up to the next "-" is skipped.
        line_case{L"-level_name x -data_prefix \"open ended -nosound",
                  {{L"level_name", L"x"}, {L"data_prefix", L"x"}, {L"nosound", L"x"}}, {L"open", L"ended"}},
        // The first occurrence is kept.
        line_case{L"-log first -log second", {{L"log", L"first"}}, {}},
        line_case{L"-log -log", {{L"log", L""}}, {}},
        line_case{L"-a \"\" -b", {{L"a", L""}, {L"b", L""}}, {}},
        line_case{L"-a\t\"tab\tinside\"  -b  ", {{L"a", L"tab\tinside"}, {L"b", L"tab\tinside"}}, {}},
        line_case{L"  -Level_Name x", {{L"Level_Name", L"x"}}, {L"level_name"}},
        line_case{L"-a v junk words -b", {{L"a", L"v"}, {L"b", L"v"}}, {L"junk", L"words"}},
        line_case{L"-q \"-dash\"", {{L"q", L"-dash"}}, {L"dash\""}},
        // A "-" without a name is neither option nor junk: reading stops there.
        line_case{L"-a - -b", {{L"a", L""}}, {L"b", L"-"}}));

// What reaches the "warning" channel while the fixture lives.
class command_line_warning : public testing::Test {
protected:
    void SetUp() override
    {
        vask::flush_log_cache();
        auto lines = m_lines;
        m_rule = vask::log_manager::instance().add_appender(
            "warning", [lines](const std::string&, const std::string& message) { lines->push_back(message); },
            "test", 0);
    }
    void TearDown() override { vask::log_manager::instance().remove_rule(m_rule); }

    std::shared_ptr<std::vector<std::string>> m_lines = std::make_shared<std::vector<std::string>>();
    vask::log_rule_id m_rule = 0;
};

TEST_F(command_line_warning, text_that_is_no_option_logs_the_whole_line_narrowed)
{
    // The program path is junk; each unit is cut to 8 bits in the log (U+0141 gives 'A').
    const vask::command_line line(L"C:\\Games\\\x00E9\x0141.exe -fps");
    EXPECT_TRUE(line.has(L"fps"));
    ASSERT_EQ(m_lines->size(), 1u);
    EXPECT_EQ(m_lines->front(), "Invalid command line: C:\\Games\\\xE9" "A.exe -fps\n");
}

TEST_F(command_line_warning, only_lines_of_one_option_and_nothing_else_are_clean)
{
    const struct {
        const wchar_t* m_text;
        bool m_warns;
    } cases[] = {
        {L"", false},
        {L"-fps", false},
        {L"  -data_prefix x", false},
        {L"-level_name \"a b\"", false},
        // The blank after an option that is not followed by a value is read as junk.
        {L"-fps -log", true},
        {L"-fps ", true},
        {L"-level_name \"a b\" -log", true},
    };
    for (const auto& c : cases) {
        m_lines->clear();
        const vask::command_line line(c.m_text);
        EXPECT_EQ(m_lines->size(), c.m_warns ? 1u : 0u) << vask::narrow(c.m_text);
    }
}

}  // namespace

namespace {

struct arguments_case {
    std::vector<std::wstring> m_arguments;
    std::map<std::wstring, std::wstring> m_expected;
    std::vector<std::wstring> m_absent;
    bool m_warns;
};

// Neither an argument nor the program's own path may add options of its own.
TEST_F(command_line_warning, arguments_are_one_item_each_and_the_program_path_none)
{
    const arguments_case cases[] = {
        {{L"/opt/q/quillent"}, {}, {}, false},
        {{L"/opt/a\" -log \"b/quillent", L"-fps"}, {{L"fps", L""}}, {L"log"}, false},
        {{L"/opt/my-games -log/quillent"}, {}, {L"games", L"log"}, false},
        {{L"q", L"-level_name", L"x\" -log \"y"}, {{L"level_name", L""}}, {L"log", L"x"}, true},
        {{L"q", L"-level_name", L"My Level"}, {{L"level_name", L"My Level"}}, {}, false},
        {{L"q", L"-level_name", L"x -log"}, {{L"level_name", L"x -log"}}, {L"log"}, false},
        {{L"q", L"-data_prefix", L""}, {{L"data_prefix", L""}}, {}, false},
        {{L"q", L"-level_name", L"-dash"}, {{L"level_name", L""}, {L"dash", L""}}, {}, true},
        {{L"q", L"junk-log"}, {}, {L"log"}, true},
        {{L"q", L"-a b"}, {}, {L"a", L"a b"}, true},
        {{L"q", L"-level_name", L"L01", L"-nosound"}, {{L"level_name", L"L01"}, {L"nosound", L"L01"}}, {}, true},
    };
    for (const auto& c : cases) {
        m_lines->clear();
        const vask::command_line line{std::span<const std::wstring>(c.m_arguments)};
        const std::string shown = vask::narrow(c.m_arguments.back());
        for (const auto& [name, value] : c.m_expected) {
            EXPECT_TRUE(line.has(name)) << shown << ": " << vask::narrow(name);
            EXPECT_EQ(line.get(name), value) << shown << ": " << vask::narrow(name);
        }
        for (const auto& name : c.m_absent)
            EXPECT_FALSE(line.has(name)) << shown << ": " << vask::narrow(name);
        EXPECT_EQ(m_lines->size(), c.m_warns ? 1u : 0u) << shown;
    }
}

TEST_F(command_line_warning, a_refused_argument_is_shown_as_given)
{
    const std::vector<std::wstring> arguments = {L"q", L"-level_name", L"x\"y"};
    const vask::command_line line{std::span<const std::wstring>(arguments)};
    ASSERT_EQ(m_lines->size(), 1u);
    EXPECT_EQ(m_lines->front(), "Invalid command line: -level_name x\"y\n");
}

// A quoted text among junk is one item: the '-' inside it starts no option.
TEST(command_line, a_quoted_text_among_junk_starts_no_option)
{
    const vask::command_line line(L"-a v \"x -log\" -b");
    EXPECT_FALSE(line.has(L"log"));
    EXPECT_FALSE(line.has(L"log\""));
    EXPECT_TRUE(line.has(L"b"));
}

}  // namespace
