#pragma once

// The modifiers that carry a model on the bat: the magnet, the score magnet and
// the weapons (minigun, rocket, laser). The magnet and a weapon end each other.

#include "game/world/modifier.h"
#include "game/world/world_services.h"

#include <cstdint>
#include <memory>

class arena;
class bat;
class projectile_kind;
struct bonus_carrier_visual;

// The visual's skinned model posed from a start stamp and drawn at the bat's
// power-up socket; nothing without a model.
class attached_model {
public:
    attached_model(world_services& services, std::shared_ptr<bat> paddle,
                   std::shared_ptr<bonus_carrier_visual> visual)
        : m_services(&services), m_bat(std::move(paddle)), m_visual(std::move(visual))
    {
    }
    // The animation at the seconds since start, taken modulo its length.
    void pose(vask::time_stamp start, vask::time_stamp now);
    void draw(const vask::camera_matrices& camera) const;

    world_services* m_services;
    std::shared_ptr<bat> m_bat;
    std::shared_ptr<bonus_carrier_visual> m_visual;
    bone_pose m_pose;
};

class magnet_modifier : public timed_modifier {
public:
    magnet_modifier(world_services& services, std::shared_ptr<bat> paddle,
                    std::shared_ptr<bonus_carrier_visual> visual, float duration = 16.0f)
        : timed_modifier(duration), m_model(services, std::move(paddle), std::move(visual))
    {
    }
    // Off with a successor leaves the flag and the held balls to it.
    void activate(vask::time_stamp time, bool on, modifier* other) override;
    // Any change of the button lets the held balls go.
    void on_button(vask::time_stamp time, bool pressed) override;
    void update(const vask::camera_matrices& frame, vask::time_stamp now) override;
    void draw(const vask::camera_matrices& camera) override { m_model.draw(camera); }
    void draw_hud(vask::igui::context& gui, modifier_hud_rows& rows) override;
    std::uint32_t group() const override { return group_bit_magnet; }
    std::uint32_t replaces() const override { return group_bit_magnet | group_bit_weapon; }

    static constexpr std::uint32_t group_bit_magnet = std::uint32_t(1) << 16;
    static constexpr std::uint32_t group_bit_weapon = std::uint32_t(1) << 17;

    attached_model m_model;
};

// Steers the falling score blobs toward the bat.
class score_magnet_modifier : public timed_modifier {
public:
    static constexpr float k_near = 0.5f;

    score_magnet_modifier(world_services& services, std::shared_ptr<bat> paddle,
                          std::shared_ptr<bonus_carrier_visual> visual, arena* owner)
        : timed_modifier(15.0f), m_model(services, std::move(paddle), std::move(visual)), m_arena(owner)
    {
    }
    void activate(vask::time_stamp time, bool on, modifier* other) override;
    void update(const vask::camera_matrices& frame, vask::time_stamp now) override;
    void draw(const vask::camera_matrices& camera) override { m_model.draw(camera); }
    void draw_hud(vask::igui::context& gui, modifier_hud_rows& rows) override;
    std::uint32_t group() const override { return std::uint32_t(1) << 24; }
    std::uint32_t replaces() const override { return std::uint32_t(1) << 24; }

    attached_model m_model;
    arena* m_arena;
};

// Fires the kind's shots from the bat: once per press, and while the button is held
// every autofire interval for a kind that has one; over when its shots are spent or
// its lifetime has passed. A negative "ammo" never runs out.
class weapon_modifier : public modifier {
public:
    static constexpr int k_sound_slot = 5;

    weapon_modifier(world_services& services, std::shared_ptr<bat> paddle, arena* owner,
                    std::shared_ptr<bonus_carrier_visual> visual, int shot_tag, int weapon_id,
                    std::shared_ptr<const projectile_kind> kind);

    void start(vask::time_stamp time) override { m_start = time; }
    // On, a predecessor of the same weapon hands over its shots left.
    void activate(vask::time_stamp time, bool on, modifier* other) override;
    void on_button(vask::time_stamp time, bool pressed) override;
    void update(const vask::camera_matrices& frame, vask::time_stamp now) override;
    void draw(const vask::camera_matrices& camera) override { m_model.draw(camera); }
    void draw_hud(vask::igui::context& gui, modifier_hud_rows& rows) override;
    bool finished() const override { return m_shots_left == 0; }
    int flags() const override { return k_activate_at_pick_up; }
    std::uint32_t group() const override { return magnet_modifier::group_bit_weapon; }
    std::uint32_t replaces() const override
    {
        return magnet_modifier::group_bit_magnet | magnet_modifier::group_bit_weapon;
    }

    void shoot(vask::time_stamp time);

    attached_model m_model;
    arena* m_arena;
    bool m_trigger_held = false;
    int m_shots_left;
    int m_shot_tag;
    vask::time_stamp m_last_shot = 0;
    vask::time_stamp m_start = 0;
    vask::time_stamp m_elapsed = 0;
    std::shared_ptr<const projectile_kind> m_kind;
    int m_weapon_id;
};
