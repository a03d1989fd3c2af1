#pragma once

// A menu on the null back-end over the UI context of files held in memory: the menu
// atlas, two small levels of walls only, the camera entries and the arena's own
// configuration from the game's folder. Frames advance a tenth of a second; clicks
// are scripted mouse records.

#include "engine/core/string_table.h"
#include "game/menu/menu_screen.h"
#include "game/store/app_config.h"
#include "game/store/session_settings.h"
#include "tests/game/menu/menu_script.h"
#include "tests/game/ui/ui_context_fixture.h"
#include "tests/game/world/world_test_support.h"
#include "tools/level_writer/level_writer.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace menu_test {

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string level_bytes()
{
    arena_desc level;
    level.m_outlines.push_back({{{-8, -6}, {-8, 8}, {8, 8}, {8, -6}}});
    const std::vector<std::uint8_t> bytes = arena_desc_bytes(level);
    return {bytes.begin(), bytes.end()};
}

class menu_fixture : public vask::testing::ui_context_fixture {
protected:
    static constexpr vask::time_stamp k_frame = vask::k_one_second / 10;

    void SetUp() override
    {
        ui_context_fixture::SetUp();
        const std::filesystem::path config = QUILLENT_CONFIG_DIR;
        for (const char* name : {"arena_config.sp", "bonus_carriers.sp", "projectile_config.sp"})
            m_files[L"config/" + vask::widen(name)] = read_file(config / name);
        m_files[L"data/atlas/menu_gui.tai"] = "mmStart\tsheet, 0, 2D, 0, 0, 0, 0.5, 0.5\n";
        m_files[L"data/level/menuBackground.lev"] = level_bytes();
        m_files[L"data/level/menuGameFinished.lev"] = level_bytes();
        m_files[L"config/camera_config.sp"] =
            "menu_camera { fov 40 path ((0, 0, 10, -20, 0, 0, 0, 0), (4, 10, 10, -20, 0, 0, 0, 0)) }\n"
            "game_complete_camera { path ((0, 0, 5, -10, 0, 0, 0, 0), (2, 1, 5, -10, 0, 0, 0, 0)) }\n";
        m_files[L"config/help_section.sp"] = "P1 { t { text_id \"known\" } } P2 { } _z { }";
        vask::string_table::add(L"main_welcome_1", L"A%s");
        m_folder = std::filesystem::path(::testing::TempDir()) / ("menu_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        m_settings.m_config_path = (m_folder / "config.stream").wstring();
        make_context();
    }

    void TearDown() override
    {
        m_menu.reset();
        std::filesystem::remove_all(m_folder);
        ui_context_fixture::TearDown();
    }

    // One profile named "Ann" (active) unless told otherwise; a first page is
    // applied before the menu is entered, as the application does after a game.
    menu_screen& make_menu(bool with_profile = true, bool completed = false, std::int32_t first_page = 0)
    {
        if (with_profile && m_config.m_profiles.empty()) {
            profile p;
            p.m_name = L"Ann";
            m_config.m_profiles.push_back(p);
            m_config.m_active_profile = 0;
        }
        menu_services services;
        services.m_device = m_device.get();
        services.m_textures = m_textures.get();
        services.m_models = m_meshes.get();
        services.m_materials = m_materials.get();
        services.m_world = &m_world;
        services.m_ui = m_context.get();
        services.m_settings = &m_settings;
        services.m_music = m_music;
        services.m_sound_device = m_sound_device;
        m_menu = std::make_unique<menu_screen>(services, completed);
        if (first_page != 0)
            m_menu->apply_page(first_page);
        m_menu->enter(m_now);
        settle();
        return *m_menu;
    }

    std::int32_t frame(const std::vector<vask::mouse_event>& records = {})
    {
        m_now += k_frame;
        return m_menu->update(m_camera, m_now, records);
    }

    std::int32_t click(std::int32_t x, std::int32_t y) { return frame(menu_script::click_at(m_context->gui(), x, y)); }

    // Frames until no page change is pending and the view has faded in.
    void settle()
    {
        for (int i = 0; i < 30 && (m_menu->next_page() != 0 || !m_menu->fade().faded_in()); ++i)
            frame();
    }

    void type(const std::wstring& text)
    {
        for (wchar_t c : text)
            m_menu->on_char(c);
    }

    profile& active() { return m_config.active_profile(); }

    world_test::services m_world;
    vask::resource_cache<vask::streaming_sound>* m_music = nullptr;
    vask::sound_device* m_sound_device = nullptr;
    app_config m_config;
    session_settings m_settings{&m_config, L""};
    std::filesystem::path m_folder;
    vask::camera_matrices m_camera;
    vask::time_stamp m_now = 100 * vask::k_one_second;
    std::unique_ptr<menu_screen> m_menu;
};

}  // namespace menu_test
