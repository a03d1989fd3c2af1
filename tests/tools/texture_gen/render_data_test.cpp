// The effects, textures, materials and preload list of the game, loaded through the
// engine's own loaders on the null device over the folders the game mounts: every
// name resolves to its file, and nothing falls back to err_effect or err_texture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/open_stream.h"
#include "engine/core/props_parser.h"
#include "engine/core/string_convert.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/material.h"
#include "engine/render/resource_list.h"
#include "engine/render/resource_manager.h"
#include "tests/engine/render/channel_log.h"
#include "tests/engine/render/null_device_fixture.h"
#include "tests/support/run_folder_resources.h"
#include "tools/texture_gen/textures.h"

namespace vask {
namespace {

namespace fs = std::filesystem;
using strings = std::vector<std::string>;

// Selects which typed getter of the effect has_parameter() tries.
enum class kind { k_float, k_int, k_bool, k_vector, k_matrix, k_texture };

// The name is a borrowed pointer. Some callers pass c_str() of a material's string, which stays
// alive for the length of the call.
struct parameter {
    const char* m_name;
    kind m_kind;
};

// Whether the effect has a parameter of that name that reads back as that kind.
bool has_parameter(d3dx::effect& effect, const parameter& p)
{
    // The value that is read is thrown away; whether the getter succeeds is the whole answer. That
    // covers a missing name and a getter that refuses the parameter's type.
    switch (p.m_kind) {
    case kind::k_float: {
        float f = 0.0f;
        return d3d9::succeeded(effect.get_float(p.m_name, &f));
    }
    case kind::k_int: {
        std::int32_t i = 0;
        return d3d9::succeeded(effect.get_int(p.m_name, &i));
    }
    case kind::k_bool: {
        bool b = false;
        return d3d9::succeeded(effect.get_bool(p.m_name, &b));
    }
    case kind::k_vector: {
        d3dx::vector4 v{};
        return d3d9::succeeded(effect.get_vector(p.m_name, &v));
    }
    case kind::k_matrix: {
        d3dx::matrix m{};
        return d3d9::succeeded(effect.get_matrix(p.m_name, &m));
    }
    case kind::k_texture: {
        d3d9::base_texture* t = nullptr;
        const bool found = d3d9::succeeded(effect.get_texture(p.m_name, &t));
        // The getter hands out a reference of its own, which must be given back. A parameter with
        // no texture set gives null and still counts as found, which is why the result is taken
        // from the return code and not from the pointer.
        if (t)
            t->release();
        return found;
    }
    }
    return false;
}

// Log lines that tell of a fallback or a failed load.
strings failures(const strings& lines)
{
    strings out;
    for (const std::string& line : lines) {
        // Most of the marks may stand anywhere in the line, but "warning: " counts only at the
        // start: rfind() with position 0 can match nowhere else. The order of the lines is kept,
        // so a failed comparison prints them as they were logged.
        if (line.find("Failed") != std::string::npos || line.find("err_") != std::string::npos ||
            line.find("Not found") != std::string::npos || line.find("error: ") != std::string::npos ||
            line.rfind("warning: ", 0) == 0)
            out.push_back(line);
    }
    return out;
}

// Gives each test a fresh resource manager over the mounted run folder, so nothing cached by one
// test can hide a failed load in another.
class render_data_test : public testing::null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        // The mount has to be in place before the resource manager is made and asked for files.
        ASSERT_TRUE(test_support::mount_run_folder(k_run, "render_data_tests"));
        m_resources = test_support::make_run_folder_resource_manager(make_device(), k_run);
    }
    void TearDown() override
    {
        // The caches hold objects of the device, so they go first; then the opener, then the file
        // system behind it, and the device last.
        m_resources.reset();
        clear_stream_openers();
        vfs::deinit();
        null_device_fixture::TearDown();
    }

