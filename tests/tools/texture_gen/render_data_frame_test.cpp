// A frame of the game's own data on the real back-end, offscreen: bricks of the
// three brick materials on a floor of the surroundings, lit by the shared light.
// The frame is kept as render_data_bricks.png beside the test binary.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "engine/core/open_stream.h"
#include "engine/core/props_parser.h"
#include "engine/core/string_convert.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/camera.h"
#include "engine/render/draw_mesh.h"
#include "engine/render/effect_loader.h"
#include "engine/render/material.h"
#include "engine/render/resource_manager.h"
#include "platform/d3dx/maths.h"
#include "tests/engine/render/real_device_fixture.h"

namespace vask {
namespace {

namespace fs = std::filesystem;

// A box of half sizes (x, y, z) with a face of its own per side (normals and the
// whole texture on each), triangles wound clockwise seen from outside.
std::string box_mesh(float hx, float hy, float hz)
{
    // A side is described by its outward normal and two directions within it, along which the
    // texture's u and v grow.
    struct face {
        d3dx::vector3 m_normal;
        d3dx::vector3 m_u;
        d3dx::vector3 m_v;
    };
    // On the four upright sides v points down, so the top row of the texture lies at the top of
    // the box.
    const face faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}}, {{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},  {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    std::ostringstream positions;
    std::ostringstream normals;
    std::ostringstream uvs;
    std::ostringstream triangles;
    const float half[3] = {hx, hy, hz};
    const auto component = [](const d3dx::vector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; };
    for (int f = 0; f < 6; ++f) {
        for (int corner = 0; corner < 4; ++corner) {
            // The corners run (-1,-1), (1,-1), (1,1), (-1,1) in u and v. On the first side this is
            // top left, top right, bottom right, bottom left as seen from outside, which is
            // clockwise.
            const float su = corner == 1 || corner == 2 ? 1.0f : -1.0f;
            const float sv = corner >= 2 ? 1.0f : -1.0f;
            for (int i = 0; i < 3; ++i) {
                // Normal and directions lie along different axes, so each component comes out as 1
                // or -1 before it is scaled. For the first side, corner 1 and half sizes (1, 0.4,
                // 0.5), this gives (1, 1, -1) and then the point (1, 0.4, -0.5).
                const float p = component(faces[f].m_normal, i) + su * component(faces[f].m_u, i) +
                                sv * component(faces[f].m_v, i);
                positions << p * half[i] << (i < 2 ? "; " : ";");
            }
            // In the text format a comma separates the elements of an array and a semicolon closes
            // it, so the last corner of the last side ends differently from the others.
            positions << (f == 5 && corner == 3 ? ";\n" : ",\n");
            normals << faces[f].m_normal.x << "; " << faces[f].m_normal.y << "; " << faces[f].m_normal.z << ";"
                    << (f == 5 && corner == 3 ? ";\n" : ",\n");
            // Maps -1 and 1 to 0 and 1: corner 1 gets the coordinates (1, 0).
            uvs << (su + 1.0f) / 2.0f << "; " << (sv + 1.0f) / 2.0f << ";" << (f == 5 && corner == 3 ? ";\n" : ",\n");
        }
        // Each side has four vertices of its own. Side 2 starts at vertex 8 and gives the
        // triangles 8, 9, 10 and 8, 10, 11, which share a diagonal and keep the winding.
        const int b = f * 4;
        triangles << "3; " << b << ", " << b + 1 << ", " << b + 2 << ";,\n3; " << b << ", " << b + 2 << ", " << b + 3
                  << (f == 5 ? ";;\n" : ";,\n");
    }
    std::ostringstream x;
    // The same triangle text serves positions and normals because normal i belongs to vertex i.
    // The counts are fixed by the box: 6 * 4 = 24 vertices and 6 * 2 = 12 faces, each given
    // material 0.
    x << "xof 0303txt 0032\nMesh box {\n24;\n" << positions.str() << "12;\n" << triangles.str()
      << "MeshNormals {\n24;\n" << normals.str() << "12;\n" << triangles.str() << "}\n"
      << "MeshTextureCoords {\n24;\n" << uvs.str() << "}\n"
      << "MeshMaterialList {\n1;\n12;\n0,0,0,0,0,0,0,0,0,0,0,0;;\n"
         "Material {\n1.0; 1.0; 1.0; 1.0;;\n0.0;\n0.0; 0.0; 0.0;;\n0.0; 0.0; 0.0;;\n}\n}\n}\n";
    return x.str();
}

class render_data_frame_test : public testing::real_device_fixture {
protected:
    void SetUp() override
    {
        // The pixel positions read back in the test hold for this frame size only.
        make(320, 240);
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_meshes = fs::temp_directory_path() / ("render_data_frame_test_" + std::to_string(::getpid()));
        fs::create_directories(m_meshes / "data/mesh");
        // The stream is a temporary, so the file is written out and closed at the end of the
        // statement, before anything loads it.
        std::ofstream(m_meshes / "data/mesh/brick.x") << box_mesh(1.0f, 0.4f, 0.5f);
        std::ofstream(m_meshes / "data/mesh/floor.x") << box_mesh(6.0f, 0.1f, 4.0f);
        ASSERT_TRUE(vfs::init("render_data_tests"));
        // The temporary folder is mounted at the root and holds data/mesh, while the run folder
        // supplies /data and /config. The two box models therefore load by the same kind of path
        // as the game's textures.
        ASSERT_TRUE(vfs::mount(m_meshes.string(), "/"));
        ASSERT_TRUE(vfs::mount(std::string(QUILLENT_RUN_DIR) + "/data", "/data"));
        ASSERT_TRUE(vfs::mount(std::string(QUILLENT_RUN_DIR) + "/config", "/config"));
        vfs::register_opener();
    }
    void TearDown() override
    {
        // The files are let go by the virtual file system before their folder is deleted, and the
        // device goes last.
        clear_stream_openers();
        vfs::deinit();
        fs::remove_all(m_meshes);
        real_device_fixture::TearDown();
    }

    // Holds the two generated models; made in SetUp() and deleted with its contents in TearDown().
    fs::path m_meshes;
};

TEST_F(render_data_frame_test, bricks_of_the_three_materials_stand_lit_on_a_textured_floor)
{
    resource_paths paths;
    paths.m_mesh_folder = L"data/mesh/";
    paths.m_texture_folder = L"data/texture/";
    paths.m_cube_texture_folder = L"data/cube_texture/";
    // Given as a path into the run folder, unlike the mesh and texture folders, which are names
    // inside the virtual file system.
    paths.m_shader_folder = widen(QUILLENT_RUN_DIR) + L"/shader/";
    auto resources = std::make_unique<resource_manager>(*m_device, nullptr, L"", paths);
    {
        // The manager works with plain pointers to the caches, so this inner block ends its life
        // while the resource manager still exists.
        material_manager materials({resources->m_texture_cache.get(), resources->m_cube_texture_cache.get(),
                                    resources->m_effect_cache.get()});
        const std::unique_ptr<props::composite> config = props::load_stream(L"config/materials.sp");
        ASSERT_NE(config, nullptr);
        materials.parse_config(*config);
        // Called for its effect on the cache; the result is not needed. The shared effect carries
        // the view, projection and light parameters and is loaded here before anything is drawn.
        resources->m_effect_cache->get(L"shared", 0);

        const d3dx::vector3 eye{0.0f, 4.5f, -7.5f};
        const d3dx::matrix view = d3dx::matrix_look_at_lh(eye, {0.0f, 0.0f, 0.5f}, {0.0f, 1.0f, 0.0f});
        camera_matrices camera;
        // Takes the projection, then the inverse of the view, which places the camera in the
        // world, then the view itself. The aspect ratio must match the 320 by 240 frame or the
        // sampled pixels would miss the bricks.
        camera.set(d3dx::matrix_perspective_fov_lh(0.8f, 320.0f / 240.0f, 0.5f, 50.0f), *d3dx::matrix_inverse(view),
                   view);

        // This background colour is looked for again after drawing: a pixel that still has it was
        // not covered by the floor.
        ASSERT_EQ(m_d3d_device->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, 0xFF203040u, 1.0f, 0),
                  d3d9::k_ok);
        ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
        auto& brick = *resources->m_mesh_cache->get(L"brick", 0);
        auto& floor = *resources->m_mesh_cache->get(L"floor", 0);
        // The floor is 0.1 thick on either side of its centre, so lowering it by 0.1 puts its
        // upper face at height 0.
        draw_mesh_textured(camera, d3dx::matrix_translation(0.0f, -0.1f, 1.0f), materials.get(L"surrounding.solid"),
                           floor, *resources->m_texture_cache->get(L"surround/temple_floor", 0));
        struct placed {
            const wchar_t* m_material;
            const wchar_t* m_texture;
            float m_x;
            bool m_specular;
        };
        // A brick turned by 0.35 radians is about 2.2 wide, so steps of 2.4 leave a narrow gap
        // between neighbours.
        for (const placed& p : {placed{L"brick.solid", L"brick/red", -2.4f, false},
                                placed{L"brick.metal", L"brick/metal", 0.0f, true},
                                placed{L"brick.glass", L"brick/glass", 2.4f, true}}) {
            const material* m = materials.get(p.m_material);
            d3dx::effect* effect = m->m_effect->m_object;
            // An effect keeps its values from one draw to the next, so each brick sets its own
            // before drawing and does not inherit those of the brick before it.
            effect->set_bool("spec_enable", p.m_specular);
            effect->set_float("spec_power", 24.0f);
            effect->set_vector("spec_material", {1.0f, 1.0f, 1.0f, 1.0f});
            // Turns the brick about its own centre first and then moves it; the other order would
            // swing it around the origin. The height of 0.4 is half the brick's, so it rests on
            // the floor at height 0.
            const d3dx::matrix world =
                d3dx::matrix_multiply(d3dx::matrix_rotation_y(0.35f), d3dx::matrix_translation(p.m_x, 0.4f, 0.5f));
            draw_mesh_textured(camera, world, m, brick, *resources->m_texture_cache->get(p.m_texture, 0));
        }
        ASSERT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
    }
    const frame f = read_back_buffer();
    // Saved ahead of the checks, so the picture is there to look at when one of them fails.
    save_png(f, "render_data_bricks.png");

    // Rows follow one another from the top: pixel (75, 118) is element 118 * 320 + 75 = 37835.
    const auto at = [&](int x, int y) { return f.m_argb[std::size_t(y) * f.m_width + x]; };
    // The colour is packed as alpha, red, green, blue from the high byte down, so the background
    // 0xFF203040 has red 32, green 48 and blue 64.
    const auto red = [](std::uint32_t c) { return int(c >> 16 & 0xFF); };
    const auto green = [](std::uint32_t c) { return int(c >> 8 & 0xFF); };
    const auto blue = [](std::uint32_t c) { return int(c & 0xFF); };
    // The red brick reads red, the floor is drawn everywhere under the bricks, and
    // nothing is the magenta of the error effect.
    const std::uint32_t red_brick = at(75, 118);
    // A margin of 60 asks for a clearly red surface, which a grey or white one could not meet
    // however brightly lit.
    EXPECT_GT(red(red_brick), green(red_brick) + 60) << std::hex << red_brick;
    EXPECT_NE(at(160, 200), 0xFF203040u);
    int magenta = 0;
    // Uses ranges in place of one exact colour, so pixels slightly changed by filtering or
    // blending are still counted.
    for (std::uint32_t c : f.m_argb)
        magenta += red(c) > 200 && blue(c) > 200 && green(c) < 60 ? 1 : 0;
    EXPECT_EQ(magenta, 0);
    // Lit from above: a brick's top is brighter than its front.
    const std::uint32_t metal_top = at(160, 104);
    const std::uint32_t metal_front = at(160, 126);
    // Both samples come from the middle brick in the same column, 22 rows apart, so material and
    // texture are shared and the light makes the difference. The sum of the three channels stands
    // for brightness.
    EXPECT_GT(red(metal_top) + green(metal_top) + blue(metal_top),
              red(metal_front) + green(metal_front) + blue(metal_front));
}

}  // namespace
}  // namespace vask
