/*
 * Checks the menu's help pages: a test stores the text of help_section.sp in the fixture's
 * in-memory files, builds a browser on it, steps through the pages and reads back the draw
 * commands of a pass. The text must be stored before the browser is built, because the constructor
 * loads it and throws without it. Expected positions follow from a 1024 x 768 layout shown on an
 * 800 x 600 viewport, a factor of 0.78125 both ways.
 */
#include <gtest/gtest.h>

#include "game/menu/help_browser.h"
#include "engine/render/font_desc.h"
#include "game/ui/igui_context.h"
#include "game/ui/igui_text.h"
#include "game/ui/screen_layout.h"
#include "tests/game/ui/ui_context_fixture.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vask {
namespace {

class help_browser_test : public testing::ui_context_fixture {
protected:
    void SetUp() override
    {
        ui_context_fixture::SetUp();
        make_context();
        // Two characters give two glyphs per text, and the command counts build on that: one depth
        // reset, two shadow glyphs and two coloured ones make 5.
        string_table::add(L"known", L"AB");
    }

    std::unique_ptr<help_browser> browse(const std::string& text, time_stamp start = 0)
    {
        m_files[L"config/help_section.sp"] = text;
        return std::make_unique<help_browser>(*m_materials, *m_meshes, *m_textures, *m_context, start);
    }

    // One drawing pass of the current page.
    const std::vector<igui::draw_command>& draw(const help_browser& browser, time_stamp now = 0)
    {
        // The returned list belongs to the context and the next pass works on the same one, so
        // callers read or copy what they need before drawing again.
        igui::context& gui = m_context->gui();
        igui::begin_frame(gui, now);
        browser.draw(make_screen_layout(gui.viewport_width(), gui.viewport_height()), now, gui);
        return gui.m_commands;
    }

    std::vector<std::uint32_t> sprite_colours(const help_browser& browser)
    {
        std::vector<std::uint32_t> colours;
        for (const igui::draw_command& c : draw(browser)) {
            if (!c.m_item)
                colours.push_back(c.m_colour);
        }
        return colours;
    }
};

TEST_F(help_browser_test, pages_run_in_name_order_past_hidden_members)
{
    // The underscore (0x5F) sorts before the small letters and after the capitals. Hence _intro
    // comes before a and is skipped at the start, while _z in the second text comes after B.
    const auto leading = browse("_intro { } b { } a { }");
    EXPECT_EQ(leading->current_name(), L"a");
    EXPECT_TRUE(leading->at_first());
    EXPECT_FALSE(leading->at_last());
    leading->step(1);
    EXPECT_EQ(leading->current_name(), L"b");
    EXPECT_TRUE(leading->at_last());
    leading->step(-1);
    EXPECT_EQ(leading->current_name(), L"a");
    leading->step(-1);
    EXPECT_EQ(leading->current_name(), L"a");

    // Hidden members after the last page still offer the forward step, which then
    // reaches the end; the back step returns to the last page.
    const auto trailing = browse("A { t { text_id \"known\" } } B { t { text_id \"known\" } } _z { }");
    trailing->step(1);
    EXPECT_EQ(trailing->current_name(), L"B");
    EXPECT_FALSE(trailing->at_last());
    trailing->step(1);
    EXPECT_TRUE(trailing->at_end());
    EXPECT_TRUE(trailing->at_last());
    EXPECT_TRUE(draw(*trailing).empty());
    trailing->step(1);
    EXPECT_TRUE(trailing->at_end());
    trailing->step(-1);
    EXPECT_EQ(trailing->current_name(), L"B");
}

TEST_F(help_browser_test, a_file_without_shown_pages_stays_at_the_end_and_draws_nothing)
{
    for (const char* text : {"", "_a { } _b { }"}) {
        const auto browser = browse(text);
        EXPECT_TRUE(browser->at_end()) << text;
        EXPECT_TRUE(browser->at_first());
        EXPECT_TRUE(browser->at_last());
        browser->step(1);
        browser->step(-1);
        EXPECT_TRUE(browser->at_end());
        EXPECT_TRUE(draw(*browser).empty());
    }
}

TEST_F(help_browser_test, a_missing_or_broken_file_is_a_load_failure)
{
    // The null case has to run first, since the other one leaves an entry in m_files. ADD_FAILURE
    // is reached only when the constructor returns without throwing.
    for (const char* text : {static_cast<const char*>(nullptr), "page ()"}) {
        if (text)
            m_files[L"config/help_section.sp"] = text;
        try {
            help_browser browser(*m_materials, *m_meshes, *m_textures, *m_context, 0);
            ADD_FAILURE() << "no error for " << (text ? text : "no file");
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Failed to load help_section configuration");
        }
    }
}

TEST_F(help_browser_test, only_named_composites_beginning_with_t_or_s_are_elements)
{
    // t2 is a plain number and x has the wrong first letter, so neither adds commands: one reset,
    // one model and the four glyphs of t1 make 6.
    const auto browser = browse(
        "page { t1 { text_id \"known\" } t2 5 x { text_id \"known\" } "
        "s1 { mesh \"dancer\" texture \"skin\" material \"gold\" position (100, 200) scale 2 alpha 0.5 "
        "alphablend 1 } }",
        3 * k_one_second);
    m_journal.clear();
    const std::vector<igui::draw_command>& commands = draw(*browser, 5 * k_one_second);
    // The depth reset first, over the whole viewport, then the model ("s1" comes
    // before "t1"), then the text.
    ASSERT_EQ(commands.size(), 6u);
    const auto* reset = dynamic_cast<const igui::custom_item*>(commands[0].m_item);
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->m_rect, (pixel_rect{0, 0, 800, 600}));
    EXPECT_EQ(reset->m_effect, &m_gui_effect);
    const auto* model = dynamic_cast<const igui::mesh_item*>(commands[1].m_item);
    ASSERT_NE(model, nullptr);
    // 100 * 800 / 1024 = 78.125 and 200 * 600 / 768 = 156.25, giving pixels 78 and 156.
    EXPECT_EQ(model->m_position, (screen_point{78, 156}));
    EXPECT_FLOAT_EQ(model->m_scale, 2.0f);
    EXPECT_FLOAT_EQ(model->m_alpha, 0.5f);
    EXPECT_TRUE(model->m_transparent);
    // The model's time counts from the start given to the browser: 5 s - 3 s = 2 s.
    EXPECT_FLOAT_EQ(model->m_time, 2.0f);
    EXPECT_EQ(model->m_model->m_key.m_name, L"dancer");
    EXPECT_EQ(model->m_texture->m_key.m_name, L"skin");
}

