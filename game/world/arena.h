#pragma once

// The play field of one level: the lists of every game object, the walls, the bat,
// the bonus carriers' configurations and the weapons' projectile kinds, the clocks,
// sounds and statistics. The scene builder fills it; the rules run on it.

#include "engine/core/collision_2d.h"
#include "engine/core/time.h"
#include "game/world/bonus.h"
#include "game/world/collision_set.h"
#include "game/world/fixed_array.h"
#include "game/world/game_config.h"
#include "game/world/modifier.h"
#include "game/world/projectile.h"
#include "game/world/surrounding.h"
#include "game/world/world_services.h"

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace vask {
class font_desc;
class sound_slot_map;
struct camera_matrices;
struct screen_layout;
}  // namespace vask
class ui_context;

class ball;
class bat;
class brick;

// The running game's counters, owned by the session.
struct play_counters {
    std::int32_t m_lives = 0;
    std::int32_t m_score = 0;
};

struct floating_text {
    std::wstring m_text;
    vask::time_stamp m_stamp = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
    bool m_score_blob = false;
};

struct pending_destruction {
    brick_list::iterator m_brick;
    float m_push_x = 0.0f;
    float m_push_y = 0.0f;
};

using ball_list = std::list<std::shared_ptr<ball>>;
using projectile_list = std::list<std::shared_ptr<projectile>>;
using carrier_list = std::list<std::shared_ptr<bonus_carrier>>;

inline constexpr std::size_t k_brick_scratch = 384;
using brick_scratch = fixed_array<brick_list::iterator, k_brick_scratch>;

// What the bonus factory hands to the maker of a kind's modifier.
struct bonus_modifier_request {
    int m_kind;
    const bonus_modifier_record* m_record;
    arena* m_arena;
    std::shared_ptr<bonus_carrier_visual> m_visual;
    const lightning_strike* m_strike;  // the lightning only; valid during the call
};
using bonus_modifier_maker = std::function<std::shared_ptr<modifier>(const bonus_modifier_request&)>;

class arena {
public:
    static constexpr std::size_t k_max_balls = 64;
    static constexpr std::size_t k_max_projectiles = 64;
    static constexpr float k_support_tolerance = 0.1f;
    static constexpr double k_fall_delay_seconds = 0.15;

    // Loads "arena_config.sp", "bonus_carriers.sp" and "projectile_config.sp" from
    // "config/" and throws their runtime errors when one does not load.
    arena(world_services& services, int difficulty, vask::sound_slot_map* sounds, play_counters* play);
    ~arena();
    arena(const arena&) = delete;
    arena& operator=(const arena&) = delete;

    void add_surrounding(vask::material* material, const surrounding_desc& desc);
    void add_effect(const effect_handle& effect);
    // Beyond 64 the ball or shot is dropped with a log line on "game".
    void add_ball(const std::shared_ptr<ball>& b);
    void add_projectile(const std::shared_ptr<projectile>& p);
    void add_bonus_carrier(const std::shared_ptr<bonus_carrier>& c);
    void add_modifier(const std::shared_ptr<modifier>& m);

    void start(vask::time_stamp t);
    void settle_bricks();
    void supports_fall(brick_list::iterator x);
    // Appends the bricks of list whose boxes overlap box, in list order, until out is full.
    static void collect_overlapping(brick_list& list, const vask::oriented_box& box, brick_scratch& out);

    // Null for a kind outside the 27 (logged on "game").
    std::shared_ptr<bonus_carrier> create_bonus(int kind, vask::time_stamp time, const vask::oriented_box& box);
    // The modifiers of the bonus kinds; without a maker carriers carry none.
    void set_modifier_maker(bonus_modifier_maker maker) { m_modifier_maker = std::move(maker); }

    // Moves a brick of the play list to the dying list, a ball of the play list to
    // the lost list; entries stay valid.
    void retire_brick(brick_list::iterator b) { m_dying_bricks.splice(m_dying_bricks.end(), m_bricks, b); }
    void retire_ball(ball_list::iterator b) { m_lost_balls.splice(m_lost_balls.end(), m_balls, b); }

