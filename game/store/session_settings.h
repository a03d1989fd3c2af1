#pragma once

// The requests the screens and the application pass to each other between frames.

#include <cstdint>
#include <string>

class app_config;

struct session_settings {
    session_settings(app_config* config, std::wstring config_path)
        : m_config(config), m_config_path(std::move(config_path))
    {
    }

    app_config* m_config;
    std::wstring m_config_path;
    std::int32_t m_chosen_level = 0;  // campaign index chosen on the level page; 0 = none
    bool m_toggle_fullscreen = false;
    std::int32_t m_new_hiscore_row = -1;
    bool m_new_hiscore = false;
    bool m_show_completion = false;
};
