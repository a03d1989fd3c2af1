/*
 * Checks how material descriptions are parsed and how a material is applied to its effect. Fake
 * loaders sit behind real caches and note each fetch, so the tests can tell what was loaded and in
 * which order. Effects are recording objects that list the calls made on them, which shows the
 * order of constants and textures. Configuration text goes through the property parser first, then
 * to the manager, and the resulting materials point at entries of the fixture's caches.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "channel_log.h"
#include "engine/core/props_parser.h"
#include "engine/core/string_convert.h"
#include "engine/render/device_resource_caches.h"
#include "engine/render/material.h"
#include "null_device_fixture.h"
#include "recording_effect.h"

namespace vask {
namespace {

using strings = std::vector<std::string>;
using testing::channel_log;
using testing::recording_effect;

struct effect_loader_fake : resource_loader<d3dx::effect> {
    d3dx::effect* load(const std::wstring& name, std::int32_t parameter) override
    {
        // The note has the form name|parameter, for example "mesh|0". A cached name is not loaded
        // again, so it shows up once.
        m_loads.push_back(narrow(name) + "|" + std::to_string(parameter));
        return new recording_effect;
    }
    strings m_loads;
};

template <class Texture>
struct texture_loader_fake : resource_loader<Texture> {
    // Keeps the address of the fixture's device pointer, not its value. The loaders are built with
    // the fixture, before SetUp makes the device, and the pointer is read only when a texture is
    // loaded.
    explicit texture_loader_fake(d3d9::device*& device) : m_device(&device) {}
    Texture* load(const std::wstring& name, std::int32_t parameter) override
    {
        m_loads.push_back(narrow(name) + "|" + std::to_string(parameter));
        Texture* made = nullptr;
        // Has to be decided at compile time, because each create call accepts a pointer to its own
        // texture type only.
        if constexpr (std::is_same_v<Texture, d3d9::texture>)
            (*m_device)->create_texture(1, 1, 1, 0, d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed, &made);
        else
            (*m_device)->create_cube_texture(1, 1, 0, d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed, &made);
        return made;
    }
    d3d9::device** m_device;
    strings m_loads;
};

class material_test : public testing::null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        make_device();
    }

    // The text must parse without errors; if it does not, the test is marked as failed and the
    // parser's messages are shown.
    props::composite parse(const std::string& text)
    {
        props::composite root;
        std::wstring errors;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        EXPECT_TRUE(props::append_from_range(bytes, bytes + text.size(), root, errors, L"materials.sp")) << narrow(errors);
        return root;
    }

    // The cast holds because every effect in these caches was made by effect_loader_fake.
    recording_effect& effect_of(const material* m) { return *static_cast<recording_effect*>(m->m_effect->m_object); }

    effect_loader_fake m_effect_loader;
    texture_loader_fake<d3d9::texture> m_texture_loader{m_d3d_device};
    texture_loader_fake<d3d9::cube_texture> m_cube_loader{m_d3d_device};
    // Destroyed before the fixture's device goes.
    std::unique_ptr<releasing_cache<d3dx::effect>> m_effects = std::make_unique<releasing_cache<d3dx::effect>>(m_effect_loader);
    std::unique_ptr<releasing_cache<d3d9::texture>> m_textures =
        std::make_unique<releasing_cache<d3d9::texture>>(m_texture_loader);
    std::unique_ptr<releasing_cache<d3d9::cube_texture>> m_cubes =
        std::make_unique<releasing_cache<d3d9::cube_texture>>(m_cube_loader);
    // Holds plain pointers to the three caches, so it is declared after them and must not be used
    // once TearDown has reset them.
    material_caches m_caches{m_textures.get(), m_cubes.get(), m_effects.get()};

    void TearDown() override
    {
        m_effects.reset();
        m_textures.reset();
        m_cubes.reset();
        null_device_fixture::TearDown();
    }
};

TEST_F(material_test, materials_are_read_by_key_rules_and_unknown_names_give_the_default)
{
    material_manager manager(m_caches);
    // Making the manager already fetches the error effect, which the default material uses.
    EXPECT_EQ(m_effect_loader.m_loads, (strings{"__error|0"}));
    material* fallback = manager.get(L"anything");
    EXPECT_EQ(fallback, manager.get(L"__default"));
    EXPECT_EQ(fallback->m_effect, m_effects->get(L"__error", 0));

    // Watches both channels at once; each line is prefixed with the name of its channel.
    channel_log log({"error", "warning"});
    manager.parse_config(parse(R"(
brick
{
    effect "mesh"
    tex_0 "brick/red"
    texture "brick/glow"
    cube_tex_env "sky"
    cube_tex "sky2"
    tex_bad 3
    shader "ignored"
    Effect "ignored too"
}
Brick { effect "mesh_b" }
_base { effect "never" }
__default { effect "never" }
plain 3
no_effect { tex_0 "x" efx_const { f_a 1 } }
)"));
    EXPECT_EQ(log.lines(), (strings{"error: Effect is not specified in material description\n",
                                    "warning: mmgr.parse_config: Invalid config of 'no_effect' material, skipping\n"}));
    // The three are the default, "Brick" and "brick". Names that begin with an underscore and
    // values that are not blocks are passed over without a message, and "no_effect" is refused
    // with two.
    EXPECT_EQ(manager.size(), 3u);
    EXPECT_EQ(manager.get(L"no_effect"), fallback);
    EXPECT_EQ(manager.get(L"_base"), fallback);
    EXPECT_EQ(manager.get(L"BRICK"), fallback) << "names are case-sensitive";
    EXPECT_NE(manager.get(L"Brick"), manager.get(L"brick"));

    const material* brick = manager.get(L"brick");
    EXPECT_EQ(brick->m_effect, m_effects->get(L"mesh", 0));
    strings names;
    // A key counts as a texture if it begins with "tex" and its value is text, so "texture" is
    // taken and "tex_bad" with the number 3 is not.
    for (const auto& t : brick->m_textures)
        names.push_back(t.m_name);
    EXPECT_EQ(names, (strings{"tex_0", "texture"})) << "both tex keys, in key order";
    EXPECT_EQ(brick->m_textures[0].m_value, m_textures->get(L"brick/red", 0));
    names.clear();
    for (const auto& t : brick->m_cube_textures)
        names.push_back(t.m_name);
    EXPECT_EQ(names, (strings{"cube_tex", "cube_tex_env"}));
    // Capitals sort before small letters, so "Brick" with "mesh_b" is read ahead of "brick" with
    // "mesh".
    EXPECT_EQ(m_effect_loader.m_loads, (strings{"__error|0", "mesh_b|0", "mesh|0"}))
        << "materials are read in name order; the skipped ones fetch nothing";
    EXPECT_EQ(m_texture_loader.m_loads, (strings{"brick/red|0", "brick/glow|0", "x|0"}))
        << "an invalid description has fetched its textures by the time it is refused";
}

TEST_F(material_test, constants_convert_by_prefix_and_apply_in_type_order)
{
    material_manager manager(m_caches);
    manager.parse_config(parse(R"(
m
{
    effect "mesh"
    tex_0 "t"
    cube_tex_env "c"
    efx_const
    {
        f_int 2
        f_real 0.25
        f_text "1"
        c_red 0x80FF0000
        c_real 1.0
        v_four (1, 2, 3.5, 4)
        v_one 5
        v_short (1, 2)
        i_count 3
        i_real 3.5
        b_half 0.5
        b_neg -1.5
        b_one 1
        b_zero 0
        b_upper "TRUE"
        b_other "yes"
        b_array (1)
        x_unknown 1
        f 1
    }
}
)"));
    material* m = manager.get(L"m");
    recording_effect& e = effect_of(m);
    // Clears what was recorded so far, so the list holds the calls of one apply.
    e.m_calls.clear();
    material::apply(m);
    // Floats come first, then vectors, integers, booleans, textures and cube textures, by key
    // within each type. Entries whose value does not suit the prefix are dropped, such as 3.5 for
    // an integer or two numbers for a vector. Booleans are always kept: numbers are truncated
    // first, so 0.5 is false and -1.5 is true, and text is true for "TRUE" but not for "yes".
    EXPECT_EQ(e.m_calls, (strings{
                             "int = float 2",
                             "real = float 0.25",
                             "red = vector 1 0 0 0.501961",
                             "four = vector 1 2 3.5 4",
                             "count = int 3",
                             "array = bool false",
                             "half = bool false",
                             "neg = bool true",
                             "one = bool true",
                             "other = bool false",
                             "upper = bool true",
                             "zero = bool false",
                             "tex_0 = texture",
                             "cube_tex_env = texture",
                         }));
    // The colour 0x80FF0000 has its alpha in the top byte, 0x80 = 128, which ends up as the fourth
    // component after red, green and blue.
    EXPECT_EQ(m->m_vectors[0].m_value[3], 128 * (1.0f / 255.0f));
    EXPECT_EQ(e.m_textures["tex_0"], m->m_textures[0].m_value->m_object);
    EXPECT_EQ(e.m_textures["cube_tex_env"], m->m_cube_textures[0].m_value->m_object);

    // Dropped textures (a lost device) are set as null.
    m->m_textures[0].m_value->m_object->release();
    // The released pointer is cleared as well, so that neither apply nor the cache goes on using
    // it.
    m->m_textures[0].m_value->m_object = nullptr;
    material::apply(m);
    EXPECT_EQ(e.m_textures["tex_0"], nullptr);
}

TEST_F(material_test, applying_nothing_is_logged)
{
    channel_log log({"error"});
    // A missing material and a material without an effect are separate cases with their own
    // messages, and neither throws.
    material::apply(nullptr);
    material empty;
    material::apply(&empty);
    EXPECT_EQ(log.lines(), (strings{"error: Null material has been tried to apply\n",
                                    "error: Null effect (in material) has been tried to apply to\n"}));
}

}  // namespace
}  // namespace vask
