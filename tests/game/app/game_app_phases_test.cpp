/*
 * Drives the whole application through its phases on the null device and checks what each leaves
 * behind. A frame is one on_idle call: frames first run the start pictures, then the preload list,
 * then make a screen, and from then on update it and carry out waiting requests. The fixture holds
 * the shared state: in-memory files, options with the configuration, scripted update results, and
 * records of the screens made and the calls they got. Inputs a test wants read at construction go
 * in before make_app, while settings and profiles can still be changed afterwards.
 */
#include "tests/game/app/app_fixture.h"

#include "engine/render/dx9_device_factory.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/messages.h"
#include "platform/win32/window.h"
#include "tests/engine/render/log_capture.h"

#include <chrono>
#include <thread>

namespace {

using app_testing::app_fixture;
using vask::testing::log_capture;

// Matches any part of a line, so a caller gives just the path or message it looks for. An empty
// capture gives false, which is what the "nopreload" case relies on.
bool any_line_has(const log_capture& capture, const std::string& text)
{
    for (const std::string& line : capture.m_lines) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Start pictures until Escape fades them out, then one preload entry a frame behind
// a white loading screen, then the menu; "nopreload" skips every entry but the
// particle files and still takes a frame for each.
TEST_F(app_fixture, frames_show_the_start_pictures_then_preload_then_make_the_first_screen)
{
    for (const bool no_preload : {false, true}) {
        // The test framework has already called SetUp once, so each pass tears that down first and
        // leaves a new one for the framework's final TearDown. The fixture object itself is the
        // same in both passes, hence the cleared log.
        TearDown();
        SetUp();
        m_log.clear();
        // Short fades let the pictures end soon after Escape, while the long show time keeps the
        // logo up until the key arrives.
        m_files.m_files["config/start_pics.sp"] = "logo { fadein_len 0.001 fadeout_len 0.001 show_len 100 }\n";
        m_files.m_files["config/preload.txt"] = "t sky\np sparks.sp\nt ground\n";
        m_options.m_no_preload = no_preload;
        // Made anew in each pass, so lines logged with preloading on cannot satisfy or spoil the
        // checks of the pass with it off.
        const log_capture resource("resource");
        const log_capture error("error");
        game_app& app = make_app();

        // Three frames present three times but leave the index at 0, so no entry is loaded while a
        // picture is showing.
        for (int i = 0; i < 3; ++i)
            app.on_idle();
        EXPECT_TRUE(app.start_pictures_running());
        EXPECT_EQ(app.preload_index(), 0);
        EXPECT_EQ(control().m_presents, 3u);

        // The loading screen is drawn at most every 0.05 s, counted from the start.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        app.on_key(static_cast<std::uint32_t>(win32::k_vk_escape), 0, true);
        // The fades run on real time, so each turn sleeps a little before the next frame. The
        // limit of 500 turns makes a fade that never ends fail at the assertion instead of
        // hanging.
        for (int i = 0; i < 500 && app.start_pictures_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            app.on_idle();
        }
        ASSERT_FALSE(app.start_pictures_running());
        // The frame that ended the pictures loaded the first entry.
        EXPECT_EQ(app.preload_index(), 1);
        bool white = false;
        for (const auto& c : control().m_clears)
            white = white || c.m_color == 0xFFFFFFFFu;
        EXPECT_TRUE(white) << "no loading screen";

        // The index counts the entries dealt with: 1 so far, then 2 and 3. Reaching 3 of 3 does
        // not end the phase yet; one more frame sets it to -1 and makes the first screen, which is
        // why the log must still be empty in between.
        app.on_idle();
        app.on_idle();
        EXPECT_EQ(app.preload_index(), 3);
        EXPECT_TRUE(m_log.empty());
        app.on_idle();
        EXPECT_EQ(app.preload_index(), -1);
        EXPECT_EQ(m_log, (std::vector<std::string>{"1 enter", "1 update"}));
        EXPECT_TRUE(vask::preload_finished());

        // A texture's path in the log shows that its entry was really loaded. With "nopreload" the
        // index moves on in the same way, so only the log can tell the two passes apart.
        EXPECT_EQ(any_line_has(resource, "data/texture/sky"), !no_preload) << no_preload;
        EXPECT_EQ(any_line_has(resource, "data/texture/ground"), !no_preload) << no_preload;
        // The failure record serves as proof that the particle entry was tried, and it has to
        // appear in both passes.
        EXPECT_TRUE(any_line_has(error, "Failed to load config: config/particle/sparks.sp")) << no_preload;
    }
}

TEST(loading_dots, follow_the_entries_loaded)
{
    struct dots_case {
        std::int32_t loaded;
        std::int32_t entries;
        std::int32_t dots;
    };
    // The count is 10 * loaded / entries with halves rounded up: 1 of 20 gives 0.5 and so 1 dot, 3
    // of 20 gives 1.5 and so 2, 1 of 3 gives 3.33 and so 3. A long list can start with no dot, as
    // 1 of 100 gives 0.1.
    const dots_case cases[] = {
        {1, 20, 1}, {2, 20, 1}, {3, 20, 2}, {19, 20, 10}, {20, 20, 10}, {1, 1, 10}, {1, 3, 3}, {1, 100, 0},
        {100, 100, 10},
    };
    for (const dots_case& c : cases)
        EXPECT_EQ(loading_dots(c.loaded, c.entries), c.dots) << c.loaded << " of " << c.entries;
}

// What a switch does to the profile and the session before and after the maker.
TEST_F(app_fixture, switches_prepare_the_profile_for_the_screen)
{
    struct switch_case {
        const char* name;
        std::function<void(app_config&, session_settings&, start_options&)> before;
        std::int32_t id;
        std::function<void(const app_config&, const session_settings&, const app_testing::made_screen&)> check;
    };
    // Score 500, 1 life and level 7 all differ from what a new game sets, so a check can tell a
    // profile that was reset from one that was left alone.
    const auto one_profile = [](app_config& c) {
        profile p;
        p.m_name = L"Ann";
        p.m_score = 500;
        p.m_lives = 1;
        p.m_current_level = 7;
        c.m_profiles = {p};
        c.m_active_profile = 0;
    };
    const switch_case cases[] = {
        {"a level given at start with no profile makes a default one and starts a new game",
         [](app_config&, session_settings&, start_options& o) { o.m_level_name = L"level/test.lev"; }, 2,
         [](const app_config& c, const session_settings& s, const app_testing::made_screen& m) {
             // An ASSERT in a lambda returns from the lambda only. Here it keeps the lines below
             // from indexing an empty list, and the loop still goes on to the next case.
             ASSERT_EQ(c.m_profiles.size(), 1u);
             EXPECT_EQ(c.m_active_profile, 0);
             EXPECT_EQ(c.m_profiles[0].m_name, cut_profile_name(vask::user_name()));
             EXPECT_FALSE(c.m_profiles[0].m_name.empty());
             EXPECT_EQ(m.m_level_name, L"level/test.lev");
             EXPECT_EQ(c.m_profiles[0].m_lives, 3);
             EXPECT_EQ(c.m_profiles[0].m_last_brick_level, 0);
             EXPECT_EQ(c.m_profiles[0].m_last_ball_lost_level, 1);
             EXPECT_EQ(s.m_chosen_level, 0);
         }},
        {"a chosen level beats the level given at start; an interrupted game goes on",
         [one_profile](app_config& c, session_settings& s, start_options& o) {
             one_profile(c);
             c.m_profiles[0].m_game_interrupted = true;
             s.m_chosen_level = 4;
             s.m_new_hiscore = true;
             s.m_new_hiscore_row = 2;
             o.m_level_name = L"level/test.lev";
         },
         2,
         [](const app_config& c, const session_settings& s, const app_testing::made_screen& m) {
             EXPECT_TRUE(m.m_level_name.empty());
             // The chosen level 4 replaces level 7, but score and lives stay as they were because
             // the game was interrupted. Without that flag the same switch resets them, as the
             // next case shows.
             EXPECT_EQ(c.m_profiles[0].m_current_level, 4);
             EXPECT_EQ(c.m_profiles[0].m_score, 500);
             EXPECT_EQ(c.m_profiles[0].m_lives, 1);
             EXPECT_FALSE(s.m_new_hiscore);
             EXPECT_EQ(s.m_new_hiscore_row, -1);
         }},
        {"the campaign level of the profile starts at 1 when none was chosen",
         [one_profile](app_config& c, session_settings&, start_options&) { one_profile(c); }, 2,
         [](const app_config& c, const session_settings& s, const app_testing::made_screen& m) {
             EXPECT_TRUE(m.m_level_name.empty());
             EXPECT_EQ(s.m_chosen_level, 1);
             EXPECT_EQ(c.m_profiles[0].m_current_level, 1);
             EXPECT_EQ(c.m_profiles[0].m_score, 0);
             EXPECT_EQ(c.m_profiles[0].m_last_brick_level, 0);
         }},
        {"a completed campaign opens the menu on its completion page and raises the difficulty",
         [one_profile](app_config& c, session_settings& s, start_options&) {
             one_profile(c);
             c.m_profiles[0].m_difficulty = 1;
             s.m_show_completion = true;
             s.m_new_hiscore = true;
         },
         1,
         [](const app_config& c, const session_settings& s, const app_testing::made_screen& m) {
             // Both flags are set, so page 9 shows that the completion page wins over the hi-score
             // page, which is 4.
             EXPECT_EQ(m.m_menu_page, 9);
             EXPECT_FALSE(s.m_show_completion);
             EXPECT_EQ(c.m_profiles[0].m_difficulty, 2);
             EXPECT_EQ(c.m_profiles[0].m_current_level, 1);
             EXPECT_EQ(c.m_profiles[0].m_last_brick_level, 0);
             EXPECT_EQ(c.m_profiles[0].m_last_ball_lost_level, 1);
         }},
        {"the difficulty stops at Insane",
         [one_profile](app_config& c, session_settings& s, start_options&) {
             one_profile(c);
             c.m_profiles[0].m_difficulty = 2;
             s.m_show_completion = true;
         },
         1,
         [](const app_config& c, const session_settings&, const app_testing::made_screen&) {
             EXPECT_EQ(c.m_profiles[0].m_difficulty, 2);
         }},
        {"a new hi-score opens the menu on the hi-scores",
         [one_profile](app_config& c, session_settings& s, start_options&) {
             one_profile(c);
             s.m_new_hiscore = true;
         },
         1,
         [](const app_config& c, const session_settings& s, const app_testing::made_screen& m) {
             EXPECT_EQ(m.m_menu_page, 4);
             // The menu leaves the hi-score flag set; it is the switch to the game that clears it,
             // as in the second case.
             EXPECT_TRUE(s.m_new_hiscore);
             EXPECT_EQ(c.m_profiles[0].m_current_level, 7);
         }},
    };
    for (const switch_case& c : cases) {
        TearDown();
        SetUp();
        m_made.clear();
        game_app& app = make_app();
        // Runs after the application is built, so a level name set here reaches the maker only
        // because the options are read at the time of the switch.
        c.before(*m_options.m_config, app.settings(), m_options);
        app.switch_screen(c.id);
        ASSERT_EQ(m_made.size(), 1u) << c.name;
        EXPECT_EQ(m_made[0].m_id, c.id) << c.name;
        EXPECT_NE(m_made[0].m_matrices, nullptr) << c.name;
        // The check lambdas do not know their case, so the trace adds its name to every failure
        // reported from inside them.
        SCOPED_TRACE(c.name);
        c.check(*m_options.m_config, app.settings(), m_made[0]);
    }
}

// A switch in a frame keeps the difficulty for the level selection and saves.
TEST_F(app_fixture, a_switch_in_a_frame_saves_the_configuration)
{
    profile p;
    p.m_difficulty = 2;
    m_options.m_config->m_profiles = {p};
    m_options.m_config->m_active_profile = 0;
    // The first result is used up by the update made while the screen is being created; the second
    // is returned in the next frame and asks for the game, id 2.
    m_results[1] = {screen::k_stay, screen::k_game};
    make_app();
    run_to_first_screen();
    m_app->on_idle();
    EXPECT_EQ(m_made.back().m_id, 2);
    EXPECT_EQ(m_options.m_config->m_profiles[0].m_saved_difficulty, 2);
    // Loading into a separate configuration proves that the value reached the disk and not just
    // the profile in memory.
    app_config saved;
    saved.load(m_options.m_config_path);
    ASSERT_EQ(saved.m_profiles.size(), 1u);
    EXPECT_EQ(saved.m_profiles[0].m_saved_difficulty, 2);
}

// Alt+Enter asks; the first running frame toggles, whatever phase it was asked in.
// A failed switch to full screen leaves a framed window and the configuration windowed.
TEST_F(app_fixture, alt_enter_toggles_full_screen_in_the_next_running_frame)
{
    struct toggle_case {
        const char* name;
        bool start_fullscreen;
        std::function<void(d3d9::null::device_control&)> script;
        bool fullscreen;
    };
    const toggle_case cases[] = {
        {"windowed to full screen", false, nullptr, true},
        {"full screen to windowed", true, nullptr, false},
        {"no full-screen mode of the desktop size",
         false,
         [](d3d9::null::device_control&) { d3d9::null::current().m_fullscreen_formats.clear(); }, false},
        {"the full-screen reset fails",
         false,
         [](d3d9::null::device_control& c) { c.m_reset_results.push_back(d3d9::k_err_not_available); }, false},
    };
    for (const toggle_case& c : cases) {
        TearDown();
        SetUp();
        // One entry is enough to make the first frame a preloading one, so the request is made
        // before any screen exists.
        m_files.m_files["config/preload.txt"] = "t sky\n";
        make_app();
        vask::dx9_device_factory& factory = m_device->factory();
        if (c.start_fullscreen) {
            const d3d9::display_mode& desktop = factory.desktop_mode();
            ASSERT_TRUE(factory.select_fullscreen(static_cast<int>(desktop.m_width),
                                                  static_cast<int>(desktop.m_height), -1));
            // Selecting the mode on the factory goes past the application, so the window style is
            // set by hand to match. The toggle back to windowed then has a frame style to restore.
            win32::set_window_long(m_window->handle(), win32::k_gwl_style, 0);
        }
        m_options.m_config->m_fullscreen = c.start_fullscreen;
        // A case without a script holds an empty function, and calling that would throw. Running
        // the script this late keeps its failure away from the making of the device and the
        // selection above.
        if (c.script)
            c.script(control());
        // Bit 29 of the lparam of a WM_SYSKEYDOWN message says that Alt is held down; the key
        // alone would not make this Alt+Enter.
        const auto alt_enter = static_cast<win32::lparam>(0x20000000);
        bool handled = false;
        m_app->pre_handle(m_window->handle(), win32::k_wm_syskeydown, win32::k_vk_return, alt_enter, handled);
        // The key only records a request, and the message stays open to further handling.
        EXPECT_FALSE(handled);
        m_app->on_idle();  // preloading: the request waits
        EXPECT_TRUE(m_app->settings().m_toggle_fullscreen) << c.name;
        run_to_first_screen();
        EXPECT_EQ(factory.fullscreen(), c.start_fullscreen) << c.name;
        m_app->on_idle();
        // The request is dropped even when the switch fails, so it is not tried again in every
        // later frame.
        EXPECT_FALSE(m_app->settings().m_toggle_fullscreen) << c.name;
        // Factory, configuration, present parameters and window style must all agree after the
        // toggle. In the two failing cases that means all four are back to windowed.
        EXPECT_EQ(factory.fullscreen(), c.fullscreen) << c.name;
        EXPECT_EQ(m_options.m_config->m_fullscreen, c.fullscreen) << c.name;
        EXPECT_EQ(factory.present_parameters().m_windowed, !c.fullscreen) << c.name;
        EXPECT_EQ(win32::get_window_long(m_window->handle(), win32::k_gwl_style), c.fullscreen ? 0 : 0xCA0000)
            << c.name;
        // A refused reset must not leave the device lost, since the windowed game goes on drawing
        // with it.
        EXPECT_FALSE(m_device->lost()) << c.name;
    }
}

}  // namespace
