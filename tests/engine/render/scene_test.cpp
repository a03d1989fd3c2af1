#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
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

namespace vask {
namespace {

namespace fs = std::filesystem;

constexpr int k_width = 320;
constexpr int k_height = 240;
const fs::path k_references = "fixtures/scene/reference";

struct scene_frame {
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_argb;

    std::uint32_t at(int x, int y) const { return m_argb.at(static_cast<std::size_t>(y) * m_width + x); }
};

std::vector<std::uint8_t> to_rgba(const scene_frame& f)
{
    std::vector<std::uint8_t> rgba;
    rgba.reserve(f.m_argb.size() * 4);
    for (std::uint32_t p : f.m_argb) {
        rgba.push_back(static_cast<std::uint8_t>(p >> 16));
        rgba.push_back(static_cast<std::uint8_t>(p >> 8));
        rgba.push_back(static_cast<std::uint8_t>(p));
        rgba.push_back(static_cast<std::uint8_t>(p >> 24));
    }
    return rgba;
}

void save_png(const scene_frame& f, const fs::path& path)
{
    const std::vector<std::uint8_t> rgba = to_rgba(f);
    ASSERT_NE(stbi_write_png(path.string().c_str(), f.m_width, f.m_height, 4, rgba.data(), f.m_width * 4), 0);
}

bool load_png(const fs::path& path, scene_frame& out)
{
    int channels = 0;
    stbi_uc* pixels = stbi_load(path.string().c_str(), &out.m_width, &out.m_height, &channels, 4);
    if (!pixels)
        return false;
    out.m_argb.resize(static_cast<std::size_t>(out.m_width) * out.m_height);
    for (std::size_t i = 0; i < out.m_argb.size(); ++i) {
        const stbi_uc* p = pixels + i * 4;
        out.m_argb[i] = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
    stbi_image_free(pixels);
    return true;
}

// FNV-1a over the pixels, as hex.
std::string hash_of(const scene_frame& f)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint32_t p : f.m_argb) {
        for (int i = 0; i < 4; ++i) {
            h ^= (p >> (8 * i)) & 0xFF;
            h *= 0x100000001b3ull;
        }
    }
    std::ostringstream out;
    out << std::hex << h;
    return out.str();
}

// "key = value" lines of the reference record: the renderer the references were made
// on and the hash of each frame there.
std::map<std::string, std::string> read_record()
{
    std::map<std::string, std::string> record;
    std::ifstream in(k_references / "frames.txt");
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find(" = ");
        if (eq != std::string::npos && line.front() != '#')
            record[line.substr(0, eq)] = line.substr(eq + 3);
    }
    return record;
}

// Exact on the renderer the reference was made on; elsewhere at most 1% of the pixels
// may differ by more than 24 in a channel (rasterisation rules differ at edges).
// A mismatch leaves NAME-actual.png, NAME-expected.png and NAME-diff.png.
void expect_matches_reference(const scene_frame& actual, const std::string& name)
{
    const fs::path out = QUILLENT_TEST_OUTPUT_DIR;
    save_png(actual, out / (name + ".png"));
    const auto record = read_record();
    const auto renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto made_on = record.find("renderer");
    const auto hash = record.find(name);
    const bool same_renderer = made_on != record.end() && renderer && made_on->second == renderer;
    if (same_renderer && hash != record.end() && hash->second == hash_of(actual))
        return;

    const std::string made_here = std::string("renderer = ") + (renderer ? renderer : "") + ", " + name + " = " +
                                  hash_of(actual);
    scene_frame expected;
    ASSERT_TRUE(load_png(k_references / (name + ".png"), expected)) << "no reference " << name << ".png (" << made_here
                                                                    << ")";
    bool match = expected.m_width == actual.m_width && expected.m_height == actual.m_height;
    scene_frame diff{actual.m_width, actual.m_height, std::vector<std::uint32_t>(actual.m_argb.size(), 0xFF000000u)};
    std::size_t differing = 0;
    if (match) {
        for (std::size_t i = 0; i < actual.m_argb.size(); ++i) {
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int a = static_cast<int>((actual.m_argb[i] >> shift) & 0xFF);
                const int e = static_cast<int>((expected.m_argb[i] >> shift) & 0xFF);
                worst = std::max(worst, std::abs(a - e));
            }
            if (worst > 24) {
                ++differing;
                diff.m_argb[i] = 0xFFFF00FFu;
            } else if (worst > 0) {
                diff.m_argb[i] = 0xFF000000u | static_cast<std::uint32_t>(worst * 8) << 8;
            }
        }
        match = differing * 100 <= actual.m_argb.size();
    }
    if (same_renderer)
        ADD_FAILURE() << name << ": hash " << hash_of(actual) << " differs from the reference on " << renderer;
    if (!match || same_renderer) {
        save_png(actual, out / (name + "-actual.png"));
        save_png(expected, out / (name + "-expected.png"));
        save_png(diff, out / (name + "-diff.png"));
    }
    EXPECT_TRUE(match) << name << ": " << differing << " pixels differ; see " << (out / (name + "-diff.png")) << " ("
                       << made_here << ")";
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
