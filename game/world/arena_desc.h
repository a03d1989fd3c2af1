#pragma once

// The level description stored in a ".lev" archive: brick records, wall outlines and
// level objects, from which the scene builder makes an arena.

#include "engine/core/archive.h"
#include "platform/d3dx/maths.h"

#include <cstdint>
#include <string>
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

// Reads the description after the archive header, lists in file order (bytes after
// the object list are ignored). Throws tessarin::version_error for a record newer
// than its reader and tessarin::error for data that ends early or counts more than
// the rest of the file can hold. The description is emptied first; what was read
// before a failure stays.
void load_arena_desc(tessarin::iarchive& archive, arena_desc& desc);

// Opens path through the registered stream openers and reads it whole. Any failure
// (no such file, a damaged or too new file) is logged and gives false.
bool load_arena_desc_file(arena_desc& desc, const std::wstring& path);
