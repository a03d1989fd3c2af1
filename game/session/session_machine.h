#pragma once

// The game session's clocks and its state machine over the levels of a campaign:
// the real time since the screen was entered, the game clock that leaves out paused
// time and advances at most half a second a frame, the two owners of the pause, the
// ten states with their waits, lives, score and difficulty, and what the session
// writes into the active profile. The machine decides; the game screen's parts (the
// arena, the bat, the interface, the sounds) do what it asks through session_parts.

#include "engine/core/time.h"
#include "game/session/end_of_level.h"
#include "game/session/pause_clock.h"
#include "game/world/arena.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class app_config;
struct profile;
struct session_settings;

enum session_state : std::int32_t {
    k_start_level = 0,
    k_play = 1,
    k_next_level = 2,
    k_level_end = 3,
    k_level_end_wait = 4,
    k_statistics = 5,
    k_new_ball = 6,
    k_achievements = 7,
    k_game_over = 8,
    k_quit = 9,
};

// What the machine asks of the level in play and of the screen around it.
class session_parts {
public:
    virtual ~session_parts() = default;

    virtual std::int32_t ball_count() const = 0;
    virtual std::int32_t brick_count() const = 0;
    virtual std::int32_t carrier_count() const = 0;
    virtual level_statistics statistics() const = 0;
    // Whether a shot destroyed a brick in the level's last update.
    virtual bool brick_shot() const = 0;

    // Reads the level archive (relative to the data folder) and builds its arena
    // with the bat on the walls' track, started at the game time.
    virtual void build_level(const std::wstring& path, vask::time_stamp game_time) = 0;
    // A new ball held on the bat.
    virtual void new_ball(vask::time_stamp game_time) = 0;
    // After the last ball went: the bat's loss clip, falling bonuses fade out, the
    // modifiers end, the bat is reset and locked.
    virtual void lose_ball(vask::time_stamp game_time) = 0;
    // A next-level carrier from the top of the field.
    virtual void drop_next_level(vask::time_stamp game_time) = 0;
    // The level is cleared: the modifiers end, the bat is reset and locked, plays its
    // cheering clip, and the level-complete sound is requested.
    virtual void finish_level(vask::time_stamp game_time) = 0;
    virtual void update_level(vask::time_stamp game_time) = 0;
    virtual void update_effects(vask::time_stamp game_time) = 0;

    virtual bool bat_locked() const = 0;
    virtual void set_bat_control(float value) = 0;
    // The idle clip, looping.
    virtual void bat_idle() = 0;
    // Lets go of the balls a magnet bat holds; nothing without magnet or balls.
    virtual void release_held_balls() = 0;
    virtual void fire_button(vask::time_stamp game_time, bool pressed) = 0;

    virtual void begin_gui(vask::time_stamp now) = 0;
    // The camera follows the bat.
    virtual void update_camera() = 0;
    virtual void draw_banner(const std::wstring& text, std::int32_t x) = 0;
    virtual void set_music_level(float level) = 0;
    virtual void draw_hud() = 0;
    // The dialog, the state's page and the pause overlay.
    virtual void run_gui() = 0;
    virtual void update_sounds() = 0;
    virtual void request_statistics_sound() = 0;

    virtual void reset_panel(vask::time_stamp elapsed) = 0;
    virtual void update_panel(vask::time_stamp elapsed) = 0;
    virtual void show_achievement(std::int32_t index, vask::time_stamp elapsed) = 0;
    virtual bool panel_done() const = 0;
    // -1 while it shows nothing.
    virtual std::int32_t panel_current() const = 0;
};

// The banner's centre x at t seconds after it was set: slides in from the right over
// half a second, stays until 2.5 s, then leaves to the left.
std::int32_t banner_x(double t);

class session_machine {
public:
    static constexpr std::int32_t k_campaign_levels = 80;
    static constexpr std::int32_t k_bat_range = 600;
    static constexpr double k_max_frame_seconds = 0.5;
    static constexpr double k_new_ball_seconds = 3.0;
    static constexpr double k_level_end_seconds = 3.25;
    static constexpr double k_game_over_seconds = 3.0;
    static constexpr double k_drop_seconds = 3.5;
    static constexpr double k_banner_seconds = 3.0;
    static constexpr std::int32_t k_drop_bricks = 5;

    // The virtual keys the session takes.
    static constexpr std::uint32_t k_vk_escape = 0x1B;
    static constexpr std::uint32_t k_vk_pause = 0x13;
    static constexpr std::uint32_t k_vk_space = 0x20;

