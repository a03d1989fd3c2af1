/*
 * Checks the particle emitter by feeding it a clock by hand and comparing the births, live counts,
 * random draws and quad vertices that come out. The emission tests build an emitter from plain
 * timing and emission values, call update with chosen times, then read its particles. Births draw
 * from one program-wide generator, so tests that depend on the draws reset it and replay the same
 * sequence. Other tests need no emitter: appearance turns a look, a particle and an age into
 * drawable values, and write_quad turns those into four vertices.
 */
#include "engine/render/particle_emitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/compat.h"
#include "engine/render/camera.h"

namespace vask {
namespace {

// Time stamps are fixed point with 32 fraction bits, so 0.5 gives 2147483648. Binary fractions
// such as 0.0625 convert exactly, which lets the tests compare births with plain equality; 0.7 is
// cut to the tick below.
time_stamp at(double seconds) { return static_cast<time_stamp>(seconds * 4294967296.0); }

particle_emitter make_emitter(const particle_timing& timing, const particle_emission& emission = {},
                              const particle_look& look = {})
{
    return particle_emitter(std::make_shared<particle_look>(look), emission, timing,
                            std::make_shared<particle_render_info>(), nullptr);
}

// Birth times in storage order, not sorted, so a comparison also pins down the slot each particle
// ends up in.
std::vector<float> births(const particle_emitter& e)
{
    std::vector<float> out;
    for (const particle& p : e.particles())
        out.push_back(p.m_birth);
    return out;
}

// Live counts worked through from the emission rules by hand.
TEST(particle_emitter, emission_over_cycles_follows_the_local_clock)
{
    struct step {
        double m_time;
        std::size_t m_count;
    };
    struct row {
        particle_timing m_timing;
        std::vector<step> m_steps;
    };
    // A timing lists length, cycles, offset, particle count and emission period. Births lie length
    // x period / count apart, which is 1 x 0.5 / 4 = 0.125 in the second and third rows.
    const row rows[] = {
        // Offset 1: local time starts at -1, so cycle -1 emits too.
        {{2, 1, 1, 4, 1}, {{0.5, 2}, {1.0, 3}, {1.5, 3}, {2.0, 3}, {2.5, 3}, {3.0, 2}, {4.0, 0}}},
        // Two cycles: emission stops at 2 L, the last particles expire one length later.
        {{1, 2, 0, 4, 0.5f}, {{0.0625, 4}, {0.25, 4}, {0.75, 4}, {1.25, 4}, {1.75, 4}, {2.125, 0}}},
        // Endless.
        {{1, 0, 0, 4, 0.5f}, {{0.0625, 4}, {5.25, 4}, {100.75, 4}}},
        // No particles allowed: the step is infinite and nothing is ever born.
        {{1, 0, 0, 0, 1}, {{0.5, 0}, {3.0, 0}}},
    };
    for (const row& r : rows) {
        particle_emitter e = make_emitter(r.m_timing);
        for (const step& s : r.m_steps)
            EXPECT_EQ(e.count(), (e.update(at(s.m_time)), s.m_count)) << "length " << r.m_timing.m_length << " t "
                                                                      << s.m_time;
    }
}

TEST(particle_emitter, the_first_update_pre_warms_almost_one_life)
{
    particle_emitter gradual = make_emitter({2, 1, 1, 4, 1});
    gradual.update(at(0.5));
    // The births are 2 x 1 / 4 = 0.5 apart and dated before zero: the first update fills in
    // particles as if the emitter had already been running.
    EXPECT_EQ(births(gradual), (std::vector<float>{-1.99f, -1.49f}));

    particle_emitter warm = make_emitter({1, 2, 0, 4, 0.5f});
    warm.update(at(0.0625));
    EXPECT_EQ(births(warm), (std::vector<float>{-0.4375f, -0.3125f, -0.1875f, -0.0625f}));
}

TEST(particle_emitter, a_jump_of_the_game_clock_catches_up_with_one_window)
{
    particle_emitter e = make_emitter({1, 0, 0, 4, 0.5f});
    e.update(at(0.0625));
    e.update(at(10.0));
    // Of the births missed since 0.0625 only the newest four are made, 4 x 0.125 = 0.5 seconds
    // back from now. The work after a long pause is therefore bounded by the particle count, not
    // by the length of the pause.
    EXPECT_EQ(births(e), (std::vector<float>{9.5f, 9.625f, 9.75f, 9.875f}));
    EXPECT_EQ(e.next_emission_time(), 10.0);

    // A clock that goes back is skipped, but the emitter remembers it.
    e.update(at(9.0));
    // The particles born at 9.5 and later lie ahead of this clock and are still kept.
    EXPECT_EQ(e.count(), 4u);
    EXPECT_EQ(e.last_time(), 9.0);
}

TEST(particle_emitter, expiry_moves_the_last_particle_into_each_gap)
{
    // Kept const and copied below, so that both cases start from the same four particles.
    const particle_emitter born = [] {
        particle_emitter e = make_emitter({1, 0, 0, 4, 0.5f});
        e.update(at(0.0));
        return e;
    }();
    ASSERT_EQ(births(born), (std::vector<float>{-0.5f, -0.375f, -0.25f, -0.125f}));

    // Two expire: the last fills the first gap, then the next-to-last the second.
    particle_emitter two = born;
    // With a life of 1 the ages are now 1.2, 1.075, 0.95 and 0.825. The births due at 0 and 0.125
    // take the two free places and keep the time they were due, not 0.7.
    two.update(at(0.7));
    EXPECT_EQ(births(two), (std::vector<float>{-0.125f, -0.25f, 0.0f, 0.125f}));

    // Three expire, the last survivor checked again after each swap, the final one
    // removed from the back itself.
    particle_emitter three = born;
    // The ages are 1.3, 1.175, 1.05 and 0.925. The particle of -0.25 moves into slot 1 but is past
    // its life too, so a loop that stepped on without checking the moved particle would leave it
    // alive.
    three.update(at(0.8));
    EXPECT_EQ(births(three), (std::vector<float>{-0.125f, 0.0f, 0.125f, 0.25f}));
}

// Each mode's share of the program-wide generator: what one birth draws.
TEST(particle_emitter, births_draw_from_the_program_generator_per_mode)
{
    struct row {
        std::int32_t m_position;
        std::int32_t m_velocity;
        int m_draws;
    };
    // Each sum is position draws + velocity draws + 2, the last two being rotation and scale.
    // Position modes 0 and 1 draw three, 2 none and 3 one; velocity mode 0 draws three, 1 and 2
    // one, and 3 none.
    const row rows[] = {
        {0, 3, 3 + 0 + 2}, {1, 3, 3 + 0 + 2}, {2, 3, 0 + 0 + 2}, {3, 3, 1 + 0 + 2},
        {3, 0, 1 + 3 + 2}, {3, 1, 1 + 1 + 2}, {3, 2, 1 + 1 + 2},
        // Velocity away from the centre with the particle on the centre: no speed draw.
        {2, 1, 0 + 0 + 2},
    };
    for (const row& r : rows) {
        particle_emission emission;
        emission.m_position_mode = r.m_position;
        emission.m_velocity_mode = r.m_velocity;
        emission.m_p1 = {2, 2, 2};
        if (r.m_position == 2)
            emission.m_p1 = {0, 0, 0};
        // A count of 1 caps the update at a single birth, so every draw after the reset belongs to
        // that particle.
        particle_emitter e = make_emitter({1, 0, 0, 1, 0}, emission);
        crt_rand_reset();
        e.update(at(0.0));
        ASSERT_EQ(e.count(), 1u);
        // The first value the birth did not use marks its place in the sequence. Replaying from
        // the reset and counting the values before it gives the number of draws, provided the same
        // value does not turn up earlier.
        const int next = crt_rand();
        crt_rand_reset();
        int draws = 0;
        while (crt_rand() != next)
            ++draws;
        EXPECT_EQ(draws, r.m_draws) << r.m_position << "/" << r.m_velocity;
    }
}

TEST(particle_emitter, a_birth_places_and_launches_a_particle_from_the_draws)
{
    particle_emission emission;
    emission.m_position_mode = 3;
    emission.m_velocity_mode = 1;
    emission.m_p0 = {0, 0, 0};
    emission.m_p1 = {4, 0, 0};
    emission.m_v1 = {2, 6, 0};
    emission.m_initial_rotation = {90, 180};
    emission.m_initial_scale = {1, 3};
    emission.m_offset = {0, 1, 0};
    particle_emitter e = make_emitter({1, 0, 0, 1, 0}, emission);
    crt_rand_reset();
    // The four draws must stay in the order of the birth: position, speed, rotation, scale.
    // Swapping two of these lines would pair the values with the wrong property. Each draw is
    // divided by 32767, the generator's largest value, so both ends of a range can be reached.
    const float u = static_cast<float>(crt_rand()) / 32767;
    const float speed = 2 + static_cast<float>(crt_rand()) * 4 / 32767;
    const float rotation = (90 + static_cast<float>(crt_rand()) * 90 / 32767) * 0.017453292f;
    const float scale = 1 + static_cast<float>(crt_rand()) * 2 / 32767;
    // Starts the sequence again so that the emitter consumes the same four values.
    crt_rand_reset();
    e.update(at(0.0));
    const particle& p = e.particles().at(0);
    EXPECT_FLOAT_EQ(p.m_position.x, 4 * u);
    EXPECT_FLOAT_EQ(p.m_position.y, 1);
    // Away from the segment's middle (2, 0, 0), which the offset lifted the particle above.
    const d3dx::vector3 d = d3dx::vec3_normalize({4 * u - 2, 1, 0});
    EXPECT_FLOAT_EQ(p.m_velocity.x, d.x * speed);
    EXPECT_FLOAT_EQ(p.m_velocity.y, d.y * speed);
    EXPECT_FLOAT_EQ(p.m_rotation, rotation);
    EXPECT_FLOAT_EQ(p.m_scale, scale);
}

TEST(particle_emitter, appearance_over_the_life)
{
    particle_look look;
    look.m_color = {float4{1, 0, 0, 1}, float4{0, 1, 0, 0.5f}, float4{0, 0, 1, -0.1f}};
    look.m_frames = {0, 3};
    look.m_speed = {1, 3};
    look.m_acceleration = {0, 8, 0};
    look.m_scale = {1, 2};
    look.m_aspect = {2, 4};
    look.m_rotation = {0, 90};
    particle p;
    p.m_velocity = {1, 0, 0};
    p.m_scale = 0.5f;
    p.m_rotation = 1;

    // Colour: mid 0.5, age 0.25 is halfway from start to mid; channel packing rounds.
    look.m_color_mid = 0.5f;
    EXPECT_EQ(appearance(look, p, 0.0f).m_color, 0xFFFF0000u);
    // 0.75 x 255 = 191.25 packs as 0xBF, while 0.5 x 255 = 127.5 rounds up to 0x80. Alpha is the
    // top byte, then red, green and blue.
    EXPECT_EQ(appearance(look, p, 0.25f).m_color, 0xBF808000u);  // a 0.75, r 0.5, g 0.5
    EXPECT_EQ(appearance(look, p, 0.5f).m_color, 0x8000FF00u);
    EXPECT_EQ(appearance(look, p, 0.75f).m_color, 0x33008080u);  // a 0.2, g 0.5, b 0.5
    look.m_color_mid = 0;
    EXPECT_EQ(appearance(look, p, 0.5f).m_color, 0x33008080u) << "mid 0 runs from mid to end over the whole life";
    EXPECT_EQ(appearance(look, p, 1.0f).m_color, 0x000000FFu) << "alpha below 0 packs as 0";

    // The change from frame 1 to frame 2 falls exactly at half the life, so these two ages sit on
    // either side of it.
    EXPECT_EQ(appearance(look, p, 0.49f).m_frame, 1);
    EXPECT_EQ(appearance(look, p, 0.5f).m_frame, 2);

    const particle_appearance half = appearance(look, p, 0.5f);
    // Speed 1 -> 3: distance 0.5 x (1 + 2 x 0.5 / 2) = 0.75; acceleration 8 x 0.25 / 2 = 1.
    EXPECT_FLOAT_EQ(half.m_position.x, 0.75f);
    EXPECT_FLOAT_EQ(half.m_position.y, 1.0f);
    // The particle's own scale is added to the look's, not multiplied: halfway from 1 to 2 is 1.5,
    // plus 0.5.
    EXPECT_FLOAT_EQ(half.m_size, 1.5f + 0.5f);
    EXPECT_FLOAT_EQ(half.m_aspect, 3.0f);
    // The look's rotation is in degrees and converted, while the particle's own is already in
    // radians.
    EXPECT_FLOAT_EQ(half.m_rotation, 45 * 0.017453292f + 1);

    // Move type 1 reads position and velocity as angles in degrees and a radius. Turning phi from
    // 0 to 90 carries the point from (2, 0, 0) to (0, 2, 0). The look still holds an acceleration
    // of 8, which the expected point shows has no effect here.
    look.m_move_type = 1;
    particle on_sphere;
    on_sphere.m_position = {90, 0, 2};  // theta 90, phi 0, radius 2
    on_sphere.m_velocity = {0, 90, 0};  // phi turns 90 degrees over a life at speed 1
    look.m_speed = {1, 1};
    const particle_appearance turned = appearance(look, on_sphere, 1.0f);
    EXPECT_NEAR(turned.m_position.x, 0, 1e-5f);
    EXPECT_NEAR(turned.m_position.y, 2, 1e-5f);
    EXPECT_NEAR(turned.m_position.z, 0, 1e-5f);
}

TEST(particle_emitter, quads_scale_with_the_world_rows_and_pick_their_cell)
{
    particle_appearance a;
    a.m_position = {1, 0, 0};
    a.m_size = 2;
    a.m_aspect = 0.5f;
    // Frames wrap at the frame count: 13 mod 8 = 5. With 4 columns that is column 1, so u runs
    // from 0.25 to 0.5. The row stays fractional, 5 / 4 = 1.25, and with rows 0.5 high v starts at
    // 0.625.
    a.m_frame = 13;  // cell 5 of 8
    a.m_rotation = 0.5f;
    a.m_color = 0x80112233;
    particle_render_info info;
    info.m_frame_cells = {4, 2};
    info.m_frame_count = 8;
    d3dx::matrix world = d3dx::matrix::identity();
    world.m[0][0] = 2;
    world.m[1][1] = 3;
    world.m[3][0] = 10;

    particle_vertex v[4];
    write_quad(v, a, world, info);
    // Half extents: world row length x aspect x size across, and row length x size up. Aspect
    // widens the quad without changing its height.
    const float hw = 2 * 0.5f * 2;
    const float hh = 3 * 2;
    const float corners[4][4] = {{-hw, hh, 0.25f, 0.625f},
                                 {hw, hh, 0.5f, 0.625f},
                                 {hw, -hh, 0.5f, 1.125f},
                                 {-hw, -hh, 0.25f, 1.125f}};
    // The four vertices share centre, colour, sine and cosine. The corner offsets are stored
    // unturned, since the effect applies the rotation.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].m_centre, (d3dx::vector3{12, 0, 0}));
        EXPECT_EQ(v[i].m_color, 0x80112233u);
        EXPECT_EQ(v[i].m_corner_x, corners[i][0]) << i;
        EXPECT_EQ(v[i].m_corner_y, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].m_sin, std::sin(0.5f));
        EXPECT_FLOAT_EQ(v[i].m_cos, std::cos(0.5f));
        EXPECT_EQ(v[i].m_u, corners[i][2]) << i;
        EXPECT_EQ(v[i].m_v, corners[i][3]) << i;
    }

