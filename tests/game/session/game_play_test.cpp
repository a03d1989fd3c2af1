// The game played as a player plays it, on the null back-end with the game's data:
// level 1 from its start through its end, the achievements, the statistics page and
// the next level, then a game lost to the end with the score offered to the hi-score
// table and the configuration saved; and the pause and the way back to the menu.

#include "player_script.h"
#include "rig_fixture.h"

#include "engine/core/compat.h"
#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"
#include "engine/core/virtual_file_system.h"
#include "game/ui/achievement_panel.h"

#include <filesystem>
#include <unistd.h>

namespace {

using namespace session_test;

// All that two runs of the script are compared by. The defaulted comparison covers the frame count
// as well, so a run with the same result but a different length still counts as different.
struct final_state {
    std::int32_t m_score = 0;
    std::int32_t m_lives = 0;
    std::int32_t m_level = 0;
    std::uint32_t m_achievements = 0;
    level_statistics m_statistics;
    std::vector<hiscore_entry> m_hiscores;
    int m_frames = 0;
    bool m_cleared = false;  // level 1 cleared before the game was lost

    friend bool operator==(const final_state&, const final_state&) = default;
};

class game_play : public rig_fixture {
protected:
    // Built from the device's viewport so that the button rectangles, given in layout coordinates,
    // are clicked at the right pixels whatever the size of the back buffer.
    vask::screen_layout layout() const
    {
        return vask::make_screen_layout(static_cast<std::int32_t>(m_device->viewport().m_width),
                                        static_cast<std::int32_t>(m_device->viewport().m_height));
    }

    // Plays until the state is one of the wanted or the game seconds run out.
    bool play_until(player_script& p, std::initializer_list<std::int32_t> wanted, double seconds)
    {
        // Seconds are turned into frames at 60 a second, so 5.0 allows 300. The state is looked at
        // before each frame, and a wanted state that already holds returns true without running
        // one.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            const std::int32_t s = p.m_screen->machine().state();
            if (std::find(wanted.begin(), wanted.end(), s) != wanted.end())
                return true;
            // The bat is steered only in the states where a ball is held or in play; elsewhere
            // plain frames let the screen move on by itself.
            if (s == k_play || s == k_start_level || s == k_new_ball)
                p.play_frame();
            else
                p.frame();
        }
        return false;
    }

    // The achievement dialog, OK after each trophy has landed, then the statistics
    // page until its rows have all come, and its OK.
    void end_of_level(player_script& p, level_statistics& statistics)
    {
        game_screen& s = *p.m_screen;
        // OK stays greyed while a trophy flies in; clicks then do nothing.
        for (int guard = 0; s.machine().state() == k_achievements && guard < 1000; ++guard)
            p.click(game_screen::k_achievement_ok_rect, layout());
        // A failed ASSERT returns from this helper only, leaving the caller's statistics at their
        // defaults.
        ASSERT_EQ(s.machine().state(), k_statistics);
        // Copied while the page is up, before its OK moves on to the next level.
        statistics = s.machine().statistics().m_statistics;
        for (int i = 0; i < 5 * 60; ++i)
            p.frame();
        EXPECT_TRUE(s.machine().statistics_shown()[4]);
        p.click(game_screen::k_statistics_ok_rect, layout());
        EXPECT_EQ(s.machine().state(), k_next_level);
    }

