/*
 * Draws an arena on the null device and reads the drawing order back from the calls made on one
 * recording effect. All materials share that effect and differ only in their "id" value, so the
 * journal shows which object was drawn in which pass. The tests fill the arena through
 * add_surrounding or by pushing bricks straight into its lists, call a draw method, and compare
 * the filtered journal or the device's count of draws.
 */
#include "game/world/arena.h"

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "game/world/brick.h"
#include "game/world/surrounding.h"
#include "platform/d3dx/mesh.h"
#include "tests/engine/render/null_device_fixture.h"
#include "tests/engine/render/recording_effect.h"
#include "world_test_support.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using strings = std::vector<std::string>;

// Particle drawing shows in the effect's journal.
class journal_services : public world_test::services {
public:
    vask::dx9_device* device() override { return m_device; }
    void draw_effects(const vask::camera_matrices&, int layer) override
    {
        m_effect->m_calls.push_back("particles " + std::to_string(layer));
    }
    vask::dx9_device* m_device = nullptr;
    vask::testing::recording_effect* m_effect = nullptr;
};

// Every object draws with a material of its own over one recording effect; the
// material's "id" shows in the journal where the object is drawn.
class arena_draw_test : public vask::testing::null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        m_services.m_device = &make_device();
        // Given back through release() in TearDown and not deleted, after the arena whose objects
        // draw with it is gone.
        m_effect = new vask::testing::recording_effect;
        m_services.m_effect = m_effect;
        m_effect_entry.m_object = m_effect;
        constexpr d3d9::vertex_element declaration[] = {
            {0, 0, d3d9::decl_type::k_float3, d3d9::decl_method::k_default, d3d9::decl_usage::k_position, 0},
            d3d9::k_decl_end};
        // A single triangle with three vertices is enough, as the tests look only at the order and
        // number of draws.
        ASSERT_EQ(d3dx::create_mesh(1, 3, d3dx::k_mesh_managed, declaration, m_d3d_device, &m_mesh.m_object),
                  d3d9::k_ok);
        m_arena = std::make_unique<arena>(m_services, 0, nullptr, &m_play);
        m_camera.set(d3dx::matrix_identity(), d3dx::matrix_identity(), d3dx::matrix_identity());
        ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    }
    void TearDown() override
    {
        m_d3d_device->end_scene();
        // Goes before the effect and the mesh, because its bricks and surroundings were given
        // pointers to both.
        m_arena.reset();
        m_effect->release();
        m_mesh.m_object->release();
        null_device_fixture::TearDown();
    }

    vask::material* material(int id)
    {
        // A deque keeps the addresses of its elements when it grows at the end. The arena's
        // objects hold these pointers, which a growing vector would leave dangling.
        vask::material& m = m_materials.emplace_back();
        m.m_effect = &m_effect_entry;
        m.m_ints.push_back({"id", id});
        return &m;
    }
    void add_surrounding(int id, int render_class, bool transparent, float z)
    {
        surrounding_desc d;
        d.m_render_class = render_class;
        d.m_transparent = transparent;
        d.m_world = d3dx::matrix_translation(0.0f, 0.0f, z);
        d.m_mesh = &m_mesh;
        m_arena->add_surrounding(material(id), d);
    }
    // Doesn't put the brick into the arena: the caller chooses between m_bricks and
    // m_dying_bricks, and draw reads both.
    std::shared_ptr<brick> make(int id, float z, const std::shared_ptr<brick_type>& type)
    {
        brick_init init;
        init.m_type = type;
        init.m_mesh = &m_mesh;
        init.m_material = material(id);
        init.m_placement = d3dx::matrix_translation(0.0f, 0.0f, z);
        return make_brick(init, m_services, nullptr);
    }
    // The journal without the parameters every draw sets.
    strings journal() const
    {
        strings out;
        // The prefixes "begin" and "end" also let through "begin_pass" and "end_pass", so the pass
        // structure stays visible.
        for (const std::string& c : m_effect->m_calls)
            if (c.starts_with("id") || c.starts_with("begin") || c.starts_with("end") || c.starts_with("particles") ||
                c.starts_with("matrix_view"))
                out.push_back(c);
        return out;
    }

    journal_services m_services;
    play_counters m_play;
    world_test::file_server m_files;
    std::unique_ptr<arena> m_arena;
    vask::testing::recording_effect* m_effect = nullptr;
    vask::resource_entry<d3dx::effect> m_effect_entry;
    mesh_entry m_mesh;
    std::deque<vask::material> m_materials;
    vask::camera_matrices m_camera;  // identity: the depth is the world's z
};

