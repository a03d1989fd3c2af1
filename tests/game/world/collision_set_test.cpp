/*
 * Sweeps a moving circle through sets of boxes and circles and checks which shape it meets first,
 * when, and with what normal. Most tests send the same ball upward against boxes placed so that
 * the contact time is known beforehand. Shapes are added first, sweep then reports whether there
 * was a hit, and the details are read back from the set. Collecting mode also keeps a list of
 * contacts, while sweep_walls does the same search over a plain vector of boxes.
 */
#include "game/world/collision_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

using vask::circle;
using vask::oriented_box;

namespace {

// A ball of radius 0.5 at the origin flying up at speed 10 for one second.
const circle k_ball{0, 0, 0.5f};
// A unit vector, since the speed is passed to sweep separately; the two multiplied give the motion
// {0, 10}.
constexpr d3dx::vector2 k_up{0, 1};

// A flat brick whose lower face the ball reaches after t seconds.
oriented_box brick_hit_at(float t)
{
    // The top of the ball starts at y = 0.5 and rises 10 units a second. For t = 0.2 the lower
    // face lies at 2.5 and the centre of the box at 2.75.
    const float bottom = 0.5f + 10.0f * t;
    return oriented_box::axis_aligned({0, bottom + 0.25f}, {1, 0.25f});
}

struct field {
    std::deque<oriented_box> boxes;  // stable addresses for the shapes
    brick_list bricks;
    collision_set set;

    // Returns the index the set gave the shape. The iterator handed over stays valid as further
    // bricks are appended, because list nodes do not move.
    int add_brick(const oriented_box& box)
    {
        boxes.push_back(box);
        bricks.push_back(nullptr);
        return set.add_shape(shape_kind::k_brick, boxes.back(), std::prev(bricks.end()));
    }
};

}  // namespace

TEST(collision_set, starts_empty)
{
    collision_set set;
    EXPECT_TRUE(set.shapes().empty());
    // Contacts are pointers into this storage, so a reallocation while shapes are added would
    // leave an earlier contact list dangling.
    EXPECT_GE(set.shapes().capacity(), 512u);
    EXPECT_FALSE(set.sweep(k_ball, k_up, 10, 1, sweep_mode::k_collect));
    EXPECT_TRUE(set.contacts().empty());
}

