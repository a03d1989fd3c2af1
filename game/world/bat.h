#pragma once

// The player's paddle: a skinned model sliding along the near edge of the play
// field, steered by a control value 0..1, with five width levels, the balls it
// holds, three animation clips and a wobble when a ball hits it.

#include "engine/core/collision_2d.h"
#include "engine/core/time.h"
#include "game/world/world_services.h"

#include <array>
#include <memory>
#include <vector>

class ball;
namespace vask {
struct camera_matrices;
}

struct bat_clip {
    float m_start = 0.0f;   // seconds in the model's animation
    float m_length = 0.0f;  // seconds
};

// The model and its clips, as the game session makes them.
struct bat_model {
    std::array<bat_clip, 3> m_clips{};
    vask::material* m_skin_material = nullptr;
    skin_entry* m_skin_model = nullptr;
    texture_entry* m_texture = nullptr;
    mesh_entry* m_shadow_mesh = nullptr;
    vask::material* m_shadow_material = nullptr;
};

// Scale by width level.
inline constexpr std::array<float, 5> bat_width_table{0.7f, 0.85f, 1.0f, 1.125f, 1.2f};

class bat {
public:
    enum flag : int {
        k_magnet = 1,  // balls that touch the bat are held
        k_frozen = 2,  // the session ignores the mouse
    };
    static constexpr float k_base_half_width = 2.15f;
    static constexpr float k_width_seconds = 0.3f;
    static constexpr float k_wobble_seconds = 0.3f;

    struct held_ball {
        float m_offset = 0.0f;
        std::shared_ptr<ball> m_ball;
    };
    struct bounce {
        d3dx::vector2 m_direction;
        float m_hit_position = 0.0f;  // 0 left end .. 1 right end
    };

    // Looks the "bat" and "powerUp" bones up and logs their indexes on "game".
    bat(world_services& services, const bat_model& model, d3dx::vector3 track_start, d3dx::vector3 track_end);

    // The centre never leaves the track, whatever the control value.
    d3dx::vector3 position() const;
    vask::oriented_box box() const;
    bounce bounce_direction(float x) const;
    void on_ball_hit(const std::shared_ptr<ball>& b, d3dx::vector2 contact, d3dx::vector2 normal);
    void release_balls();
    void change_width(int step);
    void update(vask::time_stamp now);
    void set_animation(int clip, bool loops);
    void reset();
    d3dx::matrix model_matrix() const;
    // Where modifier models and effects sit on the bat.
    d3dx::matrix power_up_matrix() const;
    // The two shadow quads: under the bat and under its power-up socket.
    std::array<d3dx::matrix, 2> shadow_matrices() const;
    // The two shadow quads with the model's shadow mesh and material.
    void draw_shadow(const vask::camera_matrices& camera) const;
    // The skinned model in its pose at model_matrix, when the bat has a material.
    void draw(const vask::camera_matrices& camera) const;

    vask::time_stamp m_spare_stamp = 0;
    vask::time_stamp m_now = 0;
    world_services* m_services;
    d3dx::vector3 m_track_start;
    d3dx::vector3 m_track_end;
    float m_control = 0.0f;  // 0 left end .. 1 right end
    float m_scale = 1.0f;
    float m_half_width = k_base_half_width;
    float m_half_height = 0.1f;
    int m_flags = 0;
    bat_model m_model;
    std::vector<held_ball> m_held_balls;
    bone_pose m_pose;
    vask::time_stamp m_width_change = 0;
    vask::time_stamp m_last_hit = 0;
    vask::time_stamp m_clip_start = 0;
    int m_target_width_level = -1;  // -1: no width change running
    int m_width_level = 2;
    int m_power_up_bone = -1;
    int m_bat_bone = -1;
    float m_previous_scale = bat_width_table[2];
    float m_last_hit_position = 0.0f;
    int m_clip = 0;
    bool m_clip_loops = true;

private:
    // A bone's pose translation z, 0 for a bone the model lacks.
    float bone_depth(int bone) const;
    void place_held(held_ball& h, float x) const;
};

// The wobble of the bat's bone h seconds after a hit at position u: the angle in
// degrees (toward the side that was hit, up to 8) and the push (up to 0.125).
struct bat_wobble {
    float m_degrees = 0.0f;
    float m_push = 0.0f;
};
bat_wobble wobble_at(float h, float u);
