/*
 * Drives a game_app on a null device and records what it does to its screens. A test first changes
 * m_files, m_results or m_options, then calls make_app, which mounts the files and builds the
 * device and the application, and then run_to_first_screen. The application asks the maker for
 * screens; each request is kept in m_made, and each screen appends its calls to the shared m_log.
 * The scripted results are what a screen's updates return to the application.
 */
#pragma once

// An application on the null back-end over the files of "fixtures/run" (tests add
// their own), with screens that write every call into one log and quit or switch
// as a test scripts them.

#include "engine/audio/sound_device.h"
#include "engine/core/resource_cache.h"
#include "game/app/game_app.h"
#include "game/app/start_up.h"
#include "game/store/app_config.h"
#include "game/store/session_settings.h"
#include "tests/engine/render/null_device_fixture.h"
#include "tests/game/app/app_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace app_testing {

class logging_screen final : public screen {
public:
    // The id becomes a prefix, so screen 1 logs "1 enter" and the calls of several screens stay
    // apart in one log. The log is held by reference and must outlive the screen, whose destructor
    // writes to it.
    logging_screen(std::vector<std::string>& log, std::int32_t id, std::vector<std::int32_t> results)
        : m_log(log), m_id(std::to_string(id) + " "), m_results(std::move(results))
    {
    }
    ~logging_screen() override { add("destroy"); }
    void enter(vask::time_stamp) override { add("enter"); }
    std::int32_t update(const vask::camera_matrices&, vask::time_stamp,
                        const std::vector<vask::mouse_event>&) override
    {
        add("update");
        // Each update gives the next scripted result; once they run out, or with none, the screen
        // stays.
        return m_next < m_results.size() ? m_results[m_next++] : k_stay;
    }
    void draw() override { add("draw"); }
    void on_event(std::int32_t code) override { add("event " + std::to_string(code)); }
    void on_mouse_move(std::int32_t dx, std::int32_t dy) override
    {
        add("move " + std::to_string(dx) + " " + std::to_string(dy));
    }
    void on_mouse_button(std::int32_t button, bool pressed) override
    {
        add("button " + std::to_string(button) + (pressed ? " down" : " up"));
    }
    void on_char(wchar_t c) override { add("char " + std::to_string(static_cast<int>(c))); }
    void on_key(std::uint32_t virtual_key, bool down) override
    {
        add("key " + std::to_string(virtual_key) + (down ? " down" : " up"));
    }

private:
    void add(const std::string& call) { m_log.push_back(m_id + call); }

    std::vector<std::string>& m_log;
    std::string m_id;
    std::vector<std::int32_t> m_results;
    std::size_t m_next = 0;
};

// What the maker was handed when it made a screen.
struct made_screen {
    std::int32_t m_id = 0;
    std::wstring m_level_name;
    const vask::camera_matrices* m_matrices = nullptr;
    std::int32_t m_menu_page = 0;
};

class app_fixture : public vask::testing::null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        m_options = start_options{};
        m_options.m_config = std::make_unique<app_config>();
        m_options.m_config_path = (std::filesystem::temp_directory_path() /
                                   ("quillent_app_config_" + std::to_string(::getpid()) + ".stream"))
                                      .wstring();
    }
    void TearDown() override
    {
        // The application goes first: it was built on the device, and its screens still log as
        // they are destroyed. The mount is dropped only after the device.
        m_app.reset();
        null_device_fixture::TearDown();
        m_mounted.reset();
        std::filesystem::remove(m_options.m_config_path);
        // The preload flag is not part of the application, so it is cleared here for the next
        // test.
        vask::set_preload_finished(false);
    }

    // Mounts the files (with the test's additions) and makes the application.
    game_app& make_app()
    {
        m_mounted = std::make_unique<mounted_app_files>(m_files);
        make_device();
        const screen_maker maker = [this](std::int32_t id, screen_services& services) -> std::unique_ptr<screen> {
            m_made.push_back({id, services.m_level.m_level_name, services.m_level.m_matrices,
                              menu_opening_page(services.m_settings)});
            // Id 3 acts as a screen that cannot be made; the request is already in m_made by then.
            if (id == 3)
                return nullptr;
            // A test that set no results for this id gets an empty list here, so the screen stays.
            return std::make_unique<logging_screen>(m_log, id, m_results[id]);
        };
        m_app = std::make_unique<game_app>(m_window->handle(), *m_device, m_sound, nullptr, m_options, maker);
        return *m_app;
    }

    // Frames until the first screen is made (start pictures and preloading).
    void run_to_first_screen()
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_app->preload_index() != -1 && std::chrono::steady_clock::now() < give_up)
            m_app->on_idle();
        // A fatal assertion leaves only this helper; the test that called it goes on.
        ASSERT_EQ(m_app->preload_index(), -1);
    }

    app_files m_files;
    std::unique_ptr<mounted_app_files> m_mounted;
    vask::sound_device m_sound{nullptr};
    start_options m_options;
    std::vector<std::string> m_log;
    std::map<std::int32_t, std::vector<std::int32_t>> m_results;
    std::vector<made_screen> m_made;
    std::unique_ptr<game_app> m_app;
};

}  // namespace app_testing