    // The built-in fallbacks, made by asking for names that do not exist.
    d3dx::effect* err_effect() { return m_resources->m_effect_cache->get(L"no such effect", 0)->m_object; }
    // Like its two neighbours, this returns a borrowed pointer that the cache keeps alive. Tests
    // compare loaded objects with it by address.
    d3d9::texture* err_texture() { return m_resources->m_texture_cache->get(L"no such texture", 0)->m_object; }
    d3d9::cube_texture* err_cube() { return m_resources->m_cube_texture_cache->get(L"no such cube", 0)->m_object; }

    const std::string k_run = QUILLENT_RUN_DIR;
    std::unique_ptr<resource_manager> m_resources;
};

// The techniques are those looked up by name. An empty list does not mean that none is checked,
// since the test validates each technique the effect reports.
struct effect_case {
    const char* m_name;
    std::vector<const char*> m_techniques;
    std::vector<parameter> m_parameters;
};

// What the draw code asks of each effect, by name.
const std::vector<effect_case>& effect_cases()
{
    using enum kind;
    // Parameters that several effects have in common are written once here and copied into the
    // cases.
    const parameter world{"matrix_world", k_matrix};
    const parameter view{"matrix_view", k_matrix};
    const parameter projection{"matrix_projection", k_matrix};
    const parameter tex1{"matrix_tex1", k_matrix};
    const parameter tex0{"tex_0", k_texture};
    const parameter spec_enable{"spec_enable", k_bool};
    const parameter spec_power{"spec_power", k_float};
    const parameter spec_material{"spec_material", k_vector};
    const parameter mesh_alpha{"mesh_alpha", k_float};
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls share the same table.
    static const std::vector<effect_case> cases{
        {"shared", {}, {view, projection, tex1, {"light_direction", k_vector}, {"light_colour", k_vector},
                        {"ambient_colour", k_vector}}},
        {"__error", {"t0"}, {world, view, projection}},
        {"igui", {"only_texture", "only_color", "t_write_z"},
         {{"screen_params", k_vector}, {"g_color0", k_vector}, {"z_value", k_float}, tex0}},
        {"p1", {},
         {{"matrix_view_projection", k_matrix}, {"matrix_orient_particle", k_matrix}, tex0,
          {"vs_render_type", k_int}, {"blend_op", k_int}}},
        {"vis_debug", {}, {world, view, projection}},
        {"mesh", {"transparent"}, {world, view, projection, tex1, tex0, mesh_alpha, spec_enable, spec_power,
                                   spec_material}},
        {"brick", {"transparent_brick"}, {world, view, projection, tex1, tex0, mesh_alpha, spec_enable, spec_power,
                                          spec_material}},
        {"skin_mesh", {"transparent"}, {view, projection, tex1, tex0, {"weight_count", k_int},
                                        {"skin_mesh_alpha", k_float}, spec_enable, spec_power, spec_material}},
        {"surround", {}, {world, view, projection, tex0, mesh_alpha}},
        {"surround_alpha", {}, {world, view, projection, tex0, mesh_alpha}},
        {"surround_add", {}, {world, view, projection, tex0, mesh_alpha}},
        {"surround_shadow", {}, {world, view, projection, tex0, mesh_alpha}},
    };
    return cases;
}

