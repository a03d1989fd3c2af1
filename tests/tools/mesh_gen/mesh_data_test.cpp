// Checks the models the build made with tools/mesh_gen: every name the configurations,
// the level description and the game's code ask for loads through the game's loaders
// from the virtual file system, static meshes without the error mesh and with their
// faces towards their normals, skinned models with the bones the game looks up and a
// track for every bone.

#include "engine/core/open_stream.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/com_ptr.h"
#include "engine/render/mesh_loader.h"
#include "engine/render/skin_mesh_loader.h"
#include "engine/render/skin_model.h"
#include "platform/d3d9/types.h"
#include "tests/engine/render/null_device_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

using namespace vask;

// Copies the stream buffer into a string in one go. A file that does not open gives an empty
// string and no error, so the patterns run over it find nothing; the check-list test below exists
// to notice that.
std::string file_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The quoted values of the keys in a text, empty ones left out.
std::set<std::string> values_of(const std::string& text, const std::string& key_pattern)
{
    std::set<std::string> out;
    // The key must be followed by one space or equals sign, then an optional quote, then at least
    // one name character. With the key "\\bmesh", the text mesh "projectile/rocket" yields
    // projectile/rocket, while mesh "" yields nothing because the group needs a character.
    const std::regex re(key_pattern + "[ =]\"?([A-Za-z0-9_/]+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1]);
    return out;
}

// Joins a fixed list with names found by pattern in the projectile configuration and the level
// script. The set drops duplicates, so a mesh named by both is loaded once per test.
std::set<std::string> static_names()
{
    std::set<std::string> names = {"brick/standard", "ball/ball", "misc/identity_plane", "surround/floor",
                                   "surround/wall_tile", "surround/post"};
    // An underscore counts as a word character, so the word boundary keeps keys such as skin_mesh
    // from matching here.
    for (const std::string& m : values_of(file_text(QUILLENT_CONFIG_DIR "/projectile_config.sp"), "\\bmesh"))
        names.insert(m);
    const std::string script = file_text(QUILLENT_LEVEL_SCRIPT);
    // Matches lines that start with brick, then a lower-case word, then mesh. A value of metal
    // becomes brick/metal. The value animated is passed over because brick/animated is a skinned
    // model and is listed in skinned_names().
    for (const std::string& m : values_of(script, "\\nbrick +[a-z]+ +mesh"))
        if (m != "animated")
            names.insert("brick/" + m);
    // Decorations are mesh:texture pairs of the scene sets.
    const std::regex decor("[=,](surround/[a-z_]+):");
    // The group stops at the colon, so the mesh half of a pair is taken. In
    // "=surround/tree:surround/bark,surround/rock:surround/stone" the matches are surround/tree
    // and surround/rock; the texture halves follow a colon, not an equals sign or comma, and are
    // skipped.
    for (auto it = std::sregex_iterator(script.begin(), script.end(), decor); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

// The skinned counterpart of static_names(): fixed names, two keys from the bonus carrier
// configuration, and the numbered trophies.
std::set<std::string> skinned_names()
{
    std::set<std::string> names = {"bat/simple_bat", "bat/game_completion_chars", "brick/animated",
                                   "power_up/gem2_blue"};
    const std::string carriers = file_text(QUILLENT_CONFIG_DIR "/bonus_carriers.sp");
    for (const std::string& m : values_of(carriers, "\\bskin_mesh"))
        names.insert(m);
    for (const std::string& m : values_of(carriers, "\\battach_mesh"))
        names.insert(m);
    // The %02d pads to two digits, giving trophy/trophy01 up to trophy/trophy14. The longest
    // result is 15 characters and a terminator, well within the 32 bytes.
    for (int n = 1; n <= 14; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "trophy/trophy%02d", n);
        names.insert(name);
    }
    return names;
}

// Widens each char by itself, which is right for ASCII only. The names gathered above keep to
// letters, digits, underscores and slashes.
std::wstring wide(const std::string& s) { return {s.begin(), s.end()}; }

class mesh_data_test : public vask::testing::null_device_fixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the mount, then the opener that reads through it.
        // Clearing the openers beforehand leaves the virtual file system as the one source of
        // streams, so a model cannot be found by another route.
        null_device_fixture::SetUp();
        ASSERT_TRUE(vfs::init("mesh_gen_tests"));
        ASSERT_TRUE(vfs::mount(QUILLENT_DATA_DIR, "/data"));
        clear_stream_openers();
        vfs::register_opener();
    }
    void TearDown() override
    {
        // Undone in reverse: the opener goes before the file system it reads from is shut down.
        clear_stream_openers();
        vfs::deinit();
        null_device_fixture::TearDown();
    }
};

