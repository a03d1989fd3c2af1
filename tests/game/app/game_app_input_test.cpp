/*
 * Tests how the application turns keys and mouse events into screen calls, camera drags and
 * screenshots, with frame timing and character filtering checked on their own. The tests of screen
 * calls follow one path: make_app, run_to_first_screen, clear the log, send input, then compare
 * what the screen logged. Drags are seen through debug log lines and the camera's position. The
 * screenshot tests work in temporary folders, and one fixture points the global vask::exe_folder
 * at its own.
 */
#include "tests/game/app/app_fixture.h"

#include "engine/core/paths.h"
#include "platform/win32/key_state.h"
#include "platform/win32/virtual_keys.h"
#include "tests/engine/render/log_capture.h"

#include <stb_image.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using app_testing::app_fixture;
using vask::mouse_event;

TEST(character_filter, passes_what_the_fonts_draw)
{
    struct char_case {
        wchar_t c;
        bool accepted;
    };
    // The cases sit on both sides of each limit: 0x7E passes and 0x7F does not. Of the Cyrillic
    // letters, both ends of the run 0x0410 to 0x044F pass, as do 0x0401 and 0x0451 outside it,
    // while 0x0400, 0x0450 and 0x0452 are refused.
    const char_case cases[] = {
        {L'a', true},     {L'\b', true},    {0x7E, true},     {0x7F, false},   {0xE9, false},
        {0x0400, false},  {0x0401, true},   {0x0410, true},   {0x044F, true},  {0x0450, false},
        {0x0451, true},   {0x0452, false},  {0x20AC, false},
    };
    for (const char_case& c : cases)
        EXPECT_EQ(is_accepted_character(c.c), c.accepted) << std::hex << static_cast<int>(c.c);
}

// Keys reach the screen, a press with the characters it types; Print Screen asks
// for a screenshot when released; Escape cuts the start pictures short.
TEST_F(app_fixture, keys_reach_the_screen_with_their_characters)
{
    m_files.m_files["config/start_pics.sp"] = "logo { fadein_len 0.001 fadeout_len 0.001 show_len 100 }\n";
    game_app& app = make_app();
    app.on_idle();
    ASSERT_TRUE(app.start_pictures_running());
    app.on_key(static_cast<std::uint32_t>(win32::k_vk_escape), 0, true);
    // Escape does not end the pictures within the call; they finish during the frames that follow.
    EXPECT_TRUE(app.start_pictures_running());
    run_to_first_screen();
    EXPECT_FALSE(app.start_pictures_running());
    m_log.clear();

    // The lparam carries scan code 0x1E and a repeat count of 1; the release below also has the
    // two top bits set, as Windows sends them. The press gives "char 97", a small a, since no
    // Shift is held.
    app.on_key('A', 0x1E0001, true);
    app.on_key('A', static_cast<win32::lparam>(0xC01E0001u), false);
    app.on_key(static_cast<std::uint32_t>(win32::k_vk_snapshot), 0, true);
    EXPECT_FALSE(app.screenshot_requested());
    app.on_key(static_cast<std::uint32_t>(win32::k_vk_snapshot), 0, false);
    EXPECT_TRUE(app.screenshot_requested());
    EXPECT_EQ(m_log, (std::vector<std::string>{"1 key 65 down", "1 char 97", "1 key 65 up", "1 key 44 down",
                                               "1 key 44 up"}));
}

