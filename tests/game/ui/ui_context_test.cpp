/*
 * Constructs a ui_context from the fixture's in-memory files and checks both the order of loading
 * and the values that result. The first test uses the complete set of files; the other two erase
 * files beforehand and check whether construction throws, carries on, or logs and falls back to
 * whole textures. Expected entries are fetched from the same caches the context used, so comparing
 * pointers shows that the right name and parameter were looked up.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/font_desc.h"
#include "engine/render/texture_atlas.h"
#include "game/ui/igui_context.h"
#include "tests/game/ui/ui_context_fixture.h"

namespace vask {
namespace {

using ui_context_test = testing::ui_context_fixture;

// The glyph pages of the fonts are looked up between the files; the order of the
// files and of the context's own look-ups is what matters.
testing::journal without_glyph_pages(const testing::journal& lines)
{
    testing::journal out;
    // Drops these two exact lines wherever they stand; the remaining lines keep their relative
    // order.
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
                 [](const std::wstring& l) { return l != L"font/a|0" && l != L"sheet|0"; });
    return out;
}

TEST_F(ui_context_test, loads_fonts_sprites_slots_and_sequence_in_order_and_sets_up_the_gui)
{
    const ui_context& ui = make_context();

    // Compared before anything else because the get calls further down add lines of their own. The
    // centurygothic files are opened twice, as the two text fonts are separate objects.
    EXPECT_EQ(without_glyph_pages(m_journal),
              (testing::journal{
                  L"open data/atlas/quadrelle2.tai", L"open config/font/quadrelle2.sp",
                  L"open data/atlas/centurygothic.tai", L"open config/font/centurygothic.sp",
                  L"open data/atlas/centurygothic.tai", L"open config/font/centurygothic.sp",
                  L"cgui/col_cursor|0", L"white|0",
                  L"open data/atlas/cgui_ingame.tai", L"open config/font/ingame_font_desc.sp",
                  L"open config/achievement_config.sp", L"cup|2", L"cup_tex|0",
                  L"open config/level_sequence.sp", L"logo/loadingScreen|0", L"loadingDot|0",
                  L"sound/mouse_over|0", L"sound/mouse_click|0", L"cgui/caret|0",
              }));

    const igui::context& gui = ui.gui();
    EXPECT_TRUE(gui.m_deferred);
    EXPECT_EQ(gui.m_hover_sound, m_sounds->get(L"sound/mouse_over", 0));
    EXPECT_EQ(gui.m_click_sound, m_sounds->get(L"sound/mouse_click", 0));
    EXPECT_EQ(gui.m_caret_sprite.m_texture, m_textures->get(L"cgui/caret", 0));
    EXPECT_FLOAT_EQ(gui.m_caret_width, 1.0f / 6.0f);
    EXPECT_EQ(ui.gui_effect(), &m_gui_effect);

    // "cgui/black" is an image of the in-game atlas; "loadingDot" is not, so it is the whole texture.
    EXPECT_EQ(ui.black().m_texture, m_textures->get(L"sheet", 0));
    EXPECT_EQ(ui.black().m_uv, (uv_rect{0, 0, 0.5f, 0.5f}));
    EXPECT_EQ(ui.loading_dot().m_texture, m_textures->get(L"loadingDot", 0));
    EXPECT_EQ(ui.cursor().m_texture, m_textures->get(L"cgui/col_cursor", 0));
    EXPECT_EQ(ui.title_font().line_height(), 20);
    EXPECT_NE(&ui.text_font(), &ui.text_font2());

    const achievement& cup = ui.achievements()[0];
    EXPECT_EQ(cup.m_mesh, m_meshes->get(L"cup", 2));
    EXPECT_EQ(cup.m_texture, m_textures->get(L"cup_tex", 0));
    EXPECT_EQ(cup.m_material, m_materials->get(L"gold"));
    EXPECT_EQ(cup.m_x, 100);
    EXPECT_EQ(cup.m_y, 200);
    EXPECT_EQ(cup.m_bit, 1u);
    EXPECT_FLOAT_EQ(cup.m_scale, 2.5f);
    EXPECT_EQ(cup.m_name, L"AB");
    // Slot 13 isn't in the config, so it has no mesh, no name and a bit of 0. The filled slot with
    // id 0 has bit 1, so the two can be told apart.
    const achievement& empty = ui.achievements()[13];
    EXPECT_EQ(empty.m_mesh, nullptr);
    EXPECT_EQ(empty.m_bit, 0u);
    EXPECT_EQ(empty.m_name, L"");

    // The file says (3, 1, 2.7); the last number is cut to 2.
    EXPECT_EQ(ui.level_order(), (std::vector<std::int32_t>{3, 1, 2}));
    // Indexes count from 1 within the order {3, 1, 2}: 1 gives 3 and 3 gives 2. An index outside
    // it, here 0, 4 and -2, comes back unchanged.
    for (auto [index, level] : {std::pair{0, 0}, {1, 3}, {3, 2}, {4, 4}, {-2, -2}})
        EXPECT_EQ(ui.level_number(index), level) << index;
}

TEST_F(ui_context_test, a_missing_file_throws_or_is_logged_as_its_kind_requires)
{
    struct row {
        const wchar_t* missing;
        const char* error;
    };
    // The achievement config fails with a message of its own and the two font atlases with the
    // path that didn't load, while a missing level sequence is tolerated.
    for (const row& r : {row{L"config/achievement_config.sp", "Unable to load achievement_config config"},
                         row{L"data/atlas/quadrelle2.tai", "failed to load: data/atlas/quadrelle2.tai"},
                         row{L"data/atlas/centurygothic.tai", "failed to load: data/atlas/centurygothic.tai"},
                         row{L"config/level_sequence.sp", "no exception"}}) {
        // Each row removes one file and puts it back afterwards, so the next row again differs
        // from the full set in one file only.
        const std::string kept = m_files[r.missing];
        m_files.erase(r.missing);
        EXPECT_EQ(construction_error(), r.error) << narrow(r.missing);
        // Matters for the row that doesn't throw: its context would otherwise still be alive after
        // the row.
        m_context.reset();
        m_files[r.missing] = kept;
    }
}

TEST_F(ui_context_test, a_missing_in_game_atlas_is_logged_and_its_sprites_are_whole_textures)
{
    m_files.erase(L"data/atlas/cgui_ingame.tai");
    // Has to exist before make_context, because the message is logged during construction.
    testing::captured_log errors("error");
    const ui_context& ui = make_context();
    EXPECT_NE(std::find(errors.m_lines.begin(), errors.m_lines.end(),
                        "Failed to parse atlas file: data/atlas/cgui_ingame.tai\n"),
              errors.m_lines.end());
    // Without the atlas the sprite's name is looked up as a texture, and its uv covers all of it
    // instead of the quarter {0, 0, 0.5, 0.5}.
    EXPECT_EQ(ui.black().m_texture, m_textures->get(L"cgui/black", 0));
    EXPECT_EQ(ui.black().m_uv, (uv_rect{0, 0, 1, 1}));
    // The font descriptions are still there, so the height doesn't depend on the atlas.
    EXPECT_EQ(ui.hud_font().line_height(), 20);
}

}  // namespace
}  // namespace vask
