/*
 * Checks what a level start works out from its data: the line the bat runs on between the side
 * walls, the removal of walls at or under that line, and the camera rig read from a property tree
 * and turned into matrices. The walls are axis-aligned boxes, so each expected face is the centre
 * plus or minus a half extent.
 */
#include "game/session/bat_track.h"
#include "game/session/camera_rig.h"

#include "engine/core/props_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

// An axis-aligned wall box.
vask::oriented_box wall(float cx, float cy, float hx, float hy)
{
    vask::oriented_box b;
    b.m_centre = {cx, cy};
    b.m_axis0 = {1, 0};
    b.m_axis1 = {0, 1};
    b.m_half_extents = {hx, hy};
    return b;
}

TEST(bat_track, runs_between_the_inner_faces_above_the_lowest_corner)
{
    // Two side walls reaching down to y -10, a far wall, and a low wall under the track.
    const std::vector<vask::oriented_box> walls{wall(-12, 0, 1, 10), wall(12, 0, 1, 10), wall(0, 11, 13, 1),
                                                wall(0, -9.5f, 2, 0.5f)};
    // The lowest corners lie at y -10 and the track 1.5 above them, at -8.5, clear of the low
    // wall's top at -9. The left inner face is -12 + 1 = -11, and the end stands 0.05 inside it.
    const bat_track t = find_bat_track(walls);
    EXPECT_FLOAT_EQ(t.m_left.y, -8.5f);
    EXPECT_NEAR(t.m_left.x, -11 + 0.05f, 1e-4);
    EXPECT_NEAR(t.m_right.x, 11 - 0.05f, 1e-4);
    EXPECT_FLOAT_EQ(t.m_right.y, -8.5f);
}

TEST(bat_track, the_last_wall_met_in_list_order_decides_an_end)
{
    const std::vector<vask::oriented_box> walls{wall(-12, 0, 1, 10), wall(-6, 0, 1, 10), wall(12, 0, 1, 10)};
    // The wall at -6 has its inner face at -5 and comes last among the left walls, so it sets the
    // end; in the reversed list the wall at -12 does, though the other is nearer.
    EXPECT_NEAR(find_bat_track(walls).m_left.x, -5 + 0.05f, 1e-4);
    const std::vector<vask::oriented_box> reversed{wall(-6, 0, 1, 10), wall(-12, 0, 1, 10), wall(12, 0, 1, 10)};
    EXPECT_NEAR(find_bat_track(reversed).m_left.x, -11 + 0.05f, 1e-4) << "not the nearest";
}

TEST(bat_track, a_level_open_on_one_side_is_refused)
{
    EXPECT_THROW(find_bat_track({wall(-12, 0, 1, 10)}), std::runtime_error);
    EXPECT_THROW(find_bat_track({}), std::runtime_error);
}

TEST(bat_track, walls_at_and_below_the_line_go_and_the_rest_keep_their_order)
{
    std::vector<vask::oriented_box> walls{wall(-12, 0, 1, 10), wall(0, -9.5f, 2, 0.5f), wall(0, -8.5f, 1, 1),
                                          wall(12, 0, 1, 10), wall(0, -8.4f, 1, 1)};
    // The centre decides, not the box: the side walls stay although they reach down to -10, the
    // wall centred exactly at -8.5 goes, and the one at -8.4 stays.
    erase_walls_below(walls, -8.5f);
    ASSERT_EQ(walls.size(), 3u);
    EXPECT_FLOAT_EQ(walls[0].m_centre.x, -12);
    EXPECT_FLOAT_EQ(walls[1].m_centre.x, 12);
    EXPECT_FLOAT_EQ(walls[2].m_centre.y, -8.4f);
}

vask::props::value vec3_value(float x, float y, float z)
{
    vask::props::array a;
    for (float f : {x, y, z}) {
        vask::props::value v;
        v.set_float(f);
        a.push_back(v);
    }
    vask::props::value v;
    v.set_array(a);
    return v;
}

TEST(camera_rig, the_chosen_member_or_the_key_defaults)
{
    // Only fov and c0 are given, so every other value of the chosen camera has to come from the
    // key defaults.
    vask::props::composite fixed;
    vask::props::value fov;
    fov.set_float(45.0f);
    fixed.set(L"fov", fov);
    fixed.set(L"c0", vec3_value(1, 2, 3));
    vask::props::composite root;
    vask::props::value member;
    member.set_composite(fixed);
    root.set(L"fixed_camera", member);

    const auto chosen = read_camera_rig(&root, 1.5f, true);
    EXPECT_FLOAT_EQ(chosen->m_fov, 45.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(chosen->m_c0.z, 3.0f);
    EXPECT_FLOAT_EQ(chosen->m_c1.y, 10.0f);
    EXPECT_FLOAT_EQ(chosen->m_aspect, 1.5f);

    // With false the fixed_camera member is left unread, so its fov of 45 must not show through
    // the default 70 degrees.
    const auto missing = read_camera_rig(&root, 1.5f, false);
    EXPECT_FLOAT_EQ(missing->m_fov, 70.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(missing->m_near, 0.5f);
    EXPECT_FLOAT_EQ(missing->m_far, 500.0f);
    EXPECT_FLOAT_EQ(missing->m_c0.y, 10.0f);
    EXPECT_FLOAT_EQ(missing->m_c0.z, -10.0f);
    EXPECT_FLOAT_EQ(missing->m_t1.z, 0.0f);

    const auto no_file = read_camera_rig(nullptr, 1.5f, false);
    EXPECT_FLOAT_EQ(no_file->m_c1.z, -20.0f);
    EXPECT_FLOAT_EQ(no_file->m_t0.z, -5.0f);
    EXPECT_FLOAT_EQ(no_file->m_far, 500.0f);
}

TEST(camera_rig, the_view_follows_the_bat_and_a_tilt_narrows_it)
{
    // The bat value blends the 0 and 1 points: at 0.5 the eye's x is -4 + 0.5 * 8 = 0, at 1.0 it
    // is 4. Row 3 of the camera matrix holds the eye's position.
    camera_rig rig;
    rig.m_c0 = {-4, 10, -10};
    rig.m_c1 = {4, 10, -10};
    rig.m_t0 = {-4, 0, 0};
    rig.m_t1 = {4, 0, 0};
    rig.m_bat_value = 0.5f;
    vask::camera_matrices m;
    rig.matrices(m);
    EXPECT_NEAR(m.m_camera_to_world.m[3][0], 0.0f, 1e-5);
    EXPECT_NEAR(m.m_camera_to_world.m[3][1], 10.0f, 1e-5);
    // right = up x forward with forward tilted 45 degrees down: |right| = cos 45.
    const float right_length = std::hypot(m.m_camera_to_world.m[0][0], m.m_camera_to_world.m[0][2]);
    EXPECT_NEAR(right_length, std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(m.m_view.m[0][0], 1.0f / right_length, 1e-4) << "the view scales x by 1/|right|";

    rig.m_bat_value = 1.0f;
    rig.matrices(m);
    EXPECT_NEAR(m.m_camera_to_world.m[3][0], 4.0f, 1e-5);
}

}  // namespace