// The mouse reader's events as the screen and the camera drag get them.
TEST_F(app_fixture, mouse_events_reach_the_screen_one_button_event_at_a_time)
{
    struct mouse_case {
        const char* name;
        std::vector<mouse_event> events;
        bool ctrl;
        std::vector<std::string> calls;
        std::vector<std::string> drags;
    };
    const auto button = [](std::int32_t index, bool down) {
        // The high 16 bits hold the button index and 0x80 means pressed, so button 1 down is
        // 0x10080. The screen counts from one and logs it as button 2.
        return mouse_event{(index << 16) | (down ? 0x80 : 0), mouse_event::k_button};
    };
    const mouse_event x5{5, mouse_event::k_x};
    const mouse_event y3{-3, mouse_event::k_y};
    const mouse_event wheel{120, mouse_event::k_wheel};
    // Movement is summed over the whole batch: in the second case the x counts 5 and 5 give one
    // move of 10, logged after the button event that lies between them.
    const mouse_case cases[] = {
        {"a click within one frame gives two calls in order",
         {button(0, true), button(0, false)}, false, {"1 button 1 down", "1 button 1 up"}, {"Accept drag"}},
        {"movement before a button is applied first; the move gets raw counts",
         {x5, y3, button(1, true), x5},
         false,
         {"1 button 2 down", "1 move 10 -3"},
         {"Begin drag (1)", "Drag started"}},
        {"the right button with Ctrl dollies", {button(1, true)}, true, {"1 button 2 down"}, {"Begin drag (2)"}},
        {"the left button turns only with Ctrl", {button(0, true)}, true, {"1 button 1 down"}, {"Begin drag (0)"}},
        {"the left button alone drags nothing", {button(0, true)}, false, {"1 button 1 down"}, {}},
        {"buttons past the fourth are ignored", {button(4, true), button(7, true)}, false, {}, {}},
        {"the wheel alone is a move without x or y", {wheel}, false, {"1 move 0 0"}, {}},
    };
    for (const mouse_case& c : cases) {
        // Rebuilds the fixture by hand so that no drag or camera state passes from case to case;
        // the framework tears down the last one.
        TearDown();
        SetUp();
        make_app();
        run_to_first_screen();
        m_log.clear();
        // The Ctrl state lives outside the application, so it is set just for this dispatch and
        // cleared after it.
        win32::note_key_event(win32::k_vk_control, c.ctrl);
        const vask::testing::log_capture debug("debug");
        m_app->dispatch_mouse(c.events);
        win32::note_key_event(win32::k_vk_control, false);
        EXPECT_EQ(m_log, c.calls) << c.name;
        std::vector<std::string> drags;
        for (const std::string& line : debug.m_lines) {
            // Searching back from position 0 tests for a prefix. The line is cut after the
            // bracket, so only the drag kind is compared and the rest of the text may vary.
            if (line.rfind("Begin drag (", 0) == 0)
                drags.push_back(line.substr(0, line.find(')') + 1));
            for (const char* kind : {"Drag started", "Accept drag"}) {
                if (line.rfind(kind, 0) == 0)
                    drags.push_back(kind);
            }
        }
        EXPECT_EQ(drags, c.drags) << c.name;
    }
}

// A drag moves the application camera from where it stood when the button went down.
TEST_F(app_fixture, a_right_button_drag_pans_the_camera)
{
    make_app();
    run_to_first_screen();
    const d3dx::vector3 start = m_app->app_camera().position();
    m_app->dispatch_mouse({{1 << 16 | 0x80, mouse_event::k_button}});
    // The first move after the press is where the drag starts.
    m_app->dispatch_mouse({{30, mouse_event::k_x}});
    m_app->dispatch_mouse({{30, mouse_event::k_x}});
    m_app->dispatch_mouse({{1 << 16, mouse_event::k_button}});
    const d3dx::vector3 end = m_app->app_camera().position();
    // Of the 60 counts sent, the first 30 only set the starting point; the other 30 move the
    // camera by -1 along x.
    EXPECT_NEAR(end.x - start.x, -1.0f, 1e-5f);
    EXPECT_NEAR(end.y - start.y, 0.0f, 1e-5f);
    EXPECT_NEAR(end.z - start.z, 0.0f, 1e-5f);
}

class screenshot_folder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("quillent_shots_" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    fs::path m_folder;
};

// Only names that hold a number after the prefix count, by their value, so a used
// number is never given again.
TEST_F(screenshot_folder, the_next_number_is_one_above_the_largest_in_use)
{
    struct numbering_case {
        std::vector<std::string> files;
        std::int32_t next;
    };
    // Numbers compare by value, so 100000 beats 99999 and gives 100001. In the fifth case 00009x
    // is no number, but the copy's 5 counts although the prefix is not at the start of the name,
    // hence 6. The last number does not fit in 32 bits and is passed over.
    const numbering_case cases[] = {
        {{}, 1},
        {{"quillent_ss00007.png", "quillent_ss00012.png", "other.png"}, 13},
        {{"quillent_ss00001.png", "quillent_ss_old.png", "quillent_ssabcde.png"}, 2},
        {{"quillent_ss99999.png", "quillent_ss100000.png"}, 100001},
        {{"quillent_ss00004.png", "quillent_ss00009x.png", "copy of quillent_ss00005.png"}, 6},
        {{"quillent_ss12345678901.png"}, 1},
    };
    for (const numbering_case& c : cases) {
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        for (const std::string& name : c.files)
            std::ofstream(m_folder / name) << "x";
        EXPECT_EQ(next_screenshot_number(m_folder.wstring() + L"/"), c.next) << testing::PrintToString(c.files);
    }
    EXPECT_EQ(next_screenshot_number((m_folder / "missing/").wstring()), 1);
}

