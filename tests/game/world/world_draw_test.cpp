/*
 * Checks what bricks, surroundings and the bat's shadow send to an effect and how many draws reach
 * the device. The fixture joins a recording effect, a one-triangle mesh and a small texture on a
 * null device, and keeps a scene open for the length of a test. Tests fill in a description, call
 * a draw method, then compare the effect's journal of calls with the expected strings and the
 * device's draw count with the expected one.
 */
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/skin_mesh_loader.h"
#include "engine/render/skin_model.h"
#include "game/world/bat.h"
#include "game/world/brick.h"
#include "game/world/surrounding.h"
#include "platform/d3dx/mesh.h"
#include "tests/engine/render/null_device_fixture.h"
#include "tests/engine/render/recording_effect.h"
#include "world_test_support.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using strings = std::vector<std::string>;

// The base services return a null device; this one returns the fixture's, which has to be stored
// in m_device before an object that draws is built.
class device_services : public world_test::services {
public:
    vask::dx9_device* device() override { return m_device; }
    vask::dx9_device* m_device = nullptr;
};

// A material over a recording effect of one pass and a one-triangle mesh on the
// null device, whose draws the effect notes at every pass call.
class world_draw_test : public vask::testing::null_device_fixture {
protected:
    // The base set-up runs first, then the device is made, since the mesh and the texture are
    // created on it. The scene is opened last and stays open until TearDown.
    void SetUp() override
    {
        null_device_fixture::SetUp();
        m_services.m_device = &make_device();
        // Starts with the one reference that TearDown releases; m_effect_entry and m_material only
        // point to it.
        m_effect = new vask::testing::recording_effect;
        m_effect_entry.m_object = m_effect;
        m_material.m_effect = &m_effect_entry;
        constexpr d3d9::vertex_element declaration[] = {
            {0, 0, d3d9::decl_type::k_float3, d3d9::decl_method::k_default, d3d9::decl_usage::k_position, 0},
            d3d9::k_decl_end};
        ASSERT_EQ(d3dx::create_mesh(1, 3, d3dx::k_mesh_managed, declaration, m_d3d_device, &m_mesh.m_object),
                  d3d9::k_ok);
        ASSERT_EQ(m_d3d_device->create_texture(1, 1, 1, 0, d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed,
                                               &m_texture.m_object),
                  d3d9::k_ok);
        ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    }
    // Undoes SetUp in reverse: the scene ends and the test's references are released before the
    // base class takes its turn.
    void TearDown() override
    {
        m_d3d_device->end_scene();
        m_effect->release();
        m_mesh.m_object->release();
        m_texture.m_object->release();
        null_device_fixture::TearDown();
    }

    // The count runs on through a test and is not reset by clearing the effect's calls, so tests
    // compare it with a running total or an earlier value.
    std::size_t draws() { return control().m_draws.size(); }

    device_services m_services;
    vask::testing::recording_effect* m_effect = nullptr;
    vask::resource_entry<d3dx::effect> m_effect_entry;
    mesh_entry m_mesh;
    texture_entry m_texture;
    vask::material m_material;
    vask::camera_matrices m_camera;
};

TEST_F(world_draw_test, bricks_set_the_specular_constants_of_their_type)
{
    // With specular off only the switch is set; power and material follow only when it is on.
    struct kase {
        int m_enable;
        strings m_calls;
    } const cases[] = {
        {0, {"spec_enable = int 0"}},
        {1, {"spec_enable = int 1", "spec_power = float 8", "spec_material = vector 0.5 0.25 1 1"}},
    };
    for (const kase& k : cases) {
        SCOPED_TRACE(k.m_enable);
        auto type = std::make_shared<brick_type>();
        type->m_specular_enable = k.m_enable;
        type->m_specular_power = 8.0f;
        type->m_specular_material = {0.5f, 0.25f, 1.0f, 1.0f};
        brick_init init;
        init.m_type = type;
        init.m_material = &m_material;
        // Drops the calls of the previous case, so the comparison sees this draw alone.
        m_effect->m_calls.clear();
        // Without a mesh a static brick sets its constants and draws nothing.
        make_brick(init, m_services, nullptr)->draw(m_camera);
        EXPECT_EQ(m_effect->m_calls, k.m_calls);
        EXPECT_EQ(draws(), 0u);
    }
}

TEST_F(world_draw_test, a_transparent_brick_draws_subset_0_inside_the_callers_pass)
{
    auto type = std::make_shared<brick_type>();
    brick_init init;
    init.m_type = type;
    init.m_material = &m_material;
    init.m_mesh = &m_mesh;
    init.m_texture = &m_texture;
    init.m_placement = d3dx::matrix_translation(3, 0, 4);
    const auto b = make_brick(init, m_services, nullptr);
    b->draw_transparent(m_camera);
    // The list holds no begin or pass call because the caller's pass is already open. Parameters
    // changed inside an open pass reach the device only through commit_changes, so it has to come
    // last, just before the draw.
    EXPECT_EQ(m_effect->m_calls,
              (strings{"spec_enable = int 0", "matrix_world = matrix", "tex_0 = texture", "commit_changes"}));
    EXPECT_EQ(m_effect->m_matrices["matrix_world"].m[3][0], b->draw_matrix().m[3][0]);
    EXPECT_EQ(m_effect->m_textures["tex_0"], m_texture.m_object);
    EXPECT_EQ(draws(), 1u);

    // An animated brick's transparent draw is empty.
    type->m_animated = 1;
    m_effect->m_calls.clear();
    make_brick(init, m_services, nullptr)->draw_transparent(m_camera);
    EXPECT_TRUE(m_effect->m_calls.empty());
    EXPECT_EQ(draws(), 1u);
}

