/*
 * Plays the menu through scripted clicks, keys and characters and checks the page, the profiles
 * and the settings that result. A click runs a frame by itself, while editing keys and characters
 * take effect in the next frame, so the tests call frame() before they look at a field. A normal
 * page change stays pending while the view fades out, and settle or go runs frames until the new
 * page has faded in; the options popup opens and closes without that. Starting a level or quitting
 * sets leaving(), and update returns a nonzero code once the fade is over.
 */
#include <gtest/gtest.h>

#include "game/menu/help_browser.h"
#include "game/menu/menu_scene.h"
#include "platform/win32/virtual_keys.h"
#include "tests/game/menu/menu_fixture.h"

#include <string>
#include <vector>

namespace {

using menu_test::menu_fixture;

// Centres of the widgets on the 1024 x 768 layout.
constexpr std::int32_t k_start[] = {509, 467};
constexpr std::int32_t k_options[] = {803, 383};
constexpr std::int32_t k_scores[] = {216, 385};
constexpr std::int32_t k_quit[] = {737, 627};
constexpr std::int32_t k_credits[] = {280, 626};
constexpr std::int32_t k_awards[] = {512, 669};
// Shared by the level, score, awards, help and completion pages.
constexpr std::int32_t k_back[] = {119, 709};
constexpr std::int32_t k_difficulty[] = {670, 709};
constexpr std::int32_t k_next[] = {905, 709};
constexpr std::int32_t k_yes[] = {364, 483};
constexpr std::int32_t k_no[] = {614, 483};
constexpr std::int32_t k_ok[] = {503, 483};
constexpr std::int32_t k_select[] = {865, 145};
constexpr std::int32_t k_add[] = {865, 264};
constexpr std::int32_t k_delete[] = {865, 383};
// While a profile is being added, the same spot is Cancel.
constexpr std::int32_t k_profiles_back[] = {865, 502};

// Five tiles in a row, 179 apart, and rows 140 apart; 85 and 63 lead from a tile's corner to its
// centre. Place counts from 0 within the page, so place 7 is column 2 of row 1: x = 68 + 358 + 85
// = 511, y = 62 + 140 + 63 = 265.
std::int32_t tile_x(std::int32_t place) { return 68 + 179 * (place % 5) + 85; }
std::int32_t tile_y(std::int32_t place) { return 62 + 140 * (place / 5) + 63; }

class menu_screen_test : public menu_fixture {
protected:
    // A click declared here hides the fixture's own, which is why the next line declares the
    // two-number form again. The array reference accepts exactly two elements.
    std::int32_t click(const std::int32_t (&at)[2]) { return menu_fixture::click(at[0], at[1]); }
    std::int32_t click(std::int32_t x, std::int32_t y) { return menu_fixture::click(x, y); }

    // Clicks, then lets the page change (if any) run to its end.
    void go(const std::int32_t (&at)[2])
    {
        // If the click starts nothing, settle finds no pending page and a full view and runs no
        // frames.
        click(at);
        settle();
    }

