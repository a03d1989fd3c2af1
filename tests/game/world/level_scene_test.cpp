/*
 * Builds arenas from small level descriptions and checks the walls, surroundings, effects and
 * bricks that come out. Each description is turned into bytes, served from memory, read back with
 * the game's loader and handed to build_level_scene, so the tests cover the file format along with
 * the scene. The services, sounds, counters and level belong to the fixture and are passed on by
 * pointer; each test keeps its arena in a local, so the arena is destroyed before them.
 */
#include "game/world/level_scene.h"

#include "engine/audio/sound_slot_map.h"
#include "game/world/arena.h"
#include "tools/level_writer/level_writer.h"
#include "world_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using world_test::seconds;

placement at(float x, float y, float z, d3dx::vector3 scale = {1.0f, 1.0f, 1.0f})
{
    placement p;
    p.m_translation = {x, y, z};
    p.m_scale = scale;
    return p;
}

// The bounds make an unscaled brick 2 by 2 across and 1 high, centred on its origin; the sizes and
// heights expected below follow from that.
brick_desc brick_record(const wchar_t* type, float x, float z, const wchar_t* mesh = L"standard")
{
    brick_desc b;
    b.m_class_name = type;
    b.m_placement = at(x, 0.0f, z);
    b.m_bounds = {{-1.0f, -0.5f, -1.0f}, {1.0f, 0.5f, 1.0f}};
    b.m_mesh_name = mesh;
    b.m_material_name = L"brick.solid";
    b.m_texture_name = L"brick/red";
    return b;
}

// The kind doubles as the z position, so a test can tell from a world matrix which object it came
// from.
object_desc object(int kind, const wchar_t* material, const wchar_t* effect = L"")
{
    object_desc o;
    o.m_kind = kind;
    o.m_placement = at(0.0f, 0.0f, static_cast<float>(kind));
    o.m_mesh_name = L"decor/mesh";
    o.m_material_name = material;
    o.m_effect_name = effect;
    o.m_texture_name = L"decor/tex";
    return o;
}

class level_scene_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only these two classes exist, so a record of any other class takes the path for unknown
        // bricks. The animated flag decides between animated_brick and mesh_brick, and the empty
        // hit sound must resolve to null.
        for (const wchar_t* name : {L"plain", L"animated"}) {
            auto t = std::make_shared<brick_type>();
            t->m_animated = std::wstring(name) == L"animated";
            t->m_hit_sound = L"";
            m_types[name] = t;
        }
    }
    // Writes the level with the level writer and reads it back through the file system.
    std::unique_ptr<arena> build(const arena_desc& level)
    {
        m_files.set_bytes(L"level/test.lev", arena_desc_bytes(level));
        // Not fatal, because a fatal assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(load_arena_desc_file(m_level, L"level/test.lev"));
        auto a = std::make_unique<arena>(m_services, 0, &m_sounds, &m_play);
        build_level_scene({&m_services, &m_level, &m_sounds}, m_types, *a);
        return a;
    }

    world_test::file_server m_files;
    world_test::services m_services;
    vask::sound_slot_map m_sounds;
    play_counters m_play;
    brick_type_map m_types;
    arena_desc m_level;
};

