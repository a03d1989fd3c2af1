#pragma once

// The level description stored in a ".lev" archive: brick records, wall outlines and
// level objects, from which the scene builder makes an arena.

#include "engine/core/archive.h"
#include "platform/d3dx/maths.h"

#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

// Its world matrix is rotation x scaling x translation (row vectors, rotation first).
struct placement {
    d3dx::quaternion m_rotation;
    d3dx::vector3 m_translation;
    d3dx::vector3 m_scale{1.0f, 1.0f, 1.0f};
    bool operator==(const placement&) const = default;
};

// A model's box in model space.
struct bounds_desc {
    d3dx::vector3 m_min;
    d3dx::vector3 m_max;
    bool operator==(const bounds_desc&) const = default;
};

struct brick_desc {
    std::wstring m_class_name;  // a brick type of "brick_config.sp"
    placement m_placement;
    placement m_box_placement;
    bounds_desc m_bounds;
    std::wstring m_mesh_name;  // the model is "brick/" + this
    std::wstring m_material_name;
    std::wstring m_texture_name;
    bool operator==(const brick_desc&) const = default;
};

// A closed polygon: the last point joins the first.
struct wall_outline {
    std::vector<d3dx::vector2> m_points;
    bool operator==(const wall_outline&) const = default;
};

struct object_desc {
    std::int32_t m_kind = 0;  // 2, 5, 7 surroundings, 4 an effect; others are ignored
    placement m_placement;
    std::wstring m_mesh_name;
    std::wstring m_effect_name;
    std::wstring m_material_name;
    std::wstring m_texture_name;
    bool operator==(const object_desc&) const = default;
};

struct arena_desc {
    std::vector<brick_desc> m_bricks;
    std::vector<wall_outline> m_outlines;
    std::vector<object_desc> m_objects;
    bool operator==(const arena_desc&) const = default;
};

// The newest record versions; every older one has the same layout. Readers accept up
// to these, writers write them.
inline constexpr std::uint32_t k_arena_desc_version = 3;
inline constexpr std::uint32_t k_brick_desc_version = 4;
inline constexpr std::uint32_t k_object_desc_version = 1;

// The layout of each record, written once: with a tessarin::in_archive a transfer
// loads the record, with a tessarin::out_archive (and a const record) it saves it.
// Beside each record its smallest encoding, with which a count that the rest of the
// file cannot hold is refused before a list is sized from it; a change to a layout
// must change its size here, or short lists pass the check and fail later.
template <class T, class Record>
concept record_of = std::same_as<std::remove_const_t<T>, Record>;

inline constexpr std::uint32_t k_prefix_bytes = 4;
inline constexpr std::uint32_t k_wide_object_bytes = k_prefix_bytes + 4;
inline constexpr std::uint32_t k_placement_bytes = k_prefix_bytes + 10 * 4;
inline constexpr std::uint32_t k_bounds_bytes = k_prefix_bytes + 6 * 4;
inline constexpr std::uint32_t k_list_bytes = k_prefix_bytes + 4;
inline constexpr std::uint32_t k_point_bytes = 2 * 4;
inline constexpr std::uint32_t k_brick_bytes =
    k_prefix_bytes + k_wide_object_bytes + 2 * k_placement_bytes + k_bounds_bytes + 3 * k_wide_object_bytes;
inline constexpr std::uint32_t k_outline_bytes = 2 * k_prefix_bytes + k_list_bytes;
inline constexpr std::uint32_t k_object_bytes = k_prefix_bytes + 4 + k_placement_bytes + 4 * k_wide_object_bytes;

template <class Archive, record_of<d3dx::vector2> V>
void transfer(Archive& ar, V& v)
{
    tessarin::transfer(ar, v.x);
    tessarin::transfer(ar, v.y);
}

template <class Archive, record_of<d3dx::vector3> V>
void transfer(Archive& ar, V& v)
{
    tessarin::transfer(ar, v.x);
    tessarin::transfer(ar, v.y);
    tessarin::transfer(ar, v.z);
}

// A wide string wrapped in its own (version 0) object.
template <class Archive, record_of<std::wstring> S>
void transfer_wide_object(Archive& ar, S& s)
{
    tessarin::transfer_object_prefix(ar, 0);
    tessarin::transfer(ar, s);
}

