/*
 * Checks how the text of a particle file becomes system definitions: defaults, ranges, conversions
 * and limits. Each test parses a short text into a property tree and reads it into a definition
 * with four parts, for look, emission, timing and material. Bad values do not make the read fail;
 * they end as a default, a clamped number or a fixed integer, so the tests compare the resulting
 * fields. Two side channels are checked as well: the optional report of which keys were used or
 * defaulted, and the log of warnings and errors.
 */
#include "engine/render/particle_system_def.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/props_tree.h"
#include "engine/core/string_convert.h"
#include "channel_log.h"
#include "particle_rig.h"

namespace vask {
namespace {

using testing::parse_sp;

// Wraps the body in a system named s, the name that appears in the report and the warnings. The
// tree is destroyed on return, so the definition has to own everything it took from it, texture
// names included.
std::unique_ptr<particle_system_def> read_one(const std::string& body, std::wostream* report = nullptr)
{
    const props::composite root = parse_sp("s { " + body + " }");
    return read_particle_system(*root.find(L"s")->second.composite_value(), L"s", report);
}

TEST(particle_system_def, an_empty_system_takes_every_default)
{
    const auto def = read_one("");
    const particle_look& l = *def->m_look;
    EXPECT_EQ(l.m_speed, (float2{1, 1}));
    EXPECT_EQ(l.m_scale, (float2{1, 1}));
    EXPECT_EQ(l.m_aspect, (float2{1, 1}));
    EXPECT_EQ(l.m_rotation, (float2{0, 0}));
    // The default colour is opaque white at all three points of the life.
    for (const float4& c : l.m_color) {
        for (float channel : c)
            EXPECT_NEAR(channel, 1.0f, 1e-6f);
    }
    EXPECT_EQ(l.m_color_mid, 0.5f);
    EXPECT_EQ(l.m_frames, (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_EQ(l.m_move_type, 0);

    const particle_emission& e = *def->m_emission;
    EXPECT_EQ(e.m_velocity_mode, 3);
    EXPECT_EQ(e.m_position_mode, 0);
    EXPECT_EQ(e.m_initial_scale, (float2{1, 1}));
    EXPECT_EQ(e.m_params, (float4{0, 0, 0, 0}));

    const particle_timing& t = *def->m_timing;
    EXPECT_EQ(t.m_length, 1.0f);
    EXPECT_EQ(t.m_cycles, 1.0f);
    EXPECT_EQ(t.m_offset, 1.0f);
    EXPECT_EQ(t.m_particle_count, 1);
    EXPECT_EQ(t.m_emit_period, 1.0f);

    const particle_material& m = *def->m_material;
    EXPECT_EQ(m.m_texture_id, L"default");
    // One column and no rows: the default that gives write_quad an infinite row step.
    EXPECT_EQ(m.m_frame_cells, (float2{1, 0}));
    EXPECT_EQ(m.m_frames, 0);
    EXPECT_EQ(m.m_orient_type, 0);
}

TEST(particle_system_def, values_of_every_kind_are_read)
{
    const auto def = read_one(
        "speed (2, 3) scale (0.5, 4) rotation (10, 20) color_mid_k 0.25 texture (1.9, 7) a0 (0, -9.5, 1) "
        "move_type 1 emit_velocity 0 emit_position 1 p0 (1, 2, 3) p1 (4, 5, 6) v0 (7, 8, 9) v1 (1, 1, 1) "
        "initial_rotation (5, 6) initial_scale (0, 2) emit_offset (0, 1, 0) emit_params (1, 2, 3, 4) "
        "length 2.5 cycles 0 offset 0 particle_count 3072 emit_period 0.5 material_id 10 "
        "texture_id \"spark\" frame_cells (4, 2) frames 8 orient_type 4 trail_count 3 trail_time 0.5");
    EXPECT_EQ(def->m_look->m_speed, (float2{2, 3}));
    // Frame numbers are cut towards zero, not rounded: 1.9 becomes 1.
    EXPECT_EQ(def->m_look->m_frames, (std::array<std::int32_t, 2>{1, 7}));
    EXPECT_EQ(def->m_look->m_acceleration, (float3{0, -9.5f, 1}));
    EXPECT_EQ(def->m_look->m_move_type, 1);
    EXPECT_EQ(def->m_emission->m_position_mode, 1);
    EXPECT_EQ(def->m_emission->m_velocity_mode, 0);
    EXPECT_EQ(def->m_emission->m_v0, (float3{7, 8, 9}));
    EXPECT_EQ(def->m_emission->m_params, (float4{1, 2, 3, 4}));
    EXPECT_EQ(def->m_timing->m_length, 2.5f);
    EXPECT_EQ(def->m_timing->m_cycles, 0.0f);
    EXPECT_EQ(def->m_timing->m_particle_count, 3072);
    EXPECT_EQ(def->m_material->m_texture_id, L"spark");
    EXPECT_EQ(def->m_material->m_frame_cells, (float2{4, 2}));
    EXPECT_EQ(def->m_material->m_orient_type, 4);
    EXPECT_EQ(def->m_material->m_trail_count, 3);
    // The material keeps the id as written, 10, and blend_value maps it to 2 only when asked.
    EXPECT_EQ(blend_value(def->m_material->m_material_id), 2);
}

// Out of range is read (USED) and then defaulted; missing or not a number is DEFAULT.
TEST(particle_system_def, enumerated_keys_fall_back_to_their_defaults)
{
    // Exactly one of the three member pointers is set in each row, and it selects both the part of
    // the definition and the field to check.
    struct row {
        std::string m_text;
        std::int32_t particle_look::*m_look_field;
        std::int32_t particle_emission::*m_emission_field;
        std::int32_t particle_material::*m_material_field;
        std::int32_t m_expected;
        std::string m_report;
    };
    // The fraction is cut before the range is tested, so 1.9 passes as 1. The fallback is the
    // key's own default and not always 0: emit_velocity -1 becomes 3.
    const row rows[] = {
        {"move_type 2", &particle_look::m_move_type, nullptr, nullptr, 0, "USED:s:move_type"},
        {"move_type 1.9", &particle_look::m_move_type, nullptr, nullptr, 1, "USED:s:move_type"},
        {"move_type \"x\"", &particle_look::m_move_type, nullptr, nullptr, 0, "DEFAULT:s:move_type"},
        {"orient_type 7", nullptr, nullptr, &particle_material::m_orient_type, 0, "USED:s:orient_type"},
        {"orient_type 4", nullptr, nullptr, &particle_material::m_orient_type, 4, "USED:s:orient_type"},
        {"emit_velocity -1", nullptr, &particle_emission::m_velocity_mode, nullptr, 3, "USED:s:emit_velocity"},
        {"emit_position 4", nullptr, &particle_emission::m_position_mode, nullptr, 0, "USED:s:emit_position"},
        {"", nullptr, &particle_emission::m_position_mode, nullptr, 0, "DEFAULT:s:emit_position"},
    };
    for (const row& r : rows) {
        std::wostringstream report;
        const auto def = read_one(r.m_text, &report);
        // Tries look, then emission, and takes material as the last resort, so a row with no
        // pointer set would go through a null member pointer.
        const std::int32_t got = r.m_look_field      ? (*def->m_look).*r.m_look_field
                                 : r.m_emission_field ? (*def->m_emission).*r.m_emission_field
                                                      : (*def->m_material).*r.m_material_field;
        EXPECT_EQ(got, r.m_expected) << r.m_text;
        // The newline makes the key match to its end; without it a longer key with the same start
        // would also satisfy the search.
        EXPECT_NE(report.str().find(widen(r.m_report) + L"\n"), std::wstring::npos) << r.m_text;
    }
}

TEST(particle_system_def, colours_are_all_three_or_none)
{
    // A packed colour is alpha, red, green, blue from the top byte down, while a tuple is red,
    // green, blue, alpha. 0x80 therefore lands in element 3 as 128 / 255, about 0.502.
    const auto three = read_one("color (0x80FF0000, (0, 1, 0, 0.5), 0xFF0000FF)");
    EXPECT_EQ(three->m_look->m_color[0][0], 1.0f);
    EXPECT_NEAR(three->m_look->m_color[0][3], 128.0f / 255, 1e-6f);
    EXPECT_EQ(three->m_look->m_color[1], (float4{0, 1, 0, 0.5f}));
    EXPECT_EQ(three->m_look->m_color[2][2], 1.0f);
    EXPECT_EQ(three->m_look->m_color[2][0], 0.0f);

    // Two colours, a third that is a string, and a single value outside a list. The valid entries
    // are dropped with the bad one, so a half-read gradient cannot occur.
    for (const char* text : {"color (0x80FF0000, 0x80FF0000)", "color (0x80FF0000, 0x80FF0000, \"red\")",
                             "color 0x80FF0000"}) {
        const auto def = read_one(text);
        // White in all four channels sums to 4; a surviving 0x80FF0000 would give only about 1.5.
        for (const float4& c : def->m_look->m_color)
            EXPECT_NEAR(c[0] + c[1] + c[2] + c[3], 4.0f, 1e-5f) << text;
    }
}

TEST(particle_system_def, material_ids_map_to_blend_values)
{
    // Only 1, 10 and 11 map to a value other than 0. Ids next to them, such as 2 and 12, and
    // negative ones fall back to 0.
    const std::pair<std::int32_t, std::int32_t> rows[] = {{0, 0}, {1, 1}, {2, 0}, {10, 2}, {11, 3}, {12, 0}, {-1, 0}};
    for (const auto& [id, blend] : rows)
        EXPECT_EQ(blend_value(id), blend) << id;
}

TEST(particle_system_def, particle_count_is_clamped_with_a_warning)
{
    // 1e30 ends at 0 and not at 3072: a number too large for an int32 converts to INT32_MIN, which
    // the clamp then sees as negative.
    const std::pair<const char*, std::int32_t> rows[] = {
        {"particle_count -5", 0},       {"particle_count 5000", 3072}, {"particle_count 1e30", 0},
        {"particle_count 3072", 3072}, {"particle_count 0", 0},
    };
    for (const auto& [text, expected] : rows) {
        // Opened before the read and anew for each row, so it holds only the warnings of that row.
        testing::channel_log warnings({"warning"});
        const auto def = read_one(text);
        EXPECT_EQ(def->m_timing->m_particle_count, expected) << text;
        // 0 and 3072 are the ends of the allowed range and pass without a warning.
        const bool clamped = std::string(text) != "particle_count 3072" && std::string(text) != "particle_count 0";
        // Has to be an ASSERT, since the first line is indexed right after it.
        ASSERT_EQ(warnings.lines().size(), clamped ? 1u : 0u) << text;
        if (clamped) {
            EXPECT_NE(warnings.lines()[0].find("warning: particle system s: particle_count"), std::string::npos);
        }
    }
}

TEST(particle_system_def, hostile_numbers_stay_numbers_the_emitter_can_live_with)
{
    // A pair for length and a string for particle_count are not numbers, so both take the default
    // 1. Numbers too large for an int32 become INT32_MIN whatever their sign, which is why 1e40
    // gives the same frame as -1e40. Frame values are not clamped, so the drawing code has to cope
    // with them.
    const auto def = read_one("length (1, 2) particle_count \"many\" frames 1e40 texture (-1e40, 1e40)");
    EXPECT_EQ(def->m_timing->m_length, 1.0f);
    EXPECT_EQ(def->m_timing->m_particle_count, 1);
    EXPECT_EQ(def->m_material->m_frames, INT32_MIN);
    EXPECT_EQ(def->m_look->m_frames, (std::array<std::int32_t, 2>{INT32_MIN, INT32_MIN}));
}

TEST(particle_system_def, a_file_gives_its_systems_in_key_order_and_at_most_fourteen)
{
    // _hidden is skipped although it is a block, and n because it is a plain value. The result
    // follows key order, so a comes before b.
    const props::composite small = parse_sp("b { } _hidden { } a { length 2 } n 5");
    const particle_system_list two = read_particle_systems(small, L"small.sp");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0]->m_name, L"a");
    EXPECT_EQ(two[0]->m_timing->m_length, 2.0f);
    EXPECT_EQ(two[1]->m_name, L"b");

    std::string text;
    // Sixteen systems, s10 to s25. Two-digit numbers keep key order equal to numeric order, since
    // s9 would sort after s10.
    for (int i = 10; i < 26; ++i)
        text += "s" + std::to_string(i) + " { } ";
    testing::channel_log errors({"error"});
    const particle_system_list fourteen = read_particle_systems(parse_sp(text), L"big.sp");
    ASSERT_EQ(fourteen.size(), 14u);
    // The first fourteen keys are s10 to s23. Each system beyond them gets an error line of its
    // own, and the ones already read are kept.
    EXPECT_EQ(fourteen.back()->m_name, L"s23");
    EXPECT_EQ(errors.lines(), (std::vector<std::string>{"error: particle file big.sp: more than 14 systems, s24 left out\n",
                                                        "error: particle file big.sp: more than 14 systems, s25 left out\n"}));
}

}  // namespace
}  // namespace vask
