// The menu played as a player would, on the real back-end offscreen: from a first
// run without "config.stream" to quitting, through every page and option, a game
// started, left and continued, and a profile deleted. A small stand-in for the
// application object owns the screens, saves the configuration at every switch and
// at exit, and answers the game's id with a stand-in game that is left at once
// through its dialog.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/menu/bench/menu_world.h"
#include "game/menu/help_browser.h"
#include "platform/win32/virtual_keys.h"
#include "tests/engine/render/real_device_fixture.h"
#include "tests/game/menu/menu_script.h"

namespace {

constexpr int k_width = 320;
constexpr int k_height = 240;

struct game_visit {
    std::int32_t m_chosen_level = 0;
    std::int32_t m_lives = 0;
    std::int32_t m_score = 0;
};

// The game as the menu sees it: it starts at the chosen level and is left through
// the dialog on its first frame, the game interrupted with some progress.
class left_game final : public screen {
public:
    left_game(session_settings& settings, std::vector<game_visit>& visits) : m_settings(&settings), m_visits(&visits)
    {
    }
    void enter(vask::time_stamp) override
    {
        profile& p = m_settings->m_config->active_profile();
        m_visits->push_back({m_settings->m_chosen_level, p.m_lives, p.m_score});
        p.m_current_level = m_settings->m_chosen_level;
        p.m_score += 1200;
        p.m_lives = 2;
        p.m_game_interrupted = true;
    }
    std::int32_t update(const vask::camera_matrices&, vask::time_stamp, const std::vector<vask::mouse_event>&) override
    {
        return k_menu;
    }
    void draw() override {}
    void on_event(std::int32_t) override {}
    void on_mouse_move(std::int32_t, std::int32_t) override {}
    void on_mouse_button(std::int32_t, bool) override {}
    void on_char(wchar_t) override {}
    void on_key(std::uint32_t, bool) override {}

private:
    session_settings* m_settings;
    std::vector<game_visit>* m_visits;
};

class play_app {
public:
    play_app(vask::dx9_device& device, win32::hwnd window, const std::wstring& config_path,
             std::vector<game_visit>& visits)
        : m_world(device, window, QUILLENT_RUN_DIR, config_path),
          m_visits(&visits)
    {
        switch_screen(screen::k_menu);
    }
    ~play_app()
    {
        m_screen.reset();
        m_world.config().save(m_world.settings().m_config_path);
    }

    // One frame; the exit code once the program ends, else -1.
    int frame(const std::vector<vask::mouse_event>& records = {})
    {
        m_now += vask::k_one_second / 20;
        const std::int32_t next = m_screen->update(m_camera, m_now, records);
        if (next == screen::k_quit)
            return 0;
        if (m_world.settings().m_toggle_fullscreen) {
            m_world.settings().m_toggle_fullscreen = false;
            m_world.config().m_fullscreen = !m_world.config().m_fullscreen;
        }
        if (next != screen::k_stay)
            switch_screen(next);
        m_screen->draw();
        return -1;
    }

    int click(std::int32_t x, std::int32_t y) { return frame(menu_script::click_at(m_world.ui().gui(), x, y)); }

    // Frames until the menu shows a settled page (a game in between is played out).
    void settle()
    {
        for (int i = 0; i < 60; ++i) {
            const menu_screen* m = menu();
            if (m && m->next_page() == 0 && m->fade().faded_in() && !m->leaving())
                return;
            ASSERT_EQ(frame(), -1);
        }
        FAIL() << "the menu does not settle";
    }

    // Frames until the program ends; its exit code.
    int run_out()
    {
        for (int i = 0; i < 60; ++i) {
            if (const int code = frame(); code >= 0)
                return code;
        }
        return -1;
    }

    menu_screen* menu() const { return dynamic_cast<menu_screen*>(m_screen.get()); }
    menu_bench::menu_world& world() { return m_world; }

private:
    void switch_screen(std::int32_t id)
    {
        app_config& config = m_world.config();
        if (config.m_active_profile >= 0 && static_cast<std::size_t>(config.m_active_profile) < config.m_profiles.size())
            config.active_profile().m_saved_difficulty = config.active_profile().m_difficulty;
        config.save(m_world.settings().m_config_path);
        m_screen.reset();
        if (id == screen::k_menu)
            m_screen = std::make_unique<menu_screen>(m_world.services(), m_world.settings().m_show_completion);
        else
            m_screen = std::make_unique<left_game>(m_world.settings(), *m_visits);
        m_screen->enter(m_now);
    }

