#include "game/world/arena.h"

#include "play_field.h"

#include <bit>
#include <cstdint>
#include <iomanip>
#include <sstream>

namespace {

using world_test::seconds;

// One entry of the recorded input, repeated over the whole run: the frame's length
// in clock ticks, the bat's steering as the session makes it (an integer 0..600 of
// the mouse's travel) and a fire-button change (+1 press, -1 release, 0 none).
struct input_frame {
    vask::time_stamp m_ticks;
    int m_mouse;
    int m_button;
};

constexpr vask::time_stamp k_frame = 71582788;  // 1/60 s
const input_frame k_trace[] = {
    {k_frame, 300, 0},     {k_frame, 340, 1},      {2 * k_frame, 410, 0}, {k_frame, 470, -1},
    {k_frame, 420, 0},     {3 * k_frame, 250, 0},  {k_frame, 120, 1},     {k_frame, 60, -1},
    {k_frame / 2, 90, 0},  {k_frame, 200, 0},      {k_frame, 280, 0},     {30 * k_frame, 300, 0},
};

class arena_replay : public world_test::play_field {
protected:
    // Plays the trace on a fixture level of 30 bricks of three "score" classes for
    // 60 s of game clock and describes the end state exactly.
    std::string play()
    {
        vask::crt_rand_reset();
        m_serial = 0;
        m_play = {};
        m_services.m_effects.clear();
        field(1);
        const int scores[] = {10, 20, 40};
        std::vector<std::shared_ptr<brick_type>> types;
        for (int s : scores) {
            types.push_back(std::make_shared<brick_type>());
            types.back()->m_score = s;
        }
        types[2]->m_resistance = 2;
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 6; ++column)
                add_brick(-7.5f + 3.0f * static_cast<float>(column), 16.0f + 2.0f * static_cast<float>(row), 1.2f,
                          0.6f, 0.0f, 0.5f, types[static_cast<std::size_t>((row + column) % 3)]);
        // Two bricks on top: the fall of what rests on a destroyed brick.
        add_brick(-7.5f, 16.0f, 1.2f, 0.6f, 0.5f);
        add_brick(7.5f, 24.0f, 1.2f, 0.6f, 0.5f);
        m_arena->settle_bricks();

        std::vector<std::string> journal;
        m_arena->set_modifier_maker([&](const bonus_modifier_request& r) -> std::shared_ptr<modifier> {
            return std::make_shared<world_test::recording_modifier>(std::to_string(r.m_kind), journal, 2,
                                                                    1u << (r.m_kind % 8), 1u << (r.m_kind % 8), 3.0);
        });

        const vask::time_stamp end = m_now + 60 * vask::k_one_second;
        int balls_served = 0;
        for (std::size_t i = 0; m_now < end; ++i) {
            const input_frame& in = k_trace[i % std::size(k_trace)];
            // The session's part: a new ball whenever none is in play.
            if (m_arena->m_balls.empty() && !m_arena->m_bricks.empty()) {
                const float x = m_arena->m_bat->position().x;
                add_ball(x, 2.0f, {0.35f - 0.1f * static_cast<float>(balls_served % 7), 1.0f}, 18.0f);
                ++balls_served;
                m_arena->clear_modifiers();
            }
            m_arena->m_bat->m_control = static_cast<float>(in.m_mouse) * 0.0016666667f;
            if (in.m_button != 0)
                m_arena->on_button(m_now, in.m_button > 0);
            m_now += in.m_ticks;
            m_arena->update(m_frame, m_now);
        }

        std::ostringstream out;
        const arena& a = *m_arena;
        out << "score " << m_play.m_score << " destroyed " << a.m_bricks_destroyed << " by_ball " << a.m_bricks_by_ball
            << " blobs " << a.m_blobs_spawned << '/' << a.m_blobs_caught << " bonuses " << a.m_bonuses_spawned << '/'
            << a.m_bonuses_caught << " served " << balls_served << " journal " << journal.size() << '\n';
        out << std::hex;
        for (const auto& b : a.m_bricks)
            out << "brick " << b->m_serial << ' ' << std::bit_cast<std::uint32_t>(b->m_base_height) << '\n';
        for (const auto& b : a.m_balls)
            out << "ball " << std::bit_cast<std::uint32_t>(b->m_x) << ' ' << std::bit_cast<std::uint32_t>(b->m_y)
                << ' ' << std::bit_cast<std::uint32_t>(b->m_speed) << '\n';
        for (const auto& c : a.m_carriers)
            out << "carrier " << c->m_kind << ' ' << std::bit_cast<std::uint32_t>(c->m_position.y) << '\n';
        return out.str();
    }
};

TEST_F(arena_replay, the_same_input_gives_the_same_level_on_every_run)
{
    const std::string first = play();
    const std::string second = play();
    EXPECT_EQ(first, second);
    // The counters of this build's rules: a change to them changes every replay.
    EXPECT_EQ(first.substr(0, first.find('\n')),
              "score 108 destroyed 30 by_ball 30 blobs 25/13 bonuses 5/2 served 14 journal 713");
}

}  // namespace
