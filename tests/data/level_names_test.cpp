// The levels, all 80 of the campaign and the two menu scenes: every brick's type,
// model, material and texture, and every surrounding's model, material and texture,
// resolve without a fallback.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/props_parser.h"
#include "engine/core/string_convert.h"
#include "game/world/arena_desc.h"
#include "game/world/brick.h"
#include "tests/data/data_check_fixture.h"
#include "tests/data/data_names.h"

namespace vask {
namespace {

class level_names_test : public testing::data_check_fixture {};

TEST_F(level_names_test, every_name_of_every_level_resolves)
{
    const std::unique_ptr<props::composite> bricks = props::load_stream(L"config/brick_config.sp");
    ASSERT_NE(bricks, nullptr);
    brick_type_map types;
    load_brick_config(*bricks, types);

    // Each name once: the caches would hand a second look the same answer.
    std::set<std::wstring> meshes, skins, materials, textures;
    std::size_t brick_count = 0;
    for (const std::wstring& path : data_check::level_paths()) {
        SCOPED_TRACE(narrow(path));
        arena_desc level;
        ASSERT_TRUE(load_arena_desc_file(level, path));
        for (const brick_desc& b : level.m_bricks) {
            const auto type = types.find(b.m_class_name);
            ASSERT_NE(type, types.end()) << narrow(b.m_class_name);
            (type->second->m_animated ? skins : meshes).insert(L"brick/" + b.m_mesh_name);
            materials.insert(b.m_material_name);
            textures.insert(b.m_texture_name);
            ++brick_count;
        }
        for (const object_desc& o : level.m_objects) {
            if (o.m_kind == 2 || o.m_kind == 5 || o.m_kind == 7) {
                meshes.insert(o.m_mesh_name);
                materials.insert(o.m_material_name);
                textures.insert(o.m_texture_name);
            }
        }
    }
    EXPECT_GT(brick_count, 2000u);
    EXPECT_GT(textures.size(), 40u);
    for (const std::wstring& m : meshes)
        EXPECT_TRUE(mesh_ok(m)) << narrow(m);
    for (const std::wstring& m : skins)
        EXPECT_TRUE(skin_ok(m)) << narrow(m);
    for (const std::wstring& m : materials)
        EXPECT_TRUE(material_ok(m)) << narrow(m);
    for (const std::wstring& t : textures)
        EXPECT_TRUE(texture_ok(t)) << narrow(t);
}

}  // namespace
}  // namespace vask
