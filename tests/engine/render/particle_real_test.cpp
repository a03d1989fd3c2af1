#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/string_convert.h"
#include "engine/render/camera.h"
#include "engine/render/dx9_device.h"
#include "engine/render/particle_effect_manager.h"
#include "particle_rig.h"
#include "real_device_fixture.h"

namespace vask {
namespace {

using testing::parse_sp;

constexpr std::uint32_t k_clear = 0xFF000040;

// Two particles drawn with the fixture effect on the real back-end, offscreen: a red
// one blended by its alpha on the left, a green one adding light on the right. The
// view-projection is the identity, so the quads sit at clip-space positions.
class particle_real_test : public testing::real_device_fixture {
protected:
    // The systems of an .sp text under one effect of the same name, drawn half a
    // second after they start; the back buffer into m_frame, also written as a PNG
    // to look at.
    void draw_systems(const std::string& name, const std::string& systems,
                                            const std::string& png)
    {
        testing::fixture_caches caches(m_d3d_device);
        {
            particle_effect_manager m(*m_device, caches.m_effects, caches.m_textures, nullptr);
            const std::wstring wide = widen(name);
            m.renderer().add_systems(wide, read_particle_systems(parse_sp(systems), wide + L".sp"));
            m.register_effects(parse_sp(name + " { particle { system \"" + name + "\" } }"));
            particle_effect_handle h = m.create_effect(wide, 0);
            m.update(k_one_second / 2);

            camera_matrices camera;
            camera.m_view_projection = d3dx::matrix::identity();
            EXPECT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
            EXPECT_EQ(m_d3d_device->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, k_clear, 1.0f, 0),
                      d3d9::k_ok);
            m.draw(camera, -1);
            EXPECT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
        }
        frame f = read_back_buffer();
        test_support::write_png(f.m_argb, static_cast<int>(f.m_width), static_cast<int>(f.m_height),
                                std::filesystem::path(QUILLENT_TEST_OUTPUT_DIR) / png);
        m_frame = std::move(f.m_argb);
    }

    std::uint32_t at(int x, int y) const { return m_frame[static_cast<std::size_t>(y) * 160 + x] | 0xFF000000; }

    std::vector<std::uint32_t> m_frame;  // ARGB words, top row first
};

TEST_F(particle_real_test, particles_draw_over_a_cleared_frame)
{
    // One long-lived particle each, born at once (offset 0) and placed exactly at p0.
    const std::string common = "offset 0 length 10 cycles 0 particle_count 1 emit_period 0.5 emit_position 2 "
                               "scale (0.25, 0.25) initial_scale (0, 0) orient_type 3 texture_id \"spot\" "
                               "frame_cells (1, 1) ";
    draw_systems("pair",
                 "left { " + common + "p0 (-0.5, 0, 0.5) color (0xFFFF0000, 0xFFFF0000, 0xFFFF0000) } right { " +
                     common + "p0 (0.5, 0, 0.5) material_id 1 color (0xFF00FF00, 0xFF00FF00, 0xFF00FF00) }",
                 "particle_real_pair.png");
    ASSERT_EQ(m_frame.size(), 160u * 120);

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
    // Half extents 0.45 x 0.15 of clip space before the turn.
    const std::string common = "offset 0 length 10 cycles 0 particle_count 1 emit_period 0.5 emit_position 2 "
                               "scale (0.15, 0.15) aspect (3, 3) initial_scale (0, 0) orient_type 3 "
                               "texture_id \"spot\" frame_cells (1, 1) ";
    draw_systems("bars",
                 "upright { " + common +
                     "p0 (-0.5, 0, 0.5) initial_rotation (90, 90) color (0xFFFF0000, 0xFFFF0000, 0xFFFF0000) } "
                     "slanted { " +
                     common +
                     "p0 (0.5, 0, 0.5) initial_rotation (45, 45) material_id 1 "
                     "color (0xFF00FF00, 0xFF00FF00, 0xFF00FF00) }",
                 "particle_real_turned.png");
    ASSERT_EQ(m_frame.size(), 160u * 120);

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