// Starts inside out, with low above high, so the first vertex replaces both corners. A mesh
// without vertices would keep these values and fail the size comparison.
struct float_box {
    d3dx::vector3 m_low{1e9f, 1e9f, 1e9f}, m_high{-1e9f, -1e9f, -1e9f};
};

TEST_F(mesh_data_test, the_check_list_names_every_model_the_data_asks_for)
{
    // The lists are read from the files; a few that come from code are fixed.
    const std::set<std::string> s = static_names(), k = skinned_names();
    // None of these names is in the fixed list of static_names(), so each proves that a file was
    // read and its pattern still matches. Without this, a moved file or changed syntax would
    // shorten the lists and the loading tests would pass on fewer models.
    for (const char* name : {"projectile/minigun_shot", "projectile/rocket", "projectile/laser_beam", "surround/tree",
                             "surround/rock", "surround/column", "surround/crystal", "surround/lamp"})
        EXPECT_TRUE(s.count(name)) << name;
    for (const char* name : {"power_up/blob", "power_up/magnet", "power_up/guard_band", "trophy/trophy14"})
        EXPECT_TRUE(k.count(name)) << name;
}

TEST_F(mesh_data_test, static_meshes_load_without_the_error_mesh_and_face_their_normals)
{
    dx9_device& device = make_device();
    mesh_loader loader(device, L"data/mesh/");
    // A name that does not exist yields the error mesh, and later meshes are compared with it by
    // address. Holding the reference through the loop keeps that address from being reused by
    // another mesh.
    const com_ptr<d3dx::mesh> error(loader.load(L"no/such/mesh", 0));
    ASSERT_TRUE(error);
    for (const std::string& name : static_names()) {
        SCOPED_TRACE(name);
        const com_ptr<d3dx::mesh> m(loader.load(wide(name), 0));
        ASSERT_TRUE(m);
        ASSERT_NE(m.get(), error.get());
        // Position, normal and one texture coordinate pair make 3 + 3 + 2 = 8 floats per vertex.
        // The pointer arithmetic below depends on this stride.
        ASSERT_EQ(m->get_fvf(), d3d9::k_fvf_xyz | d3d9::k_fvf_normal | d3d9::fvf_tex(1));
        ASSERT_GT(m->get_num_faces(), 0u);
        void* v = nullptr;
        void* i = nullptr;
        ASSERT_TRUE(d3d9::succeeded(m->lock_vertex_buffer(d3d9::k_lock_read_only, &v)));
        ASSERT_TRUE(d3d9::succeeded(m->lock_index_buffer(d3d9::k_lock_read_only, &i)));
        const auto* f = static_cast<const float*>(v);
        const auto* idx = static_cast<const std::uint16_t*>(i);
        // The indices are read as 16-bit values, which would be wrong for a mesh with 32-bit
        // indices.
        ASSERT_FALSE(m->get_options() & d3dx::k_mesh_32bit);
        std::size_t against = 0;
        for (std::uint32_t face = 0; face < m->get_num_faces(); ++face) {
            // Three indices make a face, and each is scaled by 8 floats: vertex 5 begins at float
            // 40, with its normal at floats 43 to 45.
            const float* c[3] = {f + 8 * idx[3 * face], f + 8 * idx[3 * face + 1], f + 8 * idx[3 * face + 2]};
            const d3dx::vector3 a{c[0][0], c[0][1], c[0][2]}, b{c[1][0], c[1][1], c[1][2]}, e{c[2][0], c[2][1], c[2][2]};
            // For a = (0,0,0), b = (0,0,1) and e = (1,0,0) the cross product is (0,1,0), so with
            // normals pointing up the sum below is 3.
            const d3dx::vector3 n = d3dx::vec3_cross(b - a, e - a);
            // Sums over the three corners, so one smoothed normal may lean away without failing
            // the face. Only the sign matters, hence no division by three. A face of zero area
            // sums to 0 and counts as against.
            float mean = 0;
            for (const float* p : c)
                mean += n.x * p[3] + n.y * p[4] + n.z * p[5];
            // Front faces are clockwise: their cross product points the way of their normals.
            if (mean <= 0)
                ++against;
        }
        EXPECT_EQ(against, 0u);
        m->unlock_index_buffer();
        m->unlock_vertex_buffer();
    }
}

