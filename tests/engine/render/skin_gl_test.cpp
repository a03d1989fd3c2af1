#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/app_window.h"
#include "engine/render/camera.h"
#include "engine/render/com_ptr.h"
#include "engine/render/dx9_device.h"
#include "engine/render/dx9_device_factory.h"
#include "engine/render/material.h"
#include "engine/render/skin_mesh_loader.h"
#include "engine/render/skin_model.h"
#include "engine/render/skin_pose.h"
#include "platform/d3dx/effect.h"
#include "platform/win32/backend.h"
#include "platform/win32/message_queue.h"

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
class skin_gl_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        win32::select_backend(win32::backend::k_real);
        m_window = std::make_unique<app_window>();
        ASSERT_TRUE(m_window->create(nullptr, L"skin_gl_test", k_width, k_height, false)) << "no offscreen window";
        m_window->set_client_size(k_width, k_height);
        m_d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
        ASSERT_NE(m_d3d, nullptr);
        m_factory = std::make_unique<dx9_device_factory>(m_d3d);
        m_factory->choose_behaviour_flags();
        m_factory->select_windowed();
        m_factory->select_depth_stencil();
        m_d3d_device = m_factory->create_device(m_window->handle());
        ASSERT_NE(m_d3d_device, nullptr);
        m_device = std::make_unique<dx9_device>(*m_factory, m_d3d_device);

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
        m_device.reset();
        if (m_d3d_device)
            m_d3d_device->release();
        m_factory.reset();
        if (m_d3d)
            m_d3d->release();
        m_window.reset();
        // Destroying the window posts a quit, which would end the next test's loop at once.
        win32::msg m;
        while (win32::peek_message(m, nullptr, 0, 0, win32::k_pm_remove)) {
        }
        win32::select_backend(win32::backend::k_null);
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

        com_ptr<d3d9::surface> back, copy;
        EXPECT_EQ(m_d3d_device->get_back_buffer(0, 0, d3d9::back_buffer_type::k_mono, back.put()), d3d9::k_ok);
        d3d9::surface_desc desc;
        back->get_desc(desc);
        EXPECT_EQ(m_d3d_device->create_offscreen_plain_surface(desc.m_width, desc.m_height, desc.m_format,
                                                              d3d9::pool::k_system_mem, copy.put()),
                  d3d9::k_ok);
        EXPECT_EQ(m_d3d_device->get_render_target_data(back.get(), copy.get()), d3d9::k_ok);
        std::vector<std::uint32_t> argb(std::size_t{k_width} * k_height);
        d3d9::locked_rect lr;
        EXPECT_EQ(copy->lock_rect(lr, nullptr, d3d9::k_lock_read_only), d3d9::k_ok);
        for (std::uint32_t y = 0; y < k_height; ++y)
            std::memcpy(&argb[y * k_width], static_cast<const std::uint8_t*>(lr.m_bits) + y * lr.m_pitch, k_width * 4);
        copy->unlock_rect();

        std::vector<std::uint8_t> rgba;
        for (std::uint32_t& p : argb) {
            p |= 0xFF000000u;
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                     static_cast<std::uint8_t>(p), 0xFF});
        }
        const std::filesystem::path path = std::filesystem::path(QUILLENT_TEST_OUTPUT_DIR) / png;
        EXPECT_NE(stbi_write_png(path.string().c_str(), k_width, k_height, 4, rgba.data(), k_width * 4), 0);
        return argb;
    }

    // The pixel of a model point (z 0).
    static std::uint32_t at(const std::vector<std::uint32_t>& frame, float x, float y)
    {
        const auto px = static_cast<std::uint32_t>(80.0f + x * 80.0f / 3.0f);
        const auto py = static_cast<std::uint32_t>(60.0f - (y - 1.0f) * 120.0f / 4.5f);
        return frame[py * k_width + px];
    }

    std::unique_ptr<app_window> m_window;
    d3d9::direct3d* m_d3d = nullptr;
    std::unique_ptr<dx9_device_factory> m_factory;
    d3d9::device* m_d3d_device = nullptr;
    std::unique_ptr<dx9_device> m_device;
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