    menu_bench::menu_world m_world;
    std::vector<game_visit>* m_visits;
    std::unique_ptr<screen> m_screen;
    vask::camera_matrices m_camera;
    vask::time_stamp m_now = 10 * vask::k_one_second;
};

class menu_play_test : public vask::testing::real_device_fixture {
protected:
    void SetUp() override
    {
        make(k_width, k_height);
        m_folder = std::filesystem::path(::testing::TempDir()) / ("menu_play_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        m_config_path = (m_folder / "config.stream").wstring();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_folder);
        real_device_fixture::TearDown();
    }

    std::unique_ptr<play_app> start() { return std::make_unique<play_app>(*m_device, m_window->handle(), m_config_path, m_visits); }

    // Clicks, then lets the menu settle.
    static void go(play_app& app, std::int32_t x, std::int32_t y)
    {
        ASSERT_EQ(app.click(x, y), -1);
        app.settle();
    }

    std::filesystem::path m_folder;
    std::wstring m_config_path;
    std::vector<game_visit> m_visits;
};

TEST_F(menu_play_test, a_player_runs_the_menu_from_a_first_start_to_quitting)
{
    ASSERT_FALSE(std::filesystem::exists(m_folder / "config.stream"));
    {
        // First run: the popup asks for the first profile's name.
        const auto app = start();
        app->settle();
        ASSERT_TRUE(app->menu()->first_profile());
        for (int i = 0; i < 16; ++i)
            app->menu()->on_key(win32::k_vk_back, true);
        for (wchar_t c : std::wstring(L"Tess"))
            app->menu()->on_char(c);
        app->frame();
        go(*app, 503, 483);
        ASSERT_FALSE(app->menu()->first_profile());
        ASSERT_EQ(app->world().config().m_profiles.size(), 1u);
        EXPECT_EQ(app->world().config().active_profile().m_name, L"Tess");

        // Every page, and back.
        go(*app, 216, 385);
        EXPECT_EQ(app->menu()->page(), menu_screen::k_scores);
        go(*app, 119, 709);
        go(*app, 512, 669);
        EXPECT_EQ(app->menu()->page(), menu_screen::k_awards);
        go(*app, 119, 709);
        go(*app, 280, 626);
        ASSERT_EQ(app->menu()->page(), menu_screen::k_help);
        const std::wstring first_help = app->menu()->help()->current_name();
        go(*app, 958, 694);
        EXPECT_NE(app->menu()->help()->current_name(), first_help);
        go(*app, 898, 694);
        EXPECT_EQ(app->menu()->help()->current_name(), first_help);
        go(*app, 119, 709);
        go(*app, 512, 280);
        EXPECT_EQ(app->menu()->page(), menu_screen::k_profiles);
        go(*app, 865, 502);
        EXPECT_EQ(app->menu()->page(), menu_screen::k_main);

        // Every option: full screen, fixed camera, music down one step, sounds two.
        go(*app, 803, 383);
        ASSERT_EQ(app->menu()->page(), menu_screen::k_options);
        for (const auto& [x, y] : {std::pair{560, 225}, {560, 299}, {558, 379}, {558, 451}, {558, 451}})
            ASSERT_EQ(app->click(x, y), -1);
        go(*app, 529, 544);
        EXPECT_EQ(app->menu()->page(), menu_screen::k_main);

        ASSERT_EQ(app->click(737, 627), -1);
        EXPECT_EQ(app->run_out(), 0);
    }
    {
        // The options and the profile came back from "config.stream".
        const auto app = start();
        const app_config& config = app->world().config();
        EXPECT_FALSE(config.m_fullscreen);
        EXPECT_TRUE(config.m_fixed_camera);
        EXPECT_EQ(config.m_music_volume, 0.875f);
        EXPECT_EQ(config.m_sound_volume, 0.75f);
        ASSERT_EQ(config.m_profiles.size(), 1u);
        app->settle();
        EXPECT_FALSE(app->menu()->first_profile());

        // A fresh profile starts level 1 at once; the game is left through its dialog.
        ASSERT_EQ(app->click(509, 467), -1);
        app->settle();
        ASSERT_EQ(m_visits.size(), 1u);
        EXPECT_EQ(m_visits[0].m_chosen_level, 1);
        EXPECT_EQ(m_visits[0].m_lives, 3);
        EXPECT_EQ(m_visits[0].m_score, 0);
        ASSERT_TRUE(app->world().config().active_profile().m_game_interrupted);

        // Start again asks whether to continue; Yes goes on with the stored lives and score.
        go(*app, 509, 467);
        ASSERT_EQ(app->menu()->page(), menu_screen::k_levels);
        ASSERT_TRUE(app->menu()->continue_popup());
        ASSERT_EQ(app->click(364, 483), -1);
        app->settle();
        ASSERT_EQ(m_visits.size(), 2u);
        EXPECT_EQ(m_visits[1].m_chosen_level, 1);
        EXPECT_EQ(m_visits[1].m_lives, 2);
        EXPECT_EQ(m_visits[1].m_score, 1200);

        // A second profile, then deleted.
        go(*app, 512, 280);
        ASSERT_EQ(app->menu()->page(), menu_screen::k_profiles);
        ASSERT_EQ(app->click(865, 264), -1);
        for (wchar_t c : std::wstring(L"Zed"))
            app->menu()->on_char(c);
        app->menu()->on_key(win32::k_vk_return, true);
        app->frame();
        ASSERT_EQ(app->world().config().m_profiles.size(), 2u);
        ASSERT_EQ(app->click(397, 162 + 54), -1);
        ASSERT_EQ(app->click(865, 383), -1);
        EXPECT_EQ(app->world().config().m_profiles.size(), 1u);
        go(*app, 865, 502);

        ASSERT_EQ(app->click(737, 627), -1);
        EXPECT_EQ(app->run_out(), 0);
    }
    app_config stored;
    ASSERT_TRUE(stored.read_file(m_config_path));
    ASSERT_EQ(stored.m_profiles.size(), 1u);
    EXPECT_EQ(stored.m_profiles[0].m_name, L"Tess");
    EXPECT_TRUE(stored.m_fixed_camera);
}

}  // namespace
