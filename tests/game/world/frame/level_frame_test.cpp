// A small level of the game's own data on the real back-end, offscreen: the scene
// builder's floor and bricks (plain ones and an animated one), the bat and a ball,
// each drawn through its own draw operation from a fixed camera. The frame is kept
// as level_frame.png beside the test binary.

#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/sound_slot_map.h"
#include "engine/render/camera.h"
#include "game/world/arena.h"
#include "game/world/ball.h"
#include "game/world/bat.h"
#include "game/world/level_scene.h"
#include "game/world/surrounding.h"
#include "tests/game/world/frame/world_frame.h"
#include "tests/support/draw_surrounding.h"

namespace {

using namespace world_frame;

constexpr int k_width = 320;
constexpr int k_height = 240;

// Walls round the field, the meadow floor, three red bricks and an animated one
// in a row.
arena_desc small_level()
{
    arena_desc level = walled_meadow();
    for (float x : {-4.5f, -2.0f, 0.5f})
        level.m_bricks.push_back(brick_record(L"plain", x, L"standard", L"brick.solid", L"brick/red"));
    level.m_bricks.push_back(brick_record(L"animated", 3.0f, L"animated", L"skin.brick", L"brick/animated"));
    return level;
}

class level_frame_test : public world_frame_fixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open(k_width, k_height)); }
};

TEST_F(level_frame_test, the_built_level_the_bat_and_a_ball_draw_from_the_game_data)
{
    arena_desc level;
    ASSERT_TRUE(write_and_read(small_level(), "level_frame_test", level));

    vask::sound_slot_map sounds;
    play_counters play;
    arena a(*m_services, 0, &sounds, &play);
    build_level_scene({m_services.get(), &level, &sounds}, m_types, a);
    ASSERT_EQ(a.m_walls.size(), 4u);
    ASSERT_EQ(a.m_surroundings.size(), 1u);
    ASSERT_EQ(a.m_bricks.size(), 4u);

    bat paddle(*m_services, simple_bat(*m_services), {-6.0f, 0.0f, -4.0f}, {6.0f, 0.0f, -4.0f});
    paddle.m_control = 0.5f;
    paddle.update(vask::k_one_second);

    ball b({-1.0f, 0.0f}, {0.0f, 1.0f}, 10.0f, white_ball(*m_services), *m_services);

    for (const auto& brick : a.m_bricks)
        brick->update(vask::k_one_second);

    const vask::camera_matrices camera = field_camera(k_width, k_height);

    ASSERT_NO_FATAL_FAILURE(begin_frame());
    for (const auto& s : a.m_surroundings)
        test_support::draw_surrounding(*s, camera);
    for (const auto& brick : a.m_bricks)
        brick->draw(camera);
    paddle.draw(camera);
    b.draw(camera);
    ASSERT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
    const frame f = read_back_buffer();
    save_png(f, "level_frame.png");

    const frame_reader reader{f.m_argb, k_width, k_height, camera.m_view_projection, 3};
    // The plain bricks read red and the animated one its blue, where the level
    // placed them; between them and round them the floor shows.
    for (float x : {-4.5f, -2.0f, 0.5f})
        EXPECT_TRUE(reader.window_is({x, 0.3f, 3.5f}, reddish)) << x;
    EXPECT_TRUE(reader.window_is({3.0f, 0.3f, 3.5f}, bluish));
    EXPECT_TRUE(reader.window_is({-3.25f, 0.0f, 3.5f}, grass, 1));
    for (d3dx::vector3 p : {d3dx::vector3{-7.0f, 0.0f, -2.0f}, {5.5f, 0.0f, 6.0f}, {0.0f, 0.0f, 2.0f}})
        EXPECT_TRUE(reader.window_is(p, grass)) << p.x;
    // The bat's blue beside the highlight at its middle, the ball white.
    const d3dx::matrix bat_at = paddle.model_matrix();
    EXPECT_TRUE(reader.window_is({bat_at.m[3][0] - 1.5f, bat_at.m[3][1], bat_at.m[3][2]},
                                 [&](std::uint32_t c) { return blue(c) > red(c) + 60; }));
    EXPECT_TRUE(reader.window_is({b.m_x, b.m_radius, b.m_y},
                                 [&](std::uint32_t c) { return red(c) > 150 && green(c) > 150 && blue(c) > 150; }));
    // Nothing drew with the error effect: neither its fixed colour nor its magenta.
    EXPECT_EQ(reader.error_pixels(), 0);
}

}  // namespace
