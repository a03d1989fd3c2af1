// The language file: it loads, and it holds every text the game shows, each format
// with the conversions its caller passes.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <string>

#include "engine/core/open_stream.h"
#include "engine/core/props_parser.h"
#include "engine/core/string_convert.h"
#include "engine/core/string_table.h"
#include "engine/core/virtual_file_system.h"
#include "tests/data/data_names.h"

namespace vask {
namespace {

// The conversion letters of a printf format in order, each reduced to its argument's
// kind: 'i' an integer, 'f' a real, 's' a text; "%%" is no conversion.
std::string conversions(const std::wstring& format)
{
    // Walks from one percent sign to the next and adds a letter for each conversion. "%d of
    // %5.1f%%" gives "if": 'd' is an integer, the width and precision before 'f' are skipped, and
    // the doubled sign adds nothing.
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%')
            continue;
        std::size_t j = i + 1;
        // Passes flags, width, precision and length letters without checking their order. An
        // asterisk is not in the set, so "%*d" ends in the '?' kind.
        while (j < format.size() && std::wstring_view(L"-+ #0123456789.lhwIL").find(format[j]) != std::wstring_view::npos)
            ++j;
        // A format that stops inside a conversion, such as "100%", gets '?', which matches no
        // expected list and so fails the caller's check.
        if (j >= format.size())
            return out + '?';
        const wchar_t c = format[j];
        if (c == L'%' && j == i + 1) {
            // Steps onto the second sign, and the loop's own increment passes it; otherwise it
            // would be taken for the start of a new conversion.
            i = j;
            continue;
        }
        out += std::wstring_view(L"diuxXoc").find(c) != std::wstring_view::npos ? 'i'
               : std::wstring_view(L"fFeEgGaA").find(c) != std::wstring_view::npos ? 'f'
               : c == L's' || c == L'S'                                            ? 's'
                                                                                   : '?';
        i = j;
    }
    return out;
}

class language_data_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vfs::init("data_check_tests"));
        ASSERT_TRUE(vfs::mount(std::string(QUILLENT_RUN_DIR) + "/config", "/config"));
        ASSERT_TRUE(vfs::mount(std::string(QUILLENT_RUN_DIR) + "/data", "/data"));
        vfs::register_opener();
        // The stream is found through the opener registered above, so the mount of /config and the
        // registration have to come first.
        const std::unique_ptr<props::composite> lang = props::load_stream(L"config/lang.sp");
        ASSERT_NE(lang, nullptr);
        // The table is shared by the whole process, so texts from an earlier test are dropped
        // before these are added.
        string_table::clear();
        string_table::add_all(*lang);
        for (const auto& [key, v] : *lang)
            ASSERT_NE(v.wstring_value(), nullptr) << narrow(key);
    }
    void TearDown() override
    {
        string_table::clear();
        clear_stream_openers();
        vfs::deinit();
    }
};

TEST_F(language_data_test, every_text_the_game_shows_is_there_with_the_arguments_it_is_given)
{
    // The keys of the code, with the kinds of the arguments passed to each.
    const std::map<std::wstring, std::string> code{
        {L"window_title", ""}, {L"err_cannot_create_direct3d9", ""}, {L"err_cannot_create_main_window", ""},
        {L"err_cannot_create_direct3ddevice", ""}, {L"start_level", "i"}, {L"game_over", ""},
        {L"press_unpause", ""}, {L"return_to_menu1", ""}, {L"return_to_menu3", ""}, {L"stats_title", ""},
        {L"stat_item1", ""}, {L"stat_item2", ""}, {L"stat_item3", ""}, {L"stat_item4", ""}, {L"stat_item5", ""},
        {L"stat_fmt1", "iif"}, {L"stat_fmt2", "iif"}, {L"stat_fmt3", "iif"}, {L"stat_fmt4", "f"},
        {L"stat_fmt5", "ii"}, {L"main_welcome_1", "s"}, {L"main_welcome_3", ""}, {L"options_title", ""},
        {L"fullscreen", ""}, {L"fixed_camera", ""}, {L"music_volume", ""}, {L"sound_volume", ""},
        {L"enter_name1", ""}, {L"enter_name2", ""}, {L"level_numbers", "ii"}, {L"continue_game1_1", ""},
        {L"continue_game1_2", ""}, {L"continue_game2", "iii"}, {L"fin_congrats", ""}, {L"fin_text", ""},
        {L"adlg_msg_no_ach", ""}, {L"adlg_msg1", ""}, {L"adlg_msg2", ""},
    };
    for (const auto& [key, kinds] : code) {
        const std::wstring& t = string_table::get(key);
        // get() answers an absent key with "missing", which has no conversions and would pass the
        // check below for a plain text, so it is tested by itself.
        EXPECT_NE(t, L"missing") << narrow(key);
        // stat_fmt4 may show the minutes alone: a prefix of its (real, real) arguments.
        if (key == L"stat_fmt4") {
            // Accepts "f" and "ff"; the empty list is a prefix too and is ruled out separately.
            // The kind in the map is not compared for this key.
            EXPECT_TRUE(std::string("ff").starts_with(conversions(t)) && !conversions(t).empty()) << narrow(t);
        } else {
            EXPECT_EQ(conversions(t), kinds) << narrow(key);
        }
    }

    const std::set<std::wstring> configured = data_check::configured_text_keys();
    EXPECT_GT(configured.size(), 60u) << "carriers, awards and help pages";
    const std::set<std::wstring> huds = data_check::hud_format_keys();
    for (const std::wstring& key : configured) {
        const std::wstring& t = string_table::get(key);
        EXPECT_NE(t, L"missing") << narrow(key);
        const std::string c = conversions(t);
        if (huds.contains(key)) {
            EXPECT_TRUE(c == "i" || c == "f") << narrow(key) << ": one number";
        } else {
            // A text shown without arguments may hold a percent sign only doubled: "100%%" gives
            // an empty list, while "100%" gives "?".
            EXPECT_EQ(c, "") << narrow(key);
        }
    }
}

}  // namespace
}  // namespace vask
