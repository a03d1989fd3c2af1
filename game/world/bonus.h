#pragma once

// The bonus kinds' tables (drop chances, difficulties, the modifier each kind makes),
// the look of a falling bonus (bonus_carrier_visual) and the carrier itself, which
// falls toward the bat until it is caught or passes behind the bat line.

#include "engine/core/collision_2d.h"
#include "engine/core/time.h"
#include "game/world/game_config.h"
#include "game/world/world_services.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class arena;
namespace vask {
struct camera_matrices;
}
class modifier;

struct bonus_drop_row {
    int m_kind;
    float m_chance;
};
// The kinds a destroyed brick may drop; neither next_level nor the score blobs.
extern const std::array<bonus_drop_row, 23> bonus_drop_table;

struct difficulty_row {
    float m_ball_speed_factor;
    int m_score_multiplier;
    const wchar_t* m_carrier_suffix;
};
extern const std::array<difficulty_row, 3> difficulty_table;

// The enumerator's name of each kind, as the factory logs it ("bonus::k_magnet").
extern const std::array<const char*, k_bonus_kind_count> bonus_enumerator_names;

// The modifier class each kind makes, with the constructor values that tell kinds of
// one class apart.
enum class modifier_class : int {
    k_magnet,
    k_weapon,
    k_multiple_balls,
    k_bat_scaling,
    k_ball_speed,
    k_score,
    k_extra_life,
    k_next_level,
    k_ball_state,
    k_crazy_balls,
    k_lightning,
    k_score_magnet,
    k_bat_freeze,
    k_guard_band,
    k_ball_size,
};

struct bonus_modifier_record {
    modifier_class m_class;
    // Weapons: shot tag and weapon id; ball state: set and clear masks; bat scaling
    // and ball size: the step in m_first.
    int m_first = 0;
    int m_second = 0;
    float m_amount = 0.0f;                      // ball speed
    const wchar_t* m_projectile_kind = nullptr;  // weapons: "laser", "rocket", "minigun"
};
extern const std::array<bonus_modifier_record, k_bonus_kind_count> bonus_modifier_specs;

// What the lightning strikes with.
struct lightning_strike {
    int m_count = 2;
    float m_radius = 1.0f;
    float m_interval = 1.0f;  // seconds
    sound_entry* m_sound = nullptr;
    std::wstring m_effect = L"lightning";
};

// One per carrier, shared by the carrier and its modifier.
struct bonus_carrier_visual {
    effect_handle m_effect;
    d3dx::matrix m_effect_matrix = d3dx::matrix_identity();
    std::wstring m_display_name;
    std::wstring m_hud_text;
    skin_entry* m_skin_model = nullptr;
    skin_entry* m_attached_skin_model = nullptr;
    vask::material* m_skin_material = nullptr;
    vask::material* m_attached_material = nullptr;
    texture_entry* m_texture = nullptr;
    texture_entry* m_attached_texture = nullptr;
    int m_score = 0;
    float m_speed = 0.0f;
    float m_accel = 0.0f;
    float m_radius = 0.0f;
    float m_opacity = 1.0f;
    bool m_use_hit_velocity = false;
    bool m_alpha_blend = false;
    sound_entry* m_pick_up_sound = nullptr;
    sound_entry* m_spawn_sound = nullptr;
    mesh_entry* m_shadow_mesh = nullptr;
    vask::material* m_shadow_material = nullptr;
};

// The visual of a kind's configuration at time; the display name's key carries the
// difficulty's suffix when the kind is difficulty-affected.
std::shared_ptr<bonus_carrier_visual> build_carrier_visual(const bonus_carrier_config& config, int difficulty,
                                                           vask::time_stamp time, world_services& services);

class bonus_carrier {
public:
    static constexpr float k_pull = 7.0f;  // toward the bat, units per second squared
    static constexpr double k_scale_in_seconds = 0.3;
    static constexpr double k_fade_seconds = 0.3;

    // At the box's centre, falling at the visual's speed; the caller sets the stamps.
    bonus_carrier(std::shared_ptr<bonus_carrier_visual> visual, world_services& services, arena* owner,
                  std::shared_ptr<::modifier> carried, int kind, const vask::oriented_box& box);

    void update(vask::time_stamp now, const std::vector<vask::oriented_box>& walls);
    d3dx::matrix world_matrix() const;
    // Tested before the carrier's update of the frame, along its velocity; a carrier
    // at rest is tested where it stands. A catch stops the visual's effect.
    bool hits_bat(vask::time_stamp now, const vask::oriented_box& box);
    bool is_score_blob() const { return m_kind >= bonus::k_score_blob0 && m_kind <= bonus::k_score_blob2; }
    const std::shared_ptr<::modifier>& modifier() const { return m_modifier; }
    // 1, or fading over 0.3 s, times the opacity of a blended visual.
    float alpha() const;
    // The skinned model at world_matrix; fading or blended carriers with the
    // "transparent" technique and "skin_mesh_alpha". The arena draws the shadow.
    void draw(const vask::camera_matrices& camera);

    vask::time_stamp m_last_update = 0;
    vask::time_stamp m_creation = 0;
    vask::time_stamp m_fade_start = 0;
    world_services* m_services;
    arena* m_arena;
    int m_kind;
    std::shared_ptr<bonus_carrier_visual> m_visual;
    std::shared_ptr<::modifier> m_modifier;
    d3dx::vector2 m_position;
    d3dx::vector2 m_velocity;
    bool m_fading = false;
    float m_height = 0.5f;
    float m_scale_in = 0.0f;
    bone_pose m_pose;
};
