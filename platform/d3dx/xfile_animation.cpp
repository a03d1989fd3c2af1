/*
 * Turns the animation objects of a parsed document into key lists. read_animations walks the
 * top-level objects, and each AnimationSet becomes a named set whose Animation children go through
 * read_animation and then read_key. A matrix key is split into scale, rotation and translation, so
 * the result holds just those three kinds of track. Errors are reported with the object's line and
 * stop the read at once, so only the returned result tells whether the output is complete.
 */
#include "platform/d3dx/detail/xfile_animation.h"

#include <string>

#include "platform/d3dx/errors.h"

namespace d3dx::xfile {

namespace {

constexpr std::uint32_t k_rotation_key = 0;
constexpr std::uint32_t k_scale_key = 1;
constexpr std::uint32_t k_translation_key = 2;
constexpr std::uint32_t k_matrix_key = 4;

// The line reported is the one where the object starts, not the line of the bad value.
hresult invalid(const object& o, const std::string& what)
{
    report(std::string(o.m_type) + " at line " + std::to_string(o.m_line) + ": " + what);
    return k_err_invalid_data;
}

// 0 marks a type that is not handled, such as 3, and read_key turns it into an error.
std::uint32_t values_of(std::uint32_t type)
{
    switch (type) {
    case k_rotation_key: return 4;
    case k_scale_key:
    case k_translation_key: return 3;
    case k_matrix_key: return 16;
    default: return 0;
    }
}

// keyType; nKeys; then per key: time; nValues; values.
hresult read_key(const object& o, std::vector<key_vector3>* scale, std::vector<key_quaternion>* rotation,
                 std::vector<key_vector3>* translation, std::uint32_t& type)
{
    value_reader r(o);
    if (const hresult hr = r.read_dword(type); d3d9::failed(hr))
        return hr;
    const std::uint32_t values = values_of(type);
    if (values == 0)
        return invalid(o, "an unknown key type " + std::to_string(type));
    std::uint32_t count = 0;
    // Each key takes its time and its value count besides the values, so a rotation key uses 2 + 4
    // = 6 numbers, and 60 remaining numbers allow at most 10 keys. The check comes before the
    // reserves, so a bad count cannot ask for a huge allocation.
    if (const hresult hr = r.read_count(2 + values, count); d3d9::failed(hr))
        return hr;
    if (scale)
        scale->reserve(count);
    if (rotation)
        rotation->reserve(count);
    if (translation)
        translation->reserve(count);
    float previous = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint32_t time = 0, n = 0;
        if (const hresult hr = r.read_dword(time); d3d9::failed(hr))
            return hr;
        if (const hresult hr = r.read_dword(n); d3d9::failed(hr))
            return hr;
        if (n != values)
            return invalid(o, "a key with " + std::to_string(n) + " values instead of " + std::to_string(values));
        float v[16] = {};
        for (std::uint32_t i = 0; i < values; ++i) {
            if (const hresult hr = r.read_float(v[i]); d3d9::failed(hr))
                return hr;
        }
        const auto t = static_cast<float>(time);
        // Equal times pass. The comparison is made on floats, where large tick values can round to
        // the same number: 16777217 becomes 16777216.
        if (k > 0 && t < previous)
            return invalid(o, "key times that go back");
        previous = t;
        switch (type) {
        case k_rotation_key:
            // The file puts w first and the key wants it last, so 1, 0, 0, 0 in the file becomes
            // {0, 0, 0, 1}.
            rotation->push_back({t, {v[1], v[2], v[3], v[0]}});
            break;
        case k_scale_key:
            scale->push_back({t, {v[0], v[1], v[2]}});
            break;
        case k_translation_key:
            translation->push_back({t, {v[0], v[1], v[2]}});
            break;
        default: {
            matrix m;
            // The values come row by row: value 6 lands in row 1, column 2.
            for (int i = 0; i < 16; ++i)
                m.m[i / 4][i % 4] = v[i];
            vector3 s, tr;
            quaternion q;
            if (!matrix_decompose(s, q, tr, m))
                return invalid(o, "a matrix key that is no scaling, rotation and translation");
            scale->push_back({t, s});
            rotation->push_back({t, q});
            translation->push_back({t, tr});
        }
        }
    }
    return d3d9::k_ok;
}

hresult read_animation(const object& o, animation_keys& out)
{
    bool named = false, scale = false, rotation = false, translation = false;
    for (const object& child : o.m_children) {
        if (child.is_reference()) {
            // The first reference names the animation. It is not looked up here, so a name without
            // an object is no error.
            if (!named)
                out.m_name = child.m_name;
            named = true;
            continue;
        }
        if (child.m_type != "AnimationKey")
            continue;
        // Only the first key of each kind counts; later ones are read for their errors.
        animation_keys later;
        std::uint32_t type = 0;
        // A separate reader looks at the type, so read_key still starts at the object's first
        // value.
        value_reader peek(child);
        if (const hresult hr = peek.read_dword(type); d3d9::failed(hr))
            return hr;
        // A matrix key fills all three tracks, so it counts only while all three are unset. After
        // a scale key, a matrix key is dropped whole, its rotation and translation included.
        const bool first = type == k_matrix_key ? !scale && !rotation && !translation
                           : type == k_rotation_key ? !rotation
                           : type == k_scale_key    ? !scale
                                                    : !translation;
        animation_keys& target = first ? out : later;
        if (const hresult hr = read_key(child, &target.m_scale, &target.m_rotation, &target.m_translation, type);
            d3d9::failed(hr))
            return hr;
        if (first) {
            scale = scale || type == k_scale_key || type == k_matrix_key;
            rotation = rotation || type == k_rotation_key || type == k_matrix_key;
            translation = translation || type == k_translation_key || type == k_matrix_key;
        }
    }
    return d3d9::k_ok;
}

}  // namespace

hresult read_animations(const document& doc, animation_file_data& out)
{
    out = {};
    bool ticks = false;
    for (const object& o : doc.m_objects) {
        // Only the first AnimTicksPerSecond counts; later ones fall through to the type test below
        // and are skipped unread.
        if (o.m_type == "AnimTicksPerSecond" && !ticks) {
            ticks = true;
            value_reader r(o);
            std::uint32_t value = 0;
            if (const hresult hr = r.read_dword(value); d3d9::failed(hr))
                return hr;
            if (value == 0)
                return invalid(o, "no ticks per second");
            out.m_ticks_per_second = value;
            continue;
        }
        if (o.m_type != "AnimationSet")
            continue;
        animation_set_keys set;
        set.m_name = o.m_name;
        for (const object& child : o.m_children) {
            if (child.m_type != "Animation")
                continue;
            animation_keys animation;
            if (const hresult hr = read_animation(child, animation); d3d9::failed(hr))
                return hr;
            set.m_animations.push_back(std::move(animation));
        }
        out.m_sets.push_back(std::move(set));
    }
    return d3d9::k_ok;
}

}  // namespace d3dx::xfile
