// A small level of the game's own data on the real back-end, offscreen: the scene
// builder's floor and bricks (plain ones and an animated one), the bat and a ball,
// each drawn through its own draw operation from a fixed camera. The frame is kept
// as level_frame.png beside the test binary.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include <unistd.h>

#include "engine/audio/sound_slot_map.h"
#include "engine/core/props_parser.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/camera.h"
#include "engine/render/effect_scopes.h"
#include "engine/render/material.h"
#include "engine/render/resource_manager.h"
#include "game/world/arena.h"
#include "game/world/ball.h"
#include "game/world/bat.h"
#include "game/world/engine_services.h"
#include "game/world/level_scene.h"
#include "game/world/surrounding.h"
#include "platform/d3dx/effect.h"
#include "tests/engine/render/real_device_fixture.h"
#include "tests/support/run_folder_resources.h"
#include "tools/level_writer/level_writer.h"

namespace {

constexpr int k_width = 320;
constexpr int k_height = 240;

placement at(float x, float y, float z)
{
    placement p;
    p.m_translation = {x, y, z};
    return p;
}

brick_desc brick_record(const wchar_t* type, float x, const wchar_t* mesh, const wchar_t* material,
                        const wchar_t* texture)
{
    brick_desc b;
    b.m_class_name = type;
    b.m_placement = at(x, 0.3f, 4.0f);
    b.m_bounds = {{-1.0f, -0.3f, -0.5f}, {1.0f, 0.3f, 0.5f}};
    b.m_mesh_name = mesh;
    b.m_material_name = material;
    b.m_texture_name = texture;
    return b;
}

// Walls round the field, the meadow floor, three red bricks and an animated one
// in a row.
arena_desc small_level()
{
    arena_desc level;
    level.m_outlines.push_back({{{-8, -6}, {-8, 8}, {8, 8}, {8, -6}}});
    object_desc floor;
    floor.m_kind = 2;
    floor.m_mesh_name = L"surround/floor";
    floor.m_material_name = L"surrounding.solid";
    floor.m_texture_name = L"surround/meadow_floor";
    level.m_objects.push_back(floor);
    for (float x : {-4.5f, -2.0f, 0.5f})
        level.m_bricks.push_back(brick_record(L"plain", x, L"standard", L"brick.solid", L"brick/red"));
    level.m_bricks.push_back(brick_record(L"animated", 3.0f, L"animated", L"skin.brick", L"brick/animated"));
    return level;
}

class level_frame_test : public vask::testing::real_device_fixture {
protected:
    void SetUp() override
    {
        make(k_width, k_height);
        ASSERT_NO_THROW(m_run = std::make_unique<test_support::run_folder_resources>(*m_device, QUILLENT_RUN_DIR,
                                                                                   "game_world_frame_tests"));
        const std::unique_ptr<vask::props::composite> bricks = vask::props::load_stream(L"config/brick_config.sp");
        ASSERT_NE(bricks, nullptr);
        load_brick_config(*bricks, m_types);
        m_services = std::make_unique<engine_services>(m_run->resources(), m_run->materials(), nullptr);
    }
    void TearDown() override
    {
        m_services.reset();
        m_run.reset();
        real_device_fixture::TearDown();
    }