class app_with_screenshots : public app_fixture {
protected:
    void SetUp() override
    {
        app_fixture::SetUp();
        m_exe = fs::temp_directory_path() / ("quillent_exe_" + std::to_string(::getpid()));
        fs::remove_all(m_exe);
        fs::create_directories(m_exe);
        // The folder is a global, so the old value is kept and put back in TearDown; otherwise
        // later tests would use a deleted folder. The new value ends in a slash because names are
        // appended straight to it.
        m_old_exe_folder = vask::exe_folder;
        vask::exe_folder = m_exe.wstring() + L"/";
    }
    void TearDown() override
    {
        vask::exe_folder = m_old_exe_folder;
        fs::remove_all(m_exe);
        app_fixture::TearDown();
    }
    // Releasing Print Screen only records the request; the on_idle that follows saves the picture.
    void shoot()
    {
        m_app->on_key(static_cast<std::uint32_t>(win32::k_vk_snapshot), 0, false);
        m_app->on_idle();
    }
    fs::path m_exe;
    std::wstring m_old_exe_folder;
};

// Print Screen writes the frame as the next PNG under the program's folder and says
// so for two seconds; a folder that cannot hold screenshots only changes the message.
TEST_F(app_with_screenshots, print_screen_saves_numbered_pngs_and_tells_the_player)
{
    make_app();
    run_to_first_screen();
    shoot();
    shoot();
    const fs::path first = m_exe / "screenshots" / "quillent_ss00001.png";
    const fs::path second = m_exe / "screenshots" / "quillent_ss00002.png";
    ASSERT_TRUE(fs::is_regular_file(first));
    ASSERT_TRUE(fs::is_regular_file(second));
    int w = 0;
    int h = 0;
    int n = 0;
    stbi_uc* pixels = stbi_load(second.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    stbi_image_free(pixels);
    EXPECT_FALSE(m_app->screenshot_requested());
    EXPECT_EQ(m_app->message_text(), L"Screenshot saved: " + vask::to_backslashes(second.wstring()));
    // Two seconds plus the time the saving took.
    EXPECT_GT(m_app->message_seconds(), 2.0f);

    fs::remove_all(m_exe / "screenshots");
    std::ofstream(m_exe / "screenshots") << "not a folder";
    shoot();
    EXPECT_EQ(m_app->message_text(),
              L"Unable to access directory to save screenshots: " + m_exe.wstring() + L"/screenshots/");
}

TEST(frame_statistics, report_once_a_second_from_the_first_running_frame)
{
    frame_statistics s;
    s.update(3 * vask::k_one_second);
    EXPECT_DOUBLE_EQ(s.m_frames_per_second, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(s.m_mean_frame_time, 3.0);
    // The first update counted one frame over the three seconds from time zero. These frames come
    // at 3.25, 3.5, 3.75 and 4.0 seconds; the last completes a second, so 4 frames are reported
    // with a mean of 0.25.
    for (int i = 1; i <= 4; ++i)
        s.update(3 * vask::k_one_second + i * vask::k_one_second / 4);
    EXPECT_DOUBLE_EQ(s.m_frames_per_second, 4.0);
    EXPECT_DOUBLE_EQ(s.m_mean_frame_time, 0.25);
    // Only half a second after the last report, so the figures stay and the frame is just counted.
    s.update(4 * vask::k_one_second + vask::k_one_second / 2);
    EXPECT_DOUBLE_EQ(s.m_frames_per_second, 4.0);
    EXPECT_EQ(s.m_frames, 1);
}

}  // namespace
