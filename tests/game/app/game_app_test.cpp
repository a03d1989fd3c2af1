#include "game/app/game_app.h"
#include "game/app/start_up.h"

#include "engine/core/logging.h"
#include "engine/core/paths.h"
#include "engine/core/virtual_file_system.h"
#include "engine/core/compat.h"
#include "platform/d3d9/null_backend.h"
#include "engine/audio/sound_device.h"
#include "tests/engine/render/log_capture.h"
#include "tests/game/app/app_files.h"
#include "tests/engine/render/null_device_fixture.h"
#include "platform/win32/backend.h"
#include "platform/win32/virtual_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes what the application asks of it; its second update quits.
struct recorded_run {
    std::vector<std::string> calls;
};

class recording_screen final : public screen {
public:
    recording_screen(recorded_run& run, std::int32_t id) : m_run(run) { log("make " + std::to_string(id)); }
    ~recording_screen() override { log("destroy"); }
    void enter(vask::time_stamp) override { log("enter"); }
    std::int32_t update(const vask::camera_matrices&, vask::time_stamp,
                        const std::vector<vask::mouse_event>&) override
    {
        log("update");
        return ++m_updates == 2 ? k_quit : k_stay;
    }
    void draw() override { log("draw"); }
    void on_event(std::int32_t code) override { log("event " + std::to_string(code)); }
    void on_mouse_move(std::int32_t, std::int32_t) override {}
    void on_mouse_button(std::int32_t, bool) override {}
    void on_char(wchar_t) override {}
    void on_key(std::uint32_t, bool) override {}

private:
    void log(const std::string& call) { m_run.calls.push_back(call); }
    recorded_run& m_run;
    int m_updates = 0;
};

