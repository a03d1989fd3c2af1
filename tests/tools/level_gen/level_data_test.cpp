// Checks the levels that the build made from tools/level_gen/levels.txt, reading them
// the way the game does and building walls, bat track and brick boxes by the rules of
// the scene builder and the level start.

#include "engine/core/archive.h"
#include "engine/core/archive_stream.h"
#include "engine/core/collision_2d.h"
#include "engine/core/open_stream.h"
#include "engine/core/virtual_file_system.h"
#include "engine/core/read_stream.h"
#include "engine/core/transforms.h"
#include "game/world/arena_desc.h"
#include "tests/support/memory_read_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

namespace fs = std::filesystem;
using d3dx::vector2;

// The brick types that config/brick_config.sp must define for the campaign.
const std::set<std::wstring> k_brick_types = {L"plain", L"tough", L"metal", L"glass", L"gold", L"spinner",
                                              L"animated"};

// Pads the number to two digits, so 7 gives "Level07". The file names and the trace messages of
// these tests both come from here.
std::string campaign_name(int n)
{
    char name[16];
    std::snprintf(name, sizeof name, "Level%02d", n);
    return name;
}

// Reads a level straight from the build's folder, past the virtual file system, so that the first
// test has an independent result to compare with. A missing file throws, which fails the test that
// asked for it.
arena_desc read_level(const std::string& name)
{
    const fs::path path = fs::path(QUILLENT_LEVEL_DIR) / (name + ".lev");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("no file " + path.string());
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a vector.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tessarin::in_archive ar(std::make_unique<tessarin::block_input>(quillent_test::make_memory_stream(bytes)));
    tessarin::iarchive ia(ar);
    arena_desc d;
    load_arena_desc(ia, d);
    return d;
}

// Reads the 80 levels on first use and keeps them for the tests that follow. The index is one less
// than the level number: campaign()[6] is Level07. If a read throws, the static stays unset and
// the next call tries again.
const std::vector<arena_desc>& campaign()
{
    static const std::vector<arena_desc> levels = [] {
        std::vector<arena_desc> out;
        for (int n = 1; n <= 80; ++n)
            out.push_back(read_level(campaign_name(n)));
        return out;
    }();
    return levels;
}

// The wall boxes the scene builder makes from an outline.
std::vector<vask::oriented_box> walls_of(const wall_outline& outline)
{
    std::vector<vask::oriented_box> walls;
    const auto& pt = outline.m_points;
    for (std::size_t i = 0; i < pt.size(); ++i) {
        // The modulo joins the last point back to the first, so an outline of n points gives n
        // walls, the bottom edge included.
        const vector2 p0 = pt[i], p1 = pt[(i + 1) % pt.size()];
        const vector2 d = p1 - p0;
        const float len = d3dx::vec2_length(d);
        // Neighbouring points must differ, since a zero length leaves no direction. For the edge
        // from (-12, 0) to (-12, 20), axis0 is (0, 1) and axis1 is (1, 0), which points into the
        // arena when the outline runs clockwise.
        const vector2 axis0 = d / len, axis1 = vector2{d.y, -d.x} / len;
        // Moving the centre back by half the thickness keeps the inner face on the outline. The
        // edge above gets the centre (-12.5, 10) and half extents 10 and 0.5, so it fills x from
        // -13 to -12.
        walls.push_back({(p0 + p1) * 0.5f - axis1 * 0.5f, axis0, axis1, {len / 2.0f, 0.5f}});
    }
    return walls;
}

// The two ends found by sweeping from the centre line. Their x values keep the opposite extremes
// from track_of when a side has no wall, and the sign checks in the playability test then fail.
struct bat_track {
    vector2 m_left;
    vector2 m_right;
};

// The level start's track: horizontal sweeps from the centre line just above the
// lowest wall corner; the walls at or below it are erased.
bat_track track_of(std::vector<vask::oriented_box>& walls)
{
    float lowest = FLT_MAX;
    for (const auto& w : walls) {
        for (int i = 0; i < 4; ++i)
            lowest = std::min(lowest, (w.m_centre + w.corner_offset(i)).y);
    }
    // The height must be set before the circle below is made, as the circle takes it from m_left.
    // A flat bottom edge at y 0 has its wall from -1 to 0, so the track lies at y 0.5.
    bat_track t{{FLT_MAX, lowest + 1.5f}, {-FLT_MAX, -FLT_MAX}};
    const vask::circle c{0.0f, t.m_left.y, 0.05f};
    for (const auto& w : walls) {
        vask::sweep_result r;
        r.m_t = 1.0f;
        // The end is the start plus the part of the motion done at the hit: with a motion of -100
        // and a hit at 0.12 it lies at x -12.
        if (vask::sweep_circle_box(r, w, c, {-100.0f, 0.0f}, 1.0f, 1.0f))
            t.m_left = c.centre() + r.m_motion * r.m_t;
        // The first sweep may have changed the hit time, so it goes back to 1 before the sweep to
        // the other side.
        r.m_t = 1.0f;
        if (vask::sweep_circle_box(r, w, c, {100.0f, 0.0f}, 1.0f, 1.0f))
            t.m_right = c.centre() + r.m_motion * r.m_t;
    }
    // This shortens the caller's list. A wall goes by the height of its centre: the bottom wall,
    // centred at y -0.5, is erased, while a side wall from 0 to 20 is centred at 10 and stays.
    std::erase_if(walls, [&](const vask::oriented_box& w) { return w.m_centre.y <= t.m_left.y; });
    return t;
}

