/*
 * Turns a model's first animation set into plain key tracks and evaluates them as one local matrix
 * per bone. The first constructor copies the keys through read_tracks and matches tracks to bones
 * by name; sample follows that map, asks each track for its translation, rotation and scale, and
 * joins them. Time is not wrapped, so a caller that loops has to fold t into the period itself.
 * Sampling moves each track's search hint, so concurrent calls on one object need outside locking.
 */
#include "engine/render/skel_anim.h"

#include <algorithm>
#include <utility>

#include "engine/core/log_channels.h"
#include "engine/core/logging.h"
#include "engine/render/skin_mesh_loader.h"

namespace vask {

namespace {

template <class T>
T lerp(const T& a, const T& b, float s)
{
    return a + (b - a) * s;
}

// Halfway between (0, 0, 0, 1) and (0, 0, 1, 0) this gives (0, 0, 0.5, 0.5), of length about 0.71.
d3dx::quaternion blend(const d3dx::quaternion& a, const d3dx::quaternion& b, float s)
{
    return {(1 - s) * a.x + s * b.x, (1 - s) * a.y + s * b.y, (1 - s) * a.z + s * b.z, (1 - s) * a.w + s * b.w};
}

// Lets a short key list stretch over a longer one: with three keys, k = 5 gives the third. The
// empty test must come first, since size() - 1 would wrap.
template <class Key>
const Key* nth_or_last(const std::vector<Key>& keys, std::size_t k)
{
    if (keys.empty())
        return nullptr;
    return &keys[std::min(k, keys.size() - 1)];
}

// Rotation keys decide how many keys a track has and when they fall; scales and translations are
// paired with them by index, their own times unread. A track without rotation keys therefore stays
// empty.
anim_track_set read_tracks(d3dx::keyframed_animation_set& set)
{
    anim_track_set tracks;
    const float per_tick = static_cast<float>(1.0 / set.get_source_ticks_per_second());
    for (std::uint32_t i = 0; i < set.get_num_animations(); ++i) {
        anim_track track;
        const char* name = nullptr;
        if (d3d9::succeeded(set.get_animation_name_by_index(i, &name)) && name)
            track.m_name = name;
        std::vector<d3dx::key_quaternion> rotations(set.get_num_rotation_keys(i));
        std::vector<d3dx::key_vector3> scales(set.get_num_scale_keys(i));
        std::vector<d3dx::key_vector3> translations(set.get_num_translation_keys(i));
        set.get_rotation_keys(i, rotations.data());
        set.get_scale_keys(i, scales.data());
        set.get_translation_keys(i, translations.data());
        track.m_keys.resize(rotations.size());
        for (std::size_t k = 0; k < rotations.size(); ++k) {
            anim_key& key = track.m_keys[k];
            const d3dx::quaternion& q = rotations[k].m_value;
            // With 4800 ticks a second, rotation keys at ticks 100 and 2500 land at 0 and 0.5
            // seconds.
            key.m_time = (rotations[k].m_time - rotations[0].m_time) * per_tick;
            key.m_rotation = {-q.x, -q.y, -q.z, q.w};
            if (const d3dx::key_vector3* s = nth_or_last(scales, k))
                key.m_scale = s->m_value;
            if (const d3dx::key_vector3* t = nth_or_last(translations, k))
                key.m_translation = t->m_value;
            tracks.m_period = std::max(tracks.m_period, key.m_time);
        }
        tracks.m_tracks.push_back(std::move(track));
    }
    return tracks;
}

}  // namespace

void anim_track::sample(float t, d3dx::vector3& translation, d3dx::quaternion& rotation, d3dx::vector3& scale)
{
    const std::size_t n = m_keys.size();
    if (n == 0) {
        translation = {};
        rotation = {};
        scale = {1, 1, 1};
        return;
    }
    const anim_key& last = m_keys[n - 1];
    // The negated comparison also sends a NaN time here, so the search below never sees one.
    if (n == 1 || !(t < last.m_time)) {
        translation = last.m_translation;
        rotation = last.m_rotation;
        scale = last.m_scale;
        return;
    }
    // From here n >= 2 and t is below the last key, so a bracketing k has k + 1 < n.
    const auto brackets = [&](std::size_t k) {
        // The range test comes first because the hint plus one or two can lie past the end.
        return k + 1 < n && m_keys[k].m_time <= t && t < m_keys[k + 1].m_time;
    };
    std::size_t k = m_hint;
    if (!brackets(k)) {
        if (brackets(k + 1)) {
            k = k + 1;
        } else if (brackets(k + 2)) {
            k = k + 2;
        } else {
            std::size_t lo = 0, hi = n;
            std::size_t mid = lo + (hi - lo) / 2;
            for (;;) {
                // The last key is later than t and takes this branch, so mid + 1 below stays in
                // range. For times 0, 1, 2, 3 and t = 0.5, mid goes 2, 1, 0 and the loop ends with
                // k = 0.
                if (m_keys[mid].m_time > t) {
                    hi = mid;
                } else if (m_keys[mid + 1].m_time > t) {
                    break;
                } else {
                    lo = mid;
                }
                mid = lo + (hi - lo) / 2;
                if (mid == lo || mid == hi)
                    break;
            }
            k = mid;
        }
    }
    m_hint = k;
    const anim_key& a = m_keys[k];
    const anim_key& b = m_keys[k + 1];
    const float span = b.m_time - a.m_time;
    const float s = span > 0 ? (t - a.m_time) / span : 0.0f;
    translation = lerp(a.m_translation, b.m_translation, s);
    scale = lerp(a.m_scale, b.m_scale, s);
    rotation = blend(a.m_rotation, b.m_rotation, s);
}

skel_anim::skel_anim(const skin_mesh_data& data)
{
    if (data.m_controller && data.m_controller->get_num_animation_sets() > 0)
        data.m_controller->get_animation_set(0, m_set.put());
    if (m_set)
        m_tracks = read_tracks(*m_set);
    // One map entry per bone, in bone order, since sample uses the same index for out. If track
    // names repeat, the first one wins.
    for (const skin_bone& bone : data.m_bones) {
        const auto found = std::find_if(m_tracks.m_tracks.begin(), m_tracks.m_tracks.end(),
                                        [&](const anim_track& t) { return t.m_name == bone.m_name; });
        m_bone_to_track.push_back(found == m_tracks.m_tracks.end()
                                      ? -1
                                      : static_cast<std::int32_t>(found - m_tracks.m_tracks.begin()));
    }
    log_record(log_gfx()) << "skel_anim: period: " << m_tracks.m_period << '\n';
}

skel_anim::skel_anim(anim_track_set tracks, std::vector<std::int32_t> bone_to_track)
    : m_bone_to_track(std::move(bone_to_track)), m_tracks(std::move(tracks))
{
}

skel_anim::~skel_anim() = default;

void skel_anim::sample(float t, d3dx::matrix* out)
{
    for (std::size_t i = 0; i < m_bone_to_track.size(); ++i) {
        const std::int32_t track = m_bone_to_track[i];
        // Covers -1 as well as an index too large, which the second constructor accepts unchecked.
        if (track < 0 || static_cast<std::size_t>(track) >= m_tracks.m_tracks.size()) {
            out[i] = d3dx::matrix_identity();
            continue;
        }
        d3dx::vector3 translation, scale;
        d3dx::quaternion rotation;
        m_tracks.m_tracks[static_cast<std::size_t>(track)].sample(t, translation, rotation, scale);
        // With row vectors the leftmost factor acts first, so the translation is neither scaled
        // nor rotated: without rotation, scale 2 and translation 5 take x = 1 to 7.
        out[i] = d3dx::matrix_scaling(scale.x, scale.y, scale.z) * d3dx::matrix_rotation_quaternion(rotation) *
                 d3dx::matrix_translation(translation.x, translation.y, translation.z);
    }
}

}  // namespace vask
