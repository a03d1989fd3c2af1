/*
 * Drives an achievement panel through scripted times and checks its fades, sounds and queued
 * drawing without real waiting. The tests work through two helpers: update() moves the panel to a
 * time in seconds after a fixed base and reports the sound requested by that call, and draw() runs
 * one interface frame and counts what was queued. The panel keeps its state between calls, so
 * times rise within a test unless the panel is reset, and a step depends on those before it.
 * Hovering is decided inside draw(), from the mouse position.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/sound_slot_map.h"
#include "game/ui/achievement_panel.h"
#include "game/ui/igui_context.h"
#include "game/ui/screen_layout.h"
#include "tests/game/ui/ui_context_fixture.h"

namespace vask {
namespace {

class achievement_panel_test : public testing::ui_context_fixture {
protected:
    void SetUp() override
    {
        ui_context_fixture::SetUp();
        string_table::add(L"adlg_msg1", L"AB");
        string_table::add(L"adlg_msg2", L"BA");
        // The panel has to write into this very map later on, because update() empties it in place
        // and then looks in it for the request.
        m_panel = std::make_unique<achievement_panel>(make_context(), &m_unlock, &m_fly, &m_placed, m_slots);
        m_panel->reset(m_base);
    }

    // Rounded up, so that a time read back from the panel's start is never short of it.
    static time_stamp at(double s) { return m_base + static_cast<time_stamp>(std::ceil(s * k_one_second)); }

    // Updates at the time and returns the sound requested by this update, if any.
    sound_slot_map::entry* update(double s)
    {
        // With the map emptied first, a request left by an earlier update cannot pass for a new
        // one; the null expectations rely on this.
        m_slots = sound_slot_map{};
        m_panel->update(at(s));
        const auto found = m_slots.slots().find(achievement_panel::k_sound_slot);
        return found == m_slots.slots().end() ? nullptr : found->second.m_pending;
    }

    // One drawing pass with the mouse at the layout point; the mesh items and the
    // sprites it queued.
    std::pair<std::size_t, std::size_t> draw(std::uint32_t owned, std::int32_t x = -1000, std::int32_t y = -1000)
    {
        igui::context& gui = m_context->gui();
        igui::begin_frame(gui, m_base);
        const screen_layout layout = make_screen_layout(gui.viewport_width(), gui.viewport_height());
        const pixel_rect mouse = screen_layout::scale_xywh(layout, x, y, 0, 0);
        // A move event would be held inside the viewport, so the position is written directly and
        // the default of -1000 stays off the screen.
        gui.m_mouse_x = mouse.m_x;
        gui.m_mouse_y = mouse.m_y;
        m_panel->draw(owned);
        std::pair<std::size_t, std::size_t> counts{0, 0};
        // A command without an item is a sprite. Items that are not meshes, such as a custom item,
        // count in neither number.
        for (const igui::draw_command& c : gui.m_commands) {
            if (dynamic_cast<igui::mesh_item*>(c.m_item))
                ++counts.first;
            else if (!c.m_item)
                ++counts.second;
        }
        return counts;
    }

    static constexpr time_stamp m_base = 7 * k_one_second;
    sound_slot_map::entry m_unlock;
    sound_slot_map::entry m_fly;
    sound_slot_map::entry m_placed;
    sound_slot_map m_slots;
    std::unique_ptr<achievement_panel> m_panel;
};

TEST_F(achievement_panel_test, an_unlock_runs_its_timeline_and_requests_each_sound_once)
{
    struct row {
        double f;
        sound_slot_map::entry* sound;
        float title, slide, trophy, fly, undim;
        bool before_five, done;
    };
    m_panel->show(0, at(0));
    // The rows must keep their rising order, since a sound is requested by the first update that
    // reaches its moment. The title rises over one second from 0.3, so 1.25 gives 0.95; undimming
    // takes half a second from 6.2, so 6.45 gives 0.5.
    for (const row& r : {
             row{0.29, nullptr, 0, 0, 0, 0, 0, true, false},
             row{0.3, &m_unlock, 0, 0, 0, 0, 0, true, false},
             row{0.31, nullptr, 0.01f, 0, 0, 0, 0, true, false},
             row{1.25, nullptr, 0.95f, 0.5f, 0.625f, 0, 0, true, false},
             row{5.0, nullptr, 1, 1, 1, 0, 0, false, false},
             row{5.2, &m_fly, 0.5f, 1, 1, 0, 0, false, false},
             row{5.9, &m_placed, 0, 1, 1, 1, 0, false, false},
             row{6.2, nullptr, 0, 1, 1, 1, 0, false, true},
             row{6.45, nullptr, 0, 1, 1, 1, 0.5f, false, true},
             row{6.7, nullptr, 0, 1, 1, 1, 1, false, true},
             row{9.0, nullptr, 0, 1, 1, 1, 1, false, true},
         }) {
        SCOPED_TRACE(r.f);
        EXPECT_EQ(update(r.f), r.sound);
        EXPECT_NEAR(m_panel->title_alpha(), r.title, 1e-4);
        EXPECT_NEAR(m_panel->slide(), r.slide, 1e-4);
        EXPECT_NEAR(m_panel->trophy_alpha(), r.trophy, 1e-4);
        EXPECT_NEAR(m_panel->fly(), r.fly, 1e-4);
        EXPECT_NEAR(m_panel->undim(), r.undim, 1e-4);
        EXPECT_EQ(m_panel->before_five(), r.before_five);
        EXPECT_EQ(m_panel->done(), r.done);
        EXPECT_EQ(m_panel->current(), 0);
    }
}

TEST_F(achievement_panel_test, a_second_show_fades_the_current_unlock_out_and_restarts_with_fresh_sounds)
{
    m_panel->show(0, at(0));
    // An update need not hit a sound's moment exactly: 0.5 is past 0.3 and 5.5 is past 5.2 but
    // short of the landing at 5.9.
    EXPECT_EQ(update(0.5), &m_unlock);
    EXPECT_EQ(update(5.5), &m_fly);
    m_panel->show(3, at(6.0));
    EXPECT_TRUE(m_panel->switching());
    EXPECT_EQ(m_panel->next(), 3);
    // No sound while fading, though the old unlock passes its landing time.
    EXPECT_EQ(update(6.4), nullptr);
    // The fade-out lasts 0.8 seconds from the second show, so 6.4 is halfway, 6.79 is still inside
    // it and 6.81 is past it.
    EXPECT_NEAR(m_panel->undim(), 0.5f, 1e-4);
    EXPECT_EQ(m_panel->current(), 0);
    EXPECT_EQ(update(6.79), nullptr);
    EXPECT_TRUE(m_panel->switching());
    EXPECT_EQ(update(6.81), nullptr);
    EXPECT_FALSE(m_panel->switching());
    EXPECT_EQ(m_panel->current(), 3);
    EXPECT_EQ(m_panel->next(), -1);
    EXPECT_FALSE(m_panel->done());
    EXPECT_NEAR(m_panel->title_alpha(), 0, 1e-4);
    // The new timeline starts when the switch ends, at about 6.81: adding 0.3, 5.2, 5.9 and 6.2
    // gives 7.11, 12.01, 12.71 and 13.01, each just before the time checked.
    EXPECT_EQ(update(7.12), &m_unlock);
    EXPECT_EQ(update(12.02), &m_fly);
    EXPECT_EQ(update(12.72), &m_placed);
    EXPECT_EQ(update(13.02), nullptr);
    EXPECT_TRUE(m_panel->done());
}

TEST_F(achievement_panel_test, a_highlight_fades_in_over_half_a_second_and_out_in_a_fifth_before_the_next)
{
    // select() takes no time, so its fade is measured from the latest update; without this one it
    // would have no known start.
    update(0);
    m_panel->select(0);
    EXPECT_EQ(m_panel->highlight_state(), 1);
    update(0.25);
    EXPECT_NEAR(m_panel->highlight_alpha(), 0.5f, 1e-4);
    update(0.5);
    EXPECT_EQ(m_panel->highlight_state(), 2);
    update(1.0);
    m_panel->select(3);
    EXPECT_EQ(m_panel->highlight_state(), 3);
    update(1.1);
    EXPECT_NEAR(m_panel->highlight_alpha(), 0.5f, 1e-4);
    EXPECT_EQ(m_panel->highlighted(), 0);
    update(1.21);
    EXPECT_EQ(m_panel->highlighted(), 3);
    EXPECT_EQ(m_panel->highlight_state(), 1);
    update(1.31);
    // The second fade-in counts from the update at 1.21 that began it, not from the exact end of
    // the fade-out at 1.2: 0.1 of 0.5 seconds gives 0.2.
    EXPECT_NEAR(m_panel->highlight_alpha(), 0.2f, 1e-4);
    m_panel->select(-1);
    update(1.52);
    EXPECT_EQ(m_panel->highlighted(), -1);
    EXPECT_EQ(m_panel->highlight_state(), 0);
}

TEST_F(achievement_panel_test, hovering_an_owned_trophy_shows_its_name_after_a_second_without_it_fades)
{
    update(0);
    const std::uint32_t owned = 1u;
    EXPECT_EQ(draw(owned, 100, 160).first, 1u);
    EXPECT_EQ(m_panel->highlighted(), 0);
    update(0.6);
    // The shadowed glyphs "AB" of the tooltip beside the dimming sprite.
    EXPECT_EQ(draw(owned, 100, 160).second, 5u);
    update(0.9);
    draw(owned);
    EXPECT_EQ(m_panel->highlight_state(), 2);
    update(1.0);
    draw(owned);
    EXPECT_EQ(m_panel->highlight_state(), 3);
}

TEST_F(achievement_panel_test, a_slot_without_a_model_draws_its_texts_but_no_trophy_and_is_never_hovered)
{
    // Slot 5 is not in the configuration: no mesh, an empty name. Slot 0 is the cup named "AB".
    const std::uint32_t owned = 1u | 1u << 5;
    m_panel->show(0, at(0));
    update(2.0);
    const auto with_model = draw(owned);
    // Without the reset, showing slot 5 would first fade out slot 0, and the two draws would not
    // be at the same point of the timeline.
    m_panel->reset(m_base);
    m_panel->show(5, at(0));
    update(2.0);
    const auto without_model = draw(owned);
    EXPECT_EQ(with_model.first, 1u);
    EXPECT_EQ(without_model.first, 0u);
    // The missing name accounts for the difference: two glyphs, each with its shadow, make four
    // sprites.
    EXPECT_EQ(without_model.second + 4, with_model.second);
    EXPECT_GT(without_model.second, 1u);

    update(9.0);
    EXPECT_EQ(draw(owned, 0, -40).first, 1u);
    EXPECT_EQ(m_panel->highlighted(), -1);
    // Selecting in code goes round the hover test, and still the single mesh is that of slot 0.
    m_panel->select(5);
    update(10.0);
    EXPECT_EQ(draw(owned, 0, -40).first, 1u);
}

TEST_F(achievement_panel_test, with_nothing_owned_the_screen_is_dimmed_by_half_and_shows_the_notice)
{
    update(0);
    igui::context& gui = m_context->gui();
    EXPECT_EQ(draw(0).first, 0u);
    ASSERT_FALSE(gui.m_commands.empty());
    EXPECT_NE(dynamic_cast<igui::custom_item*>(gui.m_commands.front().m_item), nullptr);
    // The top byte of the colour is its alpha, and 128 of 255 is the half dimming.
    EXPECT_EQ(gui.m_commands[1].m_colour >> 24, 128u);
}

}  // namespace
}  // namespace vask
