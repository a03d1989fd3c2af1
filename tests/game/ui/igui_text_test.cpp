#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/igui_text.h"
#include "igui_fixture.h"

namespace vask {
namespace {

class igui_text_test : public testing::igui_fixture {
protected:
    // The destinations of the frame's glyph sprites.
    std::vector<pixel_rect> glyphs(const std::function<void(igui::context&)>& ui)
    {
        frame({}, ui);
        std::vector<pixel_rect> out;
        for (const igui::draw_command& c : sprites())
            out.push_back(c.m_dest);
        return out;
    }
    text_scale scale() const { return igui::make_text_scale(*m_ui, *m_font); }
};

TEST_F(igui_text_test, text_breaks_after_the_glyph_that_crosses_the_edge_and_stops_at_the_bottom)
{
    const std::wstring text = L"abcdefg";
    const auto g = glyphs([&](igui::context& c) {
        igui::draw_text(c, *m_font, {0, 0, 25, 40}, text.data(), text.size(), 0xFFFFFFFF);
    });
    // 'c' crosses x 25 and is drawn in full; two lines of 20 fit in 40.
    const std::vector<pixel_rect> expected{{0, 2, 10, 16}, {10, 2, 10, 16}, {20, 2, 10, 16},
                                           {0, 22, 10, 16}, {10, 22, 10, 16}, {20, 22, 10, 16}};
    EXPECT_EQ(g, expected);

    // Nothing is drawn in an input-only pass.
    frame({{igui::event::k_move, 1, 1, 0}, {igui::event::k_move, 1, 1, 0}}, [&](igui::context& c) {
        if (!c.m_drawing)
            igui::draw_text(c, *m_font, {0, 0, 25, 40}, text.data(), text.size(), 0xFFFFFFFF);
    });
    EXPECT_TRUE(m_ui->m_commands.empty());
}

TEST_F(igui_text_test, scaled_and_shadowed_and_centred_text)
{
    const std::wstring text = L"ab";
    auto g = glyphs([&](igui::context& c) {
        igui::draw_text_scaled(c, *m_font, {0, 0, 100, 100}, text.data(), text.size(), 0xFFFFFFFF, 1.55f);
    });
    // trunc(10 x 1.55) = 15 wide and advance, trunc(2 x 1.55) = 3 down.
    EXPECT_EQ(g, (std::vector<pixel_rect>{{0, 3, 15, 24}, {15, 3, 15, 24}}));

    // A kerning pair moves the second glyph and everything after it.
    m_font->add_kerning(L'c', L'd', -4);
    g = glyphs([&](igui::context& c) {
        igui::draw_text(c, *m_font, {0, 0, 100, 100}, L"cdd", 3, 0xFFFFFFFF);
    });
    EXPECT_EQ(g, (std::vector<pixel_rect>{{0, 2, 10, 16}, {6, 2, 10, 16}, {16, 2, 10, 16}}));

    frame({}, [&](igui::context& c) {
        igui::draw_centered_text(c, text, {100, 50}, *m_font, {1.0f, 0.0f, 0.0f, 0.5f});
    });
    const auto s = sprites();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].m_colour, 0x80000000u);  // shadow: the alpha only, at (-1, +1)
    EXPECT_EQ(s[0].m_dest, (pixel_rect{89, 53, 10, 16}));
    EXPECT_EQ(s[2].m_colour, 0x80FF0000u);
    EXPECT_EQ(s[2].m_dest, (pixel_rect{90, 52, 10, 16}));  // 100 - 20 / 2
}

TEST_F(igui_text_test, wrapped_text_moves_words_and_splits_long_ones)
{
    const std::wstring text = L"ab cd-ef\ngh";
    const auto g = glyphs([&](igui::context& c) {
        igui::draw_wrapped_text(c, text.data(), text.size(), {0, 0, 50, 200}, scale(), *m_font);
    });
    // "ab" 0..20, space 5, "cd" 25..45, '-' to 55: "ef" breaks; the line feed breaks.
    const std::vector<pixel_rect> expected{{0, 2, 10, 16},  {10, 2, 10, 16}, {25, 2, 10, 16}, {35, 2, 10, 16},
                                           {0, 22, 10, 16}, {10, 22, 10, 16}, {0, 42, 10, 16}, {10, 42, 10, 16}};
    EXPECT_EQ(g, expected);

    const std::wstring word = L"abcdefgh";
    const auto split = glyphs([&](igui::context& c) {
        igui::draw_wrapped_text(c, word.data(), word.size(), {0, 0, 35, 200}, scale(), *m_font);
    });
    ASSERT_EQ(split.size(), 8u);
    EXPECT_EQ(split[3], (pixel_rect{0, 22, 10, 16}));  // three of 10 fit below 35
}

TEST_F(igui_text_test, wrapped_text_in_a_too_narrow_rectangle_places_a_glyph_a_line_and_ends)
{
    const std::wstring text = L"WWW abc WW";
    struct row {
        pixel_rect rect;
        std::size_t glyphs;
    };
    const row rows[] = {
        {{0, 0, 20, 1000}, 8},  // 'W' (30) never fits: one a line, and "abc" splits
        {{0, 0, 1, 1000}, 8},
        {{0, 0, 0, 1000}, 8},
        {{0, 0, -10, 1000}, 8},
        {{0, 0, 20, 45}, 3},   // lines at 0, 20, 40; the pen then passes the bottom
        {{0, 0, 20, 0}, 0},
        {{0, 0, 20, -5}, 0},
    };
    for (const row& r : rows) {
        const auto g = glyphs([&](igui::context& c) {
            igui::draw_wrapped_text(c, text.data(), text.size(), r.rect, scale(), *m_font);
        });
        EXPECT_EQ(g.size(), r.glyphs) << r.rect.m_width << " x " << r.rect.m_height;
        for (const pixel_rect& d : g)
            EXPECT_EQ(d.m_x, 0) << "every glyph starts its own line";
    }
}

}  // namespace
}  // namespace vask
