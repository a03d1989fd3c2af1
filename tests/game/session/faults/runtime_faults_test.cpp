// Faults while a level is played in the program itself (guarded_main over the build's
// run folder, the soak's player at the controls): the graphics device lost and reset,
// the window deactivated, minimised and restored, and the audio device gone. Each
// time the level goes on where it was, the program ends through the menu with exit
// code 0, no error is logged and "config.stream" reads back.

#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/logging.h"
#include "engine/core/paths.h"
#include "game/app/start_up.h"
#include "platform/d3d9/null_backend.h"
#include "platform/win32/backend.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"
#include "platform/win32/window.h"
#include "tests/soak/soak_player.h"

namespace {

namespace fs = std::filesystem;

// What must come through a fault unchanged.
struct level_snapshot {
    std::int32_t m_score = 0;
    std::int32_t m_lives = 0;
    std::size_t m_bricks = 0;
    std::size_t m_balls = 0;
    // Comparing the game time too means that two equal snapshots prove the game clock stood still
    // between them, not just that nothing was hit.
    vask::time_stamp m_game_time = 0;

    static level_snapshot of(const game_screen& g)
    {
        return {g.machine().play().m_score, g.machine().play().m_lives, g.level()->m_bricks.size(),
                g.level()->m_balls.size(), g.machine().game_time()};
    }
    // The defaulted comparison takes in a newly added field by itself; PrintTo below has to be
    // extended by hand.
    friend bool operator==(const level_snapshot&, const level_snapshot&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// level_snapshot. Without it a failed comparison would print raw bytes.
void PrintTo(const level_snapshot& s, std::ostream* os)
{
    *os << "score " << s.m_score << ", lives " << s.m_lives << ", bricks " << s.m_bricks << ", balls " << s.m_balls
        << ", game time " << s.m_game_time;
}

class runtime_faults : public ::testing::Test {
protected:
    // The folder, log threshold and back-end belong to the whole process, so they are put back
    // here for the tests that follow. GoogleTest calls this even when an assertion has ended the
    // test body early.
    void TearDown() override
    {
        fs::current_path(m_old_cwd);
        fs::remove_all(m_home);
        vask::set_log_level("*", vask::k_default_log_threshold);
        win32::select_backend(win32::backend::k_null);
    }

    // Plays the campaign on the back-end, calling fault on every frame of play (its
    // count of such frames from 1) until it stops the run; the program's exit code.
    int run(win32::backend backend, std::function<void(soak::soak_game&, int)> fault)
    {
        win32::select_backend(backend);
        // The process id keeps test processes running side by side out of each other's home
        // folder.
        m_home = fs::path(::testing::TempDir()) / ("runtime_faults_home_" + std::to_string(::getpid()));
        // A folder left from an earlier run must go, or the configuration read at the end could be
        // an old one.
        fs::remove_all(m_home);
        fs::create_directories(m_home);
        ::setenv("XDG_DATA_HOME", m_home.c_str(), 1);
        fs::current_path(QUILLENT_RUN_DIR);
        // A window destroyed before left its quit, which would end the loop at once.
        win32::msg m;
        while (win32::peek_message(m, nullptr, 0, 0, win32::k_pm_remove)) {
        }

        soak::soak_options options;
        options.m_seconds = 600.0;
        options.m_round_trips = false;
        options.m_toggles = false;
        soak::soak_state state(options);
        int frames = 0;
        // Only frames in k_play are counted, so level starts and new balls do not advance the
        // fault's script. A paused level stays in k_play and goes on being counted. Once the stop
        // flag is set, fault is not called again.
        state.m_on_game_frame = [&](soak::soak_game& g) {
            if (g.game().machine().state() == k_play && !state.m_stop)
                fault(g, ++frames);
        };
        // This points into the local state, so stop() works only from within fault while the
        // program runs; the pointer is cleared again before run returns.
        m_stop = &state.m_stop;

        std::vector<std::string> errors;
        vask::flush_log_cache();
        // The appender holds a reference to errors, so the rule has to be removed before that
        // vector goes out of scope.
        const vask::log_rule_id rule = vask::log_manager::instance().add_appender(
            "error", [&errors](const std::string&, const std::string& line) { errors.push_back(line); },
            "runtime_faults", 0);
        const std::vector<std::wstring> arguments{vask::module_file_name(), L"-window", L"-log"};
        // This call lasts for the whole run of the program, and fault is called from inside it
        // through the hook set above.
        const int code = guarded_main(arguments, soak::player_screens(state));
        vask::log_manager::instance().remove_rule(rule);
        m_stop = nullptr;

        // Comparing with an empty vector, rather than testing for emptiness, makes a failure print
        // the logged lines.
        EXPECT_EQ(errors, std::vector<std::string>{});
        EXPECT_TRUE(state.m_stop) << "the fault's script ran to its end";
        app_config stored;
        EXPECT_TRUE(stored.read_file((m_home / "Tolvex" / "Quillent" / "config.stream").wstring()));
        return code;
    }

    void stop() { *m_stop = true; }

    // Read when the fixture is constructed, before run changes the folder.
    fs::path m_old_cwd = fs::current_path();
    fs::path m_home;
    bool* m_stop = nullptr;
};

TEST_F(runtime_faults, a_device_lost_mid_level_is_reset_and_the_level_goes_on_and_draws)
{
    // These live outside the lambda because it is called anew on each frame and compares later
    // frames with what frame 120 saw.
    level_snapshot before;
    std::uint32_t resets = 0;
    const int code = run(win32::backend::k_null, [&](soak::soak_game& g, int frame) {
        d3d9::null::device_control& c = d3d9::null::control(*g.device().device());
        if (frame == 120) {
            before = level_snapshot::of(g.game());
            resets = c.m_reset_calls;
            // Lost for a few checks, then ready for a Reset.
            c.m_cooperative_sequence = {d3d9::k_err_device_lost, d3d9::k_err_device_lost, d3d9::k_err_device_lost};
            // The lasting answer once the three in the sequence are used up. Direct3D 9 accepts a
            // Reset in this state, not while the device is still reported lost.
            c.m_cooperative_level = d3d9::k_err_device_not_reset;
        } else if (frame == 121) {
            // Frame 121 is the next frame of play that is counted, so the whole recovery lies
            // between the two calls and must have taken exactly one Reset.
            EXPECT_EQ(c.m_reset_calls, resets + 1);
            EXPECT_FALSE(g.device().lost());
            EXPECT_EQ(g.game().machine().game_time() - before.m_game_time, session_test::player_script::k_frame)
                << "no frame ran while the device was lost";
            EXPECT_EQ(g.game().machine().play().m_lives, before.m_lives);
        } else if (frame == 125) {
            EXPECT_FALSE(c.m_draws.empty()) << "the level draws after the reset";
        } else if (frame == 120 + 10 * 60) {
            // From frame 120 to 720 are 600 frames, each adding one k_frame. The lost device thus
            // cost no game time, and play never left k_play in between, where frames would pass
            // uncounted.
            EXPECT_EQ(g.game().machine().game_time() - before.m_game_time, 600 * session_test::player_script::k_frame);
            EXPECT_LT(g.game().level()->m_bricks.size(), before.m_bricks) << "the player went on playing";
            EXPECT_FALSE(c.m_draws.empty());
            stop();
        }
    });
    EXPECT_EQ(code, 0);
}

TEST_F(runtime_faults, the_window_deactivated_or_minimised_pauses_the_level_and_it_resumes_as_it_was)
{
    win32::hwnd window = nullptr;
    level_snapshot paused;
    const int code = run(win32::backend::k_null, [&](soak::soak_game& g, int frame) {
        const game_screen& s = g.game();
        // Two rounds: deactivation (frames 100..), minimising (frames 400..).
        const int round = frame >= 400 ? 400 : 100;
        // The cases are offsets into a round, so the first acts at frames 100, 102, 162, 164 and
        // 166 and the second at 400, 402, 462, 464 and 466. Frames before 100 give negative
        // offsets and fall to the default.
        switch (frame - round) {
        case 0:
            if (round == 100) {
                window = win32::get_foreground_window();
                // A failed ASSERT leaves only this call of the lambda, not the test; later frames
                // still come.
                ASSERT_NE(window, nullptr);
                win32::post_message(window, win32::k_wm_activate, 0, 0);
            } else {
                win32::show_window(window, win32::k_sw_minimize);
            }
            break;
        // The posted message is handled by the program's message loop, not within the call that
        // posts it, so the result is looked at two frames later.
        case 2:
            EXPECT_TRUE(s.machine().clock().paused());
            paused = level_snapshot::of(s);
            break;
        case 62:
            EXPECT_EQ(level_snapshot::of(s), paused) << "nothing moves while the window is away";
            if (round == 100)
                win32::post_message(window, win32::k_wm_activate, 1, 0);
            else
                win32::show_window(window, win32::k_sw_restore);
            break;
        case 64:
            EXPECT_TRUE(s.machine().clock().paused()) << "the player resumes, not the window";
            EXPECT_EQ(level_snapshot::of(s), paused);
            // The pause ends by a key given to the game, as a player would do it; getting the
            // window back has not ended it.
            g.on_key(session_machine::k_vk_space, true);
            g.on_key(session_machine::k_vk_space, false);
            break;
        case 66:
            EXPECT_FALSE(s.machine().clock().paused());
            // Bricks and balls are left out here because play is moving again; score and lives are
            // expected to hold over these two frames.
            EXPECT_GT(s.machine().game_time(), paused.m_game_time);
            EXPECT_EQ(s.machine().play().m_score, paused.m_score);
            EXPECT_EQ(s.machine().play().m_lives, paused.m_lives);
            if (round == 400)
                stop();
            break;
        default:
            break;
        }
    });
    EXPECT_EQ(code, 0);
}

// SDL's disk audio driver stands for the sound card; quitting SDL's audio takes the
// device away under the program.
TEST_F(runtime_faults, the_audio_device_gone_mid_level_leaves_the_game_playing)
{
    level_snapshot before;
    const int code = run(win32::backend::k_real, [&](soak::soak_game& g, int frame) {
        if (frame == 60) {
            ASSERT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the game opened the disk driver";
            before = level_snapshot::of(g.game());
            // SDL counts the initialisations of a subsystem, and one quit undoes only one of them.
            // The loop repeats until audio is really down, and the bound of 8 keeps it from
            // running forever.
            for (int i = 0; i < 8 && SDL_WasInit(SDL_INIT_AUDIO); ++i)
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        } else if (frame == 60 + 10 * 60) {
            // Frame 660 is 600 frames after the device went, so the equality shows that missing
            // audio neither stalled nor skipped a frame.
            EXPECT_EQ(g.game().machine().game_time() - before.m_game_time, 600 * session_test::player_script::k_frame);
            EXPECT_LT(g.game().level()->m_bricks.size(), before.m_bricks) << "bricks broken, their sounds played";
            stop();
        }
    });
    EXPECT_EQ(code, 0);
}

}  // namespace