    // The whole script: level 1 played and finished (or lost), then the game lost.
    final_state play_a_game()
    {
        final_state out;
        // The random sequence, configuration and settings all start afresh, because the test plays
        // this script twice on one rig. Anything carried over, such as the first run's hi-score or
        // award, would make the second run differ.
        vask::crt_rand_reset();
        m_rig->m_config = app_config();
        profile p;
        p.m_name = L"Tester";
        p.m_lives = 3;
        p.m_score = 49990;  // any points of level 1 earn the 50,000 award and a hi-score
        m_rig->m_config.m_profiles.push_back(p);
        m_rig->m_config.m_active_profile = 0;
        // Rebuilt after the configuration was replaced, so that the hi-score flag and row of an
        // earlier run are gone too.
        m_rig->m_settings = session_settings(&m_rig->m_config, L"config.stream");

        game_screen screen(*m_rig->m_services);
        player_script player(screen, 1000 * vask::k_one_second);
        screen.enter(player.m_now);
        EXPECT_EQ(screen.level()->m_balls.size(), 1u);

        // Game over is among the wanted states so that a lost level ends the wait at once instead
        // of using up the 15 minutes.
        EXPECT_TRUE(play_until(player, {k_achievements, k_statistics, k_game_over}, 15 * 60.0));
        if (screen.machine().state() != k_game_over) {
            out.m_cleared = true;
            EXPECT_EQ(screen.machine().state(), k_achievements) << "the 50,000 award";
            level_statistics statistics;
            end_of_level(player, statistics);
            out.m_statistics = statistics;
            EXPECT_TRUE(play_until(player, {k_play}, 5.0));
            EXPECT_EQ(m_rig->player().m_current_level, 2);
            EXPECT_EQ(m_rig->player().m_score, screen.machine().play().m_score);
        }
        // Then the player lets every ball go.
        for (int i = 0; i < 60 * 60 && screen.machine().state() != k_game_over; ++i) {
            // A ball that is not launched sits on the bat and would never be lost, so the button
            // is pressed while one is held and released otherwise. No record moves the mouse, so
            // the bat is not steered under the falling balls.
            const bool held = std::any_of(screen.level()->m_balls.begin(), screen.level()->m_balls.end(),
                                          [](const auto& b) { return !b->m_launched; });
            player.frame(held ? std::vector<vask::mouse_event>{{0x80, vask::mouse_event::k_button}}
                              : std::vector<vask::mouse_event>{{0, vask::mouse_event::k_button}});
        }
        EXPECT_EQ(screen.machine().state(), k_game_over);
        int result = 0;
        // A frame returns 0 as long as the screen wants to stay; the bound of 3600 frames is one
        // minute.
        for (int i = 0; i < 60 * 60 && result == 0; ++i)
            result = player.frame();
        EXPECT_EQ(result, 1) << "back to the menu after game over";

        out.m_score = screen.machine().play().m_score;
        out.m_lives = screen.machine().play().m_lives;
        out.m_level = m_rig->player().m_current_level;
        out.m_achievements = m_rig->player().m_achievements;
        out.m_hiscores = m_rig->m_config.m_hiscores;
        out.m_frames = player.m_frames;
        return out;
    }
};