TEST_F(render_data_test, every_effect_compiles_with_its_techniques_and_parameters)
{
    // Collects the stems of the effect files, so brick.fx becomes brick. Comparing the two sets
    // works both ways: a new file without a case fails, and so does a case whose file is gone.
    std::set<std::string> on_disk;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(QUILLENT_SOURCE_DIR) / "shader")) {
        if (e.path().extension() == ".fx")
            on_disk.insert(e.path().stem().string());
    }
    std::set<std::string> checked;
    for (const effect_case& c : effect_cases())
        checked.insert(c.m_name);
    EXPECT_EQ(on_disk, checked) << "every effect file has its case here";

    // Taken before the log below starts to listen. Asking for a missing effect is a failure on
    // purpose, and its lines would otherwise be counted against the first case.
    d3dx::effect* fallback = err_effect();
    for (const effect_case& c : effect_cases()) {
        SCOPED_TRACE(c.m_name);
        // A new log for each effect ties the failure lines to the name in the trace.
        testing::channel_log log({"error", "resource"});
        d3dx::effect* effect = m_resources->m_effect_cache->get(widen(c.m_name), 0)->m_object;
        ASSERT_NE(effect, nullptr);
        EXPECT_NE(effect, fallback);
        EXPECT_EQ(failures(log.lines()), strings{});
        for (const char* technique : c.m_techniques) {
            const d3dx::handle t = effect->get_technique_by_name(technique);
            EXPECT_NE(t, nullptr) << technique;
            // A missing technique has been reported by the line above, so it is not also validated
            // with a null handle.
            if (t) {
                EXPECT_TRUE(d3d9::succeeded(effect->validate_technique(t))) << technique;
            }
        }
        // Goes on to the techniques by index, which reaches those the case does not name.
        for (std::uint32_t i = 0; i < effect->get_technique_count(); ++i)
            EXPECT_TRUE(d3d9::succeeded(effect->validate_technique(effect->get_technique(i))))
                << effect->get_technique_name(effect->get_technique(i));
        for (const parameter& p : c.m_parameters)
            EXPECT_TRUE(has_parameter(*effect, p)) << p.m_name;
    }
}

TEST_F(render_data_test, every_texture_and_cube_texture_loads_at_its_size)
{
    // Both fallbacks are fetched ahead of the log, so that the two failed lookups leave no lines
    // in it.
    d3d9::texture* fallback = err_texture();
    d3d9::cube_texture* cube_fallback = err_cube();
    testing::channel_log log({"error", "resource"});
    for (const texture_gen::texture_recipe& recipe : texture_gen::texture_recipes()) {
        d3d9::texture* texture = m_resources->m_texture_cache->get(widen(recipe.m_name), 0)->m_object;
        ASSERT_NE(texture, nullptr) << recipe.m_name;
        EXPECT_NE(texture, fallback) << recipe.m_name;
        d3d9::surface_desc desc{};
        ASSERT_TRUE(d3d9::succeeded(texture->get_level_desc(0, desc))) << recipe.m_name;
        // Paints the picture again to learn its size, so the expected width and height come from
        // the recipe and need no table here. Level 0 of the loaded texture is the full-size one.
        const texture_gen::canvas painted = recipe.m_paint();
        EXPECT_EQ(desc.m_width, std::uint32_t(painted.width())) << recipe.m_name;
        EXPECT_EQ(desc.m_height, std::uint32_t(painted.height())) << recipe.m_name;
    }
    // Cube textures are checked for being loaded and not being the fallback; their size is not
    // compared.
    for (const texture_gen::cube_recipe& recipe : texture_gen::cube_recipes()) {
        d3d9::cube_texture* cube = m_resources->m_cube_texture_cache->get(widen(recipe.m_name), 0)->m_object;
        ASSERT_NE(cube, nullptr) << recipe.m_name;
        EXPECT_NE(cube, cube_fallback) << recipe.m_name;
    }
    // One log spans both loops, so a failure line from any texture or cube texture shows up here.
    EXPECT_EQ(failures(log.lines()), strings{});
}

