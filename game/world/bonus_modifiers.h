#pragma once

// The bonus modifiers that act on the balls, the bat, the bricks and the session's
// counters, and the maker that builds the modifier of each bonus kind. The magnet,
// the score magnet and the weapons, which carry a model on the bat, are in
// weapon_modifiers.h.

#include "game/world/modifier.h"
#include "game/world/world_services.h"

#include <cstdint>
#include <memory>
#include <string>

class arena;
class ball;
class bat;
struct bonus_carrier_visual;
struct bonus_modifier_request;
struct lightning_strike;
struct play_counters;

inline constexpr std::uint32_t group_bit(int bit) { return std::uint32_t(1) << bit; }

// The modifier of the request's kind, on the request's arena and visual.
std::shared_ptr<modifier> make_bonus_modifier(const bonus_modifier_request& request);

// The timed predecessor's seconds left, 0 for none or one without a clock.
float remaining_of(const modifier* other);

class score_modifier : public instant_modifier {
public:
    explicit score_modifier(play_counters* play) : m_play(play) {}
    // Adds the amount to the score, never leaving it below 0.
    void activate(vask::time_stamp time, bool on, modifier* other) override;
    std::uint32_t replaces() const override { return group_bit(19); }

    std::int32_t m_amount = 0;
    play_counters* m_play;
};

class extra_life_modifier : public instant_modifier {
public:
    explicit extra_life_modifier(play_counters* play) : m_play(play) {}
    void activate(vask::time_stamp time, bool on, modifier* other) override;

    play_counters* m_play;
};

// Queues every brick for destruction, which ends the level.
class next_level_modifier : public instant_modifier {
public:
    explicit next_level_modifier(arena* owner) : m_arena(owner) {}
    void activate(vask::time_stamp time, bool on, modifier* other) override;

    arena* m_arena;
};

// Bit 0 the explosive state, bit 1 the acid state.
class ball_state_modifier : public instant_modifier {
public:
    ball_state_modifier(int set_mask, int clear_mask, arena* owner)
        : m_set(set_mask), m_clear(clear_mask), m_arena(owner)
    {
    }
    void activate(vask::time_stamp time, bool on, modifier* other) override;

    int m_set;
    int m_clear;
    arena* m_arena;
};

class ball_speed_modifier : public instant_modifier {
public:
    static constexpr float k_min_speed = 8.0f;
    static constexpr float k_max_speed = 38.0f;

    ball_speed_modifier(float amount, arena* owner) : m_amount(amount), m_arena(owner) {}
    void activate(vask::time_stamp time, bool on, modifier* other) override;
    std::uint32_t replaces() const override { return group_bit(21); }

    float m_amount;
    arena* m_arena;
};

// Copies of every ball turned round it, until more than four balls would be in play.
class multiple_balls_modifier : public instant_modifier {
public:
    static constexpr std::size_t k_enough_balls = 4;

    explicit multiple_balls_modifier(arena* owner) : m_arena(owner) {}
    void activate(vask::time_stamp time, bool on, modifier* other) override;

    int m_count = 3;
    arena* m_arena;
};

class bat_scaling_modifier : public instant_modifier {
public:
    bat_scaling_modifier(std::shared_ptr<bat> paddle, int step) : m_step(step), m_bat(std::move(paddle)) {}
    void activate(vask::time_stamp time, bool on, modifier* other) override;

    int m_step;
    std::shared_ptr<bat> m_bat;
};

class ball_size_modifier : public instant_modifier {
public:
    static constexpr float k_normal_radius = 0.4f;

    ball_size_modifier(arena* owner, int step) : m_step(step), m_arena(owner) {}
    void activate(vask::time_stamp time, bool on, modifier* other) override;

    int m_step;
    arena* m_arena;
};

