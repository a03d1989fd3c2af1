// The menu in the program itself: guarded_main over the build's run folder with a
// per-user home that has no "config.stream" yet, driven as a player would with
// scripted mouse records and keys, run twice (the options must come back from
// "config.stream" the first run saved) and ended from the menu with exit code 0.
// The game's id is answered by a stand-in that is left through its dialog at once.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/logging.h"
#include "engine/core/paths.h"
#include "game/app/screen.h"
#include "game/app/start_up.h"
#include "game/menu/help_browser.h"
#include "game/menu/menu_screen.h"
#include "game/store/app_config.h"
#include "game/store/session_settings.h"
#include "game/ui/ui_context.h"
#include "platform/win32/backend.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/virtual_keys.h"
#include "tests/game/menu/menu_script.h"

namespace {

namespace fs = std::filesystem;

using menu_script::check;
using menu_script::click;
using menu_script::type;

struct game_visit {
    std::int32_t m_chosen_level = 0;
    std::int32_t m_lives = 0;
    std::int32_t m_score = 0;
};

struct script {
    std::deque<menu_script::step> m_steps;
    std::vector<game_visit> m_games;
    app_config* m_config = nullptr;
};

// The game, left through its dialog on its first frame with the game interrupted.
class left_game final : public screen {
public:
    left_game(app_config& config, session_settings& settings, script& s)
        : m_config(&config), m_settings(&settings), m_script(&s)
    {
    }
    void enter(vask::time_stamp) override
    {
        profile& p = m_config->active_profile();
        m_script->m_games.push_back({m_settings->m_chosen_level, p.m_lives, p.m_score});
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
    app_config* m_config;
    session_settings* m_settings;
    script* m_script;
};

class menu_program_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        win32::select_backend(win32::backend::k_real);
        m_old_cwd = fs::current_path();
        m_home = fs::path(::testing::TempDir()) / ("menu_program_home_" + std::to_string(::getpid()));
        fs::remove_all(m_home);
        fs::create_directories(m_home);
        ::setenv("XDG_DATA_HOME", m_home.c_str(), 1);
        fs::current_path(QUILLENT_RUN_DIR);
        drop_messages();
    }

    // A window destroyed before left its quit, which would end the next loop at once.
    static void drop_messages()
    {
        win32::msg m;
        while (win32::peek_message(m, nullptr, 0, 0, win32::k_pm_remove)) {
        }
    }
    void TearDown() override
    {
        fs::current_path(m_old_cwd);
        fs::remove_all(m_home);
        vask::set_log_level("*", vask::k_default_log_threshold);
        win32::select_backend(win32::backend::k_null);
    }

    // The program over the script; its exit code.
    int run(script& s)
    {
        drop_messages();
        const std::vector<std::wstring> arguments{vask::module_file_name(), L"-window"};
        return guarded_main(arguments, [&s](std::int32_t id, screen_services& services) -> std::unique_ptr<screen> {
            s.m_config = &services.m_config;
            if (id == screen::k_menu)
                return std::make_unique<menu_script::scripted_menu>(menu_screen::make(services), services.m_ui.gui(),
                                                                     s.m_steps);
            return std::make_unique<left_game>(services.m_config, services.m_settings, s);
        });
    }

    fs::path config_stream() const { return m_home / "Tolvex" / "Quillent" / "config.stream"; }

    fs::path m_old_cwd;
    fs::path m_home;
};

// The widgets' centres on the 1024 x 768 layout.
constexpr std::int32_t k_back_x = 119, k_back_y = 709;

