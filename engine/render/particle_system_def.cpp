/*
 * Turns a parsed property tree into particle system definitions. read_particle_systems walks the
 * root's members, and for each one it accepts, read_particle_system passes a single props::reader
 * through four section readers. These fill separate look, emission, timing and material structs,
 * which the definition then holds as const. Bad values do not reject a system: a choice out of
 * range falls back to its default, while the particle count is clamped to the nearer limit.
 */
#include "engine/render/particle_system_def.h"

#include "engine/core/log_channels.h"
#include "engine/core/props_reader.h"
#include "engine/core/props_tree.h"

namespace vask {

namespace {

// Opaque white as the packed colour -1 reads, so that defaults and files agree.
float4 packed_white()
{
    // As 32 bits, -1 is 0xFFFFFFFF, so each of the four channel bytes is 255. The conversion is
    // the one read_colors uses for values from the file.
    props::value v;
    v.set_int(-1);
    float4 c{};
    props::value_to_color(v, c);
    return c;
}

// An integer (or a truncated float) within first..last; any other value takes the
// default. A value out of range still counts as read.
void read_choice(props::reader& r, std::wstring_view key, std::int32_t& out, std::int32_t first, std::int32_t last,
                 std::int32_t def)
{
    // The range test runs on whatever read_int left in out. A move_type of 2 becomes 0, while an
    // emit_velocity of 7 becomes 3, because each caller passes its own default.
    r.read_int(key, out, def);
    if (out < first || out > last)
        out = def;
}

// Three colours, each packed or four numbers; all three keep the default unless every
// one of them reads.
void read_colors(props::reader& r, const props::composite& c, std::array<float4, 3>& out)
{
    const float4 white = packed_white();
    const auto it = props::find_child(c, L"color");
    // A missing key and a value that is not an array both give null here, which makes ok false
    // below.
    const props::array* a = it == c.end() ? nullptr : it->second.array_value();
    bool ok = a && a->size() >= 3;
    // Stops at the first colour that does not convert. By then out may hold one or two new
    // colours, which is why a failure overwrites all three. Elements past the third are ignored.
    for (std::size_t i = 0; ok && i < 3; ++i)
        ok = props::value_to_color((*a)[i], out[i]);
    // The array was fetched from the composite directly, not through a read call, so the reader is
    // told the outcome by hand.
    r.note_key(L"color", ok);
    if (!ok)
        out = {white, white, white};
}

void read_look(props::reader& r, const props::composite& c, particle_look& look)
{
    r.read_vec2(L"speed", look.m_speed, {1, 1})
        .read_vec2(L"scale", look.m_scale, {1, 1})
        .read_vec2(L"aspect", look.m_aspect, {1, 1})
        .read_vec2(L"rotation", look.m_rotation, {0, 0});
    read_colors(r, c, look.m_color);
    r.read_float(L"color_mid_k", look.m_color_mid, 0.5f)
        .read_int2(L"texture", look.m_frames, {0, 0})
        .read_vec3(L"a0", look.m_acceleration, {0, 0, 0});
    read_choice(r, L"move_type", look.m_move_type, 0, 1, 0);
}

void read_emission(props::reader& r, particle_emission& e)
{
    read_choice(r, L"emit_velocity", e.m_velocity_mode, 0, 3, 3);
    read_choice(r, L"emit_position", e.m_position_mode, 0, 3, 0);
    r.read_vec3(L"p0", e.m_p0, {0, 0, 0})
        .read_vec3(L"p1", e.m_p1, {0, 0, 0})
        .read_vec3(L"v0", e.m_v0, {0, 0, 0})
        .read_vec3(L"v1", e.m_v1, {0, 0, 0})
        .read_vec2(L"initial_rotation", e.m_initial_rotation, {0, 0})
        .read_vec2(L"initial_scale", e.m_initial_scale, {1, 1})
        .read_vec3(L"emit_offset", e.m_offset, {0, 0, 0})
        .read_vec4(L"emit_params", e.m_params, {0, 0, 0, 0});
}

void read_timing(props::reader& r, const std::wstring& name, particle_timing& t)
{
    r.read_float(L"length", t.m_length, 1)
        .read_float(L"cycles", t.m_cycles, 1)
        .read_float(L"offset", t.m_offset, 1)
        .read_int(L"particle_count", t.m_particle_count, 1)
        .read_float(L"emit_period", t.m_emit_period, 1);
    // The count sizes the particle store and the part of the shared vertex buffer an
    // emitter fills: a negative one cannot be reserved, a larger one overruns it.
    const std::int32_t count = t.m_particle_count;
    if (count < 0 || count > k_particle_quad_capacity) {
        // A count of -5 becomes 0 and 5000 becomes 3072. The local count keeps the value as read,
        // so the warning can show both numbers.
        t.m_particle_count = count < 0 ? 0 : k_particle_quad_capacity;
        log_record(log_warning()) << "particle system " << name << ": particle_count " << count
                                  << " is outside 0.." << k_particle_quad_capacity << ", using "
                                  << t.m_particle_count << '\n';
    }
}

void read_material(props::reader& r, particle_material& m)
{
    r.read_int(L"material_id", m.m_material_id, 0)
        .read_wstring(L"texture_id", m.m_texture_id, L"default")
        .read_vec2(L"frame_cells", m.m_frame_cells, {1, 0})
        .read_int(L"frames", m.m_frames, 0);
    read_choice(r, L"orient_type", m.m_orient_type, 0, 4, 0);
    r.read_int(L"trail_count", m.m_trail_count, 0).read_float(L"trail_time", m.m_trail_time, 0);
}

}  // namespace

// Ids without a case of their own, negative ones included, share 0 with the default material_id,
// so 5 and 0 blend alike.
std::int32_t blend_value(std::int32_t material_id)
{
    switch (material_id) {
    case 1:
        return 1;
    case 10:
        return 2;
    case 11:
        return 3;
    default:
        return 0;
    }
}

std::unique_ptr<particle_system_def> read_particle_system(const props::composite& c, const std::wstring& name,
                                                          std::wostream* report)
{
    auto look = std::make_shared<particle_look>();
    auto emission = std::make_shared<particle_emission>();
    auto timing = std::make_shared<particle_timing>();
    auto material = std::make_shared<particle_material>();
    {
        props::reader r(c, report);
        // There is no matching pop: the section lasts as long as the reader, which ends with this
        // block.
        r.push_section(name);
        read_look(r, c, *look);
        read_emission(r, *emission);
        read_timing(r, name, *timing);
        read_material(r, *material);
    }
    auto def = std::make_unique<particle_system_def>();
    def->m_name = name;
    // The moves turn the pointers into pointers to const, so every field has to be filled in
    // before this point.
    def->m_look = std::move(look);
    def->m_emission = std::move(emission);
    def->m_timing = std::move(timing);
    def->m_material = std::move(material);
    return def;
}

particle_system_list read_particle_systems(const props::composite& root, std::wstring_view file,
                                           std::wostream* report)
{
    particle_system_list systems;
    for (const auto& [key, member] : root) {
        const props::composite* c = member.composite_value();
        // The empty test must come before front(), which is undefined on an empty string. Members
        // skipped here do not count toward the limit below.
        if (!c || key.empty() || key.front() == L'_')
            continue;
        // The loop continues instead of stopping, so that later systems are still reported: with
        // 16 usable composites, 14 are read and two are logged.
        if (systems.size() == k_max_particle_systems) {
            log_record(log_error()) << "particle file " << file << ": more than " << k_max_particle_systems
                                    << " systems, " << key << " left out\n";
            continue;
        }
        systems.push_back(read_particle_system(*c, key, report));
    }
    return systems;
}

}  // namespace vask
