#pragma once

// The first animation set of a skinned ".x" file, copied into flat key tracks, one
// per animated frame, with a map from each bone of the model to its track.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/com_ptr.h"
#include "platform/d3dx/animation.h"
#include "platform/d3dx/maths.h"

namespace vask {

struct skin_mesh_data;

struct anim_key {
    // Seconds from the track's first key.
    float m_time = 0;
    d3dx::vector3 m_translation;
    // The conjugate of the file's key: the renderer's left-handed rotation.
    d3dx::quaternion m_rotation;
    d3dx::vector3 m_scale{1, 1, 1};
};

struct anim_track {
    std::vector<anim_key> m_keys;
    std::string m_name;
    // The key the last search ended at.
    std::size_t m_hint = 0;

    // At or after the last key (and for a single key) the last key; otherwise the
    // blend of the keys k and k + 1 around t (translation and scale linear, the
    // rotation's four components linear without normalising). k is found through
    // the hint, the two keys after it, then bisection, never reading past the keys.
    // A track without keys gives the identity.
    void sample(float t, d3dx::vector3& translation, d3dx::quaternion& rotation, d3dx::vector3& scale);
};

struct anim_track_set {
    // The largest key time of all tracks, 0 without keys.
    float m_period = 0;
    std::vector<anim_track> m_tracks;
};

class skel_anim {
public:
    // Tracks from animation set 0 of the data's controller: key k takes rotation key
    // k (time from the first one, conjugated) with scale and translation key k, the
    // last one of a kind that has fewer keys (or none: scale 1, translation 0).
    explicit skel_anim(const skin_mesh_data& data);
    // Tracks given directly, with the track of each bone (-1: none).
    skel_anim(anim_track_set tracks, std::vector<std::int32_t> bone_to_track);
    ~skel_anim();
    skel_anim(const skel_anim&) = delete;
    skel_anim& operator=(const skel_anim&) = delete;

    // Each bone's local transform at t: Scaling x RotationQuaternion x Translation of
    // its track's sample, identity for a bone without a track. out holds one matrix
    // per bone.
    void sample(float t, d3dx::matrix* out);

    float period() const { return m_tracks.m_period; }
    const anim_track_set& tracks() const { return m_tracks; }
    const std::vector<std::int32_t>& bone_to_track() const { return m_bone_to_track; }

private:
    std::vector<std::int32_t> m_bone_to_track;
    anim_track_set m_tracks;
    com_ptr<d3dx::keyframed_animation_set> m_set;
};

}  // namespace vask
