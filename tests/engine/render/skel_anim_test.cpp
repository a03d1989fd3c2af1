/*
 * Checks keyframe sampling of bone animation and the building of a pose from the sampled matrices.
 * The first tests make tracks by hand from keys that grow linearly with time, so an expected value
 * can be worked out from the time alone. The later ones load text models and check what loading
 * does to key times, rotations and bone names. Data runs from keys to one local matrix for each
 * bone, then through the parents to the pose; skin_pose::update does both steps for a model and a
 * time.
 */
#include "engine/render/skel_anim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "channel_log.h"
#include "engine/render/skin_mesh_loader.h"
#include "engine/render/skin_model.h"
#include "engine/render/skin_pose.h"
#include "null_device_fixture.h"
#include "skin_fixtures.h"

namespace vask {
namespace {

using d3dx::matrix;
using d3dx::quaternion;
using d3dx::vector3;

// Each channel gets its own value from x or qz, so a mixed-up channel shows in a comparison.
// key(2, 2, 2) has translation (2, 4, 0), rotation (0, 0, 2, 1) and scale (3, 1, 1); the rotation
// is deliberately left at a length other than 1.
anim_key key(float time, float x, float qz)
{
    return {time, {x, 2 * x, 0}, {0, 0, qz, 1}, {1 + x, 1, 1}};
}

// Keys every second from 0: translation (i, 2i, 0), rotation (0, 0, i, 1), scale (1 + i, 1, 1).
anim_track track_of(int keys)
{
    anim_track t;
    // Index and time are the same number and times ascend, which lets the tests predict m_hint
    // from the time sampled.
    for (int i = 0; i < keys; ++i)
        t.m_keys.push_back(key(static_cast<float>(i), static_cast<float>(i), static_cast<float>(i)));
    return t;
}

struct sampled {
    vector3 m_translation, m_scale;
    quaternion m_rotation;
};

// The track is not const because sampling moves its m_hint, so successive calls on one track
// depend on each other.
sampled sample(anim_track& t, float time)
{
    sampled s;
    t.sample(time, s.m_translation, s.m_rotation, s.m_scale);
    return s;
}

TEST(anim_track_test, samples_blend_between_keys_and_hold_the_last)
{
    anim_track t = track_of(3);
    // Halfway from key 0 to key 1: x is 0.5 * 1, y is 0.5 * 2 and the x scale is 1 + 0.5.
    const sampled half = sample(t, 0.5f);
    EXPECT_EQ(half.m_translation, (vector3{0.5f, 1, 0}));
    EXPECT_EQ(half.m_scale, (vector3{1.5f, 1, 1}));
    EXPECT_EQ(half.m_rotation, (quaternion{0, 0, 0.5f, 1})) << "a plain blend, not normalised";
    EXPECT_EQ(t.m_hint, 0u);
    // 2 is exactly the last key's time and 7 lies past it. Neither has a next key to blend with,
    // so the track itself must neither wrap nor extrapolate.
    for (const float at : {2.0f, 7.0f}) {
        const sampled last = sample(t, at);
        EXPECT_EQ(last.m_translation, (vector3{2, 4, 0})) << at;
        EXPECT_EQ(last.m_rotation, (quaternion{0, 0, 2, 1})) << at;
        EXPECT_EQ(last.m_scale, (vector3{3, 1, 1})) << at;
    }

    anim_track single = track_of(1);
    single.m_keys[0] = key(0, 4, 0.25f);
    for (const float at : {0.0f, 3.0f})
        EXPECT_EQ(sample(single, at).m_translation, (vector3{4, 8, 0})) << at;

    // Without keys the outputs must still be written, with a scale of 1, since a scale of 0 would
    // flatten everything the bone moves.
    anim_track empty;
    const sampled none = sample(empty, 1);
    EXPECT_EQ(none.m_translation, (vector3{}));
    EXPECT_EQ(none.m_rotation, (quaternion{}));
    EXPECT_EQ(none.m_scale, (vector3{1, 1, 1}));
}

TEST(anim_track_test, the_hint_follows_forward_steps_and_a_wrap_finds_key_0)
{
    anim_track t = track_of(6);
    // Steps of up to two keys land in the hint's next keys.
    const std::vector<std::pair<float, std::size_t>> steps{{0.2f, 0}, {1.1f, 1}, {3.4f, 3}, {4.9f, 4}};
    // The order of the steps matters, as each sample starts from the hint the last one left. From
    // interval 1, time 3.4 is two intervals on and 4.9 one more. In these tracks x equals the
    // time, so the blend is checked too.
    for (const auto& [at, k] : steps) {
        EXPECT_FLOAT_EQ(sample(t, at).m_translation.x, at) << at;
        EXPECT_EQ(t.m_hint, k) << at;
    }
    // The hint is on the last interval: the keys after it are not there to try.
    EXPECT_EQ(sample(t, 0.25f).m_translation, (vector3{0.25f, 0.5f, 0}));
    // The hint stood at 4 before this sample; a looping clip makes the same backward jump whenever
    // it wraps.
    EXPECT_EQ(t.m_hint, 0u);
    // Jumps the other way and to every interval go through the search.
    for (const float at : {4.5f, 2.5f, 0.0f, 3.0f, 1.75f}) {
        EXPECT_FLOAT_EQ(sample(t, at).m_translation.x, at) << at;
        // Below the last key, at 5, the interval is the whole part of the time: 1.75 gives 1, and
        // 3.0, exactly on a key, opens interval 3.
        EXPECT_EQ(t.m_hint, static_cast<std::size_t>(at)) << at;
    }
}

TEST(anim_track_test, bones_without_tracks_are_identity_and_shorter_tracks_hold)
{
    anim_track_set set;
    set.m_tracks.push_back(track_of(3));
    set.m_tracks.push_back(track_of(2));
    set.m_period = 2;
    // Bone 0 uses track 1, bone 1 has none (-1) and bone 2 uses track 0. The crossed order shows
    // that results are stored by bone and not by track.
    skel_anim anim(std::move(set), {1, -1, 0});
    matrix out[3];
    anim.sample(1.5f, out);
    // Track 1 ends at 1 s and holds key 1.
    EXPECT_EQ(out[0], d3dx::matrix_scaling(2, 1, 1) * d3dx::matrix_rotation_quaternion({0, 0, 1, 1}) *
                          d3dx::matrix_translation(1, 2, 0));
    EXPECT_EQ(out[1], d3dx::matrix_identity());
    EXPECT_EQ(out[2], d3dx::matrix_scaling(2.5f, 1, 1) * d3dx::matrix_rotation_quaternion({0, 0, 1.5f, 1}) *
                          d3dx::matrix_translation(1.5f, 3, 0));
}

TEST(skin_pose_test, combine_puts_each_local_matrix_in_its_parents_space)
{
    std::vector<skin_bone> bones(4);
    bones[1].m_parent = 0;
    bones[2].m_parent = 1;
    // A second root after the chain 0, 1, 2: its matrix must come through unchanged, whatever
    // bones stand before it.
    bones[3].m_parent = -1;
    const matrix local[4] = {d3dx::matrix_translation(1, 0, 0), d3dx::matrix_rotation_z(0.5f),
                             d3dx::matrix_scaling(2, 2, 2), d3dx::matrix_translation(0, 5, 0)};
    skin_pose pose;
    skin_pose::combine(pose, 4, local, bones);
    ASSERT_EQ(pose.m_matrices.size(), 4u);
    EXPECT_EQ(pose.m_matrices[0], local[0]);
    EXPECT_EQ(pose.m_matrices[1], local[1] * local[0]);
    // With row vectors the bone's own matrix goes on the left, and the grandparent arrives through
    // the parent's already combined matrix.
    EXPECT_EQ(pose.m_matrices[2], local[2] * (local[1] * local[0]));
    EXPECT_EQ(pose.m_matrices[3], local[3]);
}

// Three rotation keys without a turn, at 0, 1 and 2 ticks.
const std::string k_still_rotations =
    "AnimationKey { 0; 3; 0; 4; 1.0, 0.0, 0.0, 0.0;;, 1; 4; 1.0, 0.0, 0.0, 0.0;;, 2; 4; 1.0, 0.0, 0.0, 0.0;;; }";

// The span only views the string, so the text must outlive each use of it.
std::span<const std::uint8_t> bytes_of(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Models of the pruning fixture (bones scene, bat, powerUp, handle, grip) with the
// animation set given; one tick a second.
class skin_pose_model_test : public testing::null_device_fixture {
protected:
    void TearDown() override
    {
        // Null if the test stopped before a model was made. The model is released before the base
        // fixture is torn down.
        if (m_model.m_object)
            m_model.m_object->release();
        null_device_fixture::TearDown();
    }

    void load(const std::string& animations)
    {
        dx9_device& device = make_device();
        const std::string text = testing::pruning_fixture("", "AnimTicksPerSecond { 1; } " + animations);
        const std::unique_ptr<skin_mesh_data> data = load_skin_mesh_data(device, bytes_of(text));
        ASSERT_NE(data, nullptr);
        m_model.m_object = new skin_model(device, *data, 0, 0);
    }

    resource_entry<skin_model> m_model;
};

TEST_F(skin_pose_model_test, tracks_are_conjugated_and_map_to_bones_by_name)
{
    // (w, x, y, z) of a quarter turn about z, conjugated on load; 4 ticks from the
    // first key are 4 seconds.
    testing::channel_log log({"gfx"});
    load("AnimationSet a { Animation { { bat } "
         "AnimationKey { 0; 2; 2; 4; 0.707107, 0.0, 0.0, 0.707107;;, 6; 4; 0.707107, 0.0, 0.0, 0.707107;;; } "
         "AnimationKey { 1; 2; 2; 3; 2.0, 1.0, 1.0;;, 6; 3; 2.0, 1.0, 1.0;;; } "
         "AnimationKey { 2; 2; 2; 3; 1.0, 2.0, 3.0;;, 6; 3; 1.0, 2.0, 3.0;;; } } "
         "Animation { { nobody } AnimationKey { 0; 1; 0; 4; 1.0, 0.0, 0.0, 0.0;;; } } }");
    skel_anim& anim = m_model.m_object->anim();
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back(), "gfx: skel_anim: period: 4\n");
    // bat is bone 1 and gets track 0. The track for nobody stays in the set, but no bone refers to
    // it.
    EXPECT_EQ(anim.bone_to_track(), (std::vector<std::int32_t>{-1, 0, -1, -1, -1}));
    ASSERT_EQ(anim.tracks().m_tracks.size(), 2u);
    const anim_key& first = anim.tracks().m_tracks[0].m_keys[0];
    EXPECT_EQ(first.m_time, 0.0f);
    EXPECT_EQ(anim.tracks().m_tracks[0].m_keys[1].m_time, 4.0f);
    EXPECT_EQ(first.m_rotation, (quaternion{-0.0f, -0.0f, -0.707107f, 0.707107f}));

    // sample receives only a pointer, so the array needs room for all five bones of the model.
    matrix local[5];
    anim.sample(1, local);
    const matrix expected = d3dx::matrix_scaling(2, 1, 1) *
                            d3dx::matrix_rotation_quaternion({0, 0, -0.707107f, 0.707107f}) *
                            d3dx::matrix_translation(1, 2, 3);
    EXPECT_EQ(local[1], expected);
    // The conjugate turns +x towards -y.
    const vector3 x = d3dx::vec3_transform_coord({1, 0, 0}, d3dx::matrix_rotation_quaternion(first.m_rotation));
    // The tolerance absorbs the six-digit rounding of the key values.
    EXPECT_NEAR(x.y, -1, 1e-5);
}

TEST_F(skin_pose_model_test, update_samples_at_time_modulo_the_period)
{
    // bat moves along x by one a second for two seconds; powerUp, without a track,
    // follows it; scene and handle have none.
    load("AnimationSet a { Animation { { bat } AnimationKey { 2; 3; 0; 3; 0.0, 0.0, 0.0;;, "
         "1; 3; 1.0, 0.0, 0.0;;, 2; 3; 2.0, 0.0, 0.0;;; } " +
         k_still_rotations + " } }");
    skin_pose pose;
    // 5 modulo the period of 2 is 1, where bat stands at x = 1.
    skin_pose::update(m_model, 5, pose);
    ASSERT_EQ(pose.m_matrices.size(), 5u);
    EXPECT_EQ(pose.m_matrices[0], d3dx::matrix_identity());
    EXPECT_EQ(pose.m_matrices[1], d3dx::matrix_translation(1, 0, 0));
    EXPECT_EQ(pose.m_matrices[2], d3dx::matrix_translation(1, 0, 0));
    EXPECT_EQ(pose.m_matrices[4], d3dx::matrix_identity());
    // The same pose is filled again, so update must replace the old matrices and not append to
    // them.
    skin_pose::update(m_model, 1.5f, pose);
    EXPECT_EQ(pose.m_matrices[1], d3dx::matrix_translation(1.5f, 0, 0));
}

TEST_F(skin_pose_model_test, a_period_of_0_samples_the_first_keys)
{
    load("AnimationSet a { Animation { { bat } AnimationKey { 2; 1; 7; 3; 3.0, 0.0, 0.0;;; } "
         "AnimationKey { 0; 1; 7; 4; 1.0, 0.0, 0.0, 0.0;;; } } Animation { { grip } } }");
    // A single key, at tick 7, spans no time. A floating-point remainder by 0 is NaN, so time 5
    // must reach the first key another way.
    EXPECT_EQ(m_model.m_object->anim().period(), 0.0f);
    skin_pose pose;
    for (const float at : {0.0f, 5.0f}) {
        skin_pose::update(m_model, at, pose);
        EXPECT_EQ(pose.m_matrices[1], d3dx::matrix_translation(3, 0, 0)) << at;
        EXPECT_EQ(pose.m_matrices[4], d3dx::matrix_identity()) << "a track without keys";
    }
}

TEST_F(skin_pose_model_test, opposite_keys_blend_to_a_rotation_after_the_hemisphere_correction)
{
    // A half turn about z and its negation: uncorrected, the blend at 0.5 is zero.
    load("AnimationSet a { Animation { { bat } AnimationKey { 0; 2; 0; 4; 0.0, 0.0, 0.0, 1.0;;, "
         "1; 4; 0.0, 0.0, 0.0, -1.0;;; } } }");
    matrix local[5];
    m_model.m_object->anim().sample(0.5f, local);
    // A quaternion and its negation are the same rotation, so once the second key's sign is
    // flipped the blend stays on the half turn.
    const matrix half_turn = d3dx::matrix_rotation_z(d3dx::k_pi);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(local[1].m[r][c], half_turn.m[r][c], 1e-6) << r << c << ": not the matrix of a zero quaternion";
}

}  // namespace
}  // namespace vask