TEST_F(world_draw_test, a_shadow_surrounding_draws_at_the_share_of_its_bricks_alive)
{
    surrounding_desc desc;
    desc.m_mesh = &m_mesh;
    desc.m_texture = &m_texture;
    surrounding s(&m_material, desc, m_services.m_device);
    s.m_shadow = std::make_shared<shadow_record>();
    // The alpha is alive over linked: 3 of 4 gives 0.75. With none alive, neither a parameter nor
    // a draw is issued.
    s.m_shadow->m_bricks_linked = 4;
    struct kase {
        int m_alive;
        strings m_calls;
    } const cases[] = {
        {3, {"mesh_alpha = float 0.75", "matrix_world = matrix", "tex_0 = texture", "commit_changes"}},
        {0, {}},
    };
    std::size_t expected_draws = 0;
    for (const kase& k : cases) {
        SCOPED_TRACE(k.m_alive);
        s.m_shadow->m_bricks_alive = k.m_alive;
        m_effect->m_calls.clear();
        s.draw(m_effect_entry, m_camera);
        EXPECT_EQ(m_effect->m_calls, k.m_calls);
        // draws() accumulates over the cases: it is 1 after the first and still 1 after the
        // second, which draws nothing.
        expected_draws += k.m_calls.empty() ? 0 : 1;
        EXPECT_EQ(draws(), expected_draws);
    }
}

TEST_F(world_draw_test, a_skinned_brick_draws_only_once_its_pose_covers_every_bone)
{
    // The path is relative, so the test has to run from the folder that holds fixtures. A file
    // that cannot be opened yields no bytes.
    std::ifstream in("fixtures/skin/two_bone_bar.x", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto data = vask::load_skin_mesh_data(*m_services.m_device, bytes);
    ASSERT_NE(data, nullptr);
    skin_entry model;
    // The entry holds a plain pointer; the test owns this reference and releases it at the end.
    model.m_object = new vask::skin_model(*m_services.m_device, *data, 0, 0);
    auto type = std::make_shared<brick_type>();
    type->m_animated = 1;
    brick_init init;
    init.m_type = type;
    init.m_material = &m_material;
    init.m_skin_model = &model;
    const auto b = std::dynamic_pointer_cast<animated_brick>(make_brick(init, m_services, nullptr));
    ASSERT_NE(b, nullptr);
    const auto bones = static_cast<std::size_t>(model.m_object->mesh().bone_count());
    // With a single bone, the case of one bone too few would be the same as the empty pose.
    ASSERT_GT(bones, 1u);

    struct kase {
        std::size_t m_pose;
        bool m_draws;
    } const cases[] = {{0, false}, {bones - 1, false}, {bones, true}};
    for (const kase& k : cases) {
        SCOPED_TRACE(k.m_pose);
        b->m_pose.assign(k.m_pose, d3dx::matrix_identity());
        const std::size_t before = draws();
        b->draw(m_camera);
        // Compares with the count before the draw, since one skinned brick may take more than one
        // draw call.
        EXPECT_EQ(draws() > before, k.m_draws);
    }
    model.m_object->release();
}

TEST_F(world_draw_test, the_bats_shadow_is_two_quads_at_its_bones_depths_or_at_0_without_them)
{
    bat_model model;
    model.m_shadow_mesh = &m_mesh;
    model.m_shadow_material = &m_material;
    // No bones are listed for this name in the services, so each bone lookup answers -1 and the
    // shadow has to fall back to depth 0.
    model.m_skin_model = m_services.skin_model(L"bat/boneless", 0);
    bat b(m_services, model, {-10, 0, 2}, {10, 0, 2});
    b.update(world_test::seconds(1));
    b.draw_shadow(m_camera);
    EXPECT_EQ(draws(), 2u);
    // The last quad drawn is the power-up socket's, at the bat's own depth.
    const d3dx::matrix& last = m_effect->m_matrices["matrix_world"];
    // Row 3 of a row-vector matrix holds the translation and m[0][0] the scale along x, so the
    // quad is raised by 0.3 and is 3 times as wide as its mesh.
    EXPECT_FLOAT_EQ(last.m[3][1], 0.3f);
    EXPECT_FLOAT_EQ(last.m[3][2], b.position().z);
    EXPECT_FLOAT_EQ(last.m[0][0], 3.0f);
}

}  // namespace