// The texture names that the configuration files and the level description ask for.
std::set<std::string> texture_names_in_sources()
{
    std::set<std::string> names;
    const fs::path source = QUILLENT_SOURCE_DIR;
    // The key must come first on its line and the value must be quoted, so a line commented out at
    // its start does not match. From tex_0 "brick/red" the second group is brick/red. The raw
    // string has the delimiter re because the pattern itself contains a bracket followed by a
    // quote, which would end a plain one.
    const std::regex config_key(R"re(^\s*(texture|attach_tex_0|tex\w*)\s+"([^"]+)")re");
    for (const char* file : {"config/bonus_carriers.sp", "config/projectile_config.sp", "config/materials.sp"}) {
        std::ifstream in(source / file);
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            // One name is taken per line, as the pattern is tied to the line's start.
            if (std::regex_search(line, m, config_key))
                names.insert(m[2]);
        }
    }
    std::ifstream levels(source / "tools/level_gen/levels.txt");
    // The name must follow one of the listed keys, a colon, a comma or white space. From
    // ",surround/rock:surround/stone" both names are taken, the model as well as its texture, so
    // the test that uses this set has to leave the models out.
    const std::regex level_texture(R"((?:texture=|floor=|wall=|post=|:|,|\s)((?:brick|surround)/\w+))");
    for (std::string line; std::getline(levels, line);) {
        // Comment lines are passed over, since a name mentioned in prose after a space would
        // match.
        if (line.rfind("//", 0) == 0)
            continue;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), level_texture); it != std::sregex_iterator(); ++it)
            names.insert((*it)[1]);
    }
    return names;
}

TEST(render_data_names, the_textures_that_configuration_and_levels_name_are_made)
{
    std::set<std::string> made;
    // The insertion reports false when the name is already there, which catches two recipes that
    // would write the same texture.
    for (const texture_gen::texture_recipe& recipe : texture_gen::texture_recipes())
        EXPECT_TRUE(made.insert(recipe.m_name).second) << "made twice: " << recipe.m_name;
    // The models of the surroundings are named like textures; only textures count here.
    const std::set<std::string> models = {"surround/tree", "surround/rock", "surround/column", "surround/crystal",
                                          "surround/lamp", "surround/floor", "surround/post", "surround/wall_tile"};
    const std::set<std::string> asked = texture_names_in_sources();
    // Guards the loop below: if a file moved or a pattern stopped matching, there would be few
    // names left to check and the test would pass for no good reason.
    EXPECT_GT(asked.size(), 60u);
    for (const std::string& name : asked) {
        if (!models.contains(name)) {
            EXPECT_TRUE(made.contains(name)) << name;
        }
    }
    // These are asked for outright, whether or not the patterns above find them in a file.
    for (const char* name : {"logo/loadingScreen", "cgui/caret", "cgui/col_cursor", "cgui/black", "white", "bat",
                             "powerup/magnet", "default", "surround/block_shadow", "trophy/gold"})
        EXPECT_TRUE(made.contains(name)) << name;
}