TEST(collision_set, bounding_boxes_of_boxes_and_circles)
{
    const float s = std::sqrt(0.5f);
    // Turned by 45 degrees with half extents of 1, the box reaches s + s = sqrt(2), about 1.414,
    // from its centre along both x and y.
    const oriented_box turned({3, 4}, {s, s}, {-s, s}, {1, 1});
    const circle c{-1, 2, 0.5f};
    collision_set set;
    const int a = set.add_shape(shape_kind::k_brick, turned);
    const int b = set.add_shape(c);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    const collision_shape& box_shape = set.shape(a);
    EXPECT_NEAR(box_shape.m_min_x, 3 - std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(box_shape.m_max_y, 4 + std::sqrt(2.0f), 1e-5f);
    const collision_shape& circle_shape = set.shape(b);
    EXPECT_EQ(circle_shape.m_kind, shape_kind::k_circle);
    // These sums are exact in binary floating point, so no tolerance is needed.
    EXPECT_EQ(circle_shape.m_min_x, -1.5f);
    EXPECT_EQ(circle_shape.m_min_y, 1.5f);
    EXPECT_EQ(circle_shape.m_max_x, -0.5f);
    EXPECT_EQ(circle_shape.m_max_y, 2.5f);
}

TEST(collision_set, nearest_mode_reports_the_nearer_of_two_bricks)
{
    field f;
    // The far brick goes in first, so a sweep that stopped at the first hit would give the wrong
    // answer.
    const int far_brick = f.add_brick(brick_hit_at(0.6f));
    const int near_brick = f.add_brick(brick_hit_at(0.2f));
    ASSERT_TRUE(f.set.sweep(k_ball, k_up, 10, 1, sweep_mode::k_nearest));
    EXPECT_EQ(f.set.best().m_box, f.set.shape(near_brick).m_box);
    EXPECT_EQ(f.set.best().m_brick, std::next(f.bricks.begin()));
    EXPECT_NEAR(f.set.contact_time(), 0.2f, 1e-5f);
    // The normal points from the brick back toward the ball.
    EXPECT_EQ(f.set.contact_normal(), (d3dx::vector2{0, -1}));
    EXPECT_EQ(f.set.motion(), (d3dx::vector2{0, 10}));
    EXPECT_TRUE(f.set.contacts().empty()) << "only the collecting mode lists contacts";

    // Switched off, the near brick is never reported again.
    f.set.switch_off(near_brick);
    ASSERT_TRUE(f.set.sweep(k_ball, k_up, 10, 1, sweep_mode::k_nearest));
    EXPECT_EQ(f.set.best().m_box, f.set.shape(far_brick).m_box);
    f.set.switch_off(far_brick);
    EXPECT_FALSE(f.set.sweep(k_ball, k_up, 10, 1, sweep_mode::k_collect));
    EXPECT_TRUE(f.set.contacts().empty());
}

TEST(collision_set, collecting_mode_lists_the_successive_nearest_contacts)
{
    field f;
    // Shapes are tried in the order they were added, and one is listed only if it beats the
    // nearest so far: 0.5, then 0.3, not 0.7, then 0.1. The last entry is therefore the nearest.
    const float times[] = {0.5f, 0.3f, 0.7f, 0.1f};
    int index[4];
    for (int i = 0; i < 4; ++i)
        index[i] = f.add_brick(brick_hit_at(times[i]));
    ASSERT_TRUE(f.set.sweep(k_ball, k_up, 10, 1, sweep_mode::k_collect));
    const auto& contacts = f.set.contacts();
    ASSERT_EQ(contacts.size(), 3u);
    EXPECT_EQ(contacts[0], &f.set.shape(index[0]));
    EXPECT_EQ(contacts[1], &f.set.shape(index[1]));
    EXPECT_EQ(contacts[2], &f.set.shape(index[3]));
    EXPECT_NEAR(f.set.contact_time(), 0.1f, 1e-5f);

    // The next collecting sweep starts a new list.
    const circle beside{20, 0, 0.5f};
    EXPECT_FALSE(f.set.sweep(beside, k_up, 10, 1, sweep_mode::k_collect));
    EXPECT_TRUE(f.set.contacts().empty());
    // A miss clears the list but not the last contact, so callers must look at the result of sweep
    // before reading the time.
    EXPECT_NEAR(f.set.contact_time(), 0.1f, 1e-5f) << "the last contact is kept";
}

TEST(collision_set, a_shape_touching_the_swept_bounds_is_tested)
{
    // The swept bounds end at y = 10.5, where the brick's lower face lies: the ball
    // reaches it exactly at the limit.
    field f;
    f.add_brick(brick_hit_at(1.0f));
    ASSERT_TRUE(f.set.sweep(k_ball, k_up, 10, 1, sweep_mode::k_nearest));
    EXPECT_FLOAT_EQ(f.set.contact_time(), 1.0f);

    field beyond;
    beyond.add_brick(brick_hit_at(1.001f));
    EXPECT_FALSE(beyond.set.sweep(k_ball, k_up, 10, 1, sweep_mode::k_nearest));
}

TEST(collision_set, ignored_box_and_circle_are_skipped)
{
    field f;
    f.add_brick(brick_hit_at(0.6f));
    const int near_brick = f.add_brick(brick_hit_at(0.2f));
    // The ball touches this circle when their centres are 1 apart, at y = 2, which is 0.2 seconds:
    // the same moment as the near brick. The brick was added earlier and is expected to win the
    // tie.
    const circle obstacle{0, 3, 0.5f};
    f.set.add_shape(obstacle);

    ASSERT_TRUE(f.set.sweep(k_ball, k_up, 10, 1, sweep_mode::k_nearest));
    EXPECT_EQ(f.set.best().m_box, f.set.shape(near_brick).m_box);

    f.set.set_ignored_box(f.set.shape(near_brick).m_box);
    ASSERT_TRUE(f.set.sweep(k_ball, k_up, 10, 1, sweep_mode::k_nearest));
    EXPECT_EQ(f.set.best().m_circle, &obstacle);

    f.set.set_ignored_circle(&obstacle);
    // Both exclusions hold at once. If setting the circle dropped the ignored box, the near brick
    // would be back at 0.2.
    ASSERT_TRUE(f.set.sweep(k_ball, k_up, 10, 1, sweep_mode::k_nearest));
    EXPECT_NEAR(f.set.contact_time(), 0.6f, 1e-5f);
}

TEST(collision_set, circle_shapes)
{
    const circle obstacle{0, 5, 1};
    collision_set set;
    obstacle_list owners{nullptr};
    set.add_shape(obstacle, owners.begin());

    // Head on: the front meets the obstacle after 3.5 units and bounces straight back.
    ASSERT_TRUE(set.sweep(k_ball, k_up, 10, 1, sweep_mode::k_nearest));
    EXPECT_EQ(set.best().m_kind, shape_kind::k_circle);
    EXPECT_EQ(set.best().m_owner, owners.begin());
    EXPECT_NEAR(set.contact_time(), 0.35f, 1e-5f);
    EXPECT_NEAR(set.contact_normal().x, 0.0f, 1e-5f);
    EXPECT_NEAR(set.contact_normal().y, -1.0f, 1e-5f);
    EXPECT_EQ(set.motion(), (d3dx::vector2{0, 10}));

    // A small circle counted as inside the obstacle passes through it.
    const circle inside{0, 5, 0.1f};
    // The front of the small circle goes from y = 5.1 to 6.1 and so crosses the rim at 6 from
    // within, which must not count as a contact.
    EXPECT_FALSE(set.sweep(inside, k_up, 1, 1, sweep_mode::k_nearest));
}

TEST(collision_set, walls_keep_their_tag)
{
    const oriented_box wall = oriented_box::axis_aligned({0, 8}, {10, 0.5f});
    // Only the address of the tag matters; its value is not read.
    const int tag = 0;
    collision_set set;
    set.add_wall(wall, &tag);
    ASSERT_TRUE(set.sweep(k_ball, k_up, 10, 1, sweep_mode::k_nearest));
    EXPECT_EQ(set.best().m_kind, shape_kind::k_wall);
    EXPECT_EQ(set.best().m_wall_tag, &tag);
    EXPECT_NEAR(set.contact_time(), 0.7f, 1e-5f);
}

TEST(sweep_walls, replaces_best_only_with_an_earlier_contact)
{
    // The lower faces at 7.5 and 2.5 are reached after 0.7 and 0.2 seconds, while the third wall
    // stands clear of the path.
    const std::vector<oriented_box> walls = {
        oriented_box::axis_aligned({0, 8}, {10, 0.5f}),
        oriented_box::axis_aligned({0, 3}, {10, 0.5f}),
        oriented_box::axis_aligned({20, 0}, {0.5f, 10}),
    };
    // The time already in the result acts as the limit: only a contact before it is taken.
    vask::sweep_result best{1.0f, {}, {}};
    ASSERT_TRUE(sweep_walls(walls, k_ball, k_up, 10, 1, best));
    EXPECT_NEAR(best.m_t, 0.2f, 1e-5f);
    EXPECT_EQ(best.m_normal, (d3dx::vector2{0, -1}));
    EXPECT_EQ(best.m_motion, (d3dx::vector2{0, 10}));

    vask::sweep_result early{0.1f, {}, {}};
    EXPECT_FALSE(sweep_walls(walls, k_ball, k_up, 10, 1, early));
    EXPECT_EQ(early.m_t, 0.1f);
}

namespace {

// An index the set never gave out is the caller's mistake, stopped where it is made.
TEST(collision_set_death, an_index_out_of_range_stops_debug_builds)
{
#ifdef NDEBUG
    GTEST_SKIP() << "asserts are off in this build";
#else
    // This style runs the test binary again for each death test instead of continuing in a forked
    // copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    collision_set set;
    const vask::oriented_box box = vask::oriented_box::axis_aligned({0, 0}, {1, 1});
    const int only = set.add_wall(box, nullptr);
    EXPECT_DEATH(set.switch_off(only + 1), "index");
    EXPECT_DEATH(set.shape(-1), "index");
    // The expected deaths happened in child processes, so this set is unchanged. A shape that is
    // switched off keeps its slot, and its index stays valid.
    set.switch_off(only);
    EXPECT_EQ(set.shape(only).m_kind, shape_kind::k_off);
#endif
}

}  // namespace
