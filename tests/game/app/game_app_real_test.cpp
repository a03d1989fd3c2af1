#include "game/app/game_app.h"
#include "game/app/start_up.h"

#include "engine/audio/sound_device.h"
#include "engine/core/logging.h"
#include "engine/core/paths.h"
#include "engine/core/resource_cache.h"
#include "platform/win32/backend.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/virtual_keys.h"
#include "tests/engine/render/real_device_fixture.h"
#include "tests/game/app/app_files.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using game_app_real = vask::testing::real_device_fixture;

// On the real back-end the running frame clears the whole back buffer to the
// background colour behind the blank screen.
TEST_F(game_app_real, a_running_frame_shows_the_background_colour)
{
    const app_testing::mounted_app_files files{app_testing::app_files()};
    vask::sound_device silent(nullptr);
    start_options options;
    options.m_config = std::make_unique<app_config>();
    game_app app(m_window->handle(), *m_device, silent, nullptr, options, make_blank_screen);
    app.on_idle();
    ASSERT_NE(app.current_screen(), nullptr);
    app.on_idle();

    const frame f = read_back_buffer();
    save_png(f, "game_app_running_frame.png");
    ASSERT_EQ(f.m_argb.size(), 160u * 120u);
    for (std::size_t i : {std::size_t{0}, f.m_argb.size() / 2, f.m_argb.size() - 1})
        EXPECT_EQ(f.m_argb[i] & 0xFFFFFF, 0x306090u) << i;
    vask::set_preload_finished(false);
}

struct image {
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_rgb;  // 0xRRGGBB, top row first

    // Pixels in the rectangle that are not the background colour.
    int marked(int left, int top, int right, int bottom) const
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += m_rgb[static_cast<std::size_t>(y * m_width + x)] != 0x306090u ? 1 : 0;
        return n;
    }
};

image load_png(const fs::path& path)
{
    image out;
    int channels = 0;
    stbi_uc* pixels = stbi_load(path.string().c_str(), &out.m_width, &out.m_height, &channels, 3);
    if (!pixels)
        return out;
    for (int i = 0; i < out.m_width * out.m_height; ++i)
        out.m_rgb.push_back(std::uint32_t{pixels[3 * i]} << 16 | std::uint32_t{pixels[3 * i + 1]} << 8 |
                            pixels[3 * i + 2]);
    stbi_image_free(pixels);
    return out;
}

// Print Screen on the real back-end: the PNG holds the frame as shown, with the
// frame-time text at the top right; the next one also holds the message that the
// first was saved.
class game_app_real_screenshot : public vask::testing::real_device_fixture {
protected:
    void SetUp() override { make(640, 480); }
};

TEST_F(game_app_real_screenshot, holds_the_frame_time_text_and_the_message)
{
    const fs::path exe = fs::temp_directory_path() / ("quillent_real_exe_" + std::to_string(::getpid()));
    fs::remove_all(exe);
    const std::wstring old_exe_folder = vask::exe_folder;
    vask::exe_folder = exe.wstring() + L"/";
    show_frame_time = true;
    {
        const app_testing::mounted_app_files files{app_testing::app_files()};
        vask::sound_device silent(nullptr);
        start_options options;
        options.m_config = std::make_unique<app_config>();
        game_app app(m_window->handle(), *m_device, silent, nullptr, options, make_blank_screen);
        for (int i = 0; i < 3; ++i)
            app.on_idle();
        app.on_key(static_cast<std::uint32_t>(win32::k_vk_snapshot), 0, false);
        app.on_idle();
        app.on_idle();
        app.on_key(static_cast<std::uint32_t>(win32::k_vk_snapshot), 0, false);
        app.on_idle();
    }
    show_frame_time = false;
    vask::exe_folder = old_exe_folder;
    vask::set_preload_finished(false);

    const image first = load_png(exe / "screenshots" / "quillent_ss00001.png");
    const image second = load_png(exe / "screenshots" / "quillent_ss00002.png");
    for (const char* name : {"quillent_ss00001.png", "quillent_ss00002.png"})
        fs::copy_file(exe / "screenshots" / name,
                      fs::path(QUILLENT_TEST_OUTPUT_DIR) / ("game_app_real_" + std::string(name)),
                      fs::copy_options::overwrite_existing);
    fs::remove_all(exe);
    ASSERT_EQ(first.m_width, 640);
    ASSERT_EQ(first.m_height, 480);
    ASSERT_EQ(second.m_width, 640);
    // The background, the frame-time text in the top right corner, no message yet.
    EXPECT_EQ(first.m_rgb[240 * 640 + 320], 0x306090u);
    EXPECT_GT(first.marked(500, 0, 640, 24), 20);
    EXPECT_EQ(first.marked(0, 0, 400, 24), 0);
    // The message of the first shot, from the top left corner.
    EXPECT_GT(second.marked(0, 0, 400, 24), 50);
}

