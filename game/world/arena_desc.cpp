#include "game/world/arena_desc.h"

#include "engine/core/log_channels.h"
#include "engine/core/read_stream.h"

#include <exception>
#include <memory>
#include <stdexcept>

namespace {

// The smallest encoding of each record, to refuse a count that the rest of the file
// cannot hold before a list is sized from it.
constexpr std::uint32_t k_prefix_bytes = 4;
constexpr std::uint32_t k_wstring_bytes = k_prefix_bytes + 4;
constexpr std::uint32_t k_placement_bytes = k_prefix_bytes + 10 * 4;
constexpr std::uint32_t k_bounds_bytes = k_prefix_bytes + 6 * 4;
constexpr std::uint32_t k_brick_bytes =
    k_prefix_bytes + k_wstring_bytes + 2 * k_placement_bytes + k_bounds_bytes + 3 * k_wstring_bytes;
constexpr std::uint32_t k_outline_bytes = 3 * k_prefix_bytes + 4;
constexpr std::uint32_t k_point_bytes = 2 * 4;
constexpr std::uint32_t k_object_bytes = k_prefix_bytes + 4 + k_placement_bytes + 4 * k_wstring_bytes;

void load_vec3(tessarin::in_archive& ar, d3dx::vector3& v)
{
    tessarin::load_f32(ar, v.x);
    tessarin::load_f32(ar, v.y);
    tessarin::load_f32(ar, v.z);
}

void load_wide_object(tessarin::in_archive& ar, std::wstring& s)
{
    tessarin::load_object_prefix(ar, 0);
    tessarin::load_wstring(ar, s);
}

void load_placement(tessarin::in_archive& ar, placement& p)
{
    tessarin::load_object_prefix(ar, 0);
    tessarin::load_f32(ar, p.m_rotation.x);
    tessarin::load_f32(ar, p.m_rotation.y);
    tessarin::load_f32(ar, p.m_rotation.z);
    tessarin::load_f32(ar, p.m_rotation.w);
    load_vec3(ar, p.m_translation);
    load_vec3(ar, p.m_scale);
}

// A list: its prefix and count, checked against what is left, then its elements.
template <class T, class Load>
void load_list(tessarin::in_archive& ar, std::uint32_t element_bytes, std::vector<T>& list, Load load)
{
    tessarin::load_object_prefix(ar, 0);
    std::uint32_t count = 0;
    tessarin::load_u32(ar, count);
    tessarin::check_count(ar, count, element_bytes);
    list.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        T element;
        load(ar, element);
        list.push_back(std::move(element));
    }
}

void load_point(tessarin::in_archive& ar, d3dx::vector2& p)
{
    tessarin::load_f32(ar, p.x);
    tessarin::load_f32(ar, p.y);
}

void load_brick(tessarin::in_archive& ar, brick_desc& b)
{
    tessarin::load_object_prefix(ar, k_brick_desc_version);
    load_wide_object(ar, b.m_class_name);
    load_placement(ar, b.m_placement);
    load_placement(ar, b.m_box_placement);
    tessarin::load_object_prefix(ar, 0);
    load_vec3(ar, b.m_bounds.m_min);
    load_vec3(ar, b.m_bounds.m_max);
    load_wide_object(ar, b.m_mesh_name);
    load_wide_object(ar, b.m_material_name);
    load_wide_object(ar, b.m_texture_name);
}

void load_outline(tessarin::in_archive& ar, wall_outline& o)
{
    tessarin::load_object_prefix(ar, 0);
    tessarin::load_object_prefix(ar, 0);
    load_list(ar, k_point_bytes, o.m_points, load_point);
}

void load_object(tessarin::in_archive& ar, object_desc& o)
{
    tessarin::load_object_prefix(ar, k_object_desc_version);
    tessarin::load_i32(ar, o.m_kind);
    load_placement(ar, o.m_placement);
    load_wide_object(ar, o.m_mesh_name);
    load_wide_object(ar, o.m_effect_name);
    load_wide_object(ar, o.m_material_name);
    load_wide_object(ar, o.m_texture_name);
}

}  // namespace

void load_arena_desc(tessarin::iarchive& archive, arena_desc& desc)
{
    tessarin::in_archive& ar = archive.archive();
    desc = arena_desc{};
    tessarin::load_object_prefix(ar, k_arena_desc_version);

    load_list(ar, k_brick_bytes, desc.m_bricks, load_brick);
    load_list(ar, k_outline_bytes, desc.m_outlines, load_outline);
    load_list(ar, k_object_bytes, desc.m_objects, load_object);
}

bool load_arena_desc_file(arena_desc& desc, const std::wstring& path)
{
    vask::log_record(vask::log_debug()) << "reading archive '" << path << "'\n";
    try {
        vask::read_stream_ptr stream = vask::open_stream(path, false);
        if (!stream || !stream->is_open())
            throw std::runtime_error("cannot open block input");
        tessarin::in_archive ar(std::make_unique<tessarin::block_input>(std::move(stream)));
        tessarin::iarchive ia(ar);
        load_arena_desc(ia, desc);
        return true;
    } catch (const std::exception& e) {
        vask::log_record(vask::log_error()) << "failed to read archive '" << path << "': " << e.what() << '\n';
        return false;
    }
}
