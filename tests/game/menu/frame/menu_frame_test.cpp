// The menu over its moving scene on the real back-end, offscreen, from the game's
// own data: each page is drawn after its fade-in and kept as menu_<page>.png beside
// the test binary.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <unistd.h>

#include "game/menu/bench/menu_world.h"
#include "game/menu/menu_scene.h"
#include "tests/engine/render/real_device_fixture.h"

namespace {

constexpr int k_width = 640;
constexpr int k_height = 480;

// Owns the world and the menu built on its services. The order of lifetimes is device, world,
// menu, and teardown undoes it in reverse.
class menu_frame_test : public vask::testing::real_device_fixture {
protected:
    void SetUp() override
    {
        make(k_width, k_height);
        // The process id keeps test processes running at the same time out of each other's folder.
        m_folder = std::filesystem::path(::testing::TempDir()) / ("menu_frame_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        m_world = std::make_unique<menu_bench::menu_world>(*m_device, m_window->handle(), QUILLENT_RUN_DIR,
                                                           (m_folder / "config.stream").wstring());
        app_config& config = m_world->config();
        // Stored progress, achievements and scores give the pages something to show besides empty
        // lists.
        profile p;
        p.m_name = L"Tess";
        p.m_current_level = 9;
        p.m_max_level = {12, 3, 1};
        p.m_achievements = 0x2D5;
        config.m_profiles.push_back(p);
        config.m_active_profile = 0;
        config.insert_hiscore(L"Tess", 48200);
        config.insert_hiscore(L"Quill", 31050);
        m_world->settings().m_new_hiscore_row = 0;
    }

    void TearDown() override
    {
        // The menu uses the world's services and the world was made from the fixture's device, so
        // each goes before what it depends on.
        m_menu.reset();
        m_world.reset();
        std::filesystem::remove_all(m_folder);
        real_device_fixture::TearDown();
    }

    // Kept out of SetUp so that a test can change the settings before the menu is built.
    void make_menu(bool completed)
    {
        m_menu = std::make_unique<menu_screen>(m_world->services(), completed);
    }

    // A second of frames, then the frame drawn, read back and kept.
    frame shoot(const std::string& name)
    {
        for (int i = 0; i < 10; ++i) {
            // The clock carries on between shots, so a second shot of the same page is taken a
            // second further along the camera's flight.
            m_now += vask::k_one_second / 10;
            EXPECT_EQ(m_menu->update(m_camera, m_now, {}), 0);
        }
        m_menu->draw();
        frame f = read_back_buffer();
        // Saved before the caller checks the frame, so the picture is there to look at even when a
        // check fails.
        save_png(f, "menu_" + name + ".png");
        return f;
    }

    // Counts distinct colours in a sample, to tell a drawn page from a blank one. The step of 97
    // shares no factor with the width of 640, so samples drift across the columns; the mask drops
    // alpha, so it cannot add colours.
    static std::size_t colours(const frame& f)
    {
        std::set<std::uint32_t> seen;
        for (std::size_t i = 0; i < f.m_argb.size(); i += 97)
            seen.insert(f.m_argb[i] & 0xFFFFFFu);
        return seen.size();
    }

    std::filesystem::path m_folder;
    std::unique_ptr<menu_bench::menu_world> m_world;
    std::unique_ptr<menu_screen> m_menu;
    vask::camera_matrices m_camera;
    vask::time_stamp m_now = 50 * vask::k_one_second;
};

TEST_F(menu_frame_test, every_page_draws_over_the_scene_from_the_game_data)
{
    make_menu(false);
    // Entered with the same clock that shoot advances, so the first update comes a tenth of a
    // second later.
    m_menu->enter(m_now);
    const frame main = shoot("main");
    EXPECT_GT(colours(main), 20u);

    // The camera flies: a later frame of the main page differs.
    const frame later = shoot("main_later");
    EXPECT_NE(main.m_argb, later.m_argb);

    struct page {
        std::int32_t id;
        const char* name;
    };
    for (const page& p : {page{menu_screen::k_levels, "levels"}, page{menu_screen::k_scores, "scores"},
                          page{menu_screen::k_options, "options"}, page{menu_screen::k_awards, "awards"},
                          page{menu_screen::k_help, "help"}}) {
        // The page is set directly, without clicks, so this test does not depend on where the
        // buttons are.
        m_menu->apply_page(p.id);
        const frame f = shoot(p.name);
        EXPECT_GT(colours(f), 4u) << p.name;
        EXPECT_NE(f.m_argb, main.m_argb) << p.name;
    }
}

TEST_F(menu_frame_test, the_completion_page_shows_its_own_scene_and_character)
{
    // The flag is set before the menu is built, and the page applied before enter, so the menu is
    // entered with the completion page already chosen.
    m_world->settings().m_show_completion = true;
    make_menu(true);
    m_menu->apply_page(menu_screen::k_completion);
    m_menu->enter(m_now);
    ASSERT_NE(m_menu->completion(), nullptr);
    const frame f = shoot("completion");
    EXPECT_GT(colours(f), 20u);
}

}  // namespace
