#pragma once

// The screen of a running game (screen id 2): it loads what a game needs, builds
// each level's arena with the bat and the first ball, runs the session's state
// machine every frame, takes the player's mouse and keys, and draws the level, the
// banner, the heads-up display, the dialogs and the end-of-level pages.

#include "engine/audio/sound_slot_map.h"
#include "engine/core/resource_cache.h"
#include "engine/render/camera.h"
#include "engine/render/texture_ref.h"
#include "game/app/screen.h"
#include "game/session/camera_rig.h"
#include "game/session/session_machine.h"
#include "game/ui/igui_context.h"
#include "game/world/arena.h"
#include "game/world/brick.h"
#include "game/world/engine_services.h"

#include <memory>
#include <string>
#include <vector>

namespace d3dx {
class effect;
}
namespace vask {
class dx9_device;
class material_manager;
class particle_effect_manager;
class resource_manager;
class streaming_sound;
}  // namespace vask

class achievement_panel;
class app_config;
class bat;
class ui_context;
struct ball_config;
struct session_settings;

class game_screen final : public screen, private session_parts {
public:
    // Loads the game's records, sprites and sounds and starts the first level; throws
    // "unable to load ball config" without "ball_config.sp", and the level reader's
    // errors for a level that cannot be read.
    // The services outlive the screen.
    explicit game_screen(screen_services& services);
    ~game_screen() override;
    game_screen(const game_screen&) = delete;
    game_screen& operator=(const game_screen&) = delete;

    void enter(vask::time_stamp now) override;
    std::int32_t update(const vask::camera_matrices& matrices, vask::time_stamp now,
                        const std::vector<vask::mouse_event>& events) override;
    void draw() override;
    void on_event(std::int32_t code) override;
    void on_mouse_move(std::int32_t dx, std::int32_t dy) override { m_machine.on_mouse_move(dx, dy); }
    void on_mouse_button(std::int32_t button, bool pressed) override { m_machine.on_mouse_button(button, pressed); }
    void on_char(wchar_t) override {}
    void on_key(std::uint32_t virtual_key, bool down) override { m_machine.on_key(virtual_key, down); }

    const session_machine& machine() const { return m_machine; }
    session_machine& machine() { return m_machine; }
    arena* level() const { return m_arena.get(); }
    const std::shared_ptr<bat>& paddle() const { return m_bat; }
    const vask::camera_matrices& camera() const { return m_camera_matrices; }

    // The layout's GUI rectangles of the buttons the pages offer.
    static constexpr vask::pixel_rect k_yes_rect{266, 438, 196, 90};
    static constexpr vask::pixel_rect k_no_rect{516, 438, 196, 90};
    static constexpr vask::pixel_rect k_statistics_ok_rect{428, 470, 134, 64};
    static constexpr vask::pixel_rect k_achievement_ok_rect{23, 666, 192, 87};

private:
    // session_parts
    std::int32_t ball_count() const override;
    std::int32_t brick_count() const override;
    std::int32_t carrier_count() const override;
    level_statistics statistics() const override;
    bool brick_shot() const override;
    void build_level(const std::wstring& path, vask::time_stamp game_time) override;
    void new_ball(vask::time_stamp game_time) override;
    void lose_ball(vask::time_stamp game_time) override;
    void drop_next_level(vask::time_stamp game_time) override;
    void finish_level(vask::time_stamp game_time) override;
    void update_level(vask::time_stamp game_time) override;
    void update_effects(vask::time_stamp game_time) override;
    bool bat_locked() const override;
    void set_bat_control(float value) override;
    void bat_idle() override;
    void release_held_balls() override;
    void fire_button(vask::time_stamp game_time, bool pressed) override;
    void begin_gui(vask::time_stamp now) override;
    void update_camera() override;
    void draw_banner(const std::wstring& text, std::int32_t x) override;
    void set_music_level(float level) override;
    void draw_hud() override;
    void run_gui() override;
    void update_sounds() override;
    void request_statistics_sound() override;
    void reset_panel(vask::time_stamp elapsed) override;
    void update_panel(vask::time_stamp elapsed) override;
    void show_achievement(std::int32_t index, vask::time_stamp elapsed) override;
    bool panel_done() const override;
    std::int32_t panel_current() const override;

    void gui(vask::igui::context& gui);
    void menu_dialog(vask::igui::context& gui);
    void statistics_page(vask::igui::context& gui);
    // False once the dialog is finished.
    bool achievement_dialog(vask::igui::context& gui);
    void draw_pause_overlay(vask::igui::context& gui);
    void draw_sprite(const vask::texture_ref& sprite, const vask::pixel_rect& layout_rect, std::uint32_t colour);
    void draw_whole_screen(const vask::texture_ref& sprite, std::uint32_t colour);
    vask::pixel_rect whole_screen() const;

    vask::dx9_device* m_device;
    vask::material_manager* m_materials;
    vask::resource_manager* m_resources;
    vask::particle_effect_manager* m_effects;
    ui_context* m_ui;
    session_settings* m_settings;
    app_config* m_config;
    const vask::camera_matrices* m_app_camera;
    std::wstring m_level_name;
    engine_services m_world;

    std::unique_ptr<arena> m_arena;
    std::shared_ptr<bat> m_bat;
    std::unique_ptr<camera_rig> m_camera;
    vask::camera_matrices m_camera_matrices;
    std::shared_ptr<ball_config> m_ball_config;
    vask::sound_slot_map m_sounds;
    vask::resource_entry<d3dx::effect>* m_shared_effect = nullptr;
    vask::texture_ref m_heart;
    vask::texture_ref m_black;
    vask::texture_ref m_level_icon;
    vask::texture_ref m_popup;
    vask::texture_ref m_ok;
    vask::texture_ref m_ok_pressed;
    vask::texture_ref m_yes;
    vask::texture_ref m_yes_pressed;
    vask::texture_ref m_no;
    vask::texture_ref m_no_pressed;
    vask::texture_ref m_ach_background;
    vask::resource_entry<vask::streaming_sound>* m_music = nullptr;
    sound_entry* m_snd_level_complete = nullptr;
    sound_entry* m_snd_ball_new = nullptr;
    sound_entry* m_snd_stats_item = nullptr;
    brick_type_map m_brick_types;
    std::unique_ptr<achievement_panel> m_panel;
    vask::screen_layout m_layout;
    std::vector<vask::igui::event> m_gui_events;
    // Last: it reads the profile when made and calls the parts above.
    session_machine m_machine;
};

// A ball at (2, 2) aimed up to pi/8 either side of straight down the field, started at
// time; the hold modifier then puts it on the bat.
std::shared_ptr<ball> spawn_ball(world_services& services, vask::time_stamp time, float speed, float extra,
                                 std::shared_ptr<const ball_config> config);