TEST_F(level_scene_test, each_outline_edge_is_a_wall_on_its_left)
{
    arena_desc level;
    // Of the five edges, the one between the repeated points has no length and is dropped, which
    // leaves left, top, right and closing. The empty outline and the single point below add none.
    level.m_outlines.push_back({{{-10, 0}, {-10, 20}, {10, 20}, {10, 20}, {10, 0}}});
    level.m_outlines.push_back({});
    level.m_outlines.push_back({{{3, 3}}});
    const auto a = build(level);
    ASSERT_EQ(a->m_walls.size(), 4u);
    const vask::oriented_box& left = a->m_walls[0];
    // The edge runs from (-10, 0) to (-10, 20): its middle is (-10, 10) and half its length 10.
    // Facing up the field, left is towards negative x, so the centre moves out by the half
    // thickness, 0.5, to -10.5.
    EXPECT_EQ(left.m_centre.x, -10.5f);
    EXPECT_EQ(left.m_centre.y, 10.0f);
    EXPECT_EQ(left.m_half_extents.x, 10.0f);
    EXPECT_EQ(left.m_half_extents.y, 0.5f);
    EXPECT_EQ(left.m_axis0.y, 1.0f);
    const vask::oriented_box& closing = a->m_walls[3];  // from the last point back to the first
    EXPECT_EQ(closing.m_centre.x, 0.0f);
    EXPECT_EQ(closing.m_centre.y, -0.5f);
    for (const auto& w : a->m_walls) {
        // Normalising an edge of no length would give axes that are not finite numbers.
        EXPECT_TRUE(std::isfinite(w.m_axis0.x) && std::isfinite(w.m_axis1.y));
        EXPECT_FALSE(vask::box_circle_overlap(w, {0.0f, 10.0f, 5.0f}));
    }
}

TEST_F(level_scene_test, objects_become_surroundings_and_effects_by_kind)
{
    arena_desc level;
    // Kinds 3 and 6 make nothing and kind 4 makes an effect. The four surroundings are, in order,
    // kind 2, kind 5 with the alpha material, kind 7 and kind 5 with the shadow material.
    for (const auto& o : {object(2, L"surrounding.solid"), object(3, L"surrounding.solid"),
                          object(4, L"", L"torch"), object(4, L"", L"unknown_fx"),
                          object(5, L"surrounding.alpha"), object(6, L"surrounding.solid"),
                          object(7, L"surrounding.add"), object(5, L"surrounding.shadow")})
        level.m_objects.push_back(o);
    const world_test::log_capture logs({"error"});
    const auto a = build(level);
    ASSERT_EQ(a->m_surroundings.size(), 4u);
    const int classes[] = {4, 16, 8, 16};
    const bool transparent[] = {false, true, true, false};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(a->m_surroundings[i]->m_desc.m_render_class, classes[i]) << i;
        EXPECT_EQ(a->m_surroundings[i]->m_desc.m_transparent, transparent[i]) << i;
    }
    EXPECT_EQ(world_test::entry_name(a->m_surroundings[0]->m_desc.m_mesh), L"decor/mesh");
    EXPECT_EQ(a->m_surroundings[0]->m_desc.m_world.m[3][2], 2.0f);
    EXPECT_EQ(m_services.material_name(a->m_surroundings[1]->m_material), L"surrounding.alpha");
    // The whole text is compared, so neither the unknown effect nor the proper shadow object may
    // log an error.
    EXPECT_EQ(logs.text(), "error: material == surrounding.alpha, but type is shadow!\n");
    ASSERT_EQ(a->m_effects.size(), 2u);
    // An effect that cannot be found still takes its place in the list, as a null entry.
    EXPECT_TRUE(a->m_effects.front());
    EXPECT_FALSE(a->m_effects.back());
    const auto torch = m_services.effects_named(L"torch");
    ASSERT_EQ(torch.size(), 1u);
    EXPECT_EQ(torch[0]->m_start, 0);
    EXPECT_EQ(torch[0]->m_transform.m[3][2], 4.0f);
}

