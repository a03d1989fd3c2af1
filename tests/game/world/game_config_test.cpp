/*
 * Drives the config readers over small fixture files, and then over the shipped files, and
 * compares the records they return and the report lines they write. A test first registers a
 * stream opener for a folder; the loaders open their files through it, parse them into sections
 * and fill one record per section, marking each key USED, DEFAULT or GARBAGE in an optional
 * report. The openers are global state, so whatever registers one also clears it before the next
 * test. The record tests build an empty section tree in memory and need no opener.
 */
#include "game/world/game_config.h"

#include "engine/core/props_parser.h"
#include "engine/core/memory_stream.h"
#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// Serves the files under root as the virtual file system would.
void serve_files_from(const std::string& root)
{
    // Dropping the earlier openers makes a second call replace the folder rather than add to it,
    // which missing_files_throw relies on after SetUp has already served the fixtures.
    vask::clear_stream_openers();
    // The opener outlives this call, so root is captured by value. Root and name are joined with
    // no separator, so root must end in a slash; it is relative to the directory the tests run in.
    vask::register_stream_opener([root](const std::wstring& name) -> vask::read_stream_ptr {
        std::ifstream file(root + vask::narrow(name), std::ios::binary);
        // A null stream stands for a file that is not there; the loaders turn it into the
        // exceptions checked in missing_files_throw.
        if (!file)
            return nullptr;
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        return std::make_unique<vask::text_stream>(name, bytes);
    });
}