// A list: its (version 0) prefix and its count, then its elements. Loading checks the
// count against what is left, at element_bytes each, and replaces the list.
template <class T>
void transfer_list(tessarin::in_archive& ar, std::uint32_t element_bytes, std::vector<T>& list)
{
    tessarin::load_object_prefix(ar, 0);
    std::uint32_t count = 0;
    tessarin::load_u32(ar, count);
    tessarin::check_count(ar, count, element_bytes);
    list.clear();
    list.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        T element;
        transfer(ar, element);
        list.push_back(std::move(element));
    }
}

template <class T>
void transfer_list(tessarin::out_archive& ar, std::uint32_t, const std::vector<T>& list)
{
    tessarin::save_object_prefix(ar, 0);
    if (list.size() > std::numeric_limits<std::uint32_t>::max()) {
        ar.set_failed();
        return;
    }
    tessarin::save_u32(ar, static_cast<std::uint32_t>(list.size()));
    for (const T& element : list)
        transfer(ar, element);
}

template <class Archive, record_of<placement> P>
void transfer(Archive& ar, P& p)
{
    tessarin::transfer_object_prefix(ar, 0);
    tessarin::transfer(ar, p.m_rotation.x);
    tessarin::transfer(ar, p.m_rotation.y);
    tessarin::transfer(ar, p.m_rotation.z);
    tessarin::transfer(ar, p.m_rotation.w);
    transfer(ar, p.m_translation);
    transfer(ar, p.m_scale);
}

template <class Archive, record_of<bounds_desc> B>
void transfer(Archive& ar, B& b)
{
    tessarin::transfer_object_prefix(ar, 0);
    transfer(ar, b.m_min);
    transfer(ar, b.m_max);
}

template <class Archive, record_of<brick_desc> B>
void transfer(Archive& ar, B& b)
{
    tessarin::transfer_object_prefix(ar, k_brick_desc_version);
    transfer_wide_object(ar, b.m_class_name);
    transfer(ar, b.m_placement);
    transfer(ar, b.m_box_placement);
    transfer(ar, b.m_bounds);
    transfer_wide_object(ar, b.m_mesh_name);
    transfer_wide_object(ar, b.m_material_name);
    transfer_wide_object(ar, b.m_texture_name);
}

// Two (version 0) objects around the point list.
template <class Archive, record_of<wall_outline> O>
void transfer(Archive& ar, O& o)
{
    tessarin::transfer_object_prefix(ar, 0);
    tessarin::transfer_object_prefix(ar, 0);
    transfer_list(ar, k_point_bytes, o.m_points);
}

template <class Archive, record_of<object_desc> O>
void transfer(Archive& ar, O& o)
{
    tessarin::transfer_object_prefix(ar, k_object_desc_version);
    tessarin::transfer(ar, o.m_kind);
    transfer(ar, o.m_placement);
    transfer_wide_object(ar, o.m_mesh_name);
    transfer_wide_object(ar, o.m_effect_name);
    transfer_wide_object(ar, o.m_material_name);
    transfer_wide_object(ar, o.m_texture_name);
}

// The description after the archive header: bricks, outlines and objects in file
// order (bytes after the object list are ignored).
template <class Archive, record_of<arena_desc> D>
void transfer(Archive& ar, D& d)
{
    tessarin::transfer_object_prefix(ar, k_arena_desc_version);
    transfer_list(ar, k_brick_bytes, d.m_bricks);
    transfer_list(ar, k_outline_bytes, d.m_outlines);
    transfer_list(ar, k_object_bytes, d.m_objects);
}

// Reads the description after the archive header, lists in file order (bytes after
// the object list are ignored). Throws tessarin::version_error for a record newer
// than its reader and tessarin::error for data that ends early or counts more than
// the rest of the file can hold. The description is emptied first; what was read
// before a failure stays.
void load_arena_desc(tessarin::iarchive& archive, arena_desc& desc);

// Opens path through the registered stream openers and reads it whole. Any failure
// (no such file, a damaged or too new file) is logged and gives false.
bool load_arena_desc_file(arena_desc& desc, const std::wstring& path);
