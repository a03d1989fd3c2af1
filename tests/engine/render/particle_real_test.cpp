#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/app_window.h"
#include "engine/render/camera.h"
#include "engine/render/com_ptr.h"
#include "engine/render/dx9_device.h"
#include "engine/render/dx9_device_factory.h"
#include "engine/render/particle_effect_manager.h"
#include "particle_rig.h"
#include "platform/win32/backend.h"
#include "platform/win32/message_queue.h"

namespace vask {
namespace {

using testing::parse_sp;

constexpr std::uint32_t k_clear = 0xFF000040;

// Two particles drawn with the fixture effect on the real back-end, offscreen: a red
// one blended by its alpha on the left, a green one adding light on the right. The
// view-projection is the identity, so the quads sit at clip-space positions.
class particle_real_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        win32::select_backend(win32::backend::k_real);
        m_window = std::make_unique<app_window>();
        ASSERT_TRUE(m_window->create(nullptr, L"particle_real_test", 160, 120, false)) << "no offscreen window";
        m_window->set_client_size(160, 120);
        m_d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
        ASSERT_NE(m_d3d, nullptr);
        m_factory = std::make_unique<dx9_device_factory>(m_d3d);
        m_factory->choose_behaviour_flags();
        m_factory->select_windowed();
        m_factory->select_depth_stencil();
        m_d3d_device = m_factory->create_device(m_window->handle());
        ASSERT_NE(m_d3d_device, nullptr);
        m_device = std::make_unique<dx9_device>(*m_factory, m_d3d_device);
    }

    void TearDown() override
    {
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

    // The back buffer as ARGB words, top row first; also written as a PNG to look at.
    std::vector<std::uint32_t> read_back(const std::string& png)
    {
        com_ptr<d3d9::surface> back;
        com_ptr<d3d9::surface> copy;
        EXPECT_EQ(m_d3d_device->get_back_buffer(0, 0, d3d9::back_buffer_type::k_mono, back.put()), d3d9::k_ok);
        d3d9::surface_desc desc;
        back->get_desc(desc);
        EXPECT_EQ(m_d3d_device->create_offscreen_plain_surface(desc.m_width, desc.m_height, desc.m_format,
                                                              d3d9::pool::k_system_mem, copy.put()),
                  d3d9::k_ok);
        EXPECT_EQ(m_d3d_device->get_render_target_data(back.get(), copy.get()), d3d9::k_ok);
        std::vector<std::uint32_t> argb(static_cast<std::size_t>(desc.m_width) * desc.m_height);
        d3d9::locked_rect lr;
        EXPECT_EQ(copy->lock_rect(lr, nullptr, d3d9::k_lock_read_only), d3d9::k_ok);
        for (std::uint32_t y = 0; y < desc.m_height; ++y)
            std::memcpy(&argb[y * desc.m_width], static_cast<const std::uint8_t*>(lr.m_bits) + y * lr.m_pitch,
                        desc.m_width * 4);
        copy->unlock_rect();

        std::vector<std::uint8_t> rgba;
        for (std::uint32_t p : argb) {
            rgba.push_back(static_cast<std::uint8_t>(p >> 16));
            rgba.push_back(static_cast<std::uint8_t>(p >> 8));
            rgba.push_back(static_cast<std::uint8_t>(p));
            rgba.push_back(255);
        }
        const std::filesystem::path path = std::filesystem::path(QUILLENT_TEST_OUTPUT_DIR) / png;
        EXPECT_NE(stbi_write_png(path.string().c_str(), static_cast<int>(desc.m_width),
                                 static_cast<int>(desc.m_height), 4, rgba.data(), static_cast<int>(desc.m_width * 4)),
                  0);
        return argb;
    }

    std::unique_ptr<app_window> m_window;
    d3d9::direct3d* m_d3d = nullptr;
    std::unique_ptr<dx9_device_factory> m_factory;
    d3d9::device* m_d3d_device = nullptr;
    std::unique_ptr<dx9_device> m_device;
};

TEST_F(particle_real_test, particles_draw_over_a_cleared_frame)
{
    testing::fixture_caches caches(m_d3d_device);
    {
        particle_effect_manager m(*m_device, caches.m_effects, caches.m_textures, nullptr);
        // One long-lived particle each, born at once (offset 0) and placed exactly at p0.
        const std::string common = "offset 0 length 10 cycles 0 particle_count 1 emit_period 0.5 emit_position 2 "
                                   "scale (0.25, 0.25) initial_scale (0, 0) orient_type 3 texture_id \"spot\" "
                                   "frame_cells (1, 1) ";
        m.renderer().add_systems(
            L"pair", read_particle_systems(parse_sp("left { " + common +
                                                    "p0 (-0.5, 0, 0.5) color (0xFFFF0000, 0xFFFF0000, 0xFFFF0000) } "
                                                    "right { " +
                                                    common +
                                                    "p0 (0.5, 0, 0.5) material_id 1 "
                                                    "color (0xFF00FF00, 0xFF00FF00, 0xFF00FF00) }"),
                                           L"pair.sp"));
        m.register_effects(parse_sp("pair { particle { system \"pair\" } }"));
        particle_effect_handle h = m.create_effect(L"pair", 0);
        m.update(k_one_second / 2);

        camera_matrices camera;
        camera.m_view_projection = d3dx::matrix::identity();
        ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
        ASSERT_EQ(m_d3d_device->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, k_clear, 1.0f, 0),
                  d3d9::k_ok);
        m.draw(camera, -1);
        ASSERT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
    }
    const std::vector<std::uint32_t> f = read_back("particle_real_pair.png");
    ASSERT_EQ(f.size(), 160u * 120);
    const auto at = [&f](int x, int y) { return f[static_cast<std::size_t>(y) * 160 + x] | 0xFF000000; };

