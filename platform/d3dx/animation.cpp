/*
 * Holds keyframe data in memory and hands it out through reference-counted set and controller
 * objects. create_animation_controller moves each block of keys into its own set, and the
 * controller keeps one reference to each set until it is destroyed. Callers get the same set
 * objects, not copies, so a key written through one pointer is seen by every other holder. Inside
 * a set, the key calls for scale, rotation and translation go through four shared templates that
 * do the range checks.
 */
#include "platform/d3dx/animation.h"

#include <algorithm>
#include <utility>

#include "platform/win32/detail/ref_counted.h"

namespace d3dx {

namespace {

// Owns its keys by value. The class never resizes a key array or changes a name after
// construction, so counts stay fixed and the returned name pointers hold as long as the set lives.
class basic_animation_set final : public win32::ref_counted<keyframed_animation_set> {
public:
    basic_animation_set(animation_set_keys keys, double ticks_per_second)
        : m_keys(std::move(keys)), m_ticks_per_second(ticks_per_second)
    {
    }

    const char* get_name() override { return m_keys.m_name.c_str(); }

    // Scans every key on each call instead of caching, because the set_ calls can change a key's
    // time. Keys need not be sorted. With a last key at 9600 ticks and 4800 ticks per second the
    // result is 2 seconds; a set without keys gives 0.
    double get_period() override
    {
        float last = 0;
        for (const animation_keys& a : m_keys.m_animations) {
            for (const key_vector3& k : a.m_scale)
                last = std::max(last, k.m_time);
            for (const key_quaternion& k : a.m_rotation)
                last = std::max(last, k.m_time);
            for (const key_vector3& k : a.m_translation)
                last = std::max(last, k.m_time);
        }
        return last / m_ticks_per_second;
    }

    double get_source_ticks_per_second() override { return m_ticks_per_second; }
    std::uint32_t get_num_animations() override { return static_cast<std::uint32_t>(m_keys.m_animations.size()); }

    hresult get_animation_name_by_index(std::uint32_t animation, const char** name) override
    {
        if (!name || animation >= m_keys.m_animations.size())
            return d3d9::k_err_invalid_call;
        *name = m_keys.m_animations[animation].m_name.c_str();
        return d3d9::k_ok;
    }

    std::uint32_t get_num_scale_keys(std::uint32_t a) override { return count(a, &animation_keys::m_scale); }
    std::uint32_t get_num_rotation_keys(std::uint32_t a) override { return count(a, &animation_keys::m_rotation); }
    std::uint32_t get_num_translation_keys(std::uint32_t a) override
    {
        return count(a, &animation_keys::m_translation);
    }

    hresult get_scale_keys(std::uint32_t a, key_vector3* keys) override { return all(a, &animation_keys::m_scale, keys); }
    hresult get_rotation_keys(std::uint32_t a, key_quaternion* keys) override
    {
        return all(a, &animation_keys::m_rotation, keys);
    }
    hresult get_translation_keys(std::uint32_t a, key_vector3* keys) override
    {
        return all(a, &animation_keys::m_translation, keys);
    }

    hresult get_scale_key(std::uint32_t a, std::uint32_t k, key_vector3* out) override
    {
        return get(a, k, &animation_keys::m_scale, out);
    }
    hresult get_rotation_key(std::uint32_t a, std::uint32_t k, key_quaternion* out) override
    {
        return get(a, k, &animation_keys::m_rotation, out);
    }
    hresult get_translation_key(std::uint32_t a, std::uint32_t k, key_vector3* out) override
    {
        return get(a, k, &animation_keys::m_translation, out);
    }

    hresult set_scale_key(std::uint32_t a, std::uint32_t k, const key_vector3* value) override
    {
        return set(a, k, &animation_keys::m_scale, value);
    }
    hresult set_rotation_key(std::uint32_t a, std::uint32_t k, const key_quaternion* value) override
    {
        return set(a, k, &animation_keys::m_rotation, value);
    }
    hresult set_translation_key(std::uint32_t a, std::uint32_t k, const key_vector3* value) override
    {
        return set(a, k, &animation_keys::m_translation, value);
    }

private:
    // Pointer to one of the key arrays in animation_keys. Scale and translation share a key type,
    // so the type alone could not tell them apart; the member pointer says which array is meant.
    template <class Key>
    using keys_of = std::vector<Key> animation_keys::*;