TEST_F(arena_draw_test, surroundings_draw_by_class_with_the_transparent_ones_farthest_first)
{
    add_surrounding(1, surrounding_desc::k_plain, false, 1.0f);
    add_surrounding(2, surrounding_desc::k_plain, true, 2.0f);
    add_surrounding(3, surrounding_desc::k_plain, true, 6.0f);
    add_surrounding(4, surrounding_desc::k_overlay, false, 1.0f);
    add_surrounding(5, surrounding_desc::k_overlay, true, 1.0f);
    m_arena->start(0);
    // With two passes the journal can show that objects are drawn again in the second one while
    // the particles appear in the first only.
    m_effect->m_passes = 2;
    // Drops whatever was recorded during setup and start, so the journal begins with
    // draw_surroundings.
    m_effect->m_calls.clear();
    m_arena->draw_surroundings(m_camera);
    // Each class gives one begin/end block for its opaque members and another for its transparent
    // ones, four in all. Among the plain transparent ones, 3 at depth 6 comes before 2 at depth 2
    // in both passes.
    EXPECT_EQ(journal(), (strings{"matrix_view = matrix",
                                  // The plain group's opaque member in both passes, the particles once.
                                  "begin 0", "begin_pass 0", "id = int 1", "particles 1", "end_pass", "begin_pass 1",
                                  "id = int 1", "end_pass", "end",
                                  // Its transparent members, farthest first.
                                  "begin 0", "begin_pass 0", "id = int 3", "id = int 2", "end_pass", "begin_pass 1",
                                  "id = int 3", "id = int 2", "end_pass", "end",
                                  // The overlays.
                                  "begin 0", "begin_pass 0", "id = int 4", "end_pass", "begin_pass 1", "id = int 4",
                                  "end_pass", "end", "begin 0", "begin_pass 0", "id = int 5", "end_pass",
                                  "begin_pass 1", "id = int 5", "end_pass", "end"}));
}

TEST_F(arena_draw_test, bricks_draw_plain_first_then_the_sorting_kinds_farthest_first)
{
    auto plain = std::make_shared<brick_type>();
    auto sorting = std::make_shared<brick_type>();
    // A nonzero value puts bricks of this type into the second group, which is ordered by depth.
    sorting->m_sorting = 1;
    m_arena->m_bricks.push_back(make(1, 5.0f, sorting));
    m_arena->m_bricks.push_back(make(2, 5.0f, plain));
    m_arena->m_bricks.push_back(make(3, 9.0f, sorting));
    m_arena->m_dying_bricks.push_back(make(4, 1.0f, plain));
    m_arena->m_dying_bricks.push_back(make(5, 7.0f, sorting));
    m_arena->draw(m_camera);
    // Bricks in play and dying ones are merged before sorting: 3 at depth 9, then the dying 5 at
    // depth 7, then 1 at depth 5. The plain group draws 2 and 4 from both lists in one block, and
    // each group sets the view matrix again.
    EXPECT_EQ(journal(), (strings{"matrix_view = matrix", "begin 0", "begin_pass 0", "id = int 2", "id = int 4",
                                  "end_pass", "end", "matrix_view = matrix", "begin 0", "begin_pass 0", "id = int 3",
                                  "id = int 5", "id = int 1", "end_pass", "end"}));
    // One draw for each brick: the dying ones count as well, and none is drawn twice.
    EXPECT_EQ(control().m_draws.size(), 5u);
}

TEST_F(arena_draw_test, a_level_of_more_than_384_bricks_in_play_and_dying_draws_every_one)
{
    auto plain = std::make_shared<brick_type>();
    auto sorting = std::make_shared<brick_type>();
    sorting->m_sorting = 1;
    // Both lists get 200 plain and 200 sorting bricks. Each group therefore holds 400 when the
    // lists are merged, so each passes 384 by itself and not only the total of 800.
    for (int i = 0; i < 400; ++i) {
        m_arena->m_bricks.push_back(make(i, static_cast<float>(i), i < 200 ? plain : sorting));
        m_arena->m_dying_bricks.push_back(make(i, static_cast<float>(i), i < 200 ? plain : sorting));
    }
    m_arena->draw(m_camera);
    EXPECT_EQ(control().m_draws.size(), 800u);
}

}  // namespace
