#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/open_stream.h"
#include "engine/core/props_parser.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/camera.h"
#include "engine/render/com_ptr.h"
#include "engine/render/d3d_helpers.h"
#include "engine/render/draw_mesh.h"
#include "engine/render/dx9_device.h"
#include "engine/render/material.h"
#include "engine/render/resource_manager.h"
#include "platform/d3dx/mesh.h"
#include "real_device_fixture.h"
#include "tests/support/reference_frame.h"

namespace vask {
namespace {

namespace fs = std::filesystem;

constexpr int k_width = 320;
constexpr int k_height = 240;
const fs::path k_references = "fixtures/scene/reference";

using scene_frame = test_support::argb_frame;

void expect_matches_reference(const scene_frame& actual, const std::string& name)
{
    test_support::expect_matches_reference(actual, k_references, QUILLENT_TEST_OUTPUT_DIR, name);
}

// A static mesh drawn through the resource manager and the materials of the scene
// fixtures on the real back-end, offscreen: the whole path from files to pixels.
class scene_test : public testing::real_device_fixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(make(k_width, k_height));

        ASSERT_TRUE(vfs::init("engine_render_tests"));
        ASSERT_TRUE(vfs::mount("fixtures/scene", "/"));
        vfs::register_opener();

        resource_paths paths;
        paths.m_shader_folder = L"fixtures/scene/shader/";
        paths.m_mesh_folder = L"data/mesh/";
        paths.m_texture_folder = L"data/texture/";
        paths.m_cube_texture_folder = L"data/cube_texture/";
        m_resources = std::make_unique<resource_manager>(*m_device, nullptr, L"", paths);
        m_materials = std::make_unique<material_manager>(material_caches{
            m_resources->m_texture_cache.get(), m_resources->m_cube_texture_cache.get(),
            m_resources->m_effect_cache.get()});
        const std::unique_ptr<props::composite> config = props::load_stream(L"config/materials.sp");
        ASSERT_NE(config, nullptr);
        m_materials->parse_config(*config);

        look_at_camera camera(0.1f, 100.0f, static_cast<float>(k_width) / k_height, d3dx::k_pi / 3);
        camera.set_eye({0.0f, 0.0f, -3.0f});
        m_matrices = camera.get_matrices();
    }

    void TearDown() override
    {
        m_materials.reset();
        m_resources.reset();
        clear_stream_openers();
        vfs::deinit();
        real_device_fixture::TearDown();
    }

    template <class Draw>
    scene_frame draw_frame(Draw draw)
    {
        EXPECT_EQ(m_d3d_device->clear(0, nullptr, get_clear_flags(*m_device), 0xFF202830u, 1.0f, 0), d3d9::k_ok);
        EXPECT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
        draw();
        EXPECT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
        return read_frame();
    }

    scene_frame read_frame()
    {
        test_support::back_buffer_pixels pixels = test_support::read_back_buffer(*m_d3d_device);
        // An X8R8G8B8 back buffer leaves its top byte undefined.
        if (pixels.m_format == d3d9::format::k_x8r8g8b8) {
            for (std::uint32_t& p : pixels.m_argb)
                p |= 0xFF000000u;
        }
        return {static_cast<int>(pixels.m_width), static_cast<int>(pixels.m_height), std::move(pixels.m_argb)};
    }

    std::unique_ptr<resource_manager> m_resources;
    std::unique_ptr<material_manager> m_materials;
    camera_matrices m_matrices;
};

TEST_F(scene_test, a_textured_mesh_and_the_error_objects)
{
    resource_entry<d3dx::mesh>* quad = m_resources->m_mesh_cache->get(L"quad", 0);
    const d3dx::matrix turned = d3dx::matrix_rotation_y(0.5f);
    const scene_frame textured = draw_frame([&] { draw_mesh(m_matrices, turned, m_materials->get(L"scene.quad"), *quad); });
    expect_matches_reference(textured, "scene_textured");
    // What the reference must show: the clear colour around the quad, its four
    // quadrants upright (the white corner texels top left) through the tint
    // (1, 0.5, 1), and its right edge nearer the camera, so taller, than its left.
    const std::pair<int, int> quadrants[] = {{130, 90}, {190, 90}, {130, 150}, {190, 150}, {112, 67}};
    const std::uint32_t tinted[] = {0xFFDC1428u, 0xFF28643Cu, 0xFF2828DCu, 0xFFF06E28u, 0xFFFF80FFu};
    for (std::size_t i = 0; i < std::size(quadrants); ++i)
        EXPECT_EQ(textured.at(quadrants[i].first, quadrants[i].second), tinted[i]) << "quadrant " << i;
    EXPECT_EQ(textured.at(5, 5), 0xFF202830u);
    EXPECT_EQ(textured.at(112, 48), 0xFF202830u) << "the left edge is the farther one";
    EXPECT_NE(textured.at(228, 48), 0xFF202830u);

    // The error effect's second pass has no shaders and draws with the device's
    // fixed-function transforms, which draw code leaves alone: set as the camera's,
    // they put the error colour where the mesh is.
    const d3dx::matrix left = d3dx::matrix_translation(-1.1f, 0.0f, 0.0f);
    ASSERT_EQ(m_d3d_device->set_transform(d3d9::transform_state::k_view, m_matrices.m_view), d3d9::k_ok);
    ASSERT_EQ(m_d3d_device->set_transform(d3d9::transform_state::k_projection, m_matrices.m_projection), d3d9::k_ok);
    ASSERT_EQ(m_d3d_device->set_transform(d3d9::transform_state::k_world, left), d3d9::k_ok);
    const scene_frame errors = draw_frame([&] {
        draw_mesh(m_matrices, left, m_materials->get(L"scene.missing_effect"), *quad);
        draw_mesh(m_matrices, d3dx::matrix_translation(1.1f, 0.0f, 0.0f), m_materials->get(L"scene.missing_texture"),
                  *quad);
    });
    expect_matches_reference(errors, "scene_errors");
    // The texture factor of err_effect fills the left quad; err_texture's 4-texel
    // checks of 0xFF8080 and black (point sampled) the right, through the tint that
    // the scene effect still holds from "scene.quad": a material sets only what it names.
    EXPECT_EQ(errors.at(80, 120), 0xFFC03030u);
    EXPECT_EQ(errors.at(5, 5), 0xFF202830u);
    std::set<std::uint32_t> right_colours;
    for (int y = 60; y < 180; ++y)
        for (int x = 190; x < 290; ++x)
            right_colours.insert(errors.at(x, y) & 0xFFFFFFu);
    EXPECT_EQ(right_colours, (std::set<std::uint32_t>{0xFF4080u, 0x000000u}));
}

}  // namespace
}  // namespace vask