TEST_F(help_browser_test, a_text_with_only_its_key_is_white_and_shadowed_in_the_default_box)
{
    const auto browser = browse("page { t { text_id \"known\" } }");
    const std::vector<igui::draw_command>& commands = draw(*browser);
    ASSERT_EQ(commands.size(), 5u);
    // Shadow glyphs one pixel left and down of the white ones, all inside the box
    // (0, 0, 200, 200) scaled to the 800 x 600 viewport.
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(commands[i].m_colour, 0xFF000000u);
        EXPECT_EQ(commands[i + 2].m_colour, 0xFFFFFFFFu);
        EXPECT_EQ(commands[i].m_dest.m_x, commands[i + 2].m_dest.m_x - 1);
        EXPECT_EQ(commands[i].m_dest.m_y, commands[i + 2].m_dest.m_y + 1);
        EXPECT_LT(commands[i + 2].m_dest.m_x, 156);
    }

    // A text without a key adds no glyphs. With shadow 0 only the two coloured ones remain, and
    // color (1, 0, 0, 1) becomes opaque red, alpha in the top byte.
    EXPECT_EQ(sprite_colours(*browse("page { t { } }")).size(), 0u);
    EXPECT_EQ(sprite_colours(*browse("page { t { text_id \"known\" shadow 0 color (1, 0, 0, 1) } }")),
              (std::vector<std::uint32_t>{0xFFFF0000u, 0xFFFF0000u}));
}

TEST_F(help_browser_test, alignment_centres_on_the_point_or_ends_at_the_right_edge)
{
    const auto first_x = [this](const std::string& element) {
        const auto browser = browse("page { t { text_id \"known\" shadow 0 " + element + " } }");
        const std::vector<igui::draw_command>& commands = draw(*browser);
        return commands.size() > 1 ? commands[1].m_dest.m_x : -1;
    };
    const int left = first_x("rect (900, 10, 50, 50)");
    const int right = first_x("rect (900, 10, 50, 50) right 1");
    const font_desc& font = m_context->text_font();
    // Right alignment moves the start left by the full text width, so the text ends at the x where
    // the left-aligned one begins: 900 * 800 / 1024 = 703.
    EXPECT_EQ(left - right, font.scaled_text_width_f(L"AB", igui::make_text_scale(m_context->gui(), font), 2, 1.0f));
    EXPECT_EQ(left, 703);

    // Centring uses the rect's x alone: 512 becomes 400, the text starts left of it, and a box 300
    // wide instead of 50 changes nothing. With both flags set, center wins over right.
    EXPECT_EQ(first_x("rect (512, 10, 50, 50) center 1"), first_x("rect (512, 10, 300, 2) center 1"));
    EXPECT_EQ(first_x("rect (512, 10, 50, 50) center 1 right 1"), first_x("rect (512, 10, 50, 50) center 1"));
    EXPECT_LT(first_x("rect (512, 10, 50, 50) center 1"), 400);
}

}  // namespace
}  // namespace vask
