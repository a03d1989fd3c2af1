/*
 * Checks how a camera path is read from property text and then sampled over time. The tests pass
 * short entries through the helpers: the property parser builds a tree, read_camera_path turns the
 * named entry into keys, and sample_camera_path gives the pose for a time. They cover unit
 * conversion and defaults, entries that must throw, Catmull-Rom interpolation round the loop, and
 * the still pose kept when the keys cannot form a loop.
 */
#include <gtest/gtest.h>

#include "engine/core/props_parser.h"
#include "game/menu/camera_path.h"
#include "tests/game/ui/ui_context_fixture.h"

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// A parse failure is recorded with the parser's messages but does not stop the helper, because
// gtest's fatal assertions cannot be used in a function that returns a value. The caller still
// receives the tree.
std::unique_ptr<vask::props::composite> parse(const std::string& text)
{
    auto root = std::make_unique<vask::props::composite>();
    std::wstring errors;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_TRUE(vask::props::append_from_range(bytes, bytes + text.size(), *root, errors, L"camera_config.sp"))
        << vask::narrow(errors);
    return root;
}

// The tree is freed on return, so the path handed back must not depend on it.
camera_path read(const std::string& text, const wchar_t* entry = L"menu_camera")
{
    const auto root = parse(text);
    return read_camera_path(root.get(), entry);
}