    world_services& services() const { return *m_services; }

    // One frame of play on the game clock: moves everything by the seconds since the
    // previous call and applies the rules. Before the call the caller steers the bat
    // (m_bat->m_control, 0 left end .. 1 right end, from the frame's mouse x deltas)
    // and hands every fire-button change to on_button; then it calls update once
    // with the frame's camera (passed through to the modifiers, never read) and the
    // game clock's stamp, which must not go back and should not jump more than 0.5 s.
    // The first call after start measures from the start stamp. A bat is needed for
    // catching carriers, bat bounces and losing balls.
    void update(const vask::camera_matrices& frame, vask::time_stamp now);
    // A fire-button change (pressed true on press) for the active modifiers.
    void on_button(vask::time_stamp time, bool pressed);
    // Switches every active modifier off at m_now and empties the list (a lost ball,
    // the end of a level).
    void clear_modifiers();
    // Raises or lowers the guard-band counter; its effect appears as the counter
    // leaves 0 and goes when it returns to 0.
    void guard_band_change(int step);
    // The ball swept against the bat over remaining seconds: on contact the bat
    // bounces or holds the ball, remaining loses the time to the contact, and true
    // is returned.
    bool ball_hits_bat(bat& b, const std::shared_ptr<ball>& moving, float& remaining);

    // The level's decorative and shadow objects, with the particle effects drawn
    // among them.
    void draw_surroundings(const vask::camera_matrices& camera);
    // Every game object: shadows, balls, carriers, shots, bricks (the depth-sorted
    // kinds last, farthest first), the bat, the modifiers' models, the ball decals.
    void draw(const vask::camera_matrices& camera);
    // The modifiers' rows, the floating texts, the gem and the caught score blobs,
    // through the interface's GUI; camera is the scene's, for the floating texts.
    void draw_hud(const ui_context& ui, const vask::screen_layout& layout, const vask::font_desc& font,
                  const vask::camera_matrices& camera);

    std::list<pending_destruction> m_pending_destroy;
    world_services* m_services;
    std::vector<std::unique_ptr<surrounding>> m_surroundings;
    vask::dx9_device* m_device;
    vask::sound_slot_map* m_sounds;
    play_counters* m_play;
    brick_list m_bricks;
    brick_list m_dying_bricks;
    obstacle_list m_obstacles;  // nothing adds one
    std::list<effect_handle> m_effects;
    ball_list m_balls;
    ball_list m_lost_balls;
    projectile_list m_projectiles;
    carrier_list m_carriers;
    modifier_list m_modifiers;
    std::shared_ptr<bat> m_bat;
    effect_handle m_guard_band_effect;
    int m_difficulty;
    std::vector<vask::oriented_box> m_walls;
    bonus_carrier_configs m_carrier_configs{};
    std::array<std::shared_ptr<projectile_kind>, k_projectile_kind_count> m_projectile_kinds{};
    bool m_brick_shot = false;
    vask::time_stamp m_start_time = 0;
    vask::time_stamp m_now = 0;
    vask::time_stamp m_last_drop = 0;
    int m_guard_band = 0;
    std::list<floating_text> m_floating_texts;
    sound_entry* m_snd_bounce_bat = nullptr;
    sound_entry* m_snd_bounce_border = nullptr;
    sound_entry* m_snd_ball_lost = nullptr;
    sound_entry* m_snd_ball_attach = nullptr;
    sound_entry* m_snd_ball_gone = nullptr;
    skin_entry* m_gem_mesh = nullptr;
    vask::material* m_gem_material = nullptr;
    texture_entry* m_gem_texture = nullptr;
    std::int32_t m_bricks_destroyed = 0;
    std::int32_t m_bricks_by_ball = 0;
    std::int32_t m_blobs_spawned = 0;
    std::int32_t m_blobs_caught = 0;
    std::int32_t m_bonuses_spawned = 0;
    std::int32_t m_bonuses_caught = 0;

private:
    bonus_modifier_maker m_modifier_maker;
};
