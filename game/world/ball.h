#pragma once

// One ball of the play field: a circle in the play plane with a direction and a
// speed, its particle effects and its look from "ball_config.sp". The arena moves it
// and resolves its collisions; the ball keeps its clocks, grows its speed, turns
// while crazy, spins its model and runs its loss sequence.

#include "engine/core/time.h"
#include "game/world/world_services.h"

#include <array>
#include <memory>
#include <string>

namespace vask {
struct camera_matrices;
namespace props {
class composite;
}
}  // namespace vask

// The names of "ball_config.sp", section "plain".
struct ball_config_desc {
    std::wstring m_material;
    std::wstring m_mesh = L"default";
    std::wstring m_texture;
    std::wstring m_explosive_tex_0;
    std::wstring m_acid_tex_0;
    std::wstring m_acid_expl_tex_0;
    std::wstring m_effect;
    std::wstring m_explosive_effect;
    std::wstring m_acid_effect;
    std::wstring m_lost_effect;
    std::wstring m_new_effect;
};

// A missing or non-composite "plain" member, or a key of another kind than a text,
// gives the defaults.
ball_config_desc read_ball_config_desc(const vask::props::composite& root);

struct ball_config {
    vask::material* m_material = nullptr;
    mesh_entry* m_mesh = nullptr;
    std::wstring m_effect;
    std::wstring m_explosive_effect;
    std::wstring m_acid_effect;
    std::wstring m_lost_effect;
    std::wstring m_new_effect;
    texture_entry* m_texture = nullptr;
    texture_entry* m_explosive_texture = nullptr;
    texture_entry* m_acid_texture = nullptr;
    texture_entry* m_acid_explosion_texture = nullptr;
    mesh_entry* m_shadow_mesh = nullptr;
    vask::material* m_shadow_material = nullptr;
    mesh_entry* m_gloss_mesh = nullptr;
    vask::material* m_gloss_material = nullptr;
};

// Looks the names up, then the fixed shadow ("ball.shadow") and gloss ("ball.gloss")
// models on "misc/identity_plane".
std::shared_ptr<ball_config> resolve_ball_config(const ball_config_desc& desc, world_services& services);

class ball {
public:
    static constexpr float k_max_speed = 66.0f;
    static constexpr float k_speed_growth = 0.015f;  // per second of flight
    static constexpr std::array<float, 3> k_effect_scales{0.6f, 1.0f, 1.5f};

    ball(d3dx::vector2 position, d3dx::vector2 direction, float speed, std::shared_ptr<const ball_config> config,
         world_services& services);

    void start(vask::time_stamp time);
    d3dx::matrix translation() const;
    void set_explosive(bool on);
    void set_acid(bool on);
    void lose(vask::time_stamp time);
    void update(vask::time_stamp now);

    // Which of the configuration's textures the ball is drawn with.
    texture_entry* current_texture() const;
    // The model's world matrix: scaling by the diameter, the spin, then (x, r, y).
    d3dx::matrix world_matrix() const;
    // Nothing without the configuration's material or mesh.
    void draw(const vask::camera_matrices& camera) const;
    // Scaled 3 x radius on the ground, with the shadow material.
    void draw_shadow(const vask::camera_matrices& camera) const;
    // A camera-facing quad of scale 0.5 at the ball's centre, with the gloss material.
    void draw_decal(const vask::camera_matrices& camera) const;

    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_radius = 0.4f;
    d3dx::vector2 m_direction;  // unit
    float m_speed = 0.0f;
    world_services* m_services;
    std::shared_ptr<const ball_config> m_config;
    vask::time_stamp m_start = 0;
    vask::time_stamp m_last_update = 0;
    vask::time_stamp m_loss = 0;
    vask::time_stamp m_crazy_start = 0;
    d3dx::quaternion m_spin;
    bool m_free = true;       // moves on its own; false while held or after the level is cleared
    bool m_launched = false;  // set by the launch press of a held new ball
    bool m_acid = false;
    bool m_explosive = false;
    bool m_crazy = false;
    int m_lost_state = 0;  // 0 in play, 1 lost, 2 lost for 2 s or more
    int m_size_level = 1;  // 0..2
    effect_handle m_main_effect;
    effect_handle m_explosive_effect;
    effect_handle m_acid_effect;
    effect_handle m_loss_effect;
    effect_handle m_launch_effect;

private:
    d3dx::matrix acid_placement(const d3dx::matrix& m) const;
};
