/*
 * Feeds short property texts and the project's own config files to read_level_order and
 * read_achievement_descs and checks the lists and slots they return. parse turns text into the
 * property tree that both readers take, and file_text supplies the contents of a real file. The
 * config paths are relative, so those tests depend on the working directory.
 */
#include "game/ui/ui_config_files.h"

#include "engine/core/props_parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

vask::props::composite parse(const std::string& text)
{
    vask::props::composite root;
    std::wstring errors;
    const auto* first = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_TRUE(vask::props::append_from_range(first, first + text.size(), root, errors, L"t.sp"));
    EXPECT_EQ(errors, L"");
    return root;
}

std::string file_text(const char* path)
{
    // A file that cannot be opened gives an empty string here, so a wrong working directory shows
    // up in the checks that follow.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(level_order, reads_integers_and_truncated_floats)
{
    // 2.7 is cut to 2 and the string is skipped; a main that is not a list, or is absent, gives an
    // empty order.
    EXPECT_EQ(read_level_order(parse("main (3, 1, 2.7, \"x\")")), (std::vector<std::int32_t>{3, 1, 2}));
    EXPECT_TRUE(read_level_order(parse("main 5")).empty());
    EXPECT_TRUE(read_level_order(parse("other (1, 2)")).empty());
}

TEST(level_order, our_campaign_plays_eighty_levels_in_order)
{
    const auto order = read_level_order(parse(file_text("../../../config/level_sequence.sp")));
    ASSERT_EQ(order.size(), 80u);
    for (std::int32_t i = 0; i < 80; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i + 1);
}

TEST(achievement_descs, ids_defaults_and_duplicates)
{
    // Block a has no id and lands in slot 0; 14 and -1 are out of range and dropped; of the two
    // with id 3 the later one wins; f is not a block and is ignored.
    const auto slots = read_achievement_descs(parse(
        "a { mesh \"m\" mesh_position (100.9, 200.2) }\n"
        "b { id 14 text1 \"x\" }\n"
        "c { id -1 }\n"
        "d { id 3 text1 \"first\" }\n"
        "e { id 3 text1 \"second\" mesh_scale 2.5 }\n"
        "f 7\n"));
    ASSERT_TRUE(slots[0]);
    EXPECT_EQ(slots[0]->m_mesh, L"m");
    EXPECT_EQ(static_cast<std::int32_t>(slots[0]->m_mesh_position[0]), 100);
    EXPECT_EQ(static_cast<std::int32_t>(slots[0]->m_mesh_position[1]), 200);
    EXPECT_EQ(slots[0]->m_mesh_scale, 1.0f);
    ASSERT_TRUE(slots[3]);
    EXPECT_EQ(slots[3]->m_text1, L"second");
    EXPECT_EQ(slots[3]->m_mesh_scale, 2.5f);
    for (std::size_t i : {1u, 2u, 4u, 13u})
        EXPECT_FALSE(slots[i]) << i;
}

TEST(achievement_descs, our_file_fills_fourteen_slots_with_named_texts)
{
    const auto slots = read_achievement_descs(parse(file_text("../../../config/achievement_config.sp")));
    const auto lang = parse(file_text("../../../config/lang.sp"));
    for (std::size_t i = 0; i < slots.size(); ++i) {
        ASSERT_TRUE(slots[i]) << i;
        EXPECT_EQ(slots[i]->m_id, static_cast<std::int32_t>(i));
        EXPECT_FALSE(slots[i]->m_mesh.empty());
        EXPECT_NE(lang.find(slots[i]->m_text1), lang.end()) << i;
    }
    for (const wchar_t* key : {L"adlg_msg_no_ach", L"adlg_msg1", L"adlg_msg2"})
        EXPECT_NE(lang.find(key), lang.end());
}

}  // namespace