    // level_number: the campaign index's level archive number. The counters start from
    // the active profile.
    session_machine(session_parts& parts, app_config& config, session_settings& settings,
                    std::function<std::int32_t(std::int32_t)> level_number);

    // The level of the start options, or the profile's campaign level when empty.
    void start_first_level(const std::wstring& level_name);
    void start_level(const std::wstring& path);

    void enter(vask::time_stamp now);
    // 1 to go back to the menu, else 0.
    std::int32_t update(vask::time_stamp now);

    void set_state(std::int32_t state);
    void set_banner(const std::wstring& text);
    void pause_by_user(bool paused);
    void pause_by_game(bool paused);

    void on_event(std::int32_t code);
    void on_mouse_move(std::int32_t dx, std::int32_t dy);
    void on_mouse_button(std::int32_t button, bool pressed);
    void on_key(std::uint32_t virtual_key, bool down);

    // The return-to-menu dialog's answer.
    void answer_menu_dialog(bool yes);
    bool menu_dialog_visible() const { return m_clock.paused() && m_menu_dialog_open; }
    // The statistics page's OK.
    void statistics_ok();
    // The statistics page's seconds on its stepped clock; plays each row's sound once.
    double statistics_tick();
    statistics_input statistics() const;

    void award_achievement(std::int32_t n);
    void show_next_achievement(bool force);
    // The dialog's frame before drawing: the next achievement when the panel is idle.
    void achievement_dialog_tick();
    // OK of the dialog; false when it closes.
    bool achievement_ok();

    profile& player() const;
    play_counters& play() { return m_play; }
    const play_counters& play() const { return m_play; }
    std::int32_t state() const { return m_state; }
    const pause_clock& clock() const { return m_clock; }
    const vask::fade_timer& fade() const { return m_fade; }
    vask::time_stamp game_time() const { return m_game_time; }
    vask::time_stamp elapsed() const { return m_elapsed; }
    vask::time_stamp state_stamp() const { return m_state_stamp; }
    vask::time_stamp state_real_stamp() const { return m_state_real_stamp; }
    vask::time_stamp level_start() const { return m_level_start; }
    vask::time_stamp level_end() const { return m_level_end; }
    vask::time_stamp drop_stamp() const { return m_drop_stamp; }
    bool drop_armed() const { return m_drop_armed; }
    bool paused_by_user() const { return m_paused_by_user; }
    bool paused_by_game() const { return m_paused_by_game; }
    bool menu_dialog_open() const { return m_menu_dialog_open; }
    bool banner_active() const { return m_banner_active; }
    const std::wstring& banner_text() const { return m_banner_text; }
    bool ten_lives() const { return m_ten_lives; }
    std::int32_t bat_x() const { return m_bat_x; }
    const std::vector<std::int32_t>& new_achievements() const { return m_new_achievements; }
    const std::array<bool, k_statistics_items>& statistics_shown() const { return m_stats_shown; }
    // The profile's difficulty as an index of the difficulty tables.
    std::int32_t difficulty() const;

private:
    void step_state();
    void step_play();
    void step_next_level();
    bool campaign_complete();
    void award_level_end();
    bool take_next_achievement();

    session_parts* m_parts;
    app_config* m_config;
    session_settings* m_settings;
    std::function<std::int32_t(std::int32_t)> m_level_number;
    play_counters m_play;

    bool m_banner_active = false;
    bool m_menu_dialog_open = false;
    bool m_drop_armed = false;
    bool m_paused_by_game = false;
    bool m_paused_by_user = false;
    std::wstring m_banner_text;
    std::array<bool, k_statistics_items> m_stats_shown{};
    std::int32_t m_bat_x = 0;
    vask::fade_timer m_fade{0.5f, 0.5f};
    vask::time_stamp m_game_time = 0;
    vask::time_stamp m_elapsed = 0;
    vask::time_stamp m_enter_stamp = 0;
    vask::time_stamp m_banner_start = 0;
    vask::time_stamp m_drop_stamp = 0;
    vask::time_stamp m_state_stamp = 0;
    vask::time_stamp m_level_start = 0;
    vask::time_stamp m_state_real_stamp = 0;
    vask::time_stamp m_level_end = 0;
    vask::time_stamp m_stats_clock = 0;
    pause_clock m_clock;
    std::vector<std::int32_t> m_new_achievements;
    bool m_ten_lives = false;
    std::int32_t m_state = k_start_level;
    bool m_leave = false;
    bool m_level_started = false;
};