TEST_F(level_scene_test, bricks_are_made_by_class_and_stacked)
{
    arena_desc level;
    level.m_bricks.push_back(brick_record(L"plain", 3.0f, 4.0f));
    // The unknown class is logged and skipped but uses up its serial, so the bricks made have
    // serials 0, 2 and 3: their positions in the level file.
    level.m_bricks.push_back(brick_record(L"missing", 0.0f, 0.0f));
    level.m_bricks.push_back(brick_record(L"animated", 3.5f, 4.0f, L"animated"));
    brick_desc scaled = brick_record(L"plain", -6.0f, 4.0f);
    scaled.m_placement.m_scale = {2.0f, 1.0f, 1.0f};
    scaled.m_box_placement.m_scale = {1.0f, 2.0f, 1.0f};
    level.m_bricks.push_back(scaled);
    const world_test::log_capture logs({"debug"});
    const auto a = build(level);
    EXPECT_NE(logs.text().find("debug: missing class not found\n"), std::string::npos);
    ASSERT_EQ(a->m_bricks.size(), 3u);

    // Settling takes the bricks lowest first: the scaled one reaches lowest.
    auto it = a->m_bricks.begin();
    const brick& scaled_brick = **it++;
    EXPECT_NE(dynamic_cast<const mesh_brick*>(&scaled_brick), nullptr);
    EXPECT_EQ(scaled_brick.m_serial, 3);
    // Footprints are shrunk to 0.99 of their size: 1 * 2 * 0.99 = 1.98. The height is not shrunk,
    // and the box placement's scale doubles it to 2.
    EXPECT_NEAR(scaled_brick.m_box.m_half_extents.x, 1.98f, 1e-5f);
    EXPECT_NEAR(scaled_brick.m_height, 2.0f, 1e-6f);
    EXPECT_NEAR(scaled_brick.m_base_height, 0.0f, 1e-6f);

    const brick& first = **it++;
    EXPECT_NE(dynamic_cast<const mesh_brick*>(&first), nullptr);
    EXPECT_EQ(first.m_serial, 0);
    EXPECT_NEAR(first.m_box.m_centre.x, 3.0f, 1e-6f);
    EXPECT_NEAR(first.m_box.m_centre.y, 4.0f, 1e-6f);
    EXPECT_NEAR(first.m_box.m_half_extents.x, 0.99f, 1e-6f);
    EXPECT_NEAR(first.m_box.m_half_extents.y, 0.99f, 1e-6f);
    EXPECT_NEAR(first.m_height, 1.0f, 1e-6f);
    EXPECT_NEAR(first.m_base_height, 0.0f, 1e-6f);
    // The mesh name gains the "brick/" folder, while the texture name is used as the record gives
    // it.
    EXPECT_EQ(world_test::entry_name(first.m_init.m_mesh), L"brick/standard");
    EXPECT_EQ(world_test::entry_name(first.m_init.m_texture), L"brick/red");
    EXPECT_EQ(world_test::entry_name(first.m_init.m_explosion_sound), L"default");
    EXPECT_EQ(first.m_init.m_hit_sound, nullptr);
    EXPECT_EQ(m_services.material_name(first.m_init.m_material), L"brick.solid");

    const brick& animated = **it;
    ASSERT_NE(dynamic_cast<const animated_brick*>(&animated), nullptr);
    EXPECT_EQ(world_test::entry_name(animated.m_init.m_skin_model), L"brick/animated");
    EXPECT_EQ(animated.m_init.m_mesh, nullptr);
    EXPECT_EQ(animated.m_serial, 2);
    // At x 3.5 this brick overlaps the first one, at x 3, so it comes to rest on its top instead
    // of the floor.
    EXPECT_NEAR(animated.m_base_height, first.top(), 1e-5f);
}

TEST_F(level_scene_test, levels_without_or_with_many_bricks_build)
{
    EXPECT_TRUE(build({})->m_bricks.empty());

    arena_desc crowded;
    for (int i = 0; i < 2000; ++i)
        crowded.m_bricks.push_back(brick_record(L"plain", 0.0f, 0.0f));
    const auto a = build(crowded);
    ASSERT_EQ(a->m_bricks.size(), 2000u);
    // Each brick is 1 high, so the last one rests on a pile of k_brick_scratch bricks, not on all
    // 1999 made before it. The tolerance is wider here because rounding adds up over the pile.
    EXPECT_NEAR(a->m_bricks.back()->m_base_height, static_cast<float>(k_brick_scratch), 1e-2f);
}

}  // namespace
