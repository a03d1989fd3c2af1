#include "game/app/game_app.h"
#include "game/app/start_up.h"

#include "engine/core/paths.h"
#include "engine/core/virtual_file_system.h"
#include "engine/core/compat.h"
#include "platform/d3d9/null_backend.h"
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
        fs::create_directories(m_root / "run" / "config");
        std::ofstream(m_root / "run" / "config" / "lang.sp")
            << "window_title \"Quillent\"\n"
               "err_cannot_create_direct3d9 \"no graphics\"\n"
               "err_cannot_create_main_window \"no window\"\n"
               "err_cannot_create_direct3ddevice \"no device\"\n";
        fs::current_path(m_root / "run");
        ::setenv("XDG_DATA_HOME", (m_root / "home").c_str(), 1);
    }

    void TearDown() override
    {
        fs::current_path(m_old_cwd);
        fs::remove_all(m_root);
        d3d9::null::restore_default();
    }

    int run(std::vector<std::wstring> extra = {})
    {
        std::vector<std::wstring> arguments{vask::module_file_name()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return guarded_main(arguments, [this](std::int32_t id) -> std::unique_ptr<screen> {
            return std::make_unique<recording_screen>(m_run, id);
        });
    }

    fs::path config_stream() const { return m_root / "home" / "Tolvex" / "Quillent" / "config.stream"; }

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
                             "[debug] desktop video mode: "}) {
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

}  // namespace
