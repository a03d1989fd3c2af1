/*
 * Tests drawing a mesh with a material through a recording effect on the null device. The effect
 * notes parameters and passes in order and adds the number of draws so far to its pass calls, so a
 * test can see in which pass a draw fell. The draw functions apply the material, set the matrices
 * and then draw the mesh once per pass; the textured one also offers a texture that the material
 * may replace. The last test checks that a missing effect or material logs errors and draws
 * nothing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "channel_log.h"
#include "engine/render/camera.h"
#include "engine/render/com_ptr.h"
#include "engine/render/draw_mesh.h"
#include "engine/render/material.h"
#include "null_device_fixture.h"
#include "platform/d3dx/mesh.h"
#include "recording_effect.h"

namespace vask {
namespace {

using strings = std::vector<std::string>;
using testing::recording_effect;

// Fills a matrix with first + 4 * row + column, so its 16 elements all differ and a transposed or
// swapped matrix shows up. Small whole numbers are exact in a float, which lets same compare
// without a tolerance.
d3dx::matrix numbered(float first)
{
    d3dx::matrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = first + static_cast<float>(r * 4 + c);
    return m;
}

bool same(const d3dx::matrix& a, const d3dx::matrix& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a.m[r][c] != b.m[r][c])
                return false;
    return true;
}

// A material over a recording effect of two passes, and a one-triangle mesh of the
// null device whose draws the effect notes at every pass call.
class draw_mesh_test : public testing::null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        make_device();
        m_effect = new recording_effect;
        m_effect->m_passes = 2;
        // Adds "@" and the draw count to the pass calls: "begin_pass 0 @0" followed by "end_pass
        // @1" means that one draw was made inside pass 0.
        m_effect->m_probe = [this] { return "@" + std::to_string(control().m_draws.size()); };
        m_effect_entry.m_object = m_effect;
        m_material.m_effect = &m_effect_entry;
        m_material.m_floats.push_back({"mesh_alpha", 0.5f});

        constexpr d3d9::vertex_element declaration[] = {
            {0, 0, d3d9::decl_type::k_float3, d3d9::decl_method::k_default, d3d9::decl_usage::k_position, 0},
            d3d9::k_decl_end};
        ASSERT_EQ(d3dx::create_mesh(1, 3, d3dx::k_mesh_managed, declaration, m_d3d_device, &m_mesh_entry.m_object),
                  d3d9::k_ok);
        for (auto* entry : {&m_given, &m_own}) {
            ASSERT_EQ(m_d3d_device->create_texture(1, 1, 1, 0, d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed,
                                                   &entry->m_object),
                      d3d9::k_ok);
        }
        // The starting numbers keep the four matrices apart. The view-projection is deliberately
        // not the product of the other two, so using it by mistake would be noticed.
        m_matrices.m_projection = numbered(100);
        m_matrices.m_view = numbered(200);
        m_matrices.m_camera_to_world = numbered(300);
        m_matrices.m_view_projection = numbered(400);
        ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    }
    void TearDown() override
    {
        // The objects are released before the base fixture takes down the device they were created
        // on.
        m_d3d_device->end_scene();
        m_effect->release();
        m_mesh_entry.m_object->release();
        m_given.m_object->release();
        m_own.m_object->release();
        null_device_fixture::TearDown();
    }

    recording_effect* m_effect = nullptr;
    resource_entry<d3dx::effect> m_effect_entry;
    resource_entry<d3dx::mesh> m_mesh_entry;
    resource_entry<d3d9::texture> m_given;
    resource_entry<d3d9::texture> m_own;
    material m_material;
    camera_matrices m_matrices;
};

TEST_F(draw_mesh_test, the_material_and_matrices_are_set_then_subset_0_is_drawn_in_every_pass)
{
    const d3dx::matrix world = numbered(1);
    draw_mesh(m_matrices, world, &m_material, m_mesh_entry);
    EXPECT_EQ(m_effect->m_calls,
              (strings{"mesh_alpha = float 0.5", "matrix_world = matrix", "matrix_tex1 = matrix", "matrix_view = matrix",
                       "matrix_projection = matrix", "begin 0", "begin_pass 0 @0", "end_pass @1", "begin_pass 1 @1",
                       "end_pass @2", "end @2"}));
    EXPECT_TRUE(same(m_effect->m_matrices["matrix_world"], world));
    EXPECT_TRUE(same(m_effect->m_matrices["matrix_view"], m_matrices.m_view));
    EXPECT_TRUE(same(m_effect->m_matrices["matrix_projection"], m_matrices.m_projection));
    // The expected matrix_tex1 is camera-to-world without its translation: 312, 313 and 314 become
    // 0, while 315 in the corner stays.
    d3dx::matrix rotation = m_matrices.m_camera_to_world;
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
    EXPECT_TRUE(same(m_effect->m_matrices["matrix_tex1"], rotation));
    EXPECT_EQ(m_effect->m_matrices["matrix_tex1"].m[3][3], 315.0f) << "_44 is kept";
    ASSERT_EQ(control().m_draws.size(), 2u);
    EXPECT_TRUE(control().m_draws[0].m_indexed);
    EXPECT_EQ(control().m_draws[0].m_primitive_count, 1u);
}

TEST_F(draw_mesh_test, the_given_texture_is_tex_0_unless_the_material_names_tex_0)
{
    // The material names no texture here, so the given one is set first and nothing replaces it.
    draw_mesh_textured(m_matrices, numbered(1), &m_material, m_mesh_entry, m_given);
    EXPECT_EQ(m_effect->m_calls.front(), "tex_0 = texture");
    EXPECT_EQ(m_effect->m_textures["tex_0"], m_given.m_object);
    EXPECT_EQ(control().m_draws.size(), 2u);

    // Now the material has its own tex_0. It is applied after the given texture is set, so the
    // later value wins.
    m_material.m_textures.push_back({"tex_0", &m_own});
    m_effect->m_calls.clear();
    draw_mesh_textured(m_matrices, numbered(1), &m_material, m_mesh_entry, m_given);
    EXPECT_EQ(m_effect->m_textures["tex_0"], m_own.m_object);
    EXPECT_EQ(std::count(m_effect->m_calls.begin(), m_effect->m_calls.end(), "tex_0 = texture"), 3)
        << "given, then the material's own in each of the two applies";
}

TEST_F(draw_mesh_test, a_material_without_an_effect_draws_nothing)
{
    testing::channel_log log({"error"});
    material empty;
    draw_mesh(m_matrices, numbered(1), &empty, m_mesh_entry);
    draw_mesh_textured(m_matrices, numbered(1), nullptr, m_mesh_entry, m_given);
    // The first line comes from draw_mesh with the empty material. The null material is reported
    // twice because the textured draw applies its material twice, the same two applies counted in
    // the test above.
    EXPECT_EQ(log.lines(), (strings{"error: Null effect (in material) has been tried to apply to\n",
                                    "error: Null material has been tried to apply\n",
                                    "error: Null material has been tried to apply\n"}));
    EXPECT_TRUE(control().m_draws.empty());
}

}  // namespace
}  // namespace vask
