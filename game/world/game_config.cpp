#include "game/world/game_config.h"

#include "engine/core/paths.h"
#include "engine/core/props_parser.h"
#include "engine/core/string_convert.h"

namespace {

const std::wstring k_empty_text;

void read_vec2(vask::props::reader& r, std::wstring_view key, d3dx::vector2& out, d3dx::vector2 def)
{
    std::array<float, 2> v{};
    r.read_vec2(key, v, {def.x, def.y});
    out = {v[0], v[1]};
}

void read_vec3(vask::props::reader& r, std::wstring_view key, d3dx::vector3& out, d3dx::vector3 def)
{
    std::array<float, 3> v{};
    r.read_vec3(key, v, {def.x, def.y, def.z});
    out = {v[0], v[1], v[2]};
}

void read_quaternion(vask::props::reader& r, std::wstring_view key, d3dx::quaternion& out)
{
    const d3dx::quaternion def;
    std::array<float, 4> v{};
    r.read_vec4(key, v, {def.x, def.y, def.z, def.w});
    out = {v[0], v[1], v[2], v[3]};
}

void read_keys(vask::props::reader& r, bonus_carrier_config& c)
{
    r.read_wstring(L"effect", c.m_effect, k_empty_text);
    read_vec3(r, L"effect_offset", c.m_effect_offset, {});
    read_quaternion(r, L"effect_orient", c.m_effect_orient);
    r.read_wstring(L"skin_mesh", c.m_skin_mesh, k_empty_text)
        .read_wstring(L"skin_material", c.m_skin_material, k_empty_text)
        .read_wstring(L"attach_mesh", c.m_attach_mesh, k_empty_text)
        .read_wstring(L"attach_tex_0", c.m_attach_tex_0, k_empty_text)
        .read_wstring(L"attach_material", c.m_attach_material, k_empty_text)
        .read_wstring(L"texture", c.m_texture, k_empty_text)
        .read_int(L"score", c.m_score, 1)
        .read_int(L"count", c.m_count, 1)
        .read_float(L"speed", c.m_speed, 6.0f)
        .read_float(L"accel", c.m_accel, 0.0f)
        .read_float(L"radius", c.m_radius, 0.8f)
        .read_bool(L"use_hit_velocity", c.m_use_hit_velocity, true)
        .read_wstring(L"pick_up_sound", c.m_pick_up_sound, k_empty_text)
        .read_wstring(L"spawn_sound", c.m_spawn_sound, k_empty_text)
        .read_wstring(L"name", c.m_name, k_empty_text)
        .read_wstring(L"hud_format", c.m_hud_format, k_empty_text)
        .read_float(L"opacity", c.m_opacity, 0.5f)
        .read_bool(L"alpha_blend", c.m_alpha_blend, false)
        .read_bool(L"difficulty_affected", c.m_difficulty_affected, false);
}

void read_keys(vask::props::reader& r, projectile_config& c)
{
    r.read_int(L"geom_type", c.m_geom_type, 0)
        .read_float(L"radius", c.m_radius, 0.5f)
        .read_float(L"lifetime", c.m_lifetime, -1.0f)
        .read_float(L"speed", c.m_speed, 1.0f)
        .read_int(L"damage", c.m_damage, 1)
        .read_int(L"strength", c.m_strength, 1);
    read_vec2(r, L"size", c.m_size, {1.0f, 10.0f});
    r.read_int(L"autofire_interval", c.m_autofire_interval, 0).read_int(L"ammo", c.m_ammo, 1);
    read_vec3(r, L"effect_offset", c.m_effect_offset, {});
    read_quaternion(r, L"effect_orient", c.m_effect_orient);
    r.read_wstring(L"mesh", c.m_mesh, k_empty_text)
        .read_wstring(L"texture", c.m_texture, k_empty_text)
        .read_wstring(L"effect", c.m_effect, k_empty_text)
        .read_wstring(L"stay_effect", c.m_stay_effect, k_empty_text)
        .read_wstring(L"material", c.m_material, k_empty_text)
        .read_wstring(L"shoot_sound", c.m_shoot_sound, k_empty_text);
}

template <class Record>
void read_section_of(vask::props::reader& parent, const vask::props::composite& root, std::wstring_view section,
                     Record& record)
{
    static const vask::props::composite empty;
    const auto it = vask::props::find_child(root, section);
    const vask::props::composite* member = it == root.end() ? nullptr : it->second.composite_value();
    parent.note_key(section, member != nullptr);
    vask::props::reader nested = vask::props::reader::reader_nested(member ? *member : empty, parent);
    nested.push_section(section);
    read_keys(nested, record);
}

// name: a file of the configuration folder.
std::unique_ptr<vask::props::composite> load_or_throw(std::wstring_view name, std::wstring_view message)
{
    auto root = vask::props::load_stream(vask::config_folder + std::wstring(name));
    if (!root)
        vask::throw_runtime_error(message);
    return root;
}

}  // namespace