    // Gives 0 for an animation out of range, and get and set rely on that for their own checks.
    template <class Key>
    std::uint32_t count(std::uint32_t a, keys_of<Key> kind) const
    {
        return a < m_keys.m_animations.size() ? static_cast<std::uint32_t>((m_keys.m_animations[a].*kind).size()) : 0;
    }

    template <class Key>
    hresult all(std::uint32_t a, keys_of<Key> kind, Key* out) const
    {
        if (a >= m_keys.m_animations.size())
            return d3d9::k_err_invalid_call;
        const std::vector<Key>& keys = m_keys.m_animations[a].*kind;
        // Null is accepted only when there is nothing to copy; the copy below then runs over an
        // empty range and never touches out.
        if (!out && !keys.empty())
            return d3d9::k_err_invalid_call;
        std::copy(keys.begin(), keys.end(), out);
        return d3d9::k_ok;
    }

    template <class Key>
    hresult get(std::uint32_t a, std::uint32_t k, keys_of<Key> kind, Key* out) const
    {
        // One comparison covers both indices: with 3 animations, a = 5 makes count return 0, so
        // even k = 0 is refused before m_animations is indexed.
        if (!out || k >= count(a, kind))
            return d3d9::k_err_invalid_call;
        *out = (m_keys.m_animations[a].*kind)[k];
        return d3d9::k_ok;
    }

    // Replaces the whole key, time included, so a write can change what get_period returns. Keys
    // are neither reordered nor added.
    template <class Key>
    hresult set(std::uint32_t a, std::uint32_t k, keys_of<Key> kind, const Key* value)
    {
        if (!value || k >= count(a, kind))
            return d3d9::k_err_invalid_call;
        (m_keys.m_animations[a].*kind)[k] = *value;
        return d3d9::k_ok;
    }

    animation_set_keys m_keys;
    double m_ticks_per_second;
};

// Takes over one reference to each pointer passed in and gives it back in the destructor.
class basic_animation_controller final : public win32::ref_counted<animation_controller> {
public:
    explicit basic_animation_controller(std::vector<keyframed_animation_set*> sets) : m_sets(std::move(sets)) {}
    ~basic_animation_controller() override
    {
        for (keyframed_animation_set* s : m_sets)
            s->release();
    }

    std::uint32_t get_num_animation_sets() override { return static_cast<std::uint32_t>(m_sets.size()); }

    hresult get_animation_set(std::uint32_t index, keyframed_animation_set** out) override
    {
        if (!out || index >= m_sets.size())
            return d3d9::k_err_invalid_call;
        // The extra reference belongs to the caller, who must release it; the set then stays alive
        // even if the controller goes first.
        m_sets[index]->add_ref();
        *out = m_sets[index];
        return d3d9::k_ok;
    }

private:
    std::vector<keyframed_animation_set*> m_sets;
};

}  // namespace

hresult create_animation_controller(std::vector<animation_set_keys> sets, double ticks_per_second,
                                    animation_controller** out)
{
    if (!out)
        return d3d9::k_err_invalid_call;
    *out = nullptr;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // get_period divides by this number.
    if (!(ticks_per_second > 0))
        return d3d9::k_err_invalid_call;
    std::vector<keyframed_animation_set*> made;
    // Room for all sets up front, so push_back does not have to reallocate while the vector holds
    // raw pointers. An empty list is accepted and gives a controller with no sets.
    made.reserve(sets.size());
    for (animation_set_keys& s : sets)
        made.push_back(new basic_animation_set(std::move(s), ticks_per_second));
    *out = new basic_animation_controller(std::move(made));
    return d3d9::k_ok;
}

}  // namespace d3dx