TEST_F(render_data_test, every_material_resolves_its_effect_textures_and_constants)
{
    // The manager gets plain pointers to the caches. As a local it is destroyed at the end of the
    // test body, before TearDown() resets the resource manager that owns them.
    material_manager materials({m_resources->m_texture_cache.get(), m_resources->m_cube_texture_cache.get(),
                                m_resources->m_effect_cache.get()});
    // The three fallbacks are fetched before the log is opened, for the same reason as in the
    // tests above.
    d3dx::effect* fallback = err_effect();
    d3d9::texture* texture_fallback = err_texture();
    d3d9::cube_texture* cube_fallback = err_cube();
    // Listens to the warning channel too, so complaints made while the configuration is parsed are
    // seen by failures().
    testing::channel_log log({"error", "warning", "resource"});
    const std::unique_ptr<props::composite> config = props::load_stream(L"config/materials.sp");
    ASSERT_NE(config, nullptr);
    materials.parse_config(*config);
    EXPECT_EQ(failures(log.lines()), strings{});

    for (const char* name : {"brick.solid", "brick.metal", "brick.glass", "skin.brick", "surrounding.solid",
                             "surrounding.shadow", "surrounding.alpha", "surrounding.add", "ball.shadow", "ball.gloss",
                             "skin.skin_tex0", "skin.bonus_carrier", "skin.power_up", "projectile.shot",
                             "projectile.laser", "projectile.rocket"}) {
        SCOPED_TRACE(name);
        const material* m = materials.get(widen(name));
        // A name the configuration does not define is recognised by its coming back as the default
        // material. Stopping here avoids checking the default's constants under the wrong name.
        ASSERT_NE(m, materials.get(L"__default")) << "defined";
        d3dx::effect* effect = m->m_effect->m_object;
        ASSERT_NE(effect, fallback);
        // Each constant and texture reaches a parameter of its effect.
        for (const auto& p : m->m_floats)
            EXPECT_TRUE(has_parameter(*effect, {p.m_name.c_str(), kind::k_float})) << p.m_name;
        for (const auto& p : m->m_vectors)
            EXPECT_TRUE(has_parameter(*effect, {p.m_name.c_str(), kind::k_vector})) << p.m_name;
        for (const auto& p : m->m_ints)
            EXPECT_TRUE(has_parameter(*effect, {p.m_name.c_str(), kind::k_int})) << p.m_name;
        for (const auto& p : m->m_bools)
            EXPECT_TRUE(has_parameter(*effect, {p.m_name.c_str(), kind::k_bool})) << p.m_name;
        // A texture has to pass two checks: its name must be a parameter of the effect, and its
        // value must not be the fallback, which would mean that the name is right but the picture
        // did not load.
        for (const auto& p : m->m_textures) {
            EXPECT_TRUE(has_parameter(*effect, {p.m_name.c_str(), kind::k_texture})) << p.m_name;
            EXPECT_NE(p.m_value->m_object, texture_fallback) << p.m_name;
        }
        // Cube textures go through the same texture kind, because the getter returns the base type
        // that both sorts share.
        for (const auto& p : m->m_cube_textures) {
            EXPECT_TRUE(has_parameter(*effect, {p.m_name.c_str(), kind::k_texture})) << p.m_name;
            EXPECT_NE(p.m_value->m_object, cube_fallback) << p.m_name;
        }
    }
    EXPECT_NE(materials.get(L"__default")->m_effect->m_object, fallback) << "\"__error\" has its own file";
}

TEST_F(render_data_test, the_preload_list_parses_and_every_entry_loads)
{
    testing::channel_log log({"error", "resource"});
    resource_list list;
    list.load(L"config/preload.txt");
    // An empty or cut-off list would make the loop below succeed without loading much, so its
    // length is checked first.
    ASSERT_GT(list.size(), 20u);
    // Looked at once after parsing and again after loading, so a failure tells which of the two
    // steps caused it. The log is not emptied in between.
    EXPECT_EQ(failures(log.lines()), strings{});
    // Sounds need a sound device and particle files the particle manager: the data
    // check resolves both.
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The first character of an entry is kept as its number, so it can be compared with a
        // letter.
        if (list[i].m_id != 's' && list[i].m_id != 'p')
            list.preload_entry(*m_resources, i);
    }
    EXPECT_EQ(failures(log.lines()), strings{});
    // Counts the entries by kind; a new key starts at 0 before it is raised. Filling the map
    // inside a lambda lets the result be const.
    const std::map<std::int32_t, int> ids = [&] {
        std::map<std::int32_t, int> counts;
        for (const resource_list_entry& e : list.entries())
            ++counts[e.m_id];
        return counts;
    }();
    // The lookup by at() throws when a kind does not occur, so a missing kind fails the test and
    // is not taken for a count of 0. The sound and particle entries skipped above are still
    // counted here.
    EXPECT_GT(ids.at('f'), 5);
    EXPECT_GT(ids.at('t'), 5);
    EXPECT_EQ(ids.at('c'), 1);
    EXPECT_GT(ids.at('m'), 5);
    EXPECT_GT(ids.at('k'), 2);
    EXPECT_GT(ids.at('s'), 5);
    EXPECT_GT(ids.at('p'), 20);
}

}  // namespace
}  // namespace vask
