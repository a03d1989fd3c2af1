/*
 * Chooses the menu's opening page from session flags, and supplies a placeholder screen whose key
 * handler sets a flag that update later reports as k_quit.
 */
#include "game/app/screen.h"

#include "game/store/session_settings.h"
#include "platform/win32/virtual_keys.h"

std::int32_t menu_opening_page(const session_settings& settings)
{
    // Tested first so completion outranks a hi-score: with both flags set the result is 9, not 4.
    if (settings.m_show_completion)
        return 9;
    return settings.m_new_hiscore ? 4 : 0;
}

std::int32_t blank_screen::update(const vask::camera_matrices&, vask::time_stamp, const std::vector<vask::mouse_event>&)
{
    return m_quit ? k_quit : k_stay;
}

void blank_screen::on_key(std::uint32_t virtual_key, bool down)
{
    // Nothing resets the flag, so each later update also returns k_quit.
    if (down && virtual_key == static_cast<std::uint32_t>(win32::k_vk_escape))
        m_quit = true;
}

std::unique_ptr<screen> make_blank_screen(std::int32_t id, screen_services&)
{
    if (id == screen::k_menu || id == screen::k_game)
        return std::make_unique<blank_screen>();
    return nullptr;
}
