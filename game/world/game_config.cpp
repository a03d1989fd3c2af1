/*
 * Turns the property trees of the bonus and weapon files into fixed arrays of records. A load
 * function fetches the tree or throws, then a root reader walks a table of section names and hands
 * each section to read_section_of, which opens a nested reader, resets the record and lets the
 * read_keys overload for that record type fill it. A file that does not load is fatal, while an
 * absent section only leaves defaults. The arena file is the exception: its tree goes back to the
 * caller whole.
 */
#include "game/world/game_config.h"

#include "engine/core/paths.h"
#include "engine/core/props_parser.h"
#include "engine/core/string_convert.h"

namespace {

// Each key's default is the record field's initial value: the readers below pass the
// field itself, which read_section_of resets first.
void read_vec2(vask::props::reader& r, std::wstring_view key, d3dx::vector2& out)
{
    // out is default and destination at once: its components are copied into the default argument
    // before the result is written back. With no "size" key, a fresh projectile record passes in
    // {1, 10} and gets {1, 10} back.
    std::array<float, 2> v{};
    r.read_vec2(key, v, {out.x, out.y});
    out = {v[0], v[1]};
}

void read_vec3(vask::props::reader& r, std::wstring_view key, d3dx::vector3& out)
{
    std::array<float, 3> v{};
    r.read_vec3(key, v, {out.x, out.y, out.z});
    out = {v[0], v[1], v[2]};
}

void read_quaternion(vask::props::reader& r, std::wstring_view key, d3dx::quaternion& out)
{
    // The four numbers stand in the file as x, y, z, w, with the scalar part last.
    std::array<float, 4> v{};
    r.read_vec4(key, v, {out.x, out.y, out.z, out.w});
    out = {v[0], v[1], v[2], v[3]};
}

// Each call passes its field twice, as destination and as default, so a key added here needs its
// default only in the struct. The vector and quaternion helpers are free functions that return
// nothing, which is why the chain of reads breaks off around them.
void read_keys(vask::props::reader& r, bonus_carrier_config& c)
{
    r.read_wstring(L"effect", c.m_effect, c.m_effect);
    read_vec3(r, L"effect_offset", c.m_effect_offset);
    read_quaternion(r, L"effect_orient", c.m_effect_orient);
    r.read_wstring(L"skin_mesh", c.m_skin_mesh, c.m_skin_mesh)
        .read_wstring(L"skin_material", c.m_skin_material, c.m_skin_material)
        .read_wstring(L"attach_mesh", c.m_attach_mesh, c.m_attach_mesh)
        .read_wstring(L"attach_tex_0", c.m_attach_tex_0, c.m_attach_tex_0)
        .read_wstring(L"attach_material", c.m_attach_material, c.m_attach_material)
        .read_wstring(L"texture", c.m_texture, c.m_texture)
        .read_int(L"score", c.m_score, c.m_score)
        .read_int(L"count", c.m_count, c.m_count)
        .read_float(L"speed", c.m_speed, c.m_speed)
        .read_float(L"accel", c.m_accel, c.m_accel)
        .read_float(L"radius", c.m_radius, c.m_radius)
        .read_bool(L"use_hit_velocity", c.m_use_hit_velocity, c.m_use_hit_velocity)
        .read_wstring(L"pick_up_sound", c.m_pick_up_sound, c.m_pick_up_sound)
        .read_wstring(L"spawn_sound", c.m_spawn_sound, c.m_spawn_sound)
        .read_wstring(L"name", c.m_name, c.m_name)
        .read_wstring(L"hud_format", c.m_hud_format, c.m_hud_format)
        .read_float(L"opacity", c.m_opacity, c.m_opacity)
        .read_bool(L"alpha_blend", c.m_alpha_blend, c.m_alpha_blend)
        .read_bool(L"difficulty_affected", c.m_difficulty_affected, c.m_difficulty_affected);
}

// Numbers are stored as read, without a range check. A negative autofire_interval therefore
// reaches the record, and autofires() is what treats it as no autofire.
void read_keys(vask::props::reader& r, projectile_config& c)
{
    r.read_int(L"geom_type", c.m_geom_type, c.m_geom_type)
        .read_float(L"radius", c.m_radius, c.m_radius)
        .read_float(L"lifetime", c.m_lifetime, c.m_lifetime)
        .read_float(L"speed", c.m_speed, c.m_speed)
        .read_int(L"damage", c.m_damage, c.m_damage)
        .read_int(L"strength", c.m_strength, c.m_strength);
    read_vec2(r, L"size", c.m_size);
    r.read_int(L"autofire_interval", c.m_autofire_interval, c.m_autofire_interval)
        .read_int(L"ammo", c.m_ammo, c.m_ammo);
    read_vec3(r, L"effect_offset", c.m_effect_offset);
    read_quaternion(r, L"effect_orient", c.m_effect_orient);
    r.read_wstring(L"mesh", c.m_mesh, c.m_mesh)
        .read_wstring(L"texture", c.m_texture, c.m_texture)
        .read_wstring(L"effect", c.m_effect, c.m_effect)
        .read_wstring(L"stay_effect", c.m_stay_effect, c.m_stay_effect)
        .read_wstring(L"material", c.m_material, c.m_material)
        .read_wstring(L"shoot_sound", c.m_shoot_sound, c.m_shoot_sound);
}

// The record type picks the read_keys overload. An overload in this unnamed namespace has to stand
// above the template, or the call below will not find it.
template <class Record>
void read_section_of(vask::props::reader& parent, const vask::props::composite& root, std::wstring_view section,
                     Record& record)
{
    // Stands in for a section that is absent, so its keys take the same path to their defaults as
    // single missing keys do. Being static, it outlives every nested reader that refers to it.
    static const vask::props::composite empty;
    const auto it = vask::props::find_child(root, section);
    const vask::props::composite* member = it == root.end() ? nullptr : it->second.composite_value();
    // A member that exists but is not a composite is noted as false, just like one that is absent.
    parent.note_key(section, member != nullptr);
    vask::props::reader nested = vask::props::reader::reader_nested(member ? *member : empty, parent);
    nested.push_section(section);
    // Has to come before read_keys, which uses the current field values as defaults. Without the
    // reset, a record reused after an earlier load with speed 9 would keep 9 when the new section
    // has no speed key, instead of going back to 6.
    record = Record{};
    read_keys(nested, record);
}

// name: a file of the configuration folder.
std::unique_ptr<vask::props::composite> load_or_throw(std::wstring_view name, std::wstring_view message)
{
    // A null tree becomes an exception here, so the callers dereference the result without a test.
    auto root = vask::props::load_stream(vask::config_folder + std::wstring(name));
    if (!root)
        vask::throw_runtime_error(message);
    return root;
}

}  // namespace