// A run folder with its own language file and an empty per-user home; the null
// back-end with its default adapter.
class program_run : public ::testing::Test {
protected:
    void SetUp() override
    {
        win32::select_backend(win32::backend::k_null);
        d3d9::null::restore_default();
        m_old_cwd = fs::current_path();
        m_root = fs::temp_directory_path() / ("quillent_run_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        m_files.write_to(m_root / "run");
        fs::current_path(m_root / "run");
        ::setenv("XDG_DATA_HOME", (m_root / "home").c_str(), 1);
        // A window destroyed by an earlier test left its quit, which would end the loop at once.
        win32::msg m;
        while (win32::peek_message(m, nullptr, 0, 0, win32::k_pm_remove)) {
        }
    }

    void TearDown() override
    {
        fs::current_path(m_old_cwd);
        fs::remove_all(m_root);
        // The run switched every log off; the other tests of this program read logs.
        vask::set_log_level("*", vask::k_default_log_threshold);
        d3d9::null::restore_default();
    }

    int run(std::vector<std::wstring> extra = {})
    {
        std::vector<std::wstring> arguments{vask::module_file_name()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return guarded_main(arguments, [this](std::int32_t id, screen_services&) -> std::unique_ptr<screen> {
            return std::make_unique<recording_screen>(m_run, id);
        });
    }

    fs::path config_stream() const { return m_root / "home" / "Tolvex" / "Quillent" / "config.stream"; }

    // Read while the working folder is still the test's own.
    const app_testing::app_files m_files;
    fs::path m_old_cwd;
    fs::path m_root;
    recorded_run m_run;
};

std::string read_text(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One run with "log": the start-up's records in order, the first screen's life, a
// clean shut-down that saves the configuration.
TEST_F(program_run, starts_runs_the_first_frame_and_shuts_down_saving_the_configuration)
{
    const fs::path log = vask::utf16_to_utf8(vask::module_file_name()) + ".log";
    fs::remove(log);
    ASSERT_EQ(run({L"-log"}), 0);

    EXPECT_EQ(m_run.calls, (std::vector<std::string>{"make 1", "enter", "update", "update", "destroy"}));
    EXPECT_TRUE(fs::is_regular_file(config_stream()));

    const std::string text = read_text(log);
    std::size_t at = 0;
    for (const char* line : {"[debug] -------- Start ----------\n", "[game] Application data directory: ",
                             "[debug] desktop video mode: ", "[debug] WND rect: ",
                             "[debug] Current language layout: 0x4090409\n",
                             "[debug] load_stream: parsing 'config/achievement_config.sp'"}) {
        const std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " missing or out of order in:\n" << text;
        at = found;
    }
}

// Each graphics failure ends the run with its own text for the user and exit code 1;
// nothing is saved and no screen is made.
TEST_F(program_run, graphics_failures_are_fatal_with_the_language_file_texts)
{
    struct fatal_case {
        void (*script)(d3d9::null::setup&);
        const char* text;
    };
    const fatal_case cases[] = {
        {[](d3d9::null::setup& s) { s.m_direct3d_unavailable = true; }, "no graphics"},
        {[](d3d9::null::setup& s) { s.m_create_device_result = d3d9::k_err_not_available; },
         "Cannot create Direct3D9 device"},
    };
    for (const fatal_case& c : cases) {
        d3d9::null::restore_default();
        c.script(d3d9::null::current());
        ::testing::internal::CaptureStderr();
        const int rc = run();
        // A failed run leaves the file system to the process's end, which here goes on.
        vask::vfs::deinit();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, 1) << c.text;
        EXPECT_NE(err.find(c.text), std::string::npos) << err;
        EXPECT_TRUE(m_run.calls.empty()) << c.text;
        EXPECT_FALSE(fs::exists(config_stream())) << c.text;
    }
}

// A file the interface cannot do without ends the run like a graphics failure; the
// optional ones only log.
TEST_F(program_run, a_missing_required_file_is_fatal_and_optional_ones_are_not)
{
    fs::remove(m_root / "run" / "config" / "achievement_config.sp");
    ::testing::internal::CaptureStderr();
    const int rc = run();
    vask::vfs::deinit();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.find("Unable to load achievement_config config"), std::string::npos) << err;
    EXPECT_TRUE(m_run.calls.empty());

    // The run folder has no "preload.txt", "materials.sp", "start_pics.sp" or "data.pak".
    m_files.write_to(m_root / "run");
    win32::msg m;
    while (win32::peek_message(m, nullptr, 0, 0, win32::k_pm_remove)) {
    }
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(m_run.calls.empty());
}

bool any_line_has(const vask::testing::log_capture& capture, const std::string& text)
{
    for (const std::string& line : capture.m_lines) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// The switches "window", "fullscreen" and "nosound" over the default configuration,
// which says full screen: the device's mode, the flag saved at exit and the sound.
TEST_F(program_run, switches_choose_the_presentation_and_the_sound)
{
    struct switch_case {
        std::vector<std::wstring> switches;
        bool fullscreen_selected;
        bool saved_fullscreen;
        bool silent;
    };
    const switch_case cases[] = {
        {{}, true, true, false},
        {{L"-window"}, false, false, false},
        // A full-screen device of the windowed size, while the configuration stays windowed.
        {{L"-window", L"-fullscreen"}, true, false, false},
        {{L"-window", L"-nomusic", L"-nosound"}, false, false, true},
    };
    for (const switch_case& c : cases) {
        fs::remove(config_stream());
        const vask::testing::log_capture gfx("gfx");
        const vask::testing::log_capture sound("sound");
        std::vector<std::wstring> arguments{L"-log"};
        arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
        const std::size_t index = static_cast<std::size_t>(&c - cases);
        ASSERT_EQ(run(arguments), 0) << index;
        EXPECT_EQ(any_line_has(gfx, "Fullscreen selected: "), c.fullscreen_selected) << index;
        EXPECT_EQ(any_line_has(sound, "No sound device"), c.silent) << index;
        app_config saved;
        saved.m_fullscreen = !c.saved_fullscreen;
        saved.load(config_stream().wstring());
        EXPECT_EQ(saved.m_fullscreen, c.saved_fullscreen) << index;
    }
}

}  // namespace

namespace {

// A screen whose updates return the results scripted for its id, then 0.
class scripted_screen final : public screen {
public:
    scripted_screen(std::vector<std::string>& log, std::int32_t id, std::vector<std::int32_t> results)
        : m_log(log), m_id(std::to_string(id)), m_results(std::move(results))
    {
    }
    ~scripted_screen() override { m_log.push_back(m_id + " destroy"); }
    void enter(vask::time_stamp) override { m_log.push_back(m_id + " enter"); }
    std::int32_t update(const vask::camera_matrices&, vask::time_stamp,
                        const std::vector<vask::mouse_event>&) override
    {
        m_log.push_back(m_id + " update");
        if (m_next == m_results.size())
            return k_stay;
        return m_results[m_next++];
    }
    void draw() override { m_log.push_back(m_id + " draw"); }
    void on_event(std::int32_t code) override { m_log.push_back(m_id + " event " + std::to_string(code)); }
    void on_mouse_move(std::int32_t, std::int32_t) override {}
    void on_mouse_button(std::int32_t, bool) override {}
    void on_char(wchar_t) override {}
    void on_key(std::uint32_t, bool) override {}

private:
    std::vector<std::string>& m_log;
    std::string m_id;
    std::vector<std::int32_t> m_results;
    std::size_t m_next = 0;
};

class game_app_frames : public vask::testing::null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        m_mounted = std::make_unique<app_testing::mounted_app_files>(m_files);
    }
    void TearDown() override
    {
        null_device_fixture::TearDown();
        m_mounted.reset();
    }

