#pragma once

// A level of the game's own data drawn on the real back-end, offscreen: the run
// folder's resources and brick types, the level written and read back as the game
// reads its levels, the bat, the ball and the camera the frames are drawn with, and
// the reading of colours off the frame where points of the world land.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "engine/core/props_parser.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/camera.h"
#include "game/world/arena.h"
#include "game/world/ball.h"
#include "game/world/bat.h"
#include "game/world/brick.h"
#include "game/world/engine_services.h"
#include "tests/engine/render/real_device_fixture.h"
#include "tests/support/run_folder_resources.h"
#include "tools/level_writer/level_writer.h"

namespace world_frame {

inline placement at(float x, float y, float z)
{
    placement p;
    p.m_translation = {x, y, z};
    return p;
}

// A brick of the front row, at x.
inline brick_desc brick_record(const wchar_t* type, float x, const wchar_t* mesh, const wchar_t* material,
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

// Walls round the field and the meadow floor; no bricks yet.
inline arena_desc walled_meadow()
{
    arena_desc level;
    level.m_outlines.push_back({{{-8, -6}, {-8, 8}, {8, 8}, {8, -6}}});
    object_desc floor;
    floor.m_kind = 2;
    floor.m_mesh_name = L"surround/floor";
    floor.m_material_name = L"surrounding.solid";
    floor.m_texture_name = L"surround/meadow_floor";
    level.m_objects.push_back(floor);
    return level;
}

// Written with the level writer into a folder of its own (named for the test),
// read back through the file system as the game reads its levels.
inline ::testing::AssertionResult write_and_read(const arena_desc& written, const std::string& test_name,
                                                 arena_desc& read)
{
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / (test_name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    if (!save_arena_desc_file(written, folder / "small.lev"))
        return ::testing::AssertionFailure() << "the level cannot be written to " << folder;
    if (!vask::vfs::mount(folder.string(), "/level"))
        return ::testing::AssertionFailure() << "cannot mount " << folder;
    const bool loaded = load_arena_desc_file(read, L"level/small.lev");
    std::filesystem::remove_all(folder);
    if (!loaded)
        return ::testing::AssertionFailure() << "the written level does not read back";
    return ::testing::AssertionSuccess();
}

inline bat_model simple_bat(engine_services& services)
{
    bat_model model;
    model.m_skin_material = services.material(L"skin.skin_tex0");
    model.m_skin_model = services.skin_model(L"bat/simple_bat", 0);
    model.m_texture = services.texture(L"bat");
    return model;
}

// The standard ball, white in every state.
inline std::shared_ptr<ball_config> white_ball(engine_services& services)
{
    ball_config_desc look;
    look.m_material = L"ball.standard";
    look.m_mesh = L"ball/ball";
    look.m_texture = L"white";
    look.m_explosive_tex_0 = L"white";
    look.m_acid_tex_0 = L"white";
    look.m_acid_expl_tex_0 = L"white";
    return resolve_ball_config(look, services);
}

// Above and behind the bat, looking down the field.
inline vask::camera_matrices field_camera(int width, int height)
{
    const d3dx::vector3 eye{0.0f, 9.0f, -13.0f};
    const d3dx::matrix view = d3dx::matrix_look_at_lh(eye, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    vask::camera_matrices camera;
    camera.set(d3dx::matrix_perspective_fov_lh(0.8f, float(width) / height, 0.5f, 80.0f),
               *d3dx::matrix_inverse(view), view);
    return camera;
}

inline int red(std::uint32_t c) { return int(c >> 16 & 0xFF); }
inline int green(std::uint32_t c) { return int(c >> 8 & 0xFF); }
inline int blue(std::uint32_t c) { return int(c & 0xFF); }
inline bool reddish(std::uint32_t c) { return red(c) > green(c) + 100 && red(c) > blue(c) + 100; }
inline bool bluish(std::uint32_t c) { return blue(c) > red(c) + 60 && blue(c) > green(c) + 60; }
inline bool grass(std::uint32_t c) { return green(c) > red(c) + 30 && green(c) > blue(c) + 30; }

// A frame read back, looked at where points of the world land in it.
struct frame_reader {
    std::pair<int, int> pixel_of(d3dx::vector3 p) const
    {
        const d3dx::vector3 s = d3dx::vec3_transform_coord(p, m_view_projection);
        return std::pair{static_cast<int>((s.x + 1.0f) * 0.5f * m_width),
                         static_cast<int>((1.0f - s.y) * 0.5f * m_height)};
    }

    std::uint32_t at(int x, int y) const { return m_argb[std::size_t(y) * m_width + std::size_t(x)]; }

    // Every pixel of a small window round where p lands: a checkerboard (err_texture's
    // black squares) cannot pass a colour test all over it.
    template <class Test>
    ::testing::AssertionResult window_is(d3dx::vector3 p, Test&& test) const
    {
        return window_is(p, test, m_radius);
    }
    template <class Test>
    ::testing::AssertionResult window_is(d3dx::vector3 p, Test&& test, int r) const
    {
        const auto [cx, cy] = pixel_of(p);
        if (cx - r < 0 || cx + r >= m_width || cy - r < 0 || cy + r >= m_height)
            return ::testing::AssertionFailure() << "off the frame at " << cx << ", " << cy;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if (const std::uint32_t c = at(x, y); !test(c))
                    return ::testing::AssertionFailure() << "at " << x << ", " << y << ": 0x" << std::hex << c;
        return ::testing::AssertionSuccess();
    }

    // Pixels of the error effect: its fixed colour or its magenta.
    int error_pixels() const
    {
        int errors = 0;
        for (std::uint32_t c : m_argb)
            errors += (c | 0xFF000000u) == 0xFFC03030u || (red(c) > 200 && blue(c) > 200 && green(c) < 60);
        return errors;
    }

    const std::vector<std::uint32_t>& m_argb;
    int m_width;
    int m_height;
    d3dx::matrix m_view_projection;
    int m_radius;  // of the windows window_is looks at unless told
};

// The device on an offscreen window of the test's size, the run folder's resources,
// the brick types of "brick_config.sp" and the world's services over them.
class world_frame_fixture : public vask::testing::real_device_fixture {
protected:
    // Call through ASSERT_NO_FATAL_FAILURE.
    void open(int width, int height)
    {
        make(width, height);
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

    // Clears to the dark blue the colour tests read against, and begins the scene.
    void begin_frame()
    {
        ASSERT_EQ(m_d3d_device->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, 0xFF203040u, 1.0f, 0),
                  d3d9::k_ok);
        ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    }

    std::unique_ptr<test_support::run_folder_resources> m_run;
    std::unique_ptr<engine_services> m_services;
    brick_type_map m_types;
};

}  // namespace world_frame