std::string png_of(std::uint32_t rgb)
{
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 8 * 8; ++i)
        pixels.insert(pixels.end(), {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                     static_cast<std::uint8_t>(rgb), 0xFF});
    std::string file;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<char*>(data), static_cast<std::size_t>(size));
    };
    stbi_write_png_to_func(append, &file, 8, 8, 4, pixels.data(), 8 * 4);
    return file;
}

// The loading screen of a list of 20 entries: white, the logo, and over its foot
// one dot after the first entry, ten after the last. The effect is the game's own, read from the
// source tree's "shader" folder.
TEST_F(game_app_real_screenshot, the_loading_screen_shows_the_logo_and_the_dots)
{
    app_testing::app_files files;
    files.m_files["data/texture/logo/loadingScreen.png"] = png_of(0xE08020);
    files.m_files["data/texture/sheet.png"] = png_of(0x2040C0);
    std::string list;
    for (int i = 0; i < 20; ++i)
        list += "t pad/" + std::to_string(i) + "\n";
    files.m_files["config/preload.txt"] = list;
    const fs::path shader = fs::canonical("../../../shader");
    const app_testing::mounted_app_files mounted{files};
    const fs::path old_cwd = fs::current_path();
    fs::create_directory_symlink(shader, mounted.folder() / "shader");
    fs::current_path(mounted.folder());
    {
        vask::sound_device silent(nullptr);
        start_options options;
        options.m_config = std::make_unique<app_config>();
        game_app app(m_window->handle(), *m_device, silent, nullptr, options, make_blank_screen);
        const auto drawn_after = [&](int entries) {
            while (app.preload_index() < entries - 1)
                app.on_idle();
            // Past the 0.05 s between two loading screens.
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            app.on_idle();
            return read_back_buffer();
        };
        const frame first = drawn_after(1);
        const frame last = drawn_after(20);
        save_png(first, "game_app_loading_first.png");
        save_png(last, "game_app_loading_last.png");
        // 640 x 480 of the 1024 x 768 layout: the logo at (160, 80) 320 x 320, dot i at
        // (163 + 31.25 i, 350) about 31 x 31.
        const auto at = [](const frame& f, int x, int y) {
            return f.m_argb[static_cast<std::size_t>(y * 640 + x)] & 0xFFFFFFu;
        };
        for (const frame* f : {&first, &last}) {
            EXPECT_EQ(at(*f, 20, 20), 0xFFFFFFu);
            EXPECT_EQ(at(*f, 320, 240), 0xE08020u);
        }
        for (int i = 0; i < 10; ++i) {
            const int x = 163 + i * 125 / 4 + 15;
            EXPECT_EQ(at(first, x, 365), i < 1 ? 0x2040C0u : 0xE08020u) << i;
            EXPECT_EQ(at(last, x, 365), 0x2040C0u) << i;
        }
    }
    fs::current_path(old_cwd);
    vask::set_preload_finished(false);
}

// The program's start-up on the real back-end, offscreen, reaches the first running
// frame and shuts down in order.
TEST(game_app_real_start_up, reaches_the_first_running_frame)
{
    const fs::path root = fs::temp_directory_path() / ("quillent_real_run_" + std::to_string(::getpid()));
    fs::remove_all(root);
    app_testing::app_files().write_to(root / "run");
    const fs::path old_cwd = fs::current_path();
    fs::current_path(root / "run");
    ::setenv("XDG_DATA_HOME", (root / "home").c_str(), 1);
    win32::select_backend(win32::backend::k_real);

    std::vector<std::string> calls;
    struct quitting_screen final : screen {
        explicit quitting_screen(std::vector<std::string>& calls) : m_calls(calls) {}
        void enter(vask::time_stamp) override { m_calls.push_back("enter"); }
        std::int32_t update(const vask::camera_matrices&, vask::time_stamp,
                            const std::vector<vask::mouse_event>&) override
        {
            m_calls.push_back("update");
            return m_calls.size() == 3 ? k_quit : k_stay;
        }
        void draw() override { m_calls.push_back("draw"); }
        void on_event(std::int32_t) override {}
        void on_mouse_move(std::int32_t, std::int32_t) override {}
        void on_mouse_button(std::int32_t, bool) override {}
        void on_char(wchar_t) override {}
        void on_key(std::uint32_t, bool) override {}
        std::vector<std::string>& m_calls;
    };
    const std::vector<std::wstring> arguments{vask::module_file_name(), L"-window"};
    const int rc = guarded_main(arguments, [&calls](std::int32_t, screen_services&) -> std::unique_ptr<screen> {
        return std::make_unique<quitting_screen>(calls);
    });
    vask::set_log_level("*", vask::k_default_log_threshold);
    vask::set_preload_finished(false);
    win32::msg m;
    while (win32::peek_message(m, nullptr, 0, 0, win32::k_pm_remove)) {
    }
    win32::select_backend(win32::backend::k_null);
    fs::current_path(old_cwd);
    fs::remove_all(root);

    EXPECT_EQ(rc, 0);
    // Made by the last preloading frame, then the first running frame's update quits.
    EXPECT_EQ(calls, (std::vector<std::string>{"enter", "update", "update"}));
}

}  // namespace