const std::array<bonus_section, k_bonus_kind_count> k_bonus_sections = {{
    {L"magnet", 0},
    {L"minigun", 3},
    {L"laser", 1},
    {L"rocket", 2},
    {L"multi_balls", 4},
    {L"scale_plus", 6},
    {L"scale_minus", 5},
    {L"score_plus", 9},
    {L"score_minus", 10},
    {L"speed_up", 7},
    {L"speed_down", 8},
    {L"score_blob0", 24},
    {L"score_blob1", 25},
    {L"score_blob2", 26},
    {L"explosive_ball", 13},
    {L"acid_ball", 14},
    {L"no_explosive_ball", 15},
    {L"no_acid_ball", 16},
    {L"crazy_balls", 17},
    {L"lightning", 18},
    {L"score_magnet", 19},
    {L"bat_freeze", 20},
    {L"extra_life", 11},
    {L"next_level", 12},
    {L"guard_band", 21},
    {L"small_ball", 22},
    {L"big_ball", 23},
}};

const std::array<const wchar_t*, k_projectile_kind_count> k_projectile_sections = {L"minigun", L"rocket", L"laser"};

void read_section(vask::props::reader& parent, const vask::props::composite& root, std::wstring_view section,
                  bonus_carrier_config& record)
{
    read_section_of(parent, root, section, record);
}

void read_section(vask::props::reader& parent, const vask::props::composite& root, std::wstring_view section,
                  projectile_config& record)
{
    read_section_of(parent, root, section, record);
}

void read_bonus_carrier_configs(const vask::props::composite& root, bonus_carrier_configs& out, std::wostream* report)
{
    vask::props::reader r(root, report);
    for (const bonus_section& s : k_bonus_sections)
        read_section(r, root, s.m_name, out[static_cast<std::size_t>(s.m_kind)]);
}

void read_projectile_configs(const vask::props::composite& root, projectile_configs& out, std::wostream* report)
{
    vask::props::reader r(root, report);
    for (std::size_t i = 0; i < k_projectile_sections.size(); ++i)
        read_section(r, root, k_projectile_sections[i], out[i]);
}

std::unique_ptr<vask::props::composite> read_arena_config(std::wostream* report)
{
    auto root = load_or_throw(L"arena_config.sp", L"Unable to load arena config");
    // Read nothing: the report lists every key of the file as never read.
    const vask::props::reader r(*root, report);
    return root;
}

bonus_carrier_configs load_bonus_carrier_configs(std::wostream* report)
{
    const auto root = load_or_throw(L"bonus_carriers.sp", L"Unable to load bonus_carrier config");
    bonus_carrier_configs configs;
    read_bonus_carrier_configs(*root, configs, report);
    return configs;
}

projectile_configs load_projectile_configs(std::wostream* report)
{
    const auto root = load_or_throw(L"projectile_config.sp", L"Unable to load projectile_config");
    projectile_configs configs;
    read_projectile_configs(*root, configs, report);
    return configs;
}