// The row order is only the reading order; m_kind decides the slot. The second row, "minigun",
// fills out[3]. Each kind appears exactly once, so a full pass overwrites the whole array. A new
// kind needs a row of its own: the array grows with k_kind_count, and a row left out would be
// zero-filled, with a null name and the kind of the magnet.
const std::array<bonus_section, k_bonus_kind_count> k_bonus_sections = {{
    {L"magnet", bonus::k_magnet},
    {L"minigun", bonus::k_minigun},
    {L"laser", bonus::k_laser},
    {L"rocket", bonus::k_rocket},
    {L"multi_balls", bonus::k_multiple_balls},
    {L"scale_plus", bonus::k_scale_plus},
    {L"scale_minus", bonus::k_scale_minus},
    {L"score_plus", bonus::k_score_plus},
    {L"score_minus", bonus::k_score_minus},
    {L"speed_up", bonus::k_speed_up},
    {L"speed_down", bonus::k_speed_down},
    {L"score_blob0", bonus::k_score_blob0},
    {L"score_blob1", bonus::k_score_blob1},
    {L"score_blob2", bonus::k_score_blob2},
    {L"explosive_ball", bonus::k_explosive_ball},
    {L"acid_ball", bonus::k_acid_ball},
    {L"no_explosive_ball", bonus::k_no_explosive_ball},
    {L"no_acid_ball", bonus::k_no_acid_ball},
    {L"crazy_balls", bonus::k_crazy_balls},
    {L"lightning", bonus::k_lightning},
    {L"score_magnet", bonus::k_score_magnet},
    {L"bat_freeze", bonus::k_freeze},
    {L"extra_life", bonus::k_extra_life},
    {L"next_level", bonus::k_next_level},
    {L"guard_band", bonus::k_guard_band},
    {L"small_ball", bonus::k_small_ball},
    {L"big_ball", bonus::k_big_ball},
}};

// Here the position itself is the index into projectile_configs, so reordering the names moves the
// records. The indexes differ from bonus::kind, where laser is 1 and minigun is 3.
const std::array<const wchar_t*, k_projectile_kind_count> k_projectile_sections = {L"minigun", L"rocket", L"laser"};

// This overload and the next are the way in from other files, since the template they forward to
// is local to this one.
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
    // The root reader is the parent of every section's reader. Each nested one ends inside its
    // read_section call, before r does.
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
    // The tree is declared before the reader that refers to it, so it outlives that reader, and
    // returning the pointer does not move the tree itself.
    auto root = load_or_throw(L"arena_config.sp", L"Unable to load arena config");
    // Read nothing: the report lists every key of the file as never read.
    const vask::props::reader r(*root, report);
    return root;
}

bonus_carrier_configs load_bonus_carrier_configs(std::wostream* report)
{
    const auto root = load_or_throw(L"bonus_carriers.sp", L"Unable to load bonus_carrier config");
    bonus_carrier_configs configs;
    // The records hold their own strings, so the tree can be freed on return.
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
