#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/com_ptr.h"
#include "engine/render/dx9_device.h"
#include "engine/render/material.h"
#include "engine/render/skin_mesh_loader.h"
#include "engine/render/skin_model.h"
#include "engine/render/skin_pose.h"
#include "platform/d3dx/effect.h"
#include "real_device_fixture.h"

namespace vask {
namespace {

constexpr std::uint32_t k_width = 160;
constexpr std::uint32_t k_height = 120;
constexpr std::uint32_t k_background = 0xFF203040u;
constexpr std::uint32_t k_bar = 0xFFFFBF40u;

std::string fixture(const char* name)
{
    std::ifstream in(std::string("fixtures/skin/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The two-bone bar drawn on the real back-end, offscreen, through its material's
// effect: its lower half stands, its upper half turns a quarter at one second.
class skin_gl_test : public testing::real_device_fixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(make(k_width, k_height));

        const std::string bar = fixture("skin_mesh/two_bone_bar.x");
        const std::unique_ptr<skin_mesh_data> data = load_skin_mesh_data(
            *m_device, {reinterpret_cast<const std::uint8_t*>(bar.data()), bar.size()});
        ASSERT_NE(data, nullptr);
        m_model.m_object = new skin_model(*m_device, *data, 0, 0);

        const std::string fx = fixture("shader/skin.fx");
        com_ptr<d3dx::buffer> errors;
        ASSERT_EQ(d3dx::create_effect(m_d3d_device, fx.data(), static_cast<std::uint32_t>(fx.size()), nullptr,
                                      nullptr, 0, nullptr, &m_effect.m_object, errors.put()),
                  d3d9::k_ok)
            << (errors ? static_cast<const char*>(errors->get_buffer_pointer()) : "");
        m_material.m_effect = &m_effect;

        // Model y 0..2 fills the middle of the frame: one unit is 120 / 4.5 pixels.
        m_matrices.m_projection = d3dx::matrix_ortho_lh(6.0f, 4.5f, 0.0f, 1.0f);
        m_matrices.m_view = d3dx::matrix_translation(0, -1, 0.5f);
        m_matrices.m_camera_to_world = d3dx::matrix_identity();
    }

    void TearDown() override
    {
        if (m_effect.m_object)
            m_effect.m_object->release();
        if (m_model.m_object)
            m_model.m_object->release();
        real_device_fixture::TearDown();
    }

    // The frame of the bar posed at time, written to a PNG, as ARGB rows.
    std::vector<std::uint32_t> draw_at(float time, const std::string& png)
    {
        skin_pose pose;
        skin_pose::update(m_model, time, pose);
        EXPECT_EQ(m_d3d_device->clear(0, nullptr, d3d9::k_clear_target, k_background, 1.0f, 0), d3d9::k_ok);
        EXPECT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
        skin_mesh::draw(m_matrices, *m_device, d3dx::matrix_identity(), m_material_pointer, pose, m_model, nullptr);
        EXPECT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);

        std::vector<std::uint32_t> argb = read_back_buffer().m_argb;
        for (std::uint32_t& p : argb)
            p |= 0xFF000000u;
        test_support::write_png(argb, k_width, k_height, std::filesystem::path(QUILLENT_TEST_OUTPUT_DIR) / png);
        return argb;
    }

    // The pixel of a model point (z 0).
    static std::uint32_t at(const std::vector<std::uint32_t>& frame, float x, float y)
    {
        const auto px = static_cast<std::uint32_t>(80.0f + x * 80.0f / 3.0f);
        const auto py = static_cast<std::uint32_t>(60.0f - (y - 1.0f) * 120.0f / 4.5f);
        return frame[py * k_width + px];
    }

    resource_entry<skin_model> m_model;
    resource_entry<d3dx::effect> m_effect;
    material m_material;
    material* m_material_pointer = &m_material;
    camera_matrices m_matrices;
};

TEST_F(skin_gl_test, the_bar_bends_at_its_middle_bone)
{
    const std::vector<std::uint32_t> straight = draw_at(0.0f, "skin_bar_straight.png");
    const std::vector<std::uint32_t> bent = draw_at(1.0f, "skin_bar_bent.png");

    struct probe {
        float m_x, m_y;
        bool m_straight, m_bent;
    } const probes[] = {
        {0.0f, 0.4f, true, true},     // the lower half stands in both
        {0.0f, 1.75f, true, false},   // the upper half stands at 0 s...
        {0.75f, 1.0f, false, true},   // ...and lies to the right at 1 s
        {-0.75f, 1.0f, false, false}, // never to the left
        {1.5f, 0.4f, false, false},
    };
    for (const probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.m_x) + ", " + std::to_string(p.m_y));
        EXPECT_EQ(at(straight, p.m_x, p.m_y), p.m_straight ? k_bar : k_background);
        EXPECT_EQ(at(bent, p.m_x, p.m_y), p.m_bent ? k_bar : k_background);
    }
}

}  // namespace
}  // namespace vask