    // Each quad is 0.5 of clip space wide and high (40 x 30 pixels) around x = 40 and
    // x = 120; the spot texture is opaque in its middle, clear at its corners.
    EXPECT_EQ(at(40, 60), 0xFFFF0000u) << "red over the clear colour";
    EXPECT_EQ(at(120, 60), 0xFF00FF40u) << "green added to the clear colour";
    EXPECT_EQ(at(22, 47), k_clear) << "the transparent corner of the left quad";
    EXPECT_EQ(at(80, 60), k_clear) << "between the quads";
    EXPECT_EQ(at(40, 100), k_clear) << "below the left quad";
}

// A long bar turned by 90 degrees on the left and by 45 on the right (counter-
// clockwise, clip-space y up): the effect turns each corner by the rotation the
// vertices carry in texture set 0.
TEST_F(particle_real_test, particles_are_drawn_turned_by_their_rotation)
{
    testing::fixture_caches caches(m_d3d_device);
    {
        particle_effect_manager m(*m_device, caches.m_effects, caches.m_textures, nullptr);
        // Half extents 0.45 x 0.15 of clip space before the turn.
        const std::string common = "offset 0 length 10 cycles 0 particle_count 1 emit_period 0.5 emit_position 2 "
                                   "scale (0.15, 0.15) aspect (3, 3) initial_scale (0, 0) orient_type 3 "
                                   "texture_id \"spot\" frame_cells (1, 1) ";
        m.renderer().add_systems(
            L"bars", read_particle_systems(parse_sp("upright { " + common +
                                                    "p0 (-0.5, 0, 0.5) initial_rotation (90, 90) "
                                                    "color (0xFFFF0000, 0xFFFF0000, 0xFFFF0000) } "
                                                    "slanted { " +
                                                    common +
                                                    "p0 (0.5, 0, 0.5) initial_rotation (45, 45) material_id 1 "
                                                    "color (0xFF00FF00, 0xFF00FF00, 0xFF00FF00) }"),
                                           L"bars.sp"));
        m.register_effects(parse_sp("bars { particle { system \"bars\" } }"));
        particle_effect_handle h = m.create_effect(L"bars", 0);
        m.update(k_one_second / 2);

        camera_matrices camera;
        camera.m_view_projection = d3dx::matrix::identity();
        ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
        ASSERT_EQ(m_d3d_device->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, k_clear, 1.0f, 0),
                  d3d9::k_ok);
        m.draw(camera, -1);
        ASSERT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
    }
    const std::vector<std::uint32_t> f = read_back("particle_real_turned.png");
    ASSERT_EQ(f.size(), 160u * 120);
    const auto at = [&f](int x, int y) { return f[static_cast<std::size_t>(y) * 160 + x] | 0xFF000000; };

    // 80 pixels a clip unit across, 60 up; the centres are x = 40 and x = 120, y = 60.
    EXPECT_EQ(at(40, 60), 0xFFFF0000u) << "the upright bar's opaque middle";
    EXPECT_NE(at(40, 40), k_clear) << "the upright bar reaches up";
    EXPECT_EQ(at(65, 60), k_clear) << "and no longer sideways";
    EXPECT_EQ(at(120, 60), 0xFF00FF40u) << "the slanted bar's middle";
    EXPECT_NE(at(137, 47), k_clear) << "the slanted bar runs up to the right";
    EXPECT_EQ(at(103, 47), k_clear) << "not up to the left";
    EXPECT_EQ(at(150, 60), k_clear) << "nor straight across";
}

}  // namespace
}  // namespace vask