    // The default cells (one column, no rows) give an infinite row step, as the data says.
    write_quad(v, a, world, particle_render_info{});
    EXPECT_EQ(v[0].m_u, 0.0f);
    // Row 0 times an infinite step is NaN, not 0.
    EXPECT_TRUE(std::isnan(v[0].m_v));
    EXPECT_TRUE(std::isinf(v[2].m_v) || std::isnan(v[2].m_v));
}

TEST(particle_emitter, orientation_per_type)
{
    camera_matrices camera;
    // The rows are the camera's axes, followed by its position (5, 6, 7), which no orientation may
    // carry over: it would shift the quads as well as turn them.
    camera.m_camera_to_world = d3dx::matrix(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 5, 6, 7, 1);
    d3dx::matrix facing = camera.m_camera_to_world;
    facing.m[3][0] = facing.m[3][1] = facing.m[3][2] = 0;
    EXPECT_EQ(orientation_matrix(0, camera), facing);
    EXPECT_EQ(orientation_matrix(1, camera), d3dx::matrix(0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1));
    // Type 2 ignores the camera and swaps the y and z rows, so the quad lies flat in the x-z
    // plane.
    EXPECT_EQ(orientation_matrix(2, camera), d3dx::matrix(1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1));
    EXPECT_EQ(orientation_matrix(3, camera), d3dx::matrix::identity());
    EXPECT_EQ(orientation_matrix(4, camera), orientation_matrix(3, camera));
}

