#pragma once

// The bat's shots: a projectile_kind is one weapon's configuration with its
// resources looked up once per arena; a projectile is one shot in flight.

#include "engine/core/time.h"
#include "game/world/game_config.h"
#include "game/world/world_services.h"

#include <memory>
#include <string>

namespace vask {
struct camera_matrices;
}

class projectile_kind {
public:
    void configure(const projectile_config& config, world_services& services);

    int m_geometry_type = 0;  // 0: flies along +y and collides; others stay where they start
    float m_radius = 0.0f;
    float m_lifetime = 0.0f;
    float m_speed = 0.0f;
    int m_damage = 0;
    int m_strength = 0;
    bool m_autofire = false;
    int m_ammo = 0;
    vask::time_stamp m_autofire_interval = 0;
    d3dx::vector2 m_size;
    d3dx::vector3 m_effect_offset;
    d3dx::quaternion m_effect_orientation;
    mesh_entry* m_mesh = nullptr;
    texture_entry* m_texture = nullptr;
    vask::material* m_material = nullptr;
    std::wstring m_effect;
    std::wstring m_stay_effect;
    sound_entry* m_shoot_sound = nullptr;
};

class projectile {
public:
    projectile(std::shared_ptr<const projectile_kind> kind, d3dx::vector2 position, world_services& services,
               int shot_tag);

    void start(vask::time_stamp time);
    void update(vask::time_stamp now);
    d3dx::matrix translation() const;
    // The model faces +y of the play plane at (x, 0.5, y).
    d3dx::matrix world_matrix() const;
    // Nothing without the kind's mesh and material.
    void draw(const vask::camera_matrices& camera) const;

    vask::time_stamp m_start = 0;
    vask::time_stamp m_age = 0;
    std::shared_ptr<const projectile_kind> m_kind;
    int m_pierce_count;  // bricks it can still destroy
    int m_shot_tag;      // 1 for the minigun
    float m_x;
    float m_y;
    effect_handle m_flight_effect;
    world_services* m_services;

private:
    d3dx::matrix effect_placement() const;
};
