#pragma once

// The screen shown at start and after every game: a level seen from a flying
// camera behind pages drawn with the immediate-mode GUI (main, level selection,
// hi-scores, options, awards, profiles, help and the game's completion), page
// changes that fade the view out and in, the menu music, and the hand-over to the
// game or the end of the program.

#include "engine/audio/sound_slot_map.h"
#include "engine/core/resource_cache.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/texture_ref.h"
#include "game/app/screen.h"
#include "game/ui/igui_context.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class achievement_panel;
class help_browser;
class menu_scene;
class ui_context;
class world_services;
struct profile;
struct session_settings;

namespace vask {
class dx9_device;
class material_manager;
class particle_effect_manager;
class skin_model;
class sound_device;
class static_sound;
class streaming_sound;
}  // namespace vask

// What the menu draws and plays with; all borrowed. The sound caches and the sound
// device are null without a sound driver, the particle manager may be null.
struct menu_services {
    vask::dx9_device* m_device = nullptr;
    vask::texture_cache_base* m_textures = nullptr;
    vask::resource_cache<vask::skin_model>* m_models = nullptr;
    vask::resource_cache<vask::static_sound>* m_sounds = nullptr;
    vask::resource_cache<vask::streaming_sound>* m_music = nullptr;
    vask::material_manager* m_materials = nullptr;
    vask::particle_effect_manager* m_effects = nullptr;
    world_services* m_world = nullptr;
    ui_context* m_ui = nullptr;
    session_settings* m_settings = nullptr;
    vask::sound_device* m_sound_device = nullptr;
};

class menu_screen final : public screen {
public:
    enum page_id : std::int32_t {
        k_no_page = 0,
        k_main = 1,
        k_levels = 2,
        k_scores = 4,
        k_options = 5,  // a popup over the main page
        k_awards = 6,
        k_profiles = 7,
        k_help = 8,
        k_completion = 9,
    };
    static constexpr float k_fade_seconds = 0.5f;
    static constexpr std::int32_t k_levels_per_page = 20;
    static constexpr std::int32_t k_level_pages = 4;
    static constexpr std::size_t k_max_profiles = 10;
    static constexpr float k_volume_step = 0.125f;

    // Throws std::runtime_error "Failed to load atlas" without the menu atlas, and
    // the background scene's errors. game_completed starts the music silent.
    menu_screen(const menu_services& services, bool game_completed);
    ~menu_screen() override;

    // The menu of the application's services, with engine services of its own for
    // its scenes; made while the session still says whether the campaign was just
    // completed, and opened on the page that follows a game.
    static std::unique_ptr<menu_screen> make(screen_services& services);
    menu_screen(const menu_screen&) = delete;
    menu_screen& operator=(const menu_screen&) = delete;

    void enter(vask::time_stamp now) override;
    // 0 to stay, 2 to start the game, -1 to end the program.
    std::int32_t update(const vask::camera_matrices& matrices, vask::time_stamp now,
                        const std::vector<vask::mouse_event>& events) override;
    void draw() override;
    void on_event(std::int32_t code) override;
    void on_mouse_move(std::int32_t, std::int32_t) override {}
    void on_mouse_button(std::int32_t, bool) override {}
    void on_char(wchar_t c) override;
    void on_key(std::uint32_t virtual_key, bool down) override;

    // Fades out, then shows the page.
    void set_page(std::int32_t page);
    // Shows the page at once (the completion page builds its scene, the help page
    // a new browser).
    void apply_page(std::int32_t page);
    // The GUI function of the current page.
    void pages(vask::igui::context& gui);

    // The name proposed for the first profile: the user's name cut to the name
    // field's room, or nothing when it holds a character above 0x7F.
    static std::wstring proposed_name(const std::wstring& user_name);
    // Whether the profile may start the campaign position (0-based) at its
    // current difficulty.
    static bool level_playable(const profile& p, std::int32_t position);

    std::int32_t page() const { return m_page; }
    std::int32_t next_page() const { return m_next_page; }
    std::int32_t previous_page() const { return m_previous_page; }
    std::int32_t level_page() const { return m_level_page; }
    std::int32_t selected_level() const { return m_selected_level; }
    std::int32_t selected_profile() const { return m_selected_profile; }
    bool continue_popup() const { return m_continue_popup; }
    bool first_profile() const { return m_first_profile; }
    bool adding_profile() const { return m_adding_profile; }
    bool leaving() const { return m_leaving; }
    bool quitting() const { return m_quit; }
    bool new_game() const { return m_new_game; }
    const std::wstring& first_name() const { return m_first_name; }
    const std::wstring& new_name() const { return m_new_name; }
    const vask::fade_timer& fade() const { return m_fade; }
    vask::time_stamp elapsed() const { return m_elapsed; }
    const menu_scene& background() const { return *m_background; }
    const menu_scene* completion() const { return m_completion.get(); }
    const help_browser* help() const { return m_help.get(); }
    const vask::camera_matrices& scene_camera() const { return m_camera; }
    // The streaming sound of the menu music; null without sound.
    vask::streaming_sound* music() const;