// The brick's collision box in the play plane, as the builder and the brick make it.
vask::oriented_box box_of(const brick_desc& b)
{
    // The factor 0.99 on x and z keeps exact neighbours apart. Two unscaled bricks 2 wide, placed
    // at x 0 and x 2, end at 0.99 and start at 1.01, so they do not count as overlapping.
    const d3dx::vector3 half = (b.m_bounds.m_max - b.m_bounds.m_min) * 0.5f;
    const placement& bp = b.m_box_placement;
    const vask::oriented_box3 box(
        {half.x * 0.99f * bp.m_scale.x, half.y * bp.m_scale.y, half.z * 0.99f * bp.m_scale.z}, bp.m_rotation,
        (b.m_bounds.m_min + b.m_bounds.m_max) * 0.5f + bp.m_translation);
    const placement& p = b.m_placement;
    // D3DX multiplies row vectors from the left, so the scale acts first, then the rotation and
    // the translation. Swapping the factors would scale the brick's position too.
    const d3dx::matrix w = d3dx::matrix_scaling(p.m_scale.x, p.m_scale.y, p.m_scale.z) *
                           vask::transform_to_matrix({p.m_rotation, p.m_translation, {1.0f, 1.0f, 1.0f}});
    const d3dx::vector3 c = d3dx::vec3_transform_coord(box.m_centre, w);
    // Directions go through the normal transform, which leaves out the translation; the centre
    // above needs it and goes through the coordinate transform.
    const d3dx::vector3 ax = d3dx::vec3_transform_normal(box.m_axes[0], w);
    const d3dx::vector3 az = d3dx::vec3_transform_normal(box.m_axes[2], w);
    // The play plane is x and z, so z becomes the second coordinate and the box's own y axis is
    // dropped. The scale has stretched the axes, so they are normalised and the scale goes into
    // the half extents instead.
    return {{c.x, c.z},
            d3dx::vec2_normalize({ax.x, ax.z}),
            d3dx::vec2_normalize({az.x, az.z}),
            {box.m_half_extents.x * p.m_scale.x, box.m_half_extents.z * p.m_scale.z}};
}

// Counts the edges crossed by a ray going right from the point; an odd count means inside. In a
// box from x -12 to 12, the point (0, 10) has just the right side ahead of it, so one crossing.
bool inside(const std::vector<vector2>& poly, vector2 p)
{
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const vector2 a = poly[i], b = poly[j];
        // The first test is false for a level edge, so the division never sees a zero height. Its
        // strict comparison also gives a corner shared by two edges to one side, so the ray does
        // not count it twice.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// Half the sum of the cross products of neighbouring points, negative for a clockwise outline. The
// corners (-12, 0), (-12, 20), (12, 20), (12, 0) give -240, -480, -240 and 0, so the area is -480.
float signed_area(const std::vector<vector2>& poly)
{
    float twice = 0.0f;
    for (std::size_t i = 0; i < poly.size(); ++i)
        twice += d3dx::vec2_ccw(poly[i], poly[(i + 1) % poly.size()]);
    return twice / 2.0f;
}

TEST(level_data, every_level_loads_through_the_virtual_file_system_by_the_name_the_game_uses)
{
    // The game mounts its working folder's "data" at "/data" and reads "data/level/...".
    ASSERT_TRUE(vask::vfs::init("level_gen_tests"));
    // The mount point and the relative path in the loop must fit together, since "data/level/..."
    // is looked up below "/data".
    ASSERT_TRUE(vask::vfs::mount(QUILLENT_DATA_DIR, "/data"));
    vask::clear_stream_openers();
    vask::vfs::register_opener();
    std::vector<std::string> names = {"menuBackground", "menuGameFinished"};
    for (int n = 1; n <= 80; ++n)
        names.push_back(campaign_name(n));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        arena_desc level;
        EXPECT_TRUE(load_arena_desc_file(level, L"data/level/" + std::wstring(name.begin(), name.end()) + L".lev"));
        // Comparing with the direct read shows that the file system delivers the same level, not
        // merely one that parses.
        EXPECT_EQ(level, read_level(name));
    }
    vask::clear_stream_openers();
    vask::vfs::deinit();
}

