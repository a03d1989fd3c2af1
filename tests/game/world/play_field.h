#pragma once

// A small play field for the rules' tests: walls on the left, far and right sides of
// the box from (-10, 0) to (10, 30), open behind the bat as a level's outline is, a bat on the near edge (track at depth 1, so the bat line is 0.9), and
// helpers for bricks, balls, frames and the sounds requested in a frame.

#include "engine/audio/sound_slot_map.h"
#include "engine/core/compat.h"
#include "engine/core/vector_math.h"
#include "engine/render/camera.h"
#include "game/world/arena.h"
#include "game/world/ball.h"
#include "game/world/bat.h"
#include "game/world/brick.h"
#include "game/world/level_scene.h"
#include "world_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace world_test {

// Writes every call into a shared journal as "name.op(other)@seconds".
class recording_modifier : public modifier {
public:
    recording_modifier(std::string name, std::vector<std::string>& journal, int flags, std::uint32_t group,
                       std::uint32_t replaces, double duration = 1e9)
        : m_name(std::move(name)), m_journal(&journal), m_flags(flags), m_group(group), m_replaces(replaces),
          m_duration(duration)
    {
    }
    void start(vask::time_stamp t) override
    {
        m_start = t;
        log("start", t);
    }
    void activate(vask::time_stamp t, bool on, modifier* other) override
    {
        const auto* o = dynamic_cast<recording_modifier*>(other);
        log(std::string("activate") + (on ? "+" : "-") + (o ? o->m_name : "none"), t);
    }
    void on_button(vask::time_stamp t, bool pressed) override { log(pressed ? "press" : "release", t); }
    void update(const vask::camera_matrices&, vask::time_stamp t) override
    {
        m_now = t;
        log("update", t);
    }
    void draw(const vask::camera_matrices&) override {}
    bool finished() const override { return vask::seconds_between(m_start, m_now) >= m_duration; }
    int flags() const override { return m_flags; }
    std::uint32_t group() const override { return m_group; }
    std::uint32_t replaces() const override { return m_replaces; }

    std::string m_name;
    std::vector<std::string>* m_journal;
    int m_flags;
    std::uint32_t m_group;
    std::uint32_t m_replaces;
    double m_duration;
    vask::time_stamp m_start = 0;
    vask::time_stamp m_now = 0;

private:
    void log(const std::string& op, vask::time_stamp t)
    {
        std::ostringstream s;
        s << m_name << '.' << op << '@' << vask::to_seconds(t);
        m_journal->push_back(s.str());
    }
};

class play_field : public ::testing::Test {
protected:
    static constexpr double k_t0 = 10.0;

    play_field() { vask::crt_rand_reset(); }

    // Builds the arena (at difficulty) with its walls and bat and starts it at k_t0.
    arena& field(int difficulty = 0)
    {
        m_arena = std::make_unique<arena>(m_services, difficulty, &m_sounds, &m_play);
        const d3dx::vector2 corners[] = {{-10.0f, 0.0f}, {-10.0f, 30.0f}, {10.0f, 30.0f}, {10.0f, 0.0f}};
        for (int i = 0; i < 3; ++i)
            m_arena->m_walls.push_back(wall_box(corners[i], corners[i + 1]));
        m_arena->m_bat = std::make_shared<bat>(m_services, bat_model{}, d3dx::vector3(-10.0f, 0.0f, 1.0f),
                                               d3dx::vector3(10.0f, 0.0f, 1.0f));
        m_arena->m_bat->m_control = 0.5f;
        m_arena->start(seconds(k_t0));
        m_now = seconds(k_t0);
        return *m_arena;
    }

    // A brick of half extents (hx, hy) at (x, y) of the play plane, height h, standing
    // at base, of type (the plain type when none), with the next serial.
    std::shared_ptr<brick> add_brick(float x, float y, float hx = 1.0f, float hy = 0.5f, float base = 0.0f,
                                     float h = 0.5f, std::shared_ptr<brick_type> type = nullptr)
    {
        brick_init init;
        init.m_type = type ? type : m_type;
        init.m_box = vask::oriented_box3({hx, h / 2, hy}, d3dx::quaternion(), {0.0f, 0.0f, 0.0f});
        init.m_placement = d3dx::matrix_translation(x, base + h / 2, y);
        init.m_hit_sound = m_services.sound(L"brick_hit");
        auto b = make_brick(init, m_services, &m_sounds);
        b->m_serial = m_serial++;
        m_arena->m_bricks.push_back(b);
        return b;
    }

    std::shared_ptr<ball> add_ball(float x, float y, d3dx::vector2 direction, float speed = 10.0f)
    {
        auto b = std::make_shared<ball>(d3dx::vector2(x, y), vask::normalize2(direction), speed, m_ball_config,
                                        m_services);
        b->start(m_now);
        m_arena->add_ball(b);
        return b;
    }

    // One frame of dt seconds.
    void step(double dt)
    {
        m_now += seconds(dt);
        m_arena->update(m_frame, m_now);
    }
    void run(double total, double dt = 1.0 / 60.0)
    {
        const int frames = static_cast<int>(total / dt + 0.5);
        for (int i = 0; i < frames; ++i)
            step(dt);
    }

    // The sound waiting in slot, or "" when none.
    std::wstring pending(int slot) const
    {
        const auto it = m_sounds.slots().find(slot);
        return it == m_sounds.slots().end() || !it->second.m_pending ? L"" : it->second.m_pending->m_key.m_name;
    }
    void clear_sounds() { m_sounds = vask::sound_slot_map(); }

    file_server m_files;
    services m_services;
    vask::sound_slot_map m_sounds;
    play_counters m_play;
    std::unique_ptr<arena> m_arena;
    std::shared_ptr<brick_type> m_type = std::make_shared<brick_type>();
    std::shared_ptr<ball_config> m_ball_config = std::make_shared<ball_config>();
    vask::camera_matrices m_frame{};
    vask::time_stamp m_now = 0;
    int m_serial = 0;
};

}  // namespace world_test