    // The GUI ids of the widgets, for scripted input.
    enum widget_id : std::int32_t {
        k_id_welcome = 0x5100,
        k_id_start,
        k_id_options,
        k_id_scores,
        k_id_quit,
        k_id_credits,
        k_id_awards,
        k_id_fullscreen,
        k_id_fixed_camera,
        k_id_music_minus,
        k_id_music_plus,
        k_id_sound_minus,
        k_id_sound_plus,
        k_id_options_back,
        k_id_first_name,
        k_id_first_ok,
        k_id_level_back,
        k_id_difficulty,
        k_id_level_next,
        k_id_yes,
        k_id_no,
        k_id_scores_back,
        k_id_awards_back,
        k_id_new_name,
        k_id_select,
        k_id_add,
        k_id_delete,
        k_id_profiles_back,
        k_id_help_back,
        k_id_help_minus,
        k_id_help_plus,
        k_id_completion_back,
        k_id_level_tile = 0x5200,  // + the tile's place on the page
        k_id_profile_row = 0x5300,  // + the row
    };

private:
    const vask::texture_ref& sprite(const wchar_t* name) const;
    bool button(vask::igui::context& gui, std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w,
                std::int32_t h, const wchar_t* normal, const wchar_t* hot, std::uint32_t pressed_colour = 0xFFF0F0F0);
    void picture(vask::igui::context& gui, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                 const wchar_t* name, std::uint32_t colour = 0xFFFFFFFF);
    // The widget's normal sprite, greyed: what stands for a widget not offered.
    void dimmed(vask::igui::context& gui, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                const wchar_t* name);
    void backdrop(vask::igui::context& gui, const wchar_t* name);
    bool back_button(vask::igui::context& gui, std::int32_t id);
    void set_music_volume(std::int32_t attenuation) const;
    void restart_scene();
    void append_profile(const std::wstring& name);

    void main_page(vask::igui::context& gui);
    void start_clicked();
    void options_popup(vask::igui::context& gui);
    void volume_row(vask::igui::context& gui, std::int32_t y, std::int32_t minus_id, std::int32_t plus_id,
                    float& volume, bool music);
    void first_profile_popup(vask::igui::context& gui);
    void levels_page(vask::igui::context& gui);
    void continue_question(vask::igui::context& gui);
    void scores_page(vask::igui::context& gui);
    void awards_page(vask::igui::context& gui);
    void profiles_page(vask::igui::context& gui);
    void help_page(vask::igui::context& gui);
    void completion_page(vask::igui::context& gui);

    // Built from the application's services, the menu owns the scenes' world; it
    // goes last.
    std::unique_ptr<world_services> m_own_world;
    vask::screen_layout m_layout;
    menu_services m_services;
    vask::fade_timer m_fade{k_fade_seconds, k_fade_seconds};
    std::int32_t m_page = k_main;
    std::int32_t m_next_page = k_no_page;
    std::int32_t m_previous_page = k_no_page;
    session_settings* m_settings;
    vask::texture_ref m_cursor;
    vask::texture_ref m_black;
    std::map<std::wstring, vask::texture_ref, std::less<>> m_sprites;
    std::array<std::array<vask::texture_ref, 2>, 80> m_level_sprites;
    ui_context* m_ui;
    bool m_continue_popup = false;
    std::int32_t m_level_page = 0;
    std::int32_t m_selected_level = -1;
    std::wstring m_new_name;
    std::wstring m_first_name;
    std::int32_t m_selected_profile = -1;
    bool m_adding_profile = false;
    bool m_first_profile = false;
    vask::time_stamp m_enter_stamp = 0;
    vask::time_stamp m_elapsed = 0;
    bool m_leaving = false;
    bool m_quit = false;
    bool m_new_game = false;
    vask::sound_slot_map m_sounds;
    vask::resource_entry<vask::streaming_sound>* m_music = nullptr;
    std::vector<vask::igui::event> m_events;
    vask::camera_matrices m_camera;
    std::unique_ptr<achievement_panel> m_panel;
    std::unique_ptr<menu_scene> m_background;
    std::unique_ptr<menu_scene> m_completion;
    std::unique_ptr<help_browser> m_help;
};