// Raises the arena's guard-band counter; over once the balls have used it up.
class guard_band_modifier : public modifier {
public:
    guard_band_modifier(arena* owner, std::shared_ptr<bonus_carrier_visual> visual)
        : m_arena(owner), m_visual(std::move(visual))
    {
    }
    void start(vask::time_stamp time) override;
    void activate(vask::time_stamp time, bool on, modifier* other) override;
    void on_button(vask::time_stamp, bool) override {}
    void update(const vask::camera_matrices& frame, vask::time_stamp now) override;
    void draw(const vask::camera_matrices&) override {}
    void draw_hud(vask::igui::context& gui, modifier_hud_rows& rows) override;
    bool finished() const override;
    int flags() const override { return k_activate_at_pick_up; }
    std::uint32_t group() const override { return group_bit(25); }
    std::uint32_t replaces() const override { return group_bit(25); }

    arena* m_arena;
    std::shared_ptr<bonus_carrier_visual> m_visual;
    int m_step = 1;
    vask::time_stamp m_start = 0;
    vask::time_stamp m_elapsed = 0;
};

class crazy_balls_modifier : public timed_modifier {
public:
    crazy_balls_modifier(arena* owner, std::shared_ptr<bonus_carrier_visual> visual)
        : timed_modifier(10.0f), m_arena(owner), m_visual(std::move(visual))
    {
    }
    // Without other, every ball's crazy flag follows on; with other the balls stay
    // as they are and a predecessor's time left is added.
    void activate(vask::time_stamp time, bool on, modifier* other) override;
    void draw_hud(vask::igui::context& gui, modifier_hud_rows& rows) override;
    std::uint32_t group() const override { return group_bit(23); }
    std::uint32_t replaces() const override { return group_bit(23); }

    arena* m_arena;
    std::shared_ptr<bonus_carrier_visual> m_visual;
};

class bat_freeze_modifier : public timed_modifier {
public:
    bat_freeze_modifier(std::shared_ptr<bat> paddle, world_services& services,
                        std::shared_ptr<bonus_carrier_visual> visual)
        : timed_modifier(2.0f), m_bat(std::move(paddle)), m_services(&services), m_visual(std::move(visual))
    {
    }
    void activate(vask::time_stamp time, bool on, modifier* other) override;
    void draw_hud(vask::igui::context& gui, modifier_hud_rows& rows) override;
    std::uint32_t group() const override { return group_bit(22); }
    std::uint32_t replaces() const override { return group_bit(22); }

    std::shared_ptr<bat> m_bat;
    world_services* m_services;
    effect_handle m_freeze_effect;
    std::shared_ptr<bonus_carrier_visual> m_visual;
};

// Strikes a random brick and every brick round it, at pick-up and then every
// interval, until its strikes are spent.
class lightning_modifier : public timed_modifier {
public:
    static constexpr int k_sound_slot = 8;

    lightning_modifier(const lightning_strike& strike, arena* owner, world_services& services);
    void activate(vask::time_stamp time, bool on, modifier* other) override;
    void update(const vask::camera_matrices& frame, vask::time_stamp now) override;
    bool finished() const override { return m_strikes_left <= 0; }
    std::uint32_t group() const override { return group_bit(26); }
    std::uint32_t replaces() const override { return group_bit(26); }

    void strike(float radius, vask::time_stamp time);

    int m_strike_count;
    float m_strike_radius;
    float m_strike_interval;  // seconds
    sound_entry* m_strike_sound;
    std::wstring m_strike_effect;
    arena* m_arena;
    world_services* m_services;
    vask::time_stamp m_last_strike = -1;
    int m_strikes_left;
};

// Keeps a new ball on the bat until the first press launches it.
class ball_hold_modifier : public modifier {
public:
    ball_hold_modifier(std::shared_ptr<ball> held, std::shared_ptr<bat> paddle);
    void start(vask::time_stamp) override {}
    void activate(vask::time_stamp, bool, modifier*) override {}
    void on_button(vask::time_stamp time, bool pressed) override;
    void update(const vask::camera_matrices& frame, vask::time_stamp now) override;
    void draw(const vask::camera_matrices&) override {}
    bool finished() const override { return m_released; }
    int flags() const override { return 0; }
    std::uint32_t group() const override { return group_bit(0); }
    std::uint32_t replaces() const override { return group_bit(0); }

    std::shared_ptr<bat> m_bat;
    std::shared_ptr<ball> m_ball;
    bool m_released = false;

private:
    void place() const;
};
