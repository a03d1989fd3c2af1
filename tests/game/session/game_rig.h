#pragma once

// What the application lends a game screen, made from the game's data in the build's
// run folder on a device of either back-end: the file system, the language texts, the
// resource manager with a silent sound device, materials, particle effects, the UI
// context, a configuration with one profile and the session settings. The tests and
// the benchmark share it.

#include "engine/audio/sound_device.h"
#include "engine/core/compat.h"
#include "engine/core/log_channels.h"
#include "engine/core/logging.h"
#include "engine/core/string_convert.h"
#include "engine/render/dx9_device.h"
#include "engine/render/material.h"
#include "engine/render/particle_effect_manager.h"
#include "engine/render/resource_manager.h"
#include "engine/render/skin_mesh_loader.h"
#include "game/session/game_screen.h"
#include "game/store/app_config.h"
#include "game/store/session_settings.h"
#include "game/ui/igui_context.h"
#include "game/ui/ui_context.h"
#include "tests/support/run_folder_resources.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace session_test {

// Every line logged on a channel while it lives.
class channel_lines {
public:
    explicit channel_lines(const char* channel)
    {
        vask::flush_log_cache();
        m_rule = vask::log_manager::instance().add_appender(
            channel, [this](const std::string&, const std::string& m) { m_lines.push_back(m); }, "session_test", 0);
    }
    ~channel_lines() { vask::log_manager::instance().remove_rule(m_rule); }
    channel_lines(const channel_lines&) = delete;
    channel_lines& operator=(const channel_lines&) = delete;

    std::vector<std::string> m_lines;

private:
    vask::log_rule_id m_rule = 0;
};

class game_rig {
public:
    explicit game_rig(vask::dx9_device& device)
    {
        m_run = std::make_unique<test_support::run_folder_resources>(device, QUILLENT_RUN_DIR, "game_session_tests",
                                                                     m_sound);
        m_run->load_texts();
        vask::resource_manager& resources = m_run->resources();
        m_effects = std::make_unique<vask::particle_effect_manager>(device, *resources.m_effect_cache,
                                                                    *resources.m_texture_cache, &m_run->materials());
        m_effects->load_effects(L"config/effect/*.sp");
        // The program loads the particle systems from its preload list.
        for (const auto& file :
             std::filesystem::directory_iterator(std::filesystem::path(QUILLENT_RUN_DIR) / "config" / "particle"))
            m_effects->load_particle_systems(vask::widen(file.path().stem().string()),
                                             L"config/particle/" + vask::widen(file.path().filename().string()));
        m_ui = std::make_unique<ui_context>(device, *resources.m_texture_cache, *resources.m_skin_mesh_cache,
                                            *resources.m_static_sound_cache, resources.m_effect_cache->get(L"igui", 0),
                                            m_run->materials());
        m_ui->gui().m_deferred = true;

        profile p;
        p.m_name = L"Tester";
        p.m_lives = 3;
        m_config.m_profiles.push_back(p);
        m_config.m_active_profile = 0;

        m_services = std::make_unique<screen_services>(screen_services{
            device, resources, m_run->materials(), *m_effects, *m_ui, m_settings, m_config, *m_sound,
            level_request{&m_app_camera, {}}});
    }

    ~game_rig()
    {
        m_services.reset();
        m_ui.reset();
        m_effects.reset();
        m_run.reset();
    }

    profile& player() { return m_config.active_profile(); }

    // Silent, as the program runs without a sound card: every sound call is taken.
    std::unique_ptr<vask::sound_device> m_silent = std::make_unique<vask::sound_device>(nullptr);
    vask::sound_device* m_sound = m_silent.get();
    std::unique_ptr<test_support::run_folder_resources> m_run;
    std::unique_ptr<vask::particle_effect_manager> m_effects;
    std::unique_ptr<ui_context> m_ui;
    app_config m_config;
    session_settings m_settings{&m_config, L"config.stream"};
    vask::camera_matrices m_app_camera{};
    std::unique_ptr<screen_services> m_services;
};

}  // namespace session_test
