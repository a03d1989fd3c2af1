#pragma once

// Brick types, read from "brick_config.sp" and shared by every brick of their kind,
// and the bricks of the arena: their matrices and collision box, spin and
// destruction.

#include "engine/core/collision_2d.h"
#include "engine/core/transforms.h"
#include "engine/core/time.h"
#include "game/world/world_services.h"

#include <array>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vask {
struct camera_matrices;
class sound_slot_map;
namespace props {
class composite;
}
}  // namespace vask

struct shadow_record;

struct brick_type {
    std::wstring m_expl_effect = L"default";
    std::wstring m_fall_effect;  // kept; nothing reads it
    std::wstring m_hit_effect;   // kept; nothing reads it
    std::wstring m_hit_sound = L"default";
    std::wstring m_expl_sound = L"default";
    int m_resistance = 1;  // hit points against shots
    int m_score = 1;       // also picks the score blob of a destroyed brick
    int m_sorting = 0;     // not 0: the depth-sorted transparent pass
    int m_animated = 0;    // not 0: a skinned model
    int m_specular_enable = 0;
    float m_rotation_speed = 0.0f;  // radians per second about the vertical axis
    float m_specular_power = 1.0f;
    std::array<float, 4> m_specular_material{1.0f, 1.0f, 1.0f, 1.0f};
};

using brick_type_map = std::map<std::wstring, std::shared_ptr<brick_type>>;

// Every composite member of root whose name does not begin with "_", in name order,
// becomes the type of that name. With a report, each section's key report (":" and
// the member name) is written to it.
void load_brick_config(const vask::props::composite& root, brick_type_map& types, std::wostream* report = nullptr);

// What the scene builder hands to a brick.
struct brick_init {
    vask::oriented_box3 m_box;  // the collision volume in model space
    mesh_entry* m_mesh = nullptr;        // static bricks
    skin_entry* m_skin_model = nullptr;  // animated bricks
    d3dx::vector3 m_placement_scale{1.0f, 1.0f, 1.0f};
    d3dx::matrix m_placement = d3dx::matrix_identity();  // without its scale
    d3dx::matrix m_spin = d3dx::matrix_identity();
    vask::material* m_material = nullptr;
    texture_entry* m_texture = nullptr;
    sound_entry* m_explosion_sound = nullptr;
    sound_entry* m_hit_sound = nullptr;
    std::shared_ptr<const brick_type> m_type;
};

class brick {
public:
    static constexpr float k_two_pi = 6.2831854820251465f;  // 2 pi in single precision
    static constexpr float k_shrink_seconds = 0.2f;
    static constexpr double k_destruction_seconds = 3.0;
    static constexpr int k_explosion_slot = 0;
    static constexpr int k_hit_slot = 1;

    brick(const brick_init& init, world_services& services, vask::sound_slot_map* sounds);
    virtual ~brick() = default;
    brick(const brick&) = delete;
    brick& operator=(const brick&) = delete;

    virtual void update(vask::time_stamp now);
    // The type's specular constants on the material's effect.
    virtual void draw(const vask::camera_matrices& camera);
    // Inside a pass the caller has begun; a plain brick draws nothing here.
    virtual void draw_transparent(const vask::camera_matrices& camera);

    void start_destruction(vask::time_stamp time);
    // Moves the brick vertically so that its lowest face lies at h.
    void set_base_height(float h);
    void restart(vask::time_stamp time) { m_last_update = time; }

    // spin x W: where the model is drawn.
    d3dx::matrix draw_matrix() const;
    float top() const { return m_base_height + m_height; }
    const brick_type& type() const { return *m_init.m_type; }

    std::weak_ptr<brick> m_self;
    vask::dx9_device* m_device;
    bool m_falling = false;
    bool m_fall_pending = false;
    bool m_destroying = false;
    bool m_destroyed = false;
    int m_resistance_left;
    float m_spin_angle = 0.0f;
    vask::oriented_box m_box;  // in the play plane (x, z of the world)
    float m_height = 0.0f;
    float m_base_height = 0.0f;
    vask::time_stamp m_fall_due = 0;
    vask::time_stamp m_fall_start = 0;
    vask::time_stamp m_destruction_start = 0;
    vask::time_stamp m_last_update = 0;
    world_services* m_services;
    vask::sound_slot_map* m_sounds;
    effect_handle m_explosion;
    d3dx::matrix m_frozen_spin = d3dx::matrix_identity();
    d3dx::matrix m_world;  // S x P
    std::vector<std::shared_ptr<shadow_record>> m_shadows;
    brick_init m_init;
    int m_shape_index = -1;  // in the collision set of the current update
    int m_serial = 0;        // file order in its level: a stable order for the rules

protected:
    void compute_boxes();
    d3dx::matrix explosion_placement() const;
};

class mesh_brick : public brick {
public:
    using brick::brick;
    // The mesh through draw_mesh_textured at draw_matrix.
    void draw(const vask::camera_matrices& camera) override;
    // The material applied, the specular constants, "matrix_world" and "tex_0" set and
    // committed, then subset 0 of the mesh.
    void draw_transparent(const vask::camera_matrices& camera) override;
};

class animated_brick : public brick {
public:
    using brick::brick;
    void update(vask::time_stamp now) override;
    // The skinned model in its pose at draw_matrix.
    void draw(const vask::camera_matrices& camera) override;

    bone_pose m_pose;
};

// Makes an animated_brick for an animated type, otherwise a mesh_brick, under a
// shared pointer that the brick keeps a weak reference to.
std::shared_ptr<brick> make_brick(const brick_init& init, world_services& services, vask::sound_slot_map* sounds);