std::vector<std::wstring> lines_of(const std::wstring& text)
{
    // A newline at the end of the text adds no empty last line, and empty text gives an empty
    // list, so reports can be compared whole.
    std::vector<std::wstring> lines;
    std::wistringstream in(text);
    for (std::wstring line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The report lines that start with prefix, in order.
std::vector<std::wstring> lines_starting(const std::wstring& report, const std::wstring& prefix)
{
    // The prefix is cut off: with "USED:magnet:" the line "USED:magnet:effect" gives "effect". The
    // closing colon matters, since it leaves out the root reader's own "USED:magnet" line.
    std::vector<std::wstring> result;
    for (const auto& line : lines_of(report))
        if (line.starts_with(prefix))
            result.push_back(line.substr(prefix.size()));
    return result;
}

template <class Load>
void expect_load_error(Load load, const char* message)
{
    // A load that returns normally is reported as a failure instead of passing unnoticed. Only
    // std::runtime_error is caught here; an exception of an unrelated type leaves the function and
    // fails the test through the framework.
    try {
        load();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const std::runtime_error& e) {
        // Compares the characters of the two messages, not their addresses.
        EXPECT_STREQ(e.what(), message);
    }
}

// Serves the fixture folder for each test and removes the opener afterwards, so that no test reads
// through an opener left by another.
class game_config : public testing::Test {
protected:
    void SetUp() override { serve_files_from("fixtures/"); }
    void TearDown() override { vask::clear_stream_openers(); }
};

// The values a carrier has when its section supplies nothing. The numbers are compared exactly,
// which works because they are short literals taken over without arithmetic. A changed default in
// the record has to be changed here too.
void expect_default_carrier(const bonus_carrier_config& c)
{
    EXPECT_EQ(c.m_speed, 6.0f);
    EXPECT_EQ(c.m_radius, 0.8f);
    EXPECT_EQ(c.m_score, 1);
    EXPECT_EQ(c.m_count, 1);
    EXPECT_EQ(c.m_accel, 0.0f);
    EXPECT_EQ(c.m_opacity, 0.5f);
    EXPECT_TRUE(c.m_use_hit_velocity);
    EXPECT_FALSE(c.m_alpha_blend);
    EXPECT_FALSE(c.m_difficulty_affected);
    EXPECT_EQ(c.m_effect_offset, (d3dx::vector3{0, 0, 0}));
    EXPECT_EQ(c.m_effect_orient.w, 1.0f);
    for (const std::wstring* text : {&c.m_effect, &c.m_skin_mesh, &c.m_texture, &c.m_attach_mesh, &c.m_attach_tex_0,
                                     &c.m_pick_up_sound, &c.m_spawn_sound, &c.m_skin_material, &c.m_attach_material,
                                     &c.m_name, &c.m_hud_format})
        EXPECT_TRUE(text->empty());
}

}  // namespace

TEST_F(game_config, arena_config_loads_and_reads_no_key)
{
    std::wostringstream report;
    const auto root = read_arena_config(&report);
    ASSERT_TRUE(root);
    // Comparing the whole report also proves that no USED or DEFAULT line was written: the reader
    // asks for no key, so both keys of the file are left over as garbage.
    EXPECT_EQ(lines_of(report.str()), (std::vector<std::wstring>{L"GARBAGE:floor_tiles", L"GARBAGE:version"}));
}

TEST_F(game_config, missing_files_throw)
{
    // Replaces the folder set in SetUp with one where the opener finds no file, so that each
    // loader meets a null stream.
    serve_files_from("fixtures/none/");
    expect_load_error([] { read_arena_config(); }, "Unable to load arena config");
    expect_load_error([] { load_bonus_carrier_configs(); }, "Unable to load bonus_carrier config");
    expect_load_error([] { load_projectile_configs(); }, "Unable to load projectile_config");
}

// The value expected of each field differs from its default in expect_default_carrier, so a key
// that was skipped or stored in the wrong field would show.
TEST_F(game_config, carrier_section_reads_every_key)
{
    const bonus_carrier_configs configs = load_bonus_carrier_configs();
    const bonus_carrier_config& c = configs[0];
    EXPECT_EQ(c.m_effect, L"magnet_glow");
    EXPECT_EQ(c.m_effect_offset, (d3dx::vector3{1, 2.5f, 3}));
    EXPECT_EQ(c.m_effect_orient.x, 0.0f);
    EXPECT_EQ(c.m_effect_orient.y, 0.5f);
    EXPECT_EQ(c.m_effect_orient.z, 0.0f);
    EXPECT_EQ(c.m_effect_orient.w, 0.75f);
    EXPECT_EQ(c.m_skin_mesh, L"gem/magnet");
    EXPECT_EQ(c.m_skin_material, L"skin.gem");
    EXPECT_EQ(c.m_attach_mesh, L"attach/magnet");
    EXPECT_EQ(c.m_attach_tex_0, L"attach/magnet_tex");
    EXPECT_EQ(c.m_attach_material, L"skin.attach");
    EXPECT_EQ(c.m_texture, L"tex/magnet");
    EXPECT_EQ(c.m_score, 40);
    EXPECT_EQ(c.m_count, 3);
    EXPECT_EQ(c.m_speed, 4.5f);
    EXPECT_EQ(c.m_accel, 1.25f);
    EXPECT_EQ(c.m_radius, 0.6f);
    EXPECT_FALSE(c.m_use_hit_velocity);
    EXPECT_EQ(c.m_pick_up_sound, L"sound/pick");
    EXPECT_EQ(c.m_spawn_sound, L"sound/spawn");
    EXPECT_EQ(c.m_name, L"magnet_name");
    EXPECT_EQ(c.m_hud_format, L"magnet_hud");
    EXPECT_EQ(c.m_opacity, 0.25f);
    EXPECT_TRUE(c.m_alpha_blend);
    EXPECT_TRUE(c.m_difficulty_affected);
}

// Records are indexed by bonus kind, not by the order in which sections are read: minigun is read
// second but lands at 3.
TEST_F(game_config, carrier_sections_land_at_their_bonus_kind)
{
    const bonus_carrier_configs configs = load_bonus_carrier_configs();
    EXPECT_EQ(configs[3].m_name, L"minigun_name");
    EXPECT_EQ(configs[26].m_name, L"blob2_name");
    EXPECT_TRUE(configs[1].m_name.empty()) << "the laser is no section";

    std::vector<int> kinds;
    for (const auto& s : k_bonus_sections)
        kinds.push_back(s.m_kind);
    // Once sorted, the kinds must equal their own positions. If two sections shared kind 5, the
    // second 5 would stand at position 6 and fail there.
    std::sort(kinds.begin(), kinds.end());
    for (int i = 0; i < k_bonus_kind_count; ++i)
        EXPECT_EQ(kinds[static_cast<std::size_t>(i)], i) << "every kind exactly once";
}

// A section filling the wrong kind would hand one bonus another's model and score.
TEST(bonus_sections, each_section_fills_its_bonus_kind)
{
    // By bonus kind.
    const std::wstring by_kind[k_bonus_kind_count] = {
        L"magnet", L"laser", L"rocket", L"minigun", L"multi_balls",
        L"scale_minus", L"scale_plus", L"speed_up", L"speed_down", L"score_plus",
        L"score_minus", L"extra_life", L"next_level", L"explosive_ball", L"acid_ball",
        L"no_explosive_ball", L"no_acid_ball", L"crazy_balls", L"lightning", L"score_magnet",
        L"bat_freeze", L"guard_band", L"small_ball", L"big_ball", L"score_blob0",
        L"score_blob1", L"score_blob2"};
    // The order of the section table, which differs from the order of kinds above. Both lists must
    // be updated when a bonus is added.
    const std::vector<std::wstring> reading_order = {
        L"magnet", L"minigun", L"laser", L"rocket", L"multi_balls",
        L"scale_plus", L"scale_minus", L"score_plus", L"score_minus", L"speed_up",
        L"speed_down", L"score_blob0", L"score_blob1", L"score_blob2", L"explosive_ball",
        L"acid_ball", L"no_explosive_ball", L"no_acid_ball", L"crazy_balls", L"lightning",
        L"score_magnet", L"bat_freeze", L"extra_life", L"next_level", L"guard_band",
        L"small_ball", L"big_ball"};
    std::vector<std::wstring> names;
    for (const bonus_section& s : k_bonus_sections) {
        names.emplace_back(s.m_name);
        // These two are fatal so that a kind out of range ends the test before it is used as an
        // index into by_kind.
        ASSERT_GE(s.m_kind, 0);
        ASSERT_LT(s.m_kind, k_bonus_kind_count);
        EXPECT_EQ(by_kind[s.m_kind], s.m_name) << "kind " << s.m_kind;
    }
    // Comparing the full lists also catches a section that is missing, extra or repeated, which
    // the lookup by kind alone would let through.
    EXPECT_EQ(names, reading_order);
}

// A section that is absent and one whose key holds a plain number end the same way: the load goes
// on and the record keeps its defaults.
TEST_F(game_config, missing_and_malformed_sections_give_defaults)
{
    const bonus_carrier_configs configs = load_bonus_carrier_configs();
    expect_default_carrier(configs[21]);  // guard_band: no section
    expect_default_carrier(configs[1]);   // laser: a number, not a section
}

// The record's own initial values are the defaults; what a record held before is
// not one of them.
TEST(game_config_records, a_reused_record_reads_a_missing_section_as_defaults)
{
    // With an empty root every section lookup misses, so read_section has to reset the record
    // itself. The stale values below all differ from the defaults, so any that survived would be
    // seen.
    const vask::props::composite root;
    vask::props::reader parent(root, nullptr);
    bonus_carrier_config carrier;
    carrier.m_speed = 99.0f;
    carrier.m_name = L"stale";
    carrier.m_effect_orient = {1.0f, 2.0f, 3.0f, 4.0f};
    read_section(parent, root, L"magnet", carrier);
    expect_default_carrier(carrier);

    projectile_config shot;
    shot.m_size = {7.0f, 7.0f};
    shot.m_lifetime = 3.0f;
    read_section(parent, root, L"minigun", shot);
    EXPECT_EQ(shot.m_size, (d3dx::vector2{1.0f, 10.0f}));
    EXPECT_EQ(shot.m_lifetime, -1.0f);
}

// The fixture gives score_plus values of the wrong kind or length. Each key is judged by itself:
// one that cannot be converted falls back without affecting its neighbours.
TEST_F(game_config, carrier_keys_convert_or_fall_back)
{
    const bonus_carrier_configs configs = load_bonus_carrier_configs();
    const bonus_carrier_config& c = configs[9];  // score_plus
    EXPECT_EQ(c.m_score, 12);
    // Counts are not clamped, so a negative one comes through.
    EXPECT_EQ(c.m_count, -3);
    EXPECT_EQ(c.m_speed, 7.0f);
    EXPECT_FALSE(c.m_use_hit_velocity) << "0.5 truncates to 0";
    EXPECT_TRUE(c.m_alpha_blend);
    EXPECT_TRUE(c.m_name.empty()) << "a number is no wide string";
    EXPECT_EQ(c.m_effect_offset, (d3dx::vector3{0, 0, 0})) << "two numbers are too few";
    EXPECT_EQ(c.m_effect_orient.x, 1.0f);
    EXPECT_EQ(c.m_effect_orient.w, 4.0f) << "extra numbers are ignored";
    EXPECT_EQ(c.m_radius, 0.8f);
}

TEST_F(game_config, carrier_keys_are_read_in_order_under_their_section)
{
    std::wostringstream report;
    load_bonus_carrier_configs(&report);
    // The order is part of the check: it is the order in which the reader asks for the keys,
    // whatever their order in the file.
    EXPECT_EQ(lines_starting(report.str(), L"USED:magnet:"),
              (std::vector<std::wstring>{L"effect",       L"effect_offset",   L"effect_orient",   L"skin_mesh",
                                         L"skin_material", L"attach_mesh",    L"attach_tex_0",    L"attach_material",
                                         L"texture",      L"score",           L"count",           L"speed",
                                         L"accel",        L"radius",          L"use_hit_velocity", L"pick_up_sound",
                                         L"spawn_sound",  L"name",            L"hud_format",      L"opacity",
                                         L"alpha_blend",  L"difficulty_affected"}));
    // Equals the number of keys listed above. A missing section still has each of its keys asked
    // for, and each one is noted as defaulted.
    EXPECT_EQ(lines_starting(report.str(), L"DEFAULT:guard_band:").size(), 22u);
    // The root reader notes each section as read or defaulted.
    const auto lines = lines_of(report.str());
    EXPECT_THAT(lines, testing::Contains(L"USED:magnet"));
    EXPECT_THAT(lines, testing::Contains(L"DEFAULT:guard_band"));
    // The laser key is there but holds a number. It is therefore noted twice: defaulted, because
    // no section could be read, and garbage, because nothing used the value.
    EXPECT_THAT(lines, testing::Contains(L"DEFAULT:laser"));
    EXPECT_THAT(lines, testing::Contains(L"GARBAGE:laser"));
    EXPECT_THAT(lines, testing::Not(testing::Contains(L"GARBAGE:magnet")));
    // A key that is present but unusable counts as defaulted, as effect_offset and name show. Of
    // the 22 keys 16 are listed; the other six were converted, among them use_hit_velocity, whose
    // 0.5 became false, and effect_orient, whose extra numbers do no harm.
    EXPECT_THAT(lines_starting(report.str(), L"DEFAULT:score_plus:"),
                testing::ElementsAre(L"effect", L"effect_offset", L"skin_mesh", L"skin_material", L"attach_mesh",
                                     L"attach_tex_0", L"attach_material", L"texture", L"accel", L"radius",
                                     L"pick_up_sound", L"spawn_sound", L"name", L"hud_format", L"opacity",
                                     L"difficulty_affected"));
}

// Projectiles have their own index, unrelated to bonus kinds: minigun 0, rocket 1, laser 2. The
// three cover a section with every key set, one set in part, and one that falls back throughout.
TEST_F(game_config, projectile_sections)
{
    std::wostringstream report;
    const projectile_configs configs = load_projectile_configs(&report);

    const projectile_config& minigun = configs[0];
    EXPECT_EQ(minigun.m_geom_type, 0);
    EXPECT_EQ(minigun.m_radius, 0.1f);
    EXPECT_EQ(minigun.m_lifetime, 8.5f);
    EXPECT_EQ(minigun.m_speed, 30.0f);
    EXPECT_EQ(minigun.m_damage, 2);
    EXPECT_EQ(minigun.m_strength, 3);
    EXPECT_EQ(minigun.m_size, (d3dx::vector2{0.5f, 2}));
    EXPECT_EQ(minigun.m_autofire_interval, 150);
    EXPECT_TRUE(minigun.autofires());
    EXPECT_EQ(minigun.m_ammo, 60);
    EXPECT_EQ(minigun.m_effect_offset, (d3dx::vector3{0, 1, 0}));
    EXPECT_EQ(minigun.m_effect_orient.z, 1.0f);
    EXPECT_EQ(minigun.m_effect_orient.w, 0.0f);
    EXPECT_EQ(minigun.m_mesh, L"shot/mesh");
    EXPECT_EQ(minigun.m_texture, L"shot/tex");
    EXPECT_EQ(minigun.m_effect, L"shot_fx");
    EXPECT_EQ(minigun.m_stay_effect, L"shot_stay");
    EXPECT_EQ(minigun.m_material, L"shot.mat");
    EXPECT_EQ(minigun.m_shoot_sound, L"sound/shot");
    EXPECT_EQ(lines_starting(report.str(), L"USED:minigun:"),
              (std::vector<std::wstring>{L"geom_type", L"radius", L"lifetime", L"speed", L"damage", L"strength",
                                         L"size", L"autofire_interval", L"ammo", L"effect_offset", L"effect_orient",
                                         L"mesh", L"texture", L"effect", L"stay_effect", L"material",
                                         L"shoot_sound"}));

    const projectile_config& rocket = configs[1];
    EXPECT_EQ(rocket.m_size, (d3dx::vector2{1.0f, 10.0f})) << "a single number keeps the default";
    EXPECT_FALSE(rocket.autofires());
    // The default is 1, as the laser shows below, so -1 must have come from the file.
    EXPECT_EQ(rocket.m_ammo, -1);

    const projectile_config& laser = configs[2];
    EXPECT_EQ(laser.m_geom_type, 0);
    EXPECT_EQ(laser.m_radius, 0.5f);
    EXPECT_EQ(laser.m_lifetime, -1.0f);
    EXPECT_EQ(laser.m_speed, 1.0f);
    EXPECT_EQ(laser.m_damage, 1);
    EXPECT_EQ(laser.m_strength, 1);
    EXPECT_EQ(laser.m_ammo, 1);
    EXPECT_FALSE(laser.autofires());
    EXPECT_TRUE(laser.m_mesh.empty());
    // All seventeen keys fall back, the same number as in the minigun list above, so the values
    // just checked are the record's defaults.
    EXPECT_EQ(lines_starting(report.str(), L"DEFAULT:laser:").size(), 17u);
}

// The files the game ships set every key of every section.
TEST(shipped_config, sets_every_key)
{
    // Goes up from the test directory to the real config folder. This suite has no fixture class,
    // so each test registers and clears the opener itself.
    serve_files_from("../../../");
    ASSERT_TRUE(read_arena_config());
    // Both loads write to one report, so the single check for DEFAULT lines below covers carriers
    // and projectiles together.
    std::wostringstream report;
    const bonus_carrier_configs carriers = load_bonus_carrier_configs(&report);
    const projectile_configs projectiles = load_projectile_configs(&report);
    vask::clear_stream_openers();

    // The short prefix matches whole sections as well as single keys. Comparing with an empty
    // list, instead of testing for emptiness, makes a failure print the names that are missing.
    EXPECT_EQ(lines_starting(report.str(), L"DEFAULT:"), std::vector<std::wstring>{});
    // A key may be set and still be useless, so the values are looked at too: a name is needed,
    // and speed and radius must be above zero.
    for (const auto& c : carriers) {
        EXPECT_FALSE(c.m_name.empty());
        EXPECT_GT(c.m_speed, 0.0f);
        EXPECT_GT(c.m_radius, 0.0f);
    }
    EXPECT_TRUE(carriers[24].m_use_hit_velocity) << "score blobs fly off the way the ball hit";
    EXPECT_TRUE(projectiles[0].autofires());
    EXPECT_FALSE(projectiles[1].autofires());
    EXPECT_FALSE(projectiles[2].autofires());
}

// Every text the shipped carriers name is in the shipped language file, with the
// difficulty suffixes where the kind asks for them.
TEST(shipped_config, carrier_texts_are_in_the_language_file)
{
    serve_files_from("../../../");
    const bonus_carrier_configs carriers = load_bonus_carrier_configs(nullptr);
    const std::unique_ptr<vask::props::composite> lang = vask::props::load_stream(L"config/lang.sp");
    // Cleared only after both files are loaded, yet before the fatal check below, which would
    // otherwise leave the test with the opener still registered.
    vask::clear_stream_openers();
    ASSERT_TRUE(lang);

    std::vector<std::wstring> keys;
    for (const auto& c : carriers) {
        // A name affected by difficulty is looked up only with its suffixes: "x" needs "x_0",
        // "x_1" and "x_2", and "x" alone is not required. The HUD format below is optional and
        // takes no suffix.
        if (c.m_difficulty_affected) {
            for (const wchar_t* suffix : {L"_0", L"_1", L"_2"})
                keys.push_back(c.m_name + suffix);
        } else {
            keys.push_back(c.m_name);
        }
        if (!c.m_hud_format.empty())
            keys.push_back(c.m_hud_format);
    }
    for (const std::wstring& key : keys) {
        const auto text = lang->find(key);
        // The test for end() must come first, since text is dereferenced after it. A key that
        // exists but holds something other than a wide string fails as well.
        EXPECT_TRUE(text != lang->end() && text->second.kind() == vask::props::value_kind::k_wstring)
            << vask::narrow(key);
    }
}