TEST_F(menu_program_test, a_player_goes_from_a_first_start_through_every_page_to_quitting)
{
    ASSERT_FALSE(fs::exists(config_stream()));
    script first;
    first.m_steps = {
        check([](menu_screen& m) { ASSERT_TRUE(m.first_profile()); }),
        [](menu_screen& m, const vask::igui::context&) {
            for (int i = 0; i < 16; ++i)
                m.on_key(win32::k_vk_back, true);
            return std::vector<vask::mouse_event>{};
        },
        type(L"Tess"),
        click(503, 483),
        check([](menu_screen& m) { EXPECT_FALSE(m.first_profile()); }),
        click(216, 385),
        check([](menu_screen& m) { EXPECT_EQ(m.page(), menu_screen::k_scores); }),
        click(k_back_x, k_back_y),
        click(512, 669),
        check([](menu_screen& m) { EXPECT_EQ(m.page(), menu_screen::k_awards); }),
        click(k_back_x, k_back_y),
        click(280, 626),
        check([](menu_screen& m) { ASSERT_NE(m.help(), nullptr); }),
        click(958, 694),
        check([](menu_screen& m) { EXPECT_FALSE(m.help()->at_first()); }),
        click(898, 694),
        check([](menu_screen& m) { EXPECT_TRUE(m.help()->at_first()); }),
        click(k_back_x, k_back_y),
        click(512, 280),
        check([](menu_screen& m) { EXPECT_EQ(m.page(), menu_screen::k_profiles); }),
        click(865, 502),
        // Every option: full screen on, fixed camera on, music down one step, sounds
        // down two.
        click(803, 383),
        check([](menu_screen& m) { EXPECT_EQ(m.page(), menu_screen::k_options); }),
        click(560, 225),
        click(560, 299),
        click(558, 379),
        click(558, 451),
        click(558, 451),
        click(529, 544),
        check([](menu_screen& m) { EXPECT_EQ(m.page(), menu_screen::k_main); }),
        click(737, 627),
    };
    EXPECT_EQ(run(first), 0);
    EXPECT_TRUE(first.m_steps.empty());
    ASSERT_TRUE(fs::exists(config_stream()));
    {
        // The full-screen switch is stored; the next run's "-window" overrides it.
        app_config saved;
        ASSERT_TRUE(saved.read_file(config_stream().wstring()));
        EXPECT_TRUE(saved.m_fullscreen);
    }

    script second;
    second.m_steps = {
        check([&second](menu_screen& m) {
            EXPECT_FALSE(m.first_profile());
            const app_config& c = *second.m_config;
            EXPECT_TRUE(c.m_fixed_camera);
            EXPECT_EQ(c.m_music_volume, 0.875f);
            EXPECT_EQ(c.m_sound_volume, 0.75f);
        }),
        // A fresh profile starts level 1 at once; the game is left through its dialog.
        click(509, 467),
        check([&second](menu_screen&) {
            ASSERT_EQ(second.m_games.size(), 1u);
            EXPECT_EQ(second.m_games[0].m_chosen_level, 1);
            EXPECT_EQ(second.m_games[0].m_lives, 3);
            EXPECT_EQ(second.m_games[0].m_score, 0);
        }),
        // Start now asks whether to continue; Yes goes on with the stored lives and score.
        click(509, 467),
        check([](menu_screen& m) {
            EXPECT_EQ(m.page(), menu_screen::k_levels);
            EXPECT_TRUE(m.continue_popup());
        }),
        click(364, 483),
        check([&second](menu_screen&) {
            ASSERT_EQ(second.m_games.size(), 2u);
            EXPECT_EQ(second.m_games[1].m_chosen_level, 1);
            EXPECT_EQ(second.m_games[1].m_lives, 2);
            EXPECT_EQ(second.m_games[1].m_score, 1200);
        }),
        // A second profile, selected and deleted.
        click(512, 280),
        click(865, 264),
        type(L"Zed", true),
        check([&second](menu_screen&) { EXPECT_EQ(second.m_config->m_profiles.size(), 2u); }),
        click(397, 162 + 54),
        click(865, 383),
        check([&second](menu_screen&) { EXPECT_EQ(second.m_config->m_profiles.size(), 1u); }),
        click(865, 502),
        click(737, 627),
    };
    EXPECT_EQ(run(second), 0);
    EXPECT_TRUE(second.m_steps.empty()) << second.m_steps.size() << " steps left after " << second.m_games.size() << " games";

    app_config stored;
    ASSERT_TRUE(stored.read_file(config_stream().wstring()));
    ASSERT_EQ(stored.m_profiles.size(), 1u);
    EXPECT_EQ(stored.m_profiles[0].m_name, L"Tess");
    EXPECT_TRUE(stored.m_fixed_camera);
}

}  // namespace