TEST(level_data, campaign_levels_are_playable_inside_their_walls)
{
    for (std::size_t i = 0; i < campaign().size(); ++i) {
        SCOPED_TRACE(campaign_name(int(i) + 1));
        const arena_desc& level = campaign()[i];
        // The checks below use outline 0 alone, so a second outline would go unchecked.
        ASSERT_EQ(level.m_outlines.size(), 1u);
        const auto& poly = level.m_outlines[0].m_points;
        EXPECT_LT(signed_area(poly), 0.0f) << "the outline runs counter-clockwise: its walls would face inward";

        std::vector<vask::oriented_box> walls = walls_of(level.m_outlines[0]);
        // The count is taken first because track_of erases walls from the list.
        const std::size_t all_walls = walls.size();
        const bat_track track = track_of(walls);
        ASSERT_LT(track.m_left.x, 0.0f);
        ASSERT_GT(track.m_right.x, 0.0f);
        EXPECT_NEAR(track.m_left.x, -track.m_right.x, 1e-4f) << "the bat's middle position is off centre";
        EXPECT_EQ(walls.size(), all_walls - 1) << "only the open bottom edge lies on the bat line";
        // The track must be longer than 12.9.
        EXPECT_GT(track.m_right.x - track.m_left.x, 4.3f * 3.0f) << "the track is too short for the bat";

        ASSERT_FALSE(level.m_bricks.empty());
        EXPECT_LE(level.m_bricks.size(), 384u) << "the arena collects at most 384 bricks";
        std::size_t floor_bricks = 0;
        for (const brick_desc& b : level.m_bricks) {
            EXPECT_TRUE(k_brick_types.count(b.m_class_name)) << "unknown brick type";
            const vask::oriented_box box = box_of(b);
            EXPECT_TRUE(inside(poly, box.m_centre));
            // Each of the four corners is tested, so a turned brick cannot hang down into the gap.
            // With the bat line at 0.5, the lowest corner must be above 5.5.
            for (int c = 0; c < 4; ++c)
                EXPECT_GT((box.m_centre + box.corner_offset(c)).y, track.m_left.y + 5.0f) << "brick over the bat";
            // The walls are built again because the list above has lost its bottom wall, and
            // bricks must keep clear of that one too.
            for (const auto& w : walls_of(level.m_outlines[0]))
                EXPECT_FALSE(vask::boxes_overlap(box, w)) << "brick in a wall at " << box.m_centre.x << ", "
                                                          << box.m_centre.y;
            // Adds 1 for a brick whose height is at most 0.31, so bricks stacked higher do not
            // count towards the limit on shapes.
            floor_bricks += b.m_placement.m_translation.y <= 0.31f;
        }
        EXPECT_LE(floor_bricks + walls.size() + 1, 512u) << "more collision shapes than the set reserves";
    }
}

TEST(level_data, bricks_stand_apart_or_stacked_straight_on_each_other)
{
    for (std::size_t i = 0; i < campaign().size(); ++i) {
        SCOPED_TRACE(campaign_name(int(i) + 1));
        const auto& bricks = campaign()[i].m_bricks;
        for (std::size_t a = 0; a < bricks.size(); ++a) {
            for (std::size_t b = a + 1; b < bricks.size(); ++b) {
                const auto& ta = bricks[a].m_placement.m_translation;
                const auto& tb = bricks[b].m_placement.m_translation;
                // A stack is recognised by exactly equal x and z. A brick set down even slightly
                // to the side is compared as a neighbour and fails as an overlap.
                if (ta.x == tb.x && ta.z == tb.z) {
                    EXPECT_NE(ta.y, tb.y) << "two bricks in one place";
                    continue;
                }
                // The boxes are flat, so height plays no part: bricks in different layers must not
                // overlap sideways either. A level with 384 bricks takes 73536 pairs.
                EXPECT_FALSE(vask::boxes_overlap(box_of(bricks[a]), box_of(bricks[b])))
                    << "bricks overlap at " << ta.x << ", " << ta.z << " and " << tb.x << ", " << tb.z;
            }
        }
    }
}