TEST_F(mesh_data_test, static_meshes_have_the_sizes_the_game_places_them_by)
{
    struct extent {
        const char* m_name;
        d3dx::vector3 m_low, m_high;
    };
    const extent cases[] = {
        {"brick/standard", {-1.0f, -0.3f, -0.5f}, {1.0f, 0.3f, 0.5f}},
        {"surround/floor", {-32.0f, 0.0f, -32.0f}, {32.0f, 0.0f, 32.0f}},
        {"surround/wall_tile", {-1.0f, 0.0f, 0.0f}, {1.0f, 1.2f, 1.0f}},
        {"misc/identity_plane", {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}},
        {"ball/ball", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    };
    dx9_device& device = make_device();
    mesh_loader loader(device, L"data/mesh/");
    for (const extent& c : cases) {
        SCOPED_TRACE(c.m_name);
        const com_ptr<d3dx::mesh> m(loader.load(wide(c.m_name), 0));
        ASSERT_TRUE(m);
        void* v = nullptr;
        ASSERT_TRUE(d3d9::succeeded(m->lock_vertex_buffer(d3d9::k_lock_read_only, &v)));
        float_box box;
        for (std::uint32_t k = 0; k < m->get_num_vertices(); ++k) {
            const float* p = static_cast<const float*>(v) + 8 * k;
            box.m_low = {std::min(box.m_low.x, p[0]), std::min(box.m_low.y, p[1]), std::min(box.m_low.z, p[2])};
            box.m_high = {std::max(box.m_high.x, p[0]), std::max(box.m_high.y, p[1]), std::max(box.m_high.z, p[2])};
        }
        m->unlock_vertex_buffer();
        // Reads x, y and z as an array of three floats, which relies on the members of vector3
        // lying next to each other. Side 0 is the low corner and side 1 the high one.
        const float* want[2] = {&c.m_low.x, &c.m_high.x};
        const float* got[2] = {&box.m_low.x, &box.m_high.x};
        for (int side = 0; side < 2; ++side)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(got[side][axis], want[side][axis], 1e-3f) << "side " << side << " axis " << axis;
    }
}

TEST_F(mesh_data_test, skinned_models_load_with_every_bone_animated_and_one_material)
{
    dx9_device& device = make_device();
    skin_mesh_loader loader(device, L"data/skin_mesh/", 0);
    for (const std::string& name : skinned_names()) {
        SCOPED_TRACE(name);
        skin_model* model = loader.load(wide(name), 2);
        ASSERT_NE(model, nullptr);
        const skel_anim& anim = model->anim();
        EXPECT_GT(anim.period(), 0.0f);
        // The table has one entry per bone, and an entry of 0 or more is the index of its track.
        // Comparing the sizes first makes the bone index valid for both containers.
        ASSERT_EQ(anim.bone_to_track().size(), std::size_t(model->mesh().bone_count()));
        for (std::size_t b = 0; b < anim.bone_to_track().size(); ++b)
            EXPECT_GE(anim.bone_to_track()[b], 0) << "bone " << model->mesh().bones()[b].m_name;
        // The loader hands back a plain pointer, so the reference is given up by hand.
        model->release();

        // Every face is in material 0, which the game draws.
        const read_stream_ptr stream = open_stream(L"data/skin_mesh/" + wide(name) + L".x", false);
        ASSERT_TRUE(stream && stream->is_open());
        const std::unique_ptr<skin_mesh_data> data = load_skin_mesh_data(device, stream->data());
        ASSERT_TRUE(data);
        std::uint32_t* attributes = nullptr;
        // The attribute buffer holds one 32-bit material number per face. Collecting them in a set
        // leaves the distinct numbers, and comparing with {0} also fails for a mesh without faces,
        // whose set is empty.
        ASSERT_TRUE(d3d9::succeeded(data->m_mesh->lock_attribute_buffer(d3d9::k_lock_read_only, &attributes)));
        std::set<std::uint32_t> used(attributes, attributes + data->m_mesh->get_num_faces());
        data->m_mesh->unlock_attribute_buffer();
        EXPECT_EQ(used, std::set<std::uint32_t>{0});
    }
}

TEST_F(mesh_data_test, the_bat_has_the_bones_the_game_looks_up_and_room_for_its_three_clips)
{
    dx9_device& device = make_device();
    skin_mesh_loader loader(device, L"data/skin_mesh/", 0);
    skin_model* bat = loader.load(L"bat/simple_bat", 2);
    ASSERT_NE(bat, nullptr);
    // A found bone has an index of 0 or more.
    EXPECT_GE(bat->mesh().find_bone("bat"), 0);
    EXPECT_GE(bat->mesh().find_bone("powerUp"), 0);
    // The last clip starts at 5 s and lasts 2.4375 s.
    EXPECT_GE(bat->anim().period(), 7.4375f - 1e-4f);
    bat->release();
}

}  // namespace
