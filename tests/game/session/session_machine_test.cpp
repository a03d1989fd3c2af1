/*
 * Drives the session machine frame by frame over the fake parts and checks its rules: the clocks
 * and the two kinds of pause, the steps from one level to the next, lost lives and the end of the
 * campaign, the keys and the mouse, and the pages after a level. Most tests run one frame first,
 * because the machine enters in k_start_level and reaches k_play only in its first update. They
 * then set a count or a state and run on. Waits are checked with about one frame of tolerance, as
 * the machine sees the time only once a frame.
 */
#include "session_fake.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace session_test;

namespace {

TEST(pause_clock, pauses_leave_their_time_out_and_repeated_requests_change_nothing)
{
    pause_clock c;
    c.set_paused(at(1), true);
    c.set_paused(at(2), true);  // already paused: the pause still started at 1
    // The pause runs from 1 to 4, so game time stands at 1 when the clock reads 3, and at 6 it is
    // 6 - 3 = 3. The second release at 5 must not add to the total of 3.
    EXPECT_DOUBLE_EQ(seconds(c.game_time(at(3))), 1.0);
    c.set_paused(at(4), false);
    c.set_paused(at(5), false);
    EXPECT_DOUBLE_EQ(seconds(c.game_time(at(6))), 3.0);
    EXPECT_DOUBLE_EQ(seconds(c.paused_total()), 3.0);
}

TEST(session_clock, a_long_frame_gap_advances_the_game_by_half_a_second)
{
    struct gap {
        double seconds;
        double game_advance;
    };
    // Each gap gets a fresh machine, since a cut gap leaves game time behind real time for good. A
    // 2.0 s gap moves elapsed() by all of it and game_time() by 0.5 only.
    for (const gap g : {gap{0.1, 0.1}, gap{0.5, 0.5}, gap{2.0, 0.5}}) {
        session_fixture f;
        f.frame(0.02);
        const auto game = f.machine().game_time();
        const auto real = f.machine().elapsed();
        f.frame(g.seconds);
        EXPECT_NEAR(seconds(f.machine().game_time() - game), g.game_advance, 1e-9) << g.seconds;
        EXPECT_NEAR(seconds(f.machine().elapsed() - real), g.seconds, 1e-9) << g.seconds;
    }
}

TEST(session_clock, while_paused_the_game_and_its_waits_stand_but_the_fade_runs)
{
    session_fixture f;
    f.frame();
    // A play step without a ball leads to k_new_ball, whose wait of about three seconds is what
    // the pause has to stop.
    f.m_parts.m_balls = 0;
    f.frame();
    ASSERT_EQ(f.machine().state(), k_new_ball);
    f.machine().on_key(session_machine::k_vk_space, true);
    const auto game = f.machine().game_time();
    const auto updates = f.m_parts.m_level_updates.size();
    // 250 frames of 0.02 s are 5 s, longer than the wait, so a wait counted in real time would
    // have ended here.
    for (int i = 0; i < 250; ++i)
        f.frame();
    EXPECT_EQ(f.machine().state(), k_new_ball);
    EXPECT_EQ(f.machine().game_time(), game);
    EXPECT_EQ(f.m_parts.m_level_updates.size(), updates);
    EXPECT_TRUE(f.machine().fade().faded_in());
    // The Pause key ends the pause that Space began: both keys work the same switch.
    f.machine().on_key(session_machine::k_vk_pause, true);
    EXPECT_TRUE(f.run_until([&] { return f.machine().state() == k_play; }, 3.1));
    EXPECT_NEAR(seconds(f.machine().game_time() - f.machine().state_stamp()), 0.0, 1e-9);
}

TEST(session_pause, the_two_owners_never_end_each_others_hold)
{
    session_fixture f;
    f.frame();
    session_machine& m = f.machine();
    // Each owner lets go once while the other still holds, in both orders. The clock runs again
    // only when neither is left.
    m.pause_by_game(true);
    m.pause_by_user(true);
    m.pause_by_game(false);
    EXPECT_TRUE(m.clock().paused()) << "the player's pause stays";
    m.pause_by_game(true);
    m.pause_by_user(false);
    EXPECT_TRUE(m.clock().paused()) << "the game's hold stays";
    m.pause_by_game(false);
    EXPECT_FALSE(m.clock().paused());
}

TEST(session_states, a_level_from_its_start_to_the_next_with_its_time_stamps)
{
    // Walks one machine through a whole level, so each block relies on the state the block before
    // it left behind.
    session_fixture f;
    session_machine& m = f.machine();
    EXPECT_EQ(m.state(), k_start_level);
    f.frame();
    EXPECT_EQ(m.state(), k_play) << "state 0 leaves in its first frame";
    EXPECT_EQ(f.m_parts.m_banner, L"Level 1");
    EXPECT_EQ(f.m_parts.m_banner_x, 1324) << "set and drawn in the same frame";

    f.frame();
    f.m_parts.m_bricks = 0;
    // The one carrier left keeps the machine in k_level_end although the bricks are gone.
    f.m_parts.m_carriers = 1;
    f.frame();
    EXPECT_EQ(m.state(), k_level_end);
    EXPECT_EQ(m.level_end(), m.game_time());
    f.frame(1.0);
    EXPECT_EQ(m.state(), k_level_end) << "waits for the carriers";
    f.m_parts.m_carriers = 0;
    f.frame();
    EXPECT_EQ(m.state(), k_level_end_wait);
    const auto wait_start = m.state_stamp();
    EXPECT_TRUE(f.run_until([&] { return m.state() != k_level_end_wait; }, 4.0));
    // The wait is 3.25 s of game time looked at once a frame, so it can run over by up to one
    // frame of 0.02 s; the bound adds a little slack.
    EXPECT_GE(seconds(m.game_time() - wait_start), 3.25);
    EXPECT_LT(seconds(m.game_time() - wait_start), 3.25 + 0.021);
    EXPECT_EQ(m.state(), k_achievements) << "10 for no bonus, 11 is not yet due";
    EXPECT_TRUE(m.paused_by_game());

    // achievement_ok() returns true as long as another achievement follows, so the loop ends with
    // the last one, however many there are.
    while (m.achievement_ok())
        f.frame();
    m.set_state(k_statistics);
    // Five seconds pass on the real clock, yet game time stays at the stamp of the page's start
    // because the game's own hold is on.
    f.frame(5.0);
    EXPECT_EQ(f.machine().game_time(), m.state_stamp()) << "held during the page";
    m.statistics_ok();
    EXPECT_EQ(m.state(), k_next_level);
    // Leaving the page does not build the level at once: the picture fades out first, and the new
    // level comes when that is done.
    f.frame();
    EXPECT_TRUE(m.fade().fading_out());
    EXPECT_TRUE(f.run_until([&] { return m.state() != k_next_level; }, 1.0));
    EXPECT_EQ(m.state(), k_start_level);
    EXPECT_EQ(f.m_parts.m_levels.back(), L"level/Level02.lev");
    EXPECT_EQ(f.player().m_current_level, 2);
    EXPECT_EQ(f.player().m_max_level[0], 2);
    EXPECT_EQ(f.player().m_lives, 3);
    // The hold taken for the pages has to be gone here, or game time would stand still in the new
    // level.
    EXPECT_FALSE(m.paused_by_game());
    EXPECT_EQ(m.level_start(), m.game_time());
    EXPECT_EQ(f.m_parts.m_level_updates.back(), m.game_time());
    EXPECT_EQ(f.m_parts.m_level_updates.end()[-2], m.game_time()) << "updated in the step and again after it";
    EXPECT_TRUE(m.fade().faded_out()) << "the fade stands in the frame that starts the level";
    f.frame();
    EXPECT_EQ(m.state(), k_play);
    EXPECT_FALSE(m.fade().fading_out());
}

// One play step with no ball left: the lives and bricks it starts from, then the state, the lives
// and whether a new ball follows. A lives_after of -1 means that there was no life left to pay
// with.
struct play_case {
    const char* name;
    std::int32_t lives;
    bool bricks_gone;
    std::int32_t state;
    std::int32_t lives_after;
    bool new_ball;
};

TEST(session_states, the_losses_and_the_level_end_of_one_play_step)
{
    // The life is taken even when the bricks go in the same step, so 2 becomes 1 at the level's
    // end. Game over comes before the level's end: with 0 lives, clearing the last brick does not
    // help.
    const play_case cases[] = {
        {"a lost ball", 3, false, k_new_ball, 2, true},
        {"the last life", 0, false, k_game_over, -1, false},
        {"ball and bricks together", 2, true, k_level_end, 1, false},
        {"the last life and the last brick", 0, true, k_game_over, -1, false},
    };
    for (const auto& c : cases) {
        profile p = session_fixture::default_profile();
        p.m_lives = c.lives;
        // Unlike the default level 1, so the level recorded for the lost ball can only be the
        // profile's current one.
        p.m_current_level = 7;
        session_fixture f(p);
        f.frame();
        f.m_parts.m_balls = 0;
        if (c.bricks_gone)
            f.m_parts.m_bricks = 0;
        f.frame();
        EXPECT_EQ(f.machine().state(), c.state) << c.name;
        EXPECT_EQ(f.machine().play().m_lives, c.lives_after) << c.name;
        EXPECT_EQ(f.player().m_last_ball_lost_level, 7) << c.name;
        EXPECT_TRUE(f.m_parts.m_locked) << c.name;
        // 3.1 s is just over the wait for a new ball. In the cases without one, the run has to use
        // up its time with the count still at 0.
        EXPECT_TRUE(f.run_until([&] { return f.m_parts.m_balls > 0; }, 3.1) == c.new_ball) << c.name;
        if (c.state == k_game_over) {
            EXPECT_EQ(f.machine().banner_text(), L"Game over") << c.name;
        }
    }
}

TEST(session_states, three_lives_end_at_the_fourth_lost_ball_and_the_game_over_leaves)
{
    session_fixture f;
    std::vector<std::int32_t> lives;
    for (int loss = 0; loss < 4; ++loss) {
        // Waits for the ball as well as for k_play, so that each loss starts from a ball in play.
        f.run_until([&] { return f.machine().state() == k_play && f.m_parts.m_balls > 0; }, 4.0);
        f.m_parts.m_balls = 0;
        f.frame();
        lives.push_back(f.machine().play().m_lives);
    }
    EXPECT_EQ(lives, (std::vector<std::int32_t>{2, 1, 0, -1}));
    ASSERT_EQ(f.machine().state(), k_game_over);
    f.m_parts.m_carriers = 1;
    f.machine().play().m_score = 5500;
    // Nothing ends this run early; it lets 3.5 s pass to show that the carrier alone holds the end
    // back.
    f.run_until([] { return false; }, 3.5);
    EXPECT_FALSE(f.machine().fade().fading_out()) << "waits for the carriers";
    f.m_parts.m_carriers = 0;
    // Set by hand so that the next frame can be seen to clear it: a game that is over is not an
    // interrupted one.
    f.player().m_game_interrupted = true;
    f.frame();
    EXPECT_FALSE(f.player().m_game_interrupted);
    EXPECT_TRUE(f.machine().fade().fading_out());
    EXPECT_EQ(f.player().m_score, 5500);
    EXPECT_TRUE(f.m_settings.m_new_hiscore);
    EXPECT_EQ(f.m_settings.m_new_hiscore_row, 5);
    int result = 0;
    // The condition runs a frame of its own, so each turn advances two frames and looks at the
    // result of the second.
    f.run_until([&] { return (result = f.frame()) != 0; }, 1.0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::count(f.m_config.m_hiscores.begin(), f.m_config.m_hiscores.end(), hiscore_entry{L"Ann", 5500}), 1)
        << "offered once";
}

TEST(session_states, the_next_level_carriers_follow_every_three_and_a_half_seconds)
{
    session_fixture f;
    // Five bricks are few enough to arm the drops. The first frame leaves the start state and the
    // second makes the play step that arms them.
    f.m_parts.m_bricks = 5;
    f.frame();
    f.frame();
    ASSERT_TRUE(f.machine().drop_armed());
    const auto armed = f.machine().drop_stamp();
    f.m_parts.m_bricks = 9;  // whatever the counts do afterwards
    f.run_until([&] { return f.m_parts.m_drops.size() == 3; }, 11.0);
    ASSERT_EQ(f.m_parts.m_drops.size(), 3u);
    // The tolerance grows with each drop because a delay of up to one frame carries over into the
    // next: they are due at 3.5, 7.0 and 10.5 s after arming.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(seconds(f.m_parts.m_drops[i] - armed), 3.5 * double(i + 1), 0.021 * double(i + 1)) << i;
}

// complete holds one bit for each difficulty, so finishing at 2 turns 3 into 7. leaves says
// whether the screen ends instead of going round to level 1.
struct campaign_case {
    const char* name;
    std::uint32_t complete;
    std::int32_t difficulty;
    bool leaves;
    std::uint32_t complete_after;
    std::int32_t difficulty_after;
    std::int32_t level_after;
};

TEST(session_states, the_end_of_the_campaign)
{
    // The first finish at 0 leaves the screen, raises the difficulty to 1 and keeps level 80. A
    // repeated finish starts again at level 1. At difficulty 2 the bit is new, yet the campaign
    // goes round as well.
    const campaign_case cases[] = {
        {"first at Normal", 0, 0, true, 1, 1, 80},
        {"again at Normal", 1, 0, false, 1, 1, 1},
        {"again at Insane", 3, 2, false, 7, 2, 1},
    };
    for (const auto& c : cases) {
        profile p = session_fixture::default_profile();
        p.m_current_level = 80;
        p.m_game_complete = c.complete;
        p.m_difficulty = c.difficulty;
        p.m_score = 1000;
        session_fixture f(p);
        // Differs from the profile's 1000, so a profile score of 5000 afterwards must have come
        // from the play.
        f.machine().play().m_score = 5000;
        f.frame();
        f.machine().set_state(k_next_level);
        int result = 0;
        // Stops at whichever comes first, the screen's end or the next state; as the condition
        // runs a frame itself, two pass in each turn.
        f.run_until([&] { return (result = f.frame()) != 0 || f.machine().state() != k_next_level; }, 2.0);
        EXPECT_EQ(result == 1, c.leaves) << c.name;
        EXPECT_EQ(f.player().m_game_complete, c.complete_after) << c.name;
        EXPECT_EQ(f.player().m_difficulty, c.difficulty_after) << c.name;
        EXPECT_EQ(f.player().m_current_level, c.level_after) << c.name;
        EXPECT_EQ(f.player().m_score, 5000) << c.name << ": offered to the table and kept";
        EXPECT_EQ(f.m_settings.m_show_completion, c.leaves) << c.name;
        if (!c.leaves) {
            EXPECT_EQ(f.m_parts.m_levels.back(), L"level/Level01.lev") << c.name;
            EXPECT_EQ(f.player().m_max_level[static_cast<std::size_t>(c.difficulty_after)], 1) << c.name;
        }
    }
}

TEST(session_states, a_difficulty_outside_the_tables_never_indexes_past_them)
{
    profile p = session_fixture::default_profile();
    p.m_difficulty = 7;
    session_fixture f(p);
    // 7 is brought down to 2, the highest difficulty, and the new level must then be written to
    // that entry of m_max_level.
    EXPECT_EQ(f.machine().difficulty(), 2);
    f.frame();
    f.machine().set_state(k_next_level);
    f.run_until([&] { return f.machine().state() == k_start_level; }, 2.0);
    EXPECT_EQ(f.player().m_max_level[2], 2);
}

TEST(session_states, the_profile_writes_of_a_shot_brick_ten_lives_and_quitting)
{
    session_fixture f;
    // Changed after the machine has entered, so the level written for the shot brick is read from
    // the profile at that moment.
    f.player().m_current_level = 4;
    f.m_parts.m_shot = true;
    f.machine().play().m_lives = 10;
    f.frame();
    EXPECT_EQ(f.player().m_last_brick_level, 4);
    EXPECT_TRUE(f.machine().ten_lives());
    // Dropping back to 3 shows that the mark for ten lives, once made, does not follow the count.
    f.machine().play().m_lives = 3;
    f.frame();
    EXPECT_TRUE(f.machine().ten_lives()) << "never cleared";

    f.machine().on_key(session_machine::k_vk_escape, true);
    ASSERT_TRUE(f.machine().menu_dialog_visible());
    // Yes leads to k_quit, and only some frames later does update() return 1. The profile is then
    // marked as interrupted, the mark that a game over clears.
    f.machine().answer_menu_dialog(true);
    EXPECT_EQ(f.machine().state(), k_quit);
    int result = 0;
    f.run_until([&] { return (result = f.frame()) != 0; }, 2.0);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(f.player().m_game_interrupted);
}

// The state to start from, the keys pressed in order, then what must hold after the last: the
// dialog open, the player's pause on, the clock stopped.
struct key_case {
    const char* name;
    std::int32_t state;
    std::vector<std::uint32_t> keys;
    bool dialog;
    bool user_pause;
    bool clock_paused;
};

TEST(session_input, escape_pause_and_space)
{
    constexpr auto esc = session_machine::k_vk_escape;
    constexpr auto space = session_machine::k_vk_space;
    constexpr auto pause = session_machine::k_vk_pause;
    // Escape first ends a pause and opens the dialog only when there is none. On the two pages it
    // does nothing, and as set_state() alone does not take the game's hold, the clock is expected
    // to run there.
    const key_case cases[] = {
        {"escape in play opens the dialog", k_play, {esc}, true, false, true},
        {"a second escape closes it", k_play, {esc, esc}, false, false, false},
        {"space toggles the pause", k_play, {space}, false, true, true},
        {"space twice", k_play, {space, pause}, false, false, false},
        {"escape ends the pause only", k_play, {space, esc}, false, false, false},
        {"escape on the statistics page", k_statistics, {esc}, false, false, false},
        {"escape in the achievement dialog", k_achievements, {esc}, false, false, false},
        {"escape while quitting", k_quit, {esc}, true, false, true},
        {"other keys", k_play, {0x41}, false, false, false},
    };
    for (const auto& c : cases) {
        session_fixture f;
        f.frame();
        f.machine().set_state(c.state);
        for (auto k : c.keys) {
            // The release is sent before the press and must do nothing: if it counted too, a
            // single Space would switch the pause on and off again.
            f.machine().on_key(k, false);
            f.machine().on_key(k, true);
        }
        EXPECT_EQ(f.machine().menu_dialog_open(), c.dialog) << c.name;
        EXPECT_EQ(f.machine().paused_by_user(), c.user_pause) << c.name;
        EXPECT_EQ(f.machine().clock().paused(), c.clock_paused) << c.name;
    }
}

TEST(session_input, losing_the_window_pauses_and_yes_while_fading_out_quits_once)
{
    session_fixture f;
    f.frame();
    // Event 2 leaves the game running and event 0 pauses it as if the player had; Escape then ends
    // that pause without opening the dialog.
    f.machine().on_event(2);
    EXPECT_FALSE(f.machine().paused_by_user());
    f.machine().on_event(0);
    EXPECT_TRUE(f.machine().paused_by_user());
    f.machine().on_key(session_machine::k_vk_escape, true);
    EXPECT_FALSE(f.machine().clock().paused());

    f.run_until([&] { return f.machine().fade().faded_in(); }, 1.0);
    f.machine().on_key(session_machine::k_vk_escape, true);
    f.machine().answer_menu_dialog(true);
    f.frame();
    ASSERT_TRUE(f.machine().fade().fading_out());
    // Entering k_quit again would set a new stamp, so an unchanged one shows that the second yes
    // was ignored.
    const auto stamp = f.machine().state_stamp();
    f.machine().on_key(session_machine::k_vk_escape, true);
    f.frame(0.1);
    f.machine().answer_menu_dialog(true);
    EXPECT_EQ(f.machine().state_stamp(), stamp) << "no second quit";
}

TEST(session_input, the_bat_follows_the_mouse_within_its_range_unless_locked)
{
    session_fixture f;
    session_machine& m = f.machine();
    f.frame();
    // The bat's range is 0 to 600 and the control is the position over 600; the vertical part of
    // the move has no effect.
    m.on_mouse_move(600, 5);
    EXPECT_FLOAT_EQ(f.m_parts.m_control, 1.0f);
    m.on_mouse_move(200, 0);
    EXPECT_EQ(m.bat_x(), 600) << "absorbed by the clamp";
    // The 200 beyond the end were dropped, not saved up, so moving back 300 gives 300 and not 500.
    m.on_mouse_move(-300, 0);
    EXPECT_EQ(m.bat_x(), 300);
    EXPECT_NEAR(f.m_parts.m_control, 0.5f, 1e-6);
    f.m_parts.m_locked = true;
    m.on_mouse_move(-100, 0);
    EXPECT_EQ(m.bat_x(), 300);
    EXPECT_NEAR(f.m_parts.m_control, 0.5f, 1e-6);
    f.m_parts.m_locked = false;
    m.on_key(session_machine::k_vk_space, true);
    m.on_mouse_move(-100, 0);
    EXPECT_EQ(m.bat_x(), 300) << "nothing while paused";
}

TEST(session_input, the_fire_button_by_state)
{
    struct button_case {
        std::int32_t state;
        std::int32_t button;
        std::vector<std::wstring> actions;
    };
    // Play both releases held balls and fires, the wait after the level only fires, and the wait
    // for a ball only releases. "@2" is game time after one 0.02 s frame, not the real clock,
    // which started at 100 s.
    const button_case cases[] = {
        {k_play, 1, {L"release@0", L"fire@2", L"unfire@2"}},
        {k_level_end_wait, 1, {L"fire@2", L"unfire@2"}},
        {k_new_ball, 1, {L"release@0"}},
        {k_play, 2, {}},
    };
    for (const auto& c : cases) {
        session_fixture f;
        f.frame();
        // Drops what the level's start has noted, leaving just what the button causes.
        f.m_parts.m_actions.clear();
        f.machine().set_state(c.state);
        f.machine().on_mouse_button(c.button, true);
        f.machine().on_mouse_button(c.button, false);
        EXPECT_EQ(f.m_parts.m_actions, c.actions) << c.state;
    }
}

TEST(session_end_of_level, three_new_achievements_go_one_by_one_then_the_statistics)
{
    profile p = session_fixture::default_profile();
    // Together with the score below, these values make three achievements due. Bit 10 is already
    // set, so that one must not be reported again.
    p.m_current_level = 20;
    p.m_last_ball_lost_level = 17;
    p.m_achievements = 1u << 10;
    session_fixture f(p);
    session_machine& m = f.machine();
    m.play().m_score = 60000;
    f.frame();
    f.m_parts.m_bricks = 0;
    f.m_parts.m_panel_done = false;
    f.run_until([&] { return m.state() == k_achievements; }, 5.0);
    ASSERT_EQ(m.new_achievements(), (std::vector<std::int32_t>{1, 0, 11}));
    f.frame();
    // The tick shows nothing until the panel is done with what it had, so the first achievement
    // appears at the second tick.
    m.achievement_dialog_tick();
    EXPECT_TRUE(f.m_parts.m_shown.empty()) << "the panel has not finished";
    f.m_parts.m_panel_done = true;
    m.achievement_dialog_tick();
    EXPECT_EQ(f.m_parts.m_shown, (std::vector<std::int32_t>{11}));
    // The list {1, 0, 11} is shown from its end: the tick put up 11, these calls put up 0 and 1,
    // and the third finds nothing left and returns false.
    EXPECT_TRUE(m.achievement_ok());
    EXPECT_TRUE(m.achievement_ok());
    EXPECT_FALSE(m.achievement_ok());
    EXPECT_EQ(f.m_parts.m_shown, (std::vector<std::int32_t>{11, 0, 1}));
    EXPECT_EQ(f.player().m_achievements, (1u << 10) | (1u << 11) | 1u | 2u);
}

TEST(session_end_of_level, the_statistics_rows_appear_a_second_apart_with_one_sound_each)
{
    profile p = session_fixture::default_profile();
    // With this one already held nothing new is due, so the machine reaches the statistics without
    // anyone having to confirm an achievement.
    p.m_achievements = 1u << achievement_id::k_all_bonuses;
    session_fixture f(p);
    session_machine& m = f.machine();
    f.frame();
    f.m_parts.m_bricks = 0;
    ASSERT_TRUE(f.run_until([&] { return m.state() == k_statistics; }, 5.0));
    std::vector<double> sound_times;
    // 300 frames of 0.02 s are 6 s, enough for five rows due at 0, 1, 2, 3 and 4 s.
    for (int i = 0; i < 300; ++i) {
        f.frame(0.02);
        // The count is read just before the tick, so a rise belongs to that tick, whose return
        // value is the page's time in seconds.
        const int before = f.m_parts.m_stats_sounds;
        const double t = m.statistics_tick();
        if (f.m_parts.m_stats_sounds != before)
            sound_times.push_back(t);
    }
    ASSERT_EQ(sound_times.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(sound_times[i], double(i), 0.1001) << i;
    EXPECT_EQ(m.statistics_shown(), (std::array<bool, 5>{true, true, true, true, true}));
}

}  // namespace
