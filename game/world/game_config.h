#pragma once

// The play field's configuration records, read from "arena_config.sp",
// "bonus_carriers.sp" (one section per bonus kind) and "projectile_config.sp" (one
// section per weapon). Missing or mistyped sections and keys take their defaults.

#include "engine/core/props_reader.h"
#include "platform/d3dx/maths.h"

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

// The bonus kinds, which index the bonus carrier records.
namespace bonus {
enum kind : int {
    k_magnet = 0,
    k_laser = 1,
    k_rocket = 2,
    k_minigun = 3,
    k_multiple_balls = 4,
    k_scale_minus = 5,
    k_scale_plus = 6,
    k_speed_up = 7,
    k_speed_down = 8,
    k_score_plus = 9,
    k_score_minus = 10,
    k_extra_life = 11,
    k_next_level = 12,
    k_explosive_ball = 13,
    k_acid_ball = 14,
    k_no_explosive_ball = 15,
    k_no_acid_ball = 16,
    k_crazy_balls = 17,
    k_lightning = 18,
    k_score_magnet = 19,
    k_freeze = 20,
    k_guard_band = 21,
    k_small_ball = 22,
    k_big_ball = 23,
    k_score_blob0 = 24,
    k_score_blob1 = 25,
    k_score_blob2 = 26,
    k_kind_count = 27,
};
}  // namespace bonus

struct bonus_carrier_config {
    std::wstring m_effect;
    d3dx::vector3 m_effect_offset;
    d3dx::quaternion m_effect_orient;
    std::wstring m_skin_mesh;
    std::wstring m_texture;
    std::wstring m_attach_mesh;
    std::wstring m_attach_tex_0;
    std::wstring m_pick_up_sound;
    std::wstring m_spawn_sound;
    std::wstring m_skin_material;
    std::wstring m_attach_material;
    std::wstring m_name;        // string-table key
    std::wstring m_hud_format;  // string-table key
    int m_count = 1;            // read; nothing in play uses it
    int m_score = 1;
    float m_speed = 6.0f;
    float m_accel = 0.0f;
    float m_radius = 0.8f;
    float m_opacity = 0.5f;
    bool m_use_hit_velocity = true;
    bool m_alpha_blend = false;
    bool m_difficulty_affected = false;
};

struct projectile_config {
    int m_geom_type = 0;  // 0: a moving shot that collides
    float m_radius = 0.5f;
    float m_lifetime = -1.0f;
    float m_speed = 1.0f;
    int m_damage = 1;
    int m_strength = 1;  // bricks one shot can destroy
    int m_ammo = 1;
    int m_autofire_interval = 0;  // milliseconds
    d3dx::vector2 m_size{1.0f, 10.0f};
    d3dx::vector3 m_effect_offset;
    d3dx::quaternion m_effect_orient;
    std::wstring m_mesh;
    std::wstring m_texture;
    std::wstring m_shoot_sound;
    std::wstring m_effect;
    std::wstring m_stay_effect;
    std::wstring m_material;

    // An interval of 0 or below: the weapon fires only on presses.
    bool autofires() const { return m_autofire_interval > 0; }
};

constexpr int k_bonus_kind_count = bonus::k_kind_count;
constexpr int k_projectile_kind_count = 3;

using bonus_carrier_configs = std::array<bonus_carrier_config, k_bonus_kind_count>;
using projectile_configs = std::array<projectile_config, k_projectile_kind_count>;

struct bonus_section {
    const wchar_t* m_name;
    bonus::kind m_kind;
};

// The sections of "bonus_carriers.sp" in reading order, with the bonus kind each fills.
extern const std::array<bonus_section, k_bonus_kind_count> k_bonus_sections;
// The sections of "projectile_config.sp": minigun, rocket, laser (indexes 0, 1, 2).
extern const std::array<const wchar_t*, k_projectile_kind_count> k_projectile_sections;

// Reads the member section of root into record through a reader nested under
// parent; a missing or non-composite member gives a record of defaults.
void read_section(vask::props::reader& parent, const vask::props::composite& root, std::wstring_view section,
                  bonus_carrier_config& record);
void read_section(vask::props::reader& parent, const vask::props::composite& root, std::wstring_view section,
                  projectile_config& record);

void read_bonus_carrier_configs(const vask::props::composite& root, bonus_carrier_configs& out,
                                std::wostream* report = nullptr);
void read_projectile_configs(const vask::props::composite& root, projectile_configs& out,
                             std::wostream* report = nullptr);

// Each loads its file from the "config/" folder and throws the runtime error
// "Unable to load arena config", "Unable to load bonus_carrier config" or
// "Unable to load projectile_config" when nothing loads. No key of the arena file
// is used; its tree is handed back.
std::unique_ptr<vask::props::composite> read_arena_config(std::wostream* report = nullptr);
bonus_carrier_configs load_bonus_carrier_configs(std::wostream* report = nullptr);
projectile_configs load_projectile_configs(std::wostream* report = nullptr);