// Gives the exception's text so that messages can be compared in a loop. A read that succeeds
// yields "no error", which then fails the comparison; exceptions of other types pass through.
std::string error_of(const std::string& text)
{
    try {
        read(text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

// Eye x carries the key's number; the target and roll follow it.
const char* const k_square = "menu_camera { fov 45 znear 0.5 zfar 300 path ("
                             "(0, 0, 10, 0, 0, 0, 1, 0), (2, 1, 10, 0, 0, 0, 1, 90), (4, 2, 10, 0, 0, 0, 1, 0), "
                             "(6, 3, 10, 0, 0, 0, 1, 0), (8, 0, 10, 0, 0, 0, 1, 0)) }";

// A key is time, eye x y z, target x y z and roll in degrees. Key 1, (2, 1, 10, 0, 0, 0, 1, 90),
// gives time 2, eye (1, 10, 0), target (0, 0, 1) and a roll of pi / 2.
TEST(camera_path_test, an_entry_reads_its_planes_and_keys_in_memory_order)
{
    const camera_path path = read(k_square);
    EXPECT_FLOAT_EQ(path.m_fov, 45.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(path.m_near, 0.5f);
    EXPECT_FLOAT_EQ(path.m_far, 300.0f);
    ASSERT_EQ(path.m_keys.size(), 5u);
    const camera_key& k = path.m_keys[1];
    EXPECT_FLOAT_EQ(k.m_time, 2.0f);
    EXPECT_FLOAT_EQ(k.m_eye.x, 1.0f);
    EXPECT_FLOAT_EQ(k.m_eye.y, 10.0f);
    EXPECT_FLOAT_EQ(k.m_target.z, 1.0f);
    EXPECT_FLOAT_EQ(k.m_roll, 1.5707963f);
    EXPECT_EQ(k.m_roll_copy, k.m_roll);
    EXPECT_TRUE(path.m_moving);

    // Without fov, znear and zfar the entry falls back to 20 degrees, 1 and 200.
    const camera_path defaults = read("menu_camera { path ((0, 0, 0, 0, 0, 0, 1, 0), (1, 1, 0, 0, 0, 0, 1, 0)) }");
    EXPECT_FLOAT_EQ(defaults.m_fov, 20.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(defaults.m_near, 1.0f);
    EXPECT_FLOAT_EQ(defaults.m_far, 200.0f);
}

TEST(camera_path_test, an_unusable_entry_is_a_bad_menu_camera_whatever_its_name)
{
    // In order: no entry of that name, an entry that is a plain value, no path, a path that is a
    // number, a key of seven numbers, a string inside a key, and a key that is a number.
    for (const std::string& text : {
             std::string("other { path ((0, 0, 0, 0, 0, 0, 1, 0)) }"),
             std::string("menu_camera 5"),
             std::string("menu_camera { fov 30 }"),
             std::string("menu_camera { path 3 }"),
             std::string("menu_camera { path ((0, 0, 0, 0, 0, 0, 1)) }"),
             std::string("menu_camera { path ((0, 0, 0, 0, \"a\", 0, 1, 0)) }"),
             std::string("menu_camera { path (4) }"),
         })
        EXPECT_EQ(error_of(text), "Bad menu_camera") << text;
    EXPECT_THROW(read_camera_path(nullptr, L"game_complete_camera"), std::runtime_error);
}

TEST(camera_path_test, the_flight_stands_at_keys_on_their_times_and_loops_with_the_last_time)
{
    const camera_path path = read(k_square);
    for (const double t : {0.0, 2.0, 4.0, 6.0, 8.0, 10.0, 16.0}) {
        const camera_pose pose = sample_camera_path(path, t);
        // The period is 8 and keys are 2 apart, so t = 10 gives 2 / 2 = key 1, while 8 and 16 give
        // key 0.
        const camera_key& key = path.m_keys[static_cast<std::size_t>(std::fmod(t, 8.0) / 2.0)];
        EXPECT_FLOAT_EQ(pose.m_eye.x, key.m_eye.x) << t;
        EXPECT_FLOAT_EQ(pose.m_roll, key.m_roll) << t;
    }
    // Halfway between keys 1 and 2, with keys 0 and 3 as the outer control points.
    const camera_pose mid = sample_camera_path(path, 3.0);
    EXPECT_FLOAT_EQ(mid.m_eye.x, catmull_rom(0.0f, 1.0f, 2.0f, 3.0f, 0.5f));
    EXPECT_FLOAT_EQ(mid.m_eye.x, 1.5f);
    EXPECT_FLOAT_EQ(mid.m_roll, catmull_rom(0.0f, 1.5707963f, 0.0f, 0.0f, 0.5f));
    // Just below the period: the last segment, wrapping to key 1 as P3.
    const camera_pose end = sample_camera_path(path, 7.999);
    // The fraction is (7.999 - 6) / 2 = 0.9995. Key 4 repeats key 0's position to close the loop,
    // so the neighbour after it is key 1.
    EXPECT_NEAR(end.m_eye.x, catmull_rom(2.0f, 3.0f, 0.0f, 1.0f, 0.9995f), 1e-3f);
}

TEST(camera_path_test, two_keys_use_the_wrapped_neighbours)
{
    const camera_path path = read("menu_camera { path ((0, 5, 0, 0, 0, 0, 1, 0), (4, 9, 0, 0, 0, 0, 1, 0)) }");
    EXPECT_FLOAT_EQ(sample_camera_path(path, 0.0).m_eye.x, 5.0f);
    // At t = 1: P0 = key 1, P1 = key 0, P2 = key 1, P3 = key 0.
    EXPECT_FLOAT_EQ(sample_camera_path(path, 1.0).m_eye.x, catmull_rom(9.0f, 5.0f, 9.0f, 5.0f, 0.25f));
    // The last key's time, 4, is the period, so 5 samples the same point as 1.
    EXPECT_FLOAT_EQ(sample_camera_path(path, 5.0).m_eye.x, sample_camera_path(path, 1.0).m_eye.x);
}

TEST(camera_path_test, a_path_that_cannot_loop_is_refused_with_a_line_and_holds_the_first_key)
{
    // In order: a single key, a last time of zero, times that go backwards, and a first time other
    // than zero.
    const char* const cases[] = {
        "menu_camera { path ((0, 3, 0, 0, 0, 0, 1, 0)) }",
        "menu_camera { path ((0, 3, 0, 0, 0, 0, 1, 0), (0, 4, 0, 0, 0, 0, 1, 0)) }",
        "menu_camera { path ((0, 3, 0, 0, 0, 0, 1, 0), (2, 4, 0, 0, 0, 0, 1, 0), (1, 5, 0, 0, 0, 0, 1, 0)) }",
        "menu_camera { path ((1, 3, 0, 0, 0, 0, 1, 0), (2, 4, 0, 0, 0, 0, 1, 0)) }",
    };
    for (const char* text : cases) {
        // Made before the read and anew for each case, so the count below covers one path only.
        vask::testing::captured_log warnings("warning");
        const camera_path path = read(text);
        EXPECT_FALSE(path.m_moving) << text;
        ASSERT_EQ(warnings.m_lines.size(), 1u) << text;
        EXPECT_NE(warnings.m_lines[0].find("menu_camera"), std::string::npos);
        // Infinity matters because its fmod is NaN; a still path must return its first key without
        // wrapping the time.
        for (const double t : {0.0, 0.5, 1.0, 3.0, -2.0, std::numeric_limits<double>::infinity()}) {
            const camera_pose pose = sample_camera_path(path, t);
            EXPECT_TRUE(std::isfinite(pose.m_eye.x)) << text;
            EXPECT_FLOAT_EQ(pose.m_eye.x, 3.0f) << text;
        }
    }
    // With no keys at all there is still a defined pose, with the eye at z = -1.
    EXPECT_FLOAT_EQ(sample_camera_path(camera_path{}, 1.0).m_eye.z, -1.0f);
}

}  // namespace
