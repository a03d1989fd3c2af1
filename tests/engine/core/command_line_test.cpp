#include "engine/core/command_line.h"

#include "engine/core/string_convert.h"

#include <gtest/gtest.h>

#include <map>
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
        line_case{L"-q \"-dash\"", {{L"q", L"-dash"}}, {L"dash\""}}));

}  // namespace
