#include "tools/level_writer/level_writer.h"

#include "engine/core/compat.h"

#include <limits>
#include <memory>
#include <system_error>

namespace {

void save_vec3(tessarin::out_archive& ar, const d3dx::vector3& v)
{
    tessarin::save_f32(ar, v.x);
    tessarin::save_f32(ar, v.y);
    tessarin::save_f32(ar, v.z);
}

void save_wide_object(tessarin::out_archive& ar, const std::wstring& s)
{
    tessarin::save_object_prefix(ar, 0);
    tessarin::save_wstring(ar, s);
}

void save_placement(tessarin::out_archive& ar, const placement& p)
{
    tessarin::save_object_prefix(ar, 0);
    tessarin::save_f32(ar, p.m_rotation.x);
    tessarin::save_f32(ar, p.m_rotation.y);
    tessarin::save_f32(ar, p.m_rotation.z);
    tessarin::save_f32(ar, p.m_rotation.w);
    save_vec3(ar, p.m_translation);
    save_vec3(ar, p.m_scale);
}

void save_list_count(tessarin::out_archive& ar, std::size_t count)
{
    tessarin::save_object_prefix(ar, 0);
    if (count > std::numeric_limits<std::uint32_t>::max())
        ar.set_failed();
    tessarin::save_u32(ar, static_cast<std::uint32_t>(count));
}

}  // namespace

void save_arena_desc(tessarin::oarchive& archive, const arena_desc& desc)
{
    tessarin::out_archive& ar = archive.archive();
    tessarin::save_object_prefix(ar, k_arena_desc_version);

    save_list_count(ar, desc.m_bricks.size());
    for (const auto& b : desc.m_bricks) {
        tessarin::save_object_prefix(ar, k_brick_desc_version);
        save_wide_object(ar, b.m_class_name);
        save_placement(ar, b.m_placement);
        save_placement(ar, b.m_box_placement);
        tessarin::save_object_prefix(ar, 0);
        save_vec3(ar, b.m_bounds.m_min);
        save_vec3(ar, b.m_bounds.m_max);
        save_wide_object(ar, b.m_mesh_name);
        save_wide_object(ar, b.m_material_name);
        save_wide_object(ar, b.m_texture_name);
    }

    save_list_count(ar, desc.m_outlines.size());
    for (const auto& o : desc.m_outlines) {
        tessarin::save_object_prefix(ar, 0);
        tessarin::save_object_prefix(ar, 0);
        save_list_count(ar, o.m_points.size());
        for (const auto& p : o.m_points) {
            tessarin::save_f32(ar, p.x);
            tessarin::save_f32(ar, p.y);
        }
    }

    save_list_count(ar, desc.m_objects.size());
    for (const auto& o : desc.m_objects) {
        tessarin::save_object_prefix(ar, k_object_desc_version);
        tessarin::save_i32(ar, o.m_kind);
        save_placement(ar, o.m_placement);
        save_wide_object(ar, o.m_mesh_name);
        save_wide_object(ar, o.m_effect_name);
        save_wide_object(ar, o.m_material_name);
        save_wide_object(ar, o.m_texture_name);
    }
}

std::vector<std::uint8_t> arena_desc_bytes(const arena_desc& desc)
{
    auto out = std::make_unique<tessarin::memory_output>();
    tessarin::memory_output& bytes = *out;
    tessarin::out_archive ar(std::move(out));
    tessarin::oarchive oa(ar);
    save_arena_desc(oa, desc);
    return bytes.bytes();
}

bool save_arena_desc_file(const arena_desc& desc, const std::filesystem::path& path)
{
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    std::wstring wide_temporary;
    if (!vask::utf8_to_utf16(temporary.string(), wide_temporary))
        return false;

    auto file = tessarin::make_file_output(wide_temporary);
    if (!file->is_open())
        return false;
    bool written = false;
    {
        tessarin::out_archive ar(std::move(file));
        tessarin::oarchive oa(ar);
        save_arena_desc(oa, desc);
        written = !oa.failed();
    }
    std::error_code ec;
    if (written)
        std::filesystem::rename(temporary, path, ec);
    if (!written || ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}
