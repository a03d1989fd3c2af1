/*
 * Puts the button, toggle, region button and text field through whole frames and compares what
 * they return with the sprites, sounds and context fields left behind. The fixture's frame calls
 * the interface function once per event, or once when there are none, and the last call is the one
 * that draws, so a result vector has one entry per pass while sprites() shows the last pass. Hot,
 * active, focus and the mouse position carry over between frames, so the order of frames in a test
 * matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/igui_widgets.h"
#include "igui_fixture.h"

namespace vask {
namespace {

using igui::event;

class igui_widgets_test : public testing::igui_fixture {
protected:
    static constexpr std::int32_t k_id = 0x100;
    static constexpr pixel_rect k_rect{100, 100, 50, 50};
    static constexpr std::uint32_t k_pressed_colour = 0xFF808080;

    // One frame over the button; the clicks of every pass, and what it drew.
    std::vector<bool> button_frame(const std::vector<event>& events)
    {
        std::vector<bool> clicks;
        frame(events, [&](igui::context& c) {
            clicks.push_back(igui::button(c, k_id, k_rect, {&m_normal, {}}, {&m_hot_sprite, {}},
                                          {&m_pressed_sprite, {}}, k_pressed_colour));
        });
        return clicks;
    }
    // The texture of the frame's single sprite, or null when it drew none or several, so a match
    // also proves that the button drew exactly once.
    texture_entry* drawn() const
    {
        const auto s = sprites();
        return s.size() == 1 ? s[0].m_texture : nullptr;
    }

    texture_entry m_normal;
    texture_entry m_hot_sprite;
    texture_entry m_pressed_sprite;
};

TEST_F(igui_widgets_test, a_button_goes_hot_pressed_and_clicked_with_its_sounds)
{
    EXPECT_EQ(button_frame({move_to(110, 110)}), (std::vector<bool>{false}));
    EXPECT_EQ(drawn(), &m_hot_sprite);
    EXPECT_EQ(what(m_hover), heard::k_restarted);

    arm_sounds();
    button_frame({});
    EXPECT_EQ(what(m_hover), heard::k_nothing) << "staying on the button is silent";

    button_frame({press()});
    EXPECT_EQ(drawn(), &m_hot_sprite) << "the pass that takes active still draws hot";
    EXPECT_EQ(m_ui->m_active, k_id);
    // A further frame is needed: the press made the button active too late for its own pass, so
    // the pressed sprite and tint come one pass later.
    button_frame({});
    EXPECT_EQ(drawn(), &m_pressed_sprite);
    EXPECT_EQ(sprites()[0].m_colour, k_pressed_colour);
    EXPECT_EQ(m_ui->m_focus, k_id);

    EXPECT_EQ(button_frame({release()}), (std::vector<bool>{true}));
    EXPECT_EQ(drawn(), &m_hot_sprite);
    EXPECT_EQ(what(m_click), heard::k_played_on) << "the click sound is not stopped first";
    EXPECT_EQ(m_ui->m_hot, 0) << "the frame's last event released the button";

    arm_sounds();
    // No event moves the mouse, yet it still lies inside the rectangle, so the button turns hot
    // anew.
    button_frame({});
    EXPECT_EQ(what(m_hover), heard::k_restarted) << "hot again after the release cleared it";
}

TEST_F(igui_widgets_test, press_and_release_in_one_frame_clicks_with_sound_only_in_the_drawing_pass)
{
    button_frame({move_to(110, 110)});
    arm_sounds();
    EXPECT_EQ(button_frame({press(), release()}), (std::vector<bool>{false, true}));
    EXPECT_EQ(what(m_click), heard::k_played_on);

    arm_sounds();
    // The extra move adds a third pass, so the release falls in the second, which does not draw:
    // it still returns true, but plays no sound.
    EXPECT_EQ(button_frame({press(), release(), move(1, 0)}), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(what(m_click), heard::k_nothing) << "a click completed in an input-only pass is silent";
}

TEST_F(igui_widgets_test, releasing_outside_clears_active_without_a_click)
{
    button_frame({move_to(110, 110)});
    button_frame({press()});
    // From x 110 the move reaches 210, past the right edge at 150, so the release happens outside:
    // active is cleared and neither pass reports a click.
    const std::vector<bool> clicks = button_frame({move(100, 0), release()});
    EXPECT_EQ(clicks, (std::vector<bool>{false, false}));
    EXPECT_EQ(m_ui->m_active, 0);
    EXPECT_EQ(m_ui->m_hot, 0);
    EXPECT_EQ(drawn(), &m_normal);

    // Sliding back over it with the button up does not make it active.
    button_frame({move(-100, 0)});
    EXPECT_EQ(m_ui->m_active, 0);
    EXPECT_EQ(drawn(), &m_hot_sprite);
}

TEST_F(igui_widgets_test, a_held_button_slid_onto_a_widget_while_nothing_is_active_presses_it)
{
    // The mouse button stays held between frames, so the move alone makes the widget active and
    // the release then completes a click.
    button_frame({press()});
    button_frame({move_to(110, 110)});
    EXPECT_EQ(m_ui->m_active, k_id);
    EXPECT_EQ(button_frame({release()}), (std::vector<bool>{true}));
}

TEST_F(igui_widgets_test, locked_input_leaves_every_widget_idle_and_silent)
{
    m_ui->m_input_locked = true;
    bool value = true;
    std::wstring text = L"ab";
    // Focus and a caret sprite are set by hand, so it is the lock that keeps the field from typing
    // and showing its caret.
    m_ui->m_focus = 3;
    m_ui->m_caret_sprite = {&m_hot_sprite, {}};
    std::vector<bool> results;
    auto ui = [&](igui::context& c) {
        results.push_back(igui::button(c, 1, k_rect, {&m_normal, {}}, {&m_hot_sprite, {}}, {&m_pressed_sprite, {}},
                                       k_pressed_colour));
        results.push_back(igui::toggle(c, 2, k_rect, value, {&m_normal, {}}));
        results.push_back(igui::text_edit(c, 3, k_rect, text, *m_font));
    };
    frame({move_to(110, 110), press(), release(), key(igui::k_vk_return), character(L'x')}, ui);
    for (bool r : results)
        EXPECT_FALSE(r);
    EXPECT_TRUE(value);
    EXPECT_EQ(text, L"ab");
    EXPECT_EQ(m_ui->m_hot, 0);
    EXPECT_EQ(what(m_hover), heard::k_nothing);
    EXPECT_EQ(what(m_click), heard::k_nothing);
    // Button normal, toggle in white, the two glyphs; no caret.
    const auto s = sprites();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].m_texture, &m_normal);
    EXPECT_EQ(s[1].m_colour, 0xFFFFFFFFu);
}

TEST_F(igui_widgets_test, a_toggle_flips_with_its_sound_in_any_pass_and_draws_only_when_true)
{
    bool value = false;
    std::vector<bool> clicks;
    auto ui = [&](igui::context& c) { clicks.push_back(igui::toggle(c, 9, k_rect, value, {&m_normal, {}})); };
    frame({move_to(110, 110)}, ui);
    EXPECT_TRUE(sprites().empty());
    arm_sounds();
    frame({press(), release(), move(1, 0)}, ui);
    // The first false is the hover frame; the next three are press, release and move. The value
    // flips in the release pass, whose sound plays although it does not draw, unlike a button's,
    // and the last pass draws the new value.
    EXPECT_EQ(clicks, (std::vector<bool>{false, false, true, false}));
    EXPECT_TRUE(value);
    EXPECT_EQ(what(m_click), heard::k_played_on);
    ASSERT_EQ(sprites().size(), 1u);
    EXPECT_EQ(sprites()[0].m_colour, 0xFFFFFFFFu);
    frame({press()}, ui);
    frame({}, ui);
    EXPECT_EQ(sprites()[0].m_colour, igui::k_region_pressed_colour);
}

TEST_F(igui_widgets_test, a_region_button_tests_the_region_and_draws_at_the_rectangle)
{
    const igui::circle_region region({300, 300, 10});
    std::vector<bool> clicks;
    auto ui = [&](igui::context& c) {
        clicks.push_back(igui::region_button(c, 5, region, k_rect, {&m_normal, {}}, {&m_hot_sprite, {}},
                                             {&m_pressed_sprite, {}}));
    };
    // (110, 110) lies in k_rect but far from the circle, so the button stays normal: the rectangle
    // does not take the mouse.
    frame({move_to(110, 110)}, ui);
    EXPECT_EQ(drawn(), &m_normal);
    // Offsets of 8 and 6 from the centre give 64 + 36 = 100, the radius squared, so the press
    // lands exactly on the edge, which counts as inside.
    frame({move_to(308, 306), press()}, ui);
    frame({}, ui);
    EXPECT_EQ(drawn(), &m_pressed_sprite);
    EXPECT_EQ(sprites()[0].m_dest, k_rect);
    EXPECT_EQ(sprites()[0].m_colour, igui::k_region_pressed_colour);
    clicks.clear();
    frame({release()}, ui);
    EXPECT_EQ(clicks, (std::vector<bool>{true}));
}

class igui_text_edit_test : public igui_widgets_test {
protected:
    static constexpr std::int32_t k_field = 0x200;

    // Focuses the field by pressing inside it, then types the entries in one frame;
    // whether any pass reported Enter.
    bool type(std::wstring& text, const std::vector<event>& entries)
    {
        bool entered = false;
        // text_edit stands before the || so that it runs in each pass; the other way round, the
        // first Enter would short-circuit the later calls and lose their entries.
        auto ui = [&](igui::context& c) { entered = igui::text_edit(c, k_field, k_rect, text, *m_font) || entered; };
        // Skipped when the field already has the focus, so a test can set m_focus and m_caret
        // itself and have the entries start from that caret.
        if (m_ui->m_focus != k_field)
            frame({move_to(110, 110), press(), release()}, ui);
        frame(entries, ui);
        return entered;
    }
};

TEST_F(igui_text_edit_test, keys_and_characters_edit_within_their_bounds)
{
    struct row {
        const wchar_t* start;
        std::int32_t caret;
        std::vector<event> entries;
        const wchar_t* text;
        std::int32_t caret_after;
        bool entered;
    };
    // Backspace at 0 and Delete at the end change nothing. The characters . # $ % ' share their
    // codes with the Delete, End, Home, Left and Right keys, so the event kind must decide: all
    // five are inserted and the caret goes from 1 to 6. Codes below 0x20 are dropped but 0x7F is
    // kept, and a letter's key event inserts nothing. The limit is 15: from 14 characters, 'p'
    // goes in and 'q' is refused, leaving the caret at 1.
    const row rows[] = {
        {L"abc", 0, {key(igui::k_vk_back)}, L"abc", 0, false},
        {L"abc", 3, {key(igui::k_vk_delete)}, L"abc", 3, false},
        {L"abc", 2, {key(igui::k_vk_back)}, L"ac", 1, false},
        {L"abc", 1, {key(igui::k_vk_delete)}, L"ac", 1, false},
        {L"abc", 1, {key(igui::k_vk_end), key(igui::k_vk_right), key(igui::k_vk_right)}, L"abc", 3, false},
        {L"abc", 2, {key(igui::k_vk_home), key(igui::k_vk_left)}, L"abc", 0, false},
        {L"abc", 1, {key(igui::k_vk_return)}, L"abc", 1, true},
        {L"abc", 9, {character(L'x')}, L"abcx", 4, false},  // the caret is clamped first
        {L"ab", 1, {character(L'.'), character(L'#'), character(L'$'), character(L'%'), character(L'\'')},
         L"a.#$%'b", 6, false},
        {L"ab", 2, {character(8), character(13), character(0x1F), character(0x7F)}, L"ab\x7F", 3, false},
        {L"ab", 2, {key(L'Q'), key(0x41)}, L"ab", 2, false},
        {L"abcdefghijklmno", 15, {character(L'p')}, L"abcdefghijklmno", 15, false},
        {L"abcdefghijklmn", 0, {character(L'p'), character(L'q')}, L"pabcdefghijklmn", 1, false},
    };
    for (const row& r : rows) {
        std::wstring text = r.start;
        m_ui->m_focus = k_field;
        m_ui->m_caret = r.caret;
        const bool entered = type(text, r.entries);
        EXPECT_EQ(text, r.text) << r.start << " caret " << r.caret;
        EXPECT_EQ(m_ui->m_caret, r.caret_after) << r.start << " caret " << r.caret;
        EXPECT_EQ(entered, r.entered) << r.start << " caret " << r.caret;
    }
}

TEST_F(igui_text_edit_test, every_key_and_character_and_a_long_paste_stay_within_the_limit)
{
    std::wstring text;
    m_ui->m_focus = k_field;
    std::vector<event> paste;
    // Each code arrives as a character, as a key, and as a key with its upper 16 bits set too, so
    // one text goes through 196608 passes in a single frame.
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
        paste.push_back(character(static_cast<std::uint16_t>(code)));
        paste.push_back(key(static_cast<std::uint16_t>(code)));
        paste.push_back({event::k_key, static_cast<std::int32_t>(code | 0xABCD0000u), 1, 0});
    }
    bool entered = type(text, paste);
    EXPECT_TRUE(entered);
    EXPECT_LE(text.size(), igui::k_text_edit_limit);
    EXPECT_GE(m_ui->m_caret, 0);
    EXPECT_LE(m_ui->m_caret, static_cast<std::int32_t>(text.size()));
    for (wchar_t c : text)
        EXPECT_GE(static_cast<std::uint32_t>(c), 0x20u);

    std::wstring pasted;
    // The caret left by the previous text may lie beyond this empty one; it is clamped, and 15 of
    // the 5000 characters go in.
    type(pasted, std::vector<event>(5000, character(L'z')));
    EXPECT_EQ(pasted, std::wstring(15, L'z'));
}

TEST_F(igui_text_edit_test, each_entry_restarts_the_click_sound_and_the_caret_sits_after_the_text)
{
    std::wstring text = L"ab";
    m_ui->m_caret_sprite = {&m_pressed_sprite, {}};
    m_ui->m_caret_width = 1.0f / 6;
    type(text, {});
    arm_sounds();
    m_ui->m_caret = 1;
    type(text, {character(0x01)});
    EXPECT_EQ(what(m_click), heard::k_restarted) << "also for an ignored entry";
    const auto s = sprites();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[2].m_texture, &m_pressed_sprite);
    EXPECT_EQ(s[2].m_dest, (pixel_rect{110, 100, 3, 20}));  // after one 10-wide glyph; trunc(20 / 6)

    // Another field's press takes the focus; this one then draws no caret.
    frame({move_to(300, 300), press(), release()}, [&](igui::context& c) {
        igui::text_edit(c, k_field, k_rect, text, *m_font);
        igui::button(c, 77, {290, 290, 20, 20}, {&m_normal, {}}, {&m_normal, {}}, {&m_normal, {}}, 0);
    });
    EXPECT_EQ(m_ui->m_focus, 77);
    // Two glyphs and the button's sprite; a caret would make four.
    EXPECT_EQ(sprites().size(), 3u);
}

}  // namespace
}  // namespace vask