TEST_F(game_play, a_game_from_level_one_to_game_over_saved_and_the_same_on_every_run)
{
    // Both channels are captured before the game is made, so lines logged while the level loads
    // are included.
    channel_lines errors("error");
    channel_lines game("game");
    const final_state first = play_a_game();

    EXPECT_TRUE(first.m_cleared) << "the scripted player clears level 1";
    EXPECT_GT(first.m_score, 49990);
    // A finished game stands at -1 lives, not at 0.
    EXPECT_EQ(first.m_lives, -1);
    EXPECT_GT(first.m_statistics.m_bricks_destroyed, 0);
    // Bit 0 is award 0, the one for 50,000 points, which the starting score of 49990 puts within
    // reach.
    EXPECT_EQ(first.m_achievements & 1u, 1u) << "shown in the dialog, so owned";
    EXPECT_EQ(m_rig->player().m_score, first.m_score) << "the game's score kept in the profile";
    EXPECT_FALSE(m_rig->player().m_game_interrupted);
    EXPECT_EQ(m_rig->player().m_last_ball_lost_level, first.m_level);
    EXPECT_TRUE(m_rig->m_settings.m_new_hiscore);
    // A row of -1, meaning no entry, turns into a huge number in this cast, so the ASSERT below
    // stops the test before the table is indexed.
    const auto row = static_cast<std::size_t>(m_rig->m_settings.m_new_hiscore_row);
    ASSERT_LT(row, first.m_hiscores.size());
    EXPECT_EQ(first.m_hiscores[row], (hiscore_entry{L"Tester", first.m_score}));
    EXPECT_NE(std::find(game.m_lines.begin(), game.m_lines.end(), "GAME OVER\n"), game.m_lines.end());

    // The application saves the configuration after the screen returns to the menu.
    const auto folder = std::filesystem::path(::testing::TempDir()) / ("game_play_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::wstring path = vask::widen((folder / "config.stream").string());
    ASSERT_TRUE(m_rig->m_config.save(path));
    app_config reread;
    ASSERT_TRUE(reread.read_file(path));
    std::filesystem::remove_all(folder);
    EXPECT_EQ(reread.m_profiles, m_rig->m_config.m_profiles);
    EXPECT_EQ(reread.m_hiscores, first.m_hiscores);

    EXPECT_EQ(errors.m_lines, std::vector<std::string>{});

    // Played on the same rig, after the checks on the profile and settings above, since this call
    // replaces both.
    const final_state second = play_a_game();
    EXPECT_EQ(second, first) << "the same script gives the same game";
}

TEST_F(game_play, the_first_ball_is_held_on_the_bat_at_the_speed_of_the_difficulty)
{
    const std::pair<std::int32_t, float> cases[] = {{0, 10.0f}, {1, 15.0f}, {2, 21.0f}};
    for (const auto& [difficulty, speed] : cases) {
        // Set before the screen is made, because the ball gets its speed while the screen is
        // constructed; no frame is run in this test.
        m_rig->player().m_difficulty = difficulty;
        game_screen screen(*m_rig->m_services);
        ASSERT_EQ(screen.level()->m_balls.size(), 1u);
        const ball& b = *screen.level()->m_balls.front();
        EXPECT_NEAR(b.m_speed, speed, 1e-4) << difficulty;
        EXPECT_FALSE(b.m_launched) << difficulty;
        EXPECT_EQ(screen.machine().state(), k_start_level);
        EXPECT_NEAR(b.m_x, screen.paddle()->position().x + 0.5f, 1e-4) << "held on the bat";
    }
}

TEST_F(game_play, without_the_ball_record_or_the_level_the_screen_is_not_made)
{
    // The file system with one file hidden at a time.
    std::wstring hidden;
    // The other openers have to go first, or one of them could still supply the hidden file.
    vask::clear_stream_openers();
    // The name is captured by reference, so assigning hidden in the loop changes which file is
    // missing without registering the opener again.
    vask::register_stream_opener([&hidden](const std::wstring& name) -> vask::read_stream_ptr {
        return name == hidden ? nullptr : vask::vfs::open(name);
    });
    const std::pair<std::wstring, std::string> cases[] = {
        {L"config/ball_config.sp", "unable to load ball config"},
        {L"data/level/Level01.lev", "cannot open block input"},
    };
    for (const auto& [file, message] : cases) {
        hidden = file;
        try {
            game_screen screen(*m_rig->m_services);
            // Reached only when the constructor did not throw, which would mean the file was not
            // needed.
            ADD_FAILURE() << "made without " << vask::narrow(file);
        } catch (const std::runtime_error& e) {
            // The expected text is a std::string, so this compares the characters and not two
            // pointers.
            EXPECT_EQ(e.what(), message);
        }
    }
}

TEST_F(game_play, pause_by_key_and_by_the_window_then_back_to_the_menu_through_the_dialog)
{
    game_screen screen(*m_rig->m_services);
    player_script player(screen, 50 * vask::k_one_second);
    screen.enter(player.m_now);
    ASSERT_TRUE(play_until(player, {k_play}, 1.0));
    for (int i = 0; i < 60; ++i)
        player.play_frame();

    const auto game_time = screen.machine().game_time();
    screen.on_key(session_machine::k_vk_pause, true);
    // The scripted player keeps sending input during the pause, so the equal game time also shows
    // that input does not move a paused game.
    for (int i = 0; i < 60; ++i)
        player.play_frame();
    EXPECT_EQ(screen.machine().game_time(), game_time);
    // The key acts on each press, so a second press resumes although no release was sent between
    // them.
    screen.on_key(session_machine::k_vk_pause, true);
    player.play_frame();
    EXPECT_GT(screen.machine().game_time(), game_time);

    screen.on_event(screen::k_lost_activation);
    // Taken after the event and before the frames, so it is the time at which the game must stand
    // still.
    const auto inactive = screen.machine().game_time();
    for (int i = 0; i < 30; ++i)
        player.frame();
    EXPECT_EQ(screen.machine().game_time(), inactive);
    screen.on_event(screen::k_became_active);
    EXPECT_TRUE(screen.machine().paused_by_user()) << "activation alone does not unpause";
    screen.on_key(session_machine::k_vk_space, true);
    player.frame();
    EXPECT_GT(screen.machine().game_time(), inactive);

    screen.on_key(session_machine::k_vk_escape, true);
    ASSERT_TRUE(screen.machine().menu_dialog_visible());
    player.click(game_screen::k_no_rect, layout());
    EXPECT_FALSE(screen.machine().menu_dialog_open());
    // Escape had paused the game for the dialog, and No has to lift that pause as well as close
    // it.
    EXPECT_FALSE(screen.machine().clock().paused());

    screen.on_key(session_machine::k_vk_escape, true);
    // The click returns its frame's result, which may still be 0 although the state is already
    // k_quit. The loop then allows two seconds for the screen to finish leaving.
    int result = player.click(game_screen::k_yes_rect, layout());
    EXPECT_EQ(screen.machine().state(), k_quit);
    for (int i = 0; i < 120 && result == 0; ++i)
        result = player.frame();
    EXPECT_EQ(result, 1);
    // Leaving through the dialog marks the game as interrupted, whereas a game played to game over
    // leaves the flag false.
    EXPECT_TRUE(m_rig->player().m_game_interrupted);
}

}  // namespace