    std::unique_ptr<test_support::run_folder_resources> m_run;
    std::unique_ptr<engine_services> m_services;
    brick_type_map m_types;
};

TEST_F(level_frame_test, the_built_level_the_bat_and_a_ball_draw_from_the_game_data)
{
    // Written with the level writer, read back through the file system as the game
    // reads its levels.
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("level_frame_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(save_arena_desc_file(small_level(), folder / "small.lev"));
    ASSERT_TRUE(vask::vfs::mount(folder.string(), "/level"));
    arena_desc level;
    const bool loaded = load_arena_desc_file(level, L"level/small.lev");
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(loaded);

    vask::sound_slot_map sounds;
    play_counters play;
    arena a(*m_services, 0, &sounds, &play);
    build_level_scene({m_services.get(), &level, &sounds}, m_types, a);
    ASSERT_EQ(a.m_walls.size(), 4u);
    ASSERT_EQ(a.m_surroundings.size(), 1u);
    ASSERT_EQ(a.m_bricks.size(), 4u);

    bat_model model;
    model.m_skin_material = m_services->material(L"skin.skin_tex0");
    model.m_skin_model = m_services->skin_model(L"bat/simple_bat", 0);
    model.m_texture = m_services->texture(L"bat");
    bat paddle(*m_services, model, {-6.0f, 0.0f, -4.0f}, {6.0f, 0.0f, -4.0f});
    paddle.m_control = 0.5f;
    paddle.update(vask::k_one_second);

    ball_config_desc look;
    look.m_material = L"ball.standard";
    look.m_mesh = L"ball/ball";
    look.m_texture = L"white";
    look.m_explosive_tex_0 = L"white";
    look.m_acid_tex_0 = L"white";
    look.m_acid_expl_tex_0 = L"white";
    ball b({-1.0f, 0.0f}, {0.0f, 1.0f}, 10.0f, resolve_ball_config(look, *m_services), *m_services);

    for (const auto& brick : a.m_bricks)
        brick->update(vask::k_one_second);

    const d3dx::vector3 eye{0.0f, 9.0f, -13.0f};
    const d3dx::matrix view = d3dx::matrix_look_at_lh(eye, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    vask::camera_matrices camera;
    camera.set(d3dx::matrix_perspective_fov_lh(0.8f, float(k_width) / k_height, 0.5f, 80.0f),
               *d3dx::matrix_inverse(view), view);

    ASSERT_EQ(m_d3d_device->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, 0xFF203040u, 1.0f, 0),
              d3d9::k_ok);
    ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    for (const auto& s : a.m_surroundings)
        test_support::draw_surrounding(*s, camera);
    for (const auto& brick : a.m_bricks)
        brick->draw(camera);
    paddle.draw(camera);
    b.draw(camera);
    ASSERT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
    const frame f = read_back_buffer();
    save_png(f, "level_frame.png");

    const d3dx::matrix view_projection = d3dx::matrix_multiply(camera.m_view, camera.m_projection);
    // Where a point of the world lands in the frame.
    const auto pixel_of = [&](d3dx::vector3 p) {
        const d3dx::vector3 s = d3dx::vec3_transform_coord(p, view_projection);
        return std::pair{static_cast<int>((s.x + 1.0f) * 0.5f * k_width),
                         static_cast<int>((1.0f - s.y) * 0.5f * k_height)};
    };
    const auto red = [](std::uint32_t c) { return int(c >> 16 & 0xFF); };
    const auto green = [](std::uint32_t c) { return int(c >> 8 & 0xFF); };
    const auto blue = [](std::uint32_t c) { return int(c & 0xFF); };
    // Every pixel of a small window round where p lands: a checkerboard (err_texture's
    // black squares) cannot pass a colour test all over it.
    const auto window_is = [&](d3dx::vector3 p, auto&& test, int r = 3) {
        const auto [cx, cy] = pixel_of(p);
        if (cx - r < 0 || cx + r >= k_width || cy - r < 0 || cy + r >= k_height)
            return testing::AssertionFailure() << "off the frame at " << cx << ", " << cy;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if (const std::uint32_t c = f.m_argb[std::size_t(y) * k_width + x]; !test(c))
                    return testing::AssertionFailure() << "at " << x << ", " << y << ": 0x" << std::hex << c;
        return testing::AssertionSuccess();
    };
    const auto reddish = [&](std::uint32_t c) { return red(c) > green(c) + 100 && red(c) > blue(c) + 100; };
    const auto bluish = [&](std::uint32_t c) { return blue(c) > red(c) + 60 && blue(c) > green(c) + 60; };
    const auto grass = [&](std::uint32_t c) { return green(c) > red(c) + 30 && green(c) > blue(c) + 30; };
    // The plain bricks read red and the animated one its blue, where the level
    // placed them; between them and round them the floor shows.
    for (float x : {-4.5f, -2.0f, 0.5f})
        EXPECT_TRUE(window_is({x, 0.3f, 3.5f}, reddish)) << x;
    EXPECT_TRUE(window_is({3.0f, 0.3f, 3.5f}, bluish));
    EXPECT_TRUE(window_is({-3.25f, 0.0f, 3.5f}, grass, 1));
    for (d3dx::vector3 p : {d3dx::vector3{-7.0f, 0.0f, -2.0f}, {5.5f, 0.0f, 6.0f}, {0.0f, 0.0f, 2.0f}})
        EXPECT_TRUE(window_is(p, grass)) << p.x;
    // The bat's blue beside the highlight at its middle, the ball white.
    const d3dx::matrix bat_at = paddle.model_matrix();
    EXPECT_TRUE(window_is({bat_at.m[3][0] - 1.5f, bat_at.m[3][1], bat_at.m[3][2]},
                          [&](std::uint32_t c) { return blue(c) > red(c) + 60; }));
    EXPECT_TRUE(window_is({b.m_x, b.m_radius, b.m_y},
                          [&](std::uint32_t c) { return red(c) > 150 && green(c) > 150 && blue(c) > 150; }));
    // Nothing drew with the error effect: neither its fixed colour nor its magenta.
    int errors = 0;
    for (std::uint32_t c : f.m_argb)
        errors += (c | 0xFF000000u) == 0xFFC03030u || (red(c) > 200 && blue(c) > 200 && green(c) < 60);
    EXPECT_EQ(errors, 0);
}

}  // namespace