    // Frames until update returns something else than staying.
    std::int32_t run_until_leaving()
    {
        for (int i = 0; i < 40; ++i) {
            if (const std::int32_t r = frame(); r != 0)
                return r;
        }
        return 0;
    }
};

TEST_F(menu_screen_test, a_page_change_fades_out_before_the_page_shows_and_fades_in_after)
{
    menu_screen& menu = make_menu();
    EXPECT_EQ(m_settings.m_chosen_level, 0);
    // set_page only notes the target; the main page stays up for the fade-out of 0.5 s.
    menu.set_page(menu_screen::k_scores);
    for (int i = 0; i < 4; ++i) {
        frame();
        EXPECT_EQ(menu.page(), menu_screen::k_main) << i;
    }
    // The fade-out ends on the fifth or sixth frame (a frame is a truncated tenth).
    frame();
    frame();
    EXPECT_EQ(menu.page(), menu_screen::k_scores);
    EXPECT_EQ(menu.previous_page(), menu_screen::k_main);
    EXPECT_EQ(menu.next_page(), 0);
    EXPECT_FALSE(menu.fade().faded_in());
    settle();
    EXPECT_TRUE(menu.fade().faded_in());
}

TEST_F(menu_screen_test, escape_goes_home_from_the_pages_closes_the_options_at_once_and_else_does_nothing)
{
    menu_screen& menu = make_menu();
    struct row {
        std::int32_t page;
        std::int32_t next_page;  // pending after Escape
        std::int32_t page_after;
    };
    for (const row& r : {row{menu_screen::k_levels, 1, 2}, row{menu_screen::k_scores, 1, 4},
                         row{menu_screen::k_awards, 1, 6}, row{menu_screen::k_profiles, 1, 7},
                         row{menu_screen::k_help, 1, 8}, row{menu_screen::k_options, 0, 1},
                         row{menu_screen::k_main, 0, 1}, row{menu_screen::k_completion, 0, 9}}) {
        menu.apply_page(r.page);
        // The 3 is a marker: it turns to -1 only where Escape starts the way home, not where it
        // closes the options or does nothing.
        m_settings.m_new_hiscore_row = 3;
        menu.on_key(win32::k_vk_escape, false);
        EXPECT_EQ(menu.next_page(), 0);
        menu.on_key(win32::k_vk_escape, true);
        EXPECT_EQ(menu.next_page(), r.next_page) << r.page;
        EXPECT_EQ(menu.page(), r.page_after) << r.page;
        EXPECT_EQ(m_settings.m_new_hiscore_row, r.next_page ? -1 : 3) << r.page;
        settle();
    }
}

TEST_F(menu_screen_test, a_fresh_profile_starts_level_one_at_once_and_leaves_after_the_fade)
{
    menu_screen& menu = make_menu();
    active().m_score = 77;
    active().m_difficulty = 2;
    m_settings.m_show_completion = true;
    click(k_start);
    EXPECT_TRUE(menu.leaving());
    EXPECT_EQ(menu.page(), menu_screen::k_main);
    const profile& p = active();
    EXPECT_EQ(p.m_difficulty, 0);
    EXPECT_EQ(p.m_current_level, 1);
    EXPECT_EQ(p.m_lives, 3);
    EXPECT_EQ(p.m_score, 0);
    EXPECT_EQ(p.m_last_brick_level, 0);
    EXPECT_EQ(p.m_last_ball_lost_level, 1);
    EXPECT_FALSE(m_settings.m_show_completion);
    // The fade-out takes 0.5 s; the frame after it ends returns the game's id.
    int frames = 0;
    std::int32_t r = 0;
    while (r == 0 && frames < 20) {
        r = frame();
        ++frames;
    }
    // update returns 2 for a game, with the level left in m_chosen_level, and -1 for quitting.
    EXPECT_EQ(r, 2);
    EXPECT_GE(frames, 6);
    EXPECT_EQ(m_settings.m_chosen_level, 1);
}

TEST_F(menu_screen_test, quit_fades_out_and_ends_the_program)
{
    make_menu();
    click(k_quit);
    EXPECT_EQ(run_until_leaving(), -1);
}

TEST_F(menu_screen_test, start_with_progress_opens_the_level_page_of_the_current_level_at_the_saved_difficulty)
{
    menu_screen& menu = make_menu();
    // Level 45 is position 44 counted from 0, and with 20 tiles a page 44 / 20 gives page 2.
    active().m_current_level = 45;
    // One highest level for each difficulty, Normal first. Position 40 would be open at Normal (40
    // < 50) but not at Hard (40 >= 10), so the click without effect shows that the saved
    // difficulty was taken over.
    active().m_max_level = {50, 10, 1};
    active().m_saved_difficulty = 1;
    go(k_start);
    EXPECT_EQ(menu.page(), menu_screen::k_levels);
    EXPECT_EQ(menu.level_page(), 2);
    EXPECT_EQ(active().m_difficulty, 1);
    EXPECT_FALSE(menu.continue_popup());

    // Level page 2 at Hard shows positions 40..59, none playable below 10.
    click(tile_x(0), tile_y(0));
    EXPECT_FALSE(menu.leaving());
    // Back walks down the level pages, 2 to 1 to 0, and only from page 0 goes to the main page.
    go(k_back);
    EXPECT_EQ(menu.level_page(), 1);
    go(k_back);
    go(k_back);
    EXPECT_EQ(menu.page(), menu_screen::k_main);
}

TEST_F(menu_screen_test, the_playable_rule_follows_the_highest_level_of_the_shown_difficulty)
{
    profile p;
    p.m_max_level = {5, 2, 1};
    struct row {
        std::int32_t difficulty, position;
        bool playable;
    };
    // A position is playable when it is below the highest level of the difficulty: with 5,
    // position 4 is and 5 is not. Difficulties outside 0..2 are brought to the nearer end, so 7
    // uses the third entry (1) and -3 the first (5).
    for (const row& r : {row{0, 0, true}, row{0, 4, true}, row{0, 5, false}, row{1, 1, true}, row{1, 2, false},
                         row{2, 0, true}, row{2, 1, false}, row{7, 0, true}, row{7, 1, false}, row{-3, 4, true}}) {
        p.m_difficulty = r.difficulty;
        EXPECT_EQ(menu_screen::level_playable(p, r.position), r.playable) << r.difficulty << " " << r.position;
    }

    menu_screen& menu = make_menu();
    active().m_current_level = 2;
    active().m_max_level = {3, 1, 1};
    go(k_start);
    ASSERT_EQ(menu.page(), menu_screen::k_levels);
    // Normal offers position 2, Hard does not; the difficulty cycles back to Normal.
    click(k_difficulty);
    EXPECT_EQ(active().m_difficulty, 1);
    click(tile_x(2), tile_y(2));
    EXPECT_FALSE(menu.leaving());
    // From 1 the first click gives 2 and the second wraps round to 0.
    click(k_difficulty);
    click(k_difficulty);
    EXPECT_EQ(active().m_difficulty, 0);
    click(tile_x(2), tile_y(2));
    EXPECT_TRUE(menu.leaving());
    EXPECT_EQ(menu.selected_level(), 2);
    EXPECT_EQ(run_until_leaving(), 2);
    // selected_level counts from 0, m_chosen_level from 1: position 2 is level 3.
    EXPECT_EQ(m_settings.m_chosen_level, 3);
}

TEST_F(menu_screen_test, next_stops_at_the_last_level_page)
{
    menu_screen& menu = make_menu();
    active().m_current_level = 5;
    active().m_max_level[0] = 80;
    go(k_start);
    // Five clicks for three steps: 80 levels fill pages 0 to 3, and the surplus changes nothing.
    for (int i = 0; i < 5; ++i)
        go(k_next);
    EXPECT_EQ(menu.level_page(), 3);
    // Position 79 is the last tile; the rest of the grid stays empty.
    click(tile_x(19), tile_y(19));
    EXPECT_EQ(menu.selected_level(), 79);
}

TEST_F(menu_screen_test, an_interrupted_game_continues_with_yes_or_starts_anew_with_no)
{
    struct row {
        bool yes;
        std::int32_t selected, lives, score;
        bool interrupted;
    };
    for (const row& r : {row{true, 6, 2, 900, true}, row{false, 0, 3, 0, false}}) {
        // A fresh configuration has no profiles, so make_menu adds a new one and the second case
        // does not inherit the first one's state.
        m_config = app_config();
        menu_screen& menu = make_menu();
        profile& p = active();
        p.m_game_interrupted = true;
        p.m_current_level = 7;
        p.m_max_level[0] = 8;
        p.m_lives = 2;
        p.m_score = 900;
        go(k_start);
        ASSERT_TRUE(menu.continue_popup());
        // The grid is locked under the question.
        click(tile_x(0), tile_y(0));
        EXPECT_FALSE(menu.leaving());
        // Yes leaves at once for level 7, position 6, with lives and score kept. No only marks a
        // new game: the grid opens, and the tile picked there starts with 3 lives and score 0.
        click(r.yes ? k_yes : k_no);
        EXPECT_FALSE(menu.continue_popup());
        if (!r.yes) {
            EXPECT_TRUE(menu.new_game());
            EXPECT_FALSE(menu.leaving());
            click(tile_x(0), tile_y(0));
        }
        EXPECT_TRUE(menu.leaving());
        EXPECT_EQ(menu.selected_level(), r.selected);
        EXPECT_EQ(active().m_lives, r.lives);
        EXPECT_EQ(active().m_score, r.score);
        EXPECT_EQ(active().m_game_interrupted, r.interrupted);
    }
}

TEST_F(menu_screen_test, the_first_profile_is_named_in_the_popup_and_saved)
{
    struct row {
        std::wstring user, proposed;
    };
    // A plain name passes, the one with a letter outside ASCII is dropped as a whole rather than
    // stripped, and 19 letters are cut to 15.
    for (const row& r : {row{L"alice", L"alice"}, row{L"j\u00f6rg", L""}, row{L"abcdefghijklmnopqrs", L"abcdefghijklmno"},
                         row{L"", L""}})
        EXPECT_EQ(menu_screen::proposed_name(r.user), r.proposed);

    menu_screen& menu = make_menu(false);
    ASSERT_TRUE(menu.first_profile());
    // The proposal is not fixed by the test, so its length sets the number of backspaces below,
    // one more than needed; the extra one meets an empty field.
    const std::wstring proposed = menu.first_name();
    // The main page is locked under the popup, and Escape does not close it.
    go(k_quit);
    EXPECT_FALSE(menu.leaving());
    menu.on_key(win32::k_vk_escape, true);
    frame();
    EXPECT_TRUE(menu.first_profile());
    // Emptied, the name cannot be confirmed.
    for (std::size_t i = 0; i <= proposed.size(); ++i)
        menu.on_key(win32::k_vk_back, true);
    frame();
    EXPECT_TRUE(menu.first_name().empty());
    click(k_ok);
    menu.on_key(win32::k_vk_return, true);
    frame();
    EXPECT_TRUE(m_config.m_profiles.empty());

    type(L"Bea");
    menu.on_key(win32::k_vk_return, true);
    frame();
    EXPECT_FALSE(menu.first_profile());
    EXPECT_TRUE(menu.first_name().empty());
    ASSERT_EQ(m_config.m_profiles.size(), 1u);
    EXPECT_EQ(m_config.m_profiles[0].m_name, L"Bea");
    EXPECT_EQ(m_config.m_active_profile, 0);
    app_config stored;
    ASSERT_TRUE(stored.read_file(m_settings.m_config_path));
    EXPECT_EQ(stored.m_profiles, m_config.m_profiles);
}

TEST_F(menu_screen_test, the_profile_buttons_are_offered_by_the_count_the_selection_and_adding)
{
    menu_screen& menu = make_menu();
    go(k_profiles_back);  // nothing: still the main page
    menu.set_page(menu_screen::k_profiles);
    settle();
    ASSERT_EQ(menu.page(), menu_screen::k_profiles);

    // One profile, no row selected: Select and Delete are dimmed.
    click(k_select);
    click(k_delete);
    EXPECT_EQ(menu.page(), menu_screen::k_profiles);
    EXPECT_EQ(m_config.m_profiles.size(), 1u);

    // Add with a name typed and Enter appends, leaving the selection and the active profile.
    click(k_add);
    EXPECT_TRUE(menu.adding_profile());
    click(k_select);  // dimmed while the name is empty
    EXPECT_EQ(m_config.m_profiles.size(), 1u);
    type(L"Cy");
    menu.on_key(win32::k_vk_return, true);
    frame();
    ASSERT_EQ(m_config.m_profiles.size(), 2u);
    EXPECT_FALSE(menu.adding_profile());
    EXPECT_EQ(menu.selected_profile(), -1);
    EXPECT_EQ(m_config.m_active_profile, 0);

    // Select while adding appends the typed name, selects and activates it, saves.
    click(k_add);
    type(L"Dee");
    // Select is dimmed for an empty name, so the letters get a frame to reach the field before the
    // click.
    frame();
    click(k_select);
    ASSERT_EQ(m_config.m_profiles.size(), 3u);
    EXPECT_EQ(m_config.m_profiles[2].m_name, L"Dee");
    EXPECT_EQ(m_config.m_active_profile, 2);
    app_config stored;
    ASSERT_TRUE(stored.read_file(m_settings.m_config_path));
    EXPECT_EQ(stored.m_active_profile, 2);
    settle();
    EXPECT_EQ(menu.page(), menu_screen::k_main);

    // Delete the last row: the selection and the active profile clamp to the new end.
    menu.set_page(menu_screen::k_profiles);
    settle();
    // Rows are 54 apart from y = 162, so this is row 2, the last of three. Once it is deleted,
    // both the selection and the active index move from 2 to 1.
    click(397, 162 + 54 * 2);
    EXPECT_EQ(menu.selected_profile(), 2);
    click(k_delete);
    EXPECT_EQ(m_config.m_profiles.size(), 2u);
    EXPECT_EQ(menu.selected_profile(), 1);
    EXPECT_EQ(m_config.m_active_profile, 1);

    // Ten profiles dim Add; Cancel ends adding without a profile.
    while (m_config.m_profiles.size() < 10) {
        profile p;
        p.m_name = L"P";
        m_config.m_profiles.push_back(p);
    }
    click(k_add);
    EXPECT_FALSE(menu.adding_profile());
    m_config.m_profiles.resize(9);
    click(k_add);
    ASSERT_TRUE(menu.adding_profile());
    click(k_profiles_back);
    EXPECT_FALSE(menu.adding_profile());
    EXPECT_EQ(m_config.m_profiles.size(), 9u);

    // Back keeps the active profile, clamps the selection and saves.
    click(397, 162);
    click(k_profiles_back);
    // Row 0 was selected, yet profile 1 stays active: Back, unlike Select, does not activate the
    // selection.
    EXPECT_EQ(m_config.m_active_profile, 1);
    ASSERT_TRUE(stored.read_file(m_settings.m_config_path));
    // stored held three profiles from the earlier read; 9 rather than 12 shows that reading
    // replaces the list.
    EXPECT_EQ(stored.m_profiles.size(), 9u);
    settle();
    EXPECT_EQ(menu.page(), menu_screen::k_main);
}

TEST_F(menu_screen_test, a_new_name_stops_at_fifteen_units)
{
    menu_screen& menu = make_menu();
    menu.set_page(menu_screen::k_profiles);
    settle();
    click(k_add);
    type(L"abcdefghijklmnopqrstu");
    menu.on_key(win32::k_vk_return, true);
    frame();
    ASSERT_EQ(m_config.m_profiles.size(), 2u);
    EXPECT_EQ(m_config.m_profiles[1].m_name, L"abcdefghijklmno");
}

TEST_F(menu_screen_test, the_options_popup_steps_volumes_flips_toggles_and_closes_without_a_fade)
{
    menu_screen& menu = make_menu();
    click(k_options);
    EXPECT_EQ(menu.page(), menu_screen::k_options);
    EXPECT_EQ(menu.next_page(), 0);
    // The main page's buttons are locked under the popup.
    click(k_quit);
    EXPECT_FALSE(menu.leaving());

    // Ten steps of 0.125 cover more than the whole range of 1, so the volume stops at 0. Eighths
    // are exact in binary, which allows comparing for equality.
    for (int i = 0; i < 10; ++i)
        click(558, 379);
    EXPECT_EQ(m_config.m_music_volume, 0.0f);
    click(807, 379);
    EXPECT_EQ(m_config.m_music_volume, 0.125f);
    click(558, 451);
    EXPECT_EQ(m_config.m_sound_volume, 0.875f);
    for (int i = 0; i < 3; ++i)
        click(807, 451);
    EXPECT_EQ(m_config.m_sound_volume, 1.0f);

    click(560, 299);
    EXPECT_TRUE(m_config.m_fixed_camera);
    click(560, 225);
    EXPECT_TRUE(m_settings.m_toggle_fullscreen);

    click(529, 544);
    EXPECT_EQ(menu.page(), menu_screen::k_main);
    // Closing leaves no previous page, unlike a change through the fade.
    EXPECT_EQ(menu.previous_page(), menu_screen::k_no_page);
}

TEST_F(menu_screen_test, the_other_pages_lead_back_home)
{
    menu_screen& menu = make_menu();
    // A short table from the store draws only its rows (a fresh vector, so that a
    // read past its end is outside the allocation).
    m_config.m_hiscores = std::vector<hiscore_entry>(3);
    m_settings.m_new_hiscore_row = 1;
    struct row {
        const std::int32_t* button;
        std::int32_t page;
    };
    for (const row& r : {row{k_scores, menu_screen::k_scores}, row{k_awards, menu_screen::k_awards},
                         row{k_credits, menu_screen::k_help}}) {
        // The row holds a bare pointer without a length, so the two numbers are put into a new
        // array that go's parameter can bind to.
        go({r.button[0], r.button[1]});
        EXPECT_EQ(menu.page(), r.page);
        EXPECT_EQ(menu.help() != nullptr, r.page == menu_screen::k_help);
        go(k_back);
        EXPECT_EQ(menu.page(), menu_screen::k_main);
        EXPECT_EQ(menu.help(), nullptr);
    }
    EXPECT_EQ(m_settings.m_new_hiscore_row, -1);
}

TEST_F(menu_screen_test, the_help_arrows_step_and_dim_at_the_ends)
{
    menu_screen& menu = make_menu();
    go(k_credits);
    ASSERT_NE(menu.help(), nullptr);
    // The fixture's help file has P1, P2 and a hidden _z, which sorts after them because the
    // underscore follows the capitals.
    EXPECT_EQ(menu.help()->current_name(), L"P1");
    click(898, 694);  // dimmed on the first page
    EXPECT_EQ(menu.help()->current_name(), L"P1");
    click(958, 694);
    EXPECT_EQ(menu.help()->current_name(), L"P2");
    // The hidden member after P2 still offers the step, to the end.
    click(958, 694);
    EXPECT_TRUE(menu.help()->at_end());
    click(958, 694);
    EXPECT_TRUE(menu.help()->at_end());
    click(898, 694);
    EXPECT_EQ(menu.help()->current_name(), L"P2");
}

TEST_F(menu_screen_test, the_completion_page_has_its_own_scene_until_back_leads_to_the_scores_or_home)
{
    for (const bool hiscore : {true, false}) {
        m_settings.m_show_completion = true;
        // This flag decides where Back leads: to the scores when it is set, to the main page
        // otherwise. m_show_completion is cleared in both cases.
        m_settings.m_new_hiscore = hiscore;
        menu_screen& menu = make_menu(true, true, menu_screen::k_completion);
        ASSERT_NE(menu.completion(), nullptr);
        EXPECT_NE(menu.completion()->character(), nullptr);
        EXPECT_EQ(menu.completion()->character()->m_key.m_name, L"bat/game_completion_chars");
        menu.on_key(win32::k_vk_escape, true);
        EXPECT_EQ(menu.next_page(), 0);
        go(k_back);
        EXPECT_FALSE(m_settings.m_show_completion);
        EXPECT_EQ(menu.page(), hiscore ? menu_screen::k_scores : menu_screen::k_main);
        EXPECT_EQ(menu.completion(), nullptr);
        // Assigning the next menu would build it before destroying this one; the reset makes sure
        // that the two never overlap.
        m_menu.reset();
    }
}

TEST_F(menu_screen_test, keys_and_characters_become_gui_events_only_when_pressed)
{
    // The seven editing keys reach the field; a released key and Up do not.
    menu_screen& menu = make_menu();
    menu.set_page(menu_screen::k_profiles);
    settle();
    click(k_add);
    type(L"ab");
    frame();
    // Home puts the caret before a and Delete removes it, leaving b.
    menu.on_key(win32::k_vk_home, true);
    menu.on_key(win32::k_vk_delete, true);
    menu.on_key(win32::k_vk_end, false);
    menu.on_key(win32::k_vk_up, true);
    frame();
    EXPECT_EQ(menu.new_name(), L"b");
    // End and Left put the caret before b, the dot goes in there, Right passes b and the # lands
    // at its end: .b#.
    menu.on_key(win32::k_vk_end, true);
    menu.on_key(win32::k_vk_left, true);
    type(L".");
    menu.on_key(win32::k_vk_right, true);
    type(L"#");
    frame();
    EXPECT_EQ(menu.new_name(), L".b#");
}

}  // namespace