// Hostile definitions: whatever the numbers, an update ends, stays within the count,
// and the quads come out without undefined conversions.
TEST(particle_emitter, hostile_numbers_neither_hang_nor_overflow)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const particle_timing timings[] = {
        {nan, 1, 0, 8, 1}, {0, 0, 0, 8, 1},     {1e-30f, 0, 0, 8, 1e30f}, {1, 0, nan, 8, 1},
        {inf, 0, 0, 8, 1}, {1, nan, 0, 8, nan}, {-1, 0, 0, 8, -1},        {1, -inf, 0, 3072, 0},
    };
    particle_look look;
    // The distance between these two frames does not fit in 32 bits, so it cannot be computed as a
    // plain int32 difference.
    look.m_frames = {INT32_MIN, INT32_MAX};
    look.m_color_mid = nan;
    particle_render_info info;
    info.m_frame_count = -1;
    for (const particle_timing& t : timings) {
        particle_emitter e = make_emitter(t, {}, look);
        // Covers a start, a normal step, a huge jump and a step back. 1e9 seconds is about 4.3e18
        // ticks, which still fits a signed 64-bit integer.
        for (double s : {0.0, 0.5, 1e9, 3.0})
            e.update(at(s));
        EXPECT_LE(e.count(), static_cast<std::size_t>(t.m_particle_count));
        // Nothing is asserted about the vertices. The loop exists to run the conversions to frame
        // and colour with a NaN age.
        for (const particle& p : e.particles()) {
            particle_vertex v[4];
            write_quad(v, appearance(look, p, nan), d3dx::matrix::identity(), info);
        }
    }
}

}  // namespace
}  // namespace vask