TEST(level_data, bricks_keep_room_for_a_big_ball_next_to_the_walls)
{
    // The biggest ball has radius 0.6: it must fit between every brick and every wall.
    for (std::size_t i = 0; i < campaign().size(); ++i) {
        SCOPED_TRACE(campaign_name(int(i) + 1));
        const arena_desc& level = campaign()[i];
        const auto walls = walls_of(level.m_outlines[0]);
        for (const brick_desc& b : level.m_bricks) {
            vask::oriented_box grown = box_of(b);
            // Growing each side by the ball's diameter, 2 * 0.6, turns the question of room into
            // an overlap test. A wall 1.5 away from the brick stays clear by 0.3, while one 1.0
            // away is hit.
            grown.m_half_extents = grown.m_half_extents + vector2{1.2f, 1.2f};
            for (const auto& w : walls)
                EXPECT_FALSE(vask::boxes_overlap(grown, w));
        }
    }
}

// Compares each pair of levels once, by their whole brick lists in order. Outlines and scenery are
// left out, so a new background alone does not make a level different.
TEST(level_data, no_two_campaign_levels_have_the_same_bricks)
{
    const auto& levels = campaign();
    for (std::size_t a = 0; a < levels.size(); ++a) {
        for (std::size_t b = a + 1; b < levels.size(); ++b)
            EXPECT_NE(levels[a].m_bricks, levels[b].m_bricks) << campaign_name(int(a) + 1) << " and "
                                                              << campaign_name(int(b) + 1);
    }
}

TEST(level_data, later_chapters_hold_more_bricks_and_more_kinds)
{
    double previous_count = 0.0;
    std::size_t previous_kinds = 0;
    for (int chapter = 0; chapter < 8; ++chapter) {
        SCOPED_TRACE(chapter + 1);
        std::size_t bricks = 0;
        std::set<std::wstring> kinds;
        // A chapter is ten levels in a row: chapter 0 covers indices 0 to 9, which are Level01 to
        // Level10.
        for (int i = chapter * 10; i < chapter * 10 + 10; ++i) {
            bricks += campaign()[std::size_t(i)].m_bricks.size();
            for (const brick_desc& b : campaign()[std::size_t(i)].m_bricks)
                kinds.insert(b.m_class_name);
        }
        // The average must rise strictly from chapter to chapter, while the number of kinds may
        // stay level. As the count starts at 0, the first chapter needs at least one brick.
        EXPECT_GT(double(bricks) / 10.0, previous_count);
        EXPECT_GE(kinds.size(), previous_kinds);
        previous_count = double(bricks) / 10.0;
        previous_kinds = kinds.size();
    }
}

TEST(level_data, level_objects_are_the_kinds_the_scene_builder_uses_with_every_name_set)
{
    // A copy, so that the two menu scenes can be added without touching the shared campaign. In
    // the trace, index 80 is menuBackground and 81 is menuGameFinished.
    std::vector<arena_desc> levels = campaign();
    levels.push_back(read_level("menuBackground"));
    levels.push_back(read_level("menuGameFinished"));
    for (std::size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(i);
        std::set<std::int32_t> kinds;
        for (const object_desc& o : levels[i].m_objects) {
            kinds.insert(o.m_kind);
            ASSERT_TRUE(o.m_kind == 2 || o.m_kind == 4 || o.m_kind == 5 || o.m_kind == 7) << o.m_kind;
            // Kind 4 needs an effect name and nothing else, so the mesh, texture and material
            // checks are skipped for it.
            if (o.m_kind == 4) {
                EXPECT_FALSE(o.m_effect_name.empty());
                continue;
            }
            EXPECT_FALSE(o.m_mesh_name.empty());
            EXPECT_FALSE(o.m_texture_name.empty());
            if (o.m_kind == 5) {
                EXPECT_EQ(o.m_material_name, L"surrounding.shadow");
            } else {
                EXPECT_FALSE(o.m_material_name.empty());
            }
        }
        EXPECT_TRUE(kinds.count(2) && kinds.count(4) && kinds.count(7)) << "floor, walls, decoration and effects";
        // The menu scenes have no bricks and therefore need no object of kind 5.
        if (!levels[i].m_bricks.empty()) {
            EXPECT_TRUE(kinds.count(5)) << "a shadow under the bricks";
        }
    }
}

TEST(level_data, menu_scenes_hold_surroundings_and_no_bricks)
{
    for (const char* name : {"menuBackground", "menuGameFinished"}) {
        SCOPED_TRACE(name);
        const arena_desc level = read_level(name);
        EXPECT_TRUE(level.m_bricks.empty());
        EXPECT_EQ(level.m_outlines.size(), 1u);
        EXPECT_GT(level.m_objects.size(), 20u);
    }
}

}  // namespace