    std::unique_ptr<game_app> make_app(std::vector<std::int32_t> menu_results)
    {
        make_device();
        m_options.m_config = std::make_unique<app_config>();
        return std::make_unique<game_app>(
            m_window->handle(), *m_device, m_sound, nullptr, m_options,
            [this, menu_results](std::int32_t id, screen_services&) -> std::unique_ptr<screen> {
                if (id == 3)
                    return nullptr;
                return std::make_unique<scripted_screen>(m_log, id,
                                                         id == 1 ? menu_results : std::vector<std::int32_t>{});
            });
    }

    app_testing::app_files m_files;
    std::unique_ptr<app_testing::mounted_app_files> m_mounted;
    vask::sound_device m_sound{nullptr};
    start_options m_options;
    std::vector<std::string> m_log;
};

// The first frame makes the first screen and draws nothing; later frames clear in
// the background colour, draw the screen and present.
TEST_F(game_app_frames, the_first_frame_makes_the_menu_and_later_frames_draw_it)
{
    std::unique_ptr<game_app> app = make_app({});
    app->on_idle();
    EXPECT_EQ(m_log, (std::vector<std::string>{"1 enter", "1 update"}));
    EXPECT_EQ(control().m_presents, 0u);

    app->on_idle();
    EXPECT_EQ(m_log.back(), "1 draw");
    ASSERT_EQ(control().m_clears.size(), 1u);
    EXPECT_EQ(control().m_clears[0].m_color, 0xFF306090u);
    EXPECT_EQ(control().m_clears[0].m_flags, d3d9::k_clear_target | d3d9::k_clear_zbuffer);
    EXPECT_EQ(control().m_presents, 1u);
    app.reset();
    EXPECT_EQ(m_log.back(), "1 destroy");
}

// What a frame does with each result of the screen's update.
TEST_F(game_app_frames, update_results_switch_quit_or_leave_no_screen)
{
    struct result_case {
        std::int32_t result;
        std::vector<std::string> second_frame;
        bool has_screen;
    };
    const result_case cases[] = {
        // A new screen is updated inside the switch and once more with the frame's events.
        {2, {"1 update", "1 destroy", "2 enter", "2 update", "2 update", "2 draw"}, true},
        // No screen for the id: nothing is updated twice, the frame still clears.
        {3, {"1 update", "1 destroy"}, false},
        // Quit: nothing is drawn.
        {-1, {"1 update"}, true},
    };
    for (const result_case& c : cases) {
        TearDown();
        SetUp();
        m_log.clear();
        // The first update, inside the switch, has its result ignored.
        std::unique_ptr<game_app> app = make_app({screen::k_stay, c.result});
        app->on_idle();
        m_log.clear();
        app->on_idle();
        EXPECT_EQ(m_log, c.second_frame) << c.result;
        EXPECT_EQ(app->current_screen() != nullptr, c.has_screen) << c.result;
        EXPECT_EQ(control().m_presents, c.result == -1 ? 0u : 1u) << c.result;
    }
}

// Losing activation sends 0 then 2; regaining it sends 1.
TEST_F(game_app_frames, activation_reaches_the_screen)
{
    std::unique_ptr<game_app> app = make_app({});
    app->on_idle();
    m_log.clear();
    app->on_window_message(vask::app_listener::k_activation, 0, 0);
    EXPECT_FALSE(app->window_active());
    app->on_window_message(vask::app_listener::k_activation, 1, 0);
    EXPECT_TRUE(app->window_active());
    EXPECT_EQ(m_log, (std::vector<std::string>{"1 event 0", "1 event 2", "1 event 1"}));
}

}  // namespace
