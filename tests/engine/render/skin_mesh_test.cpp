/*
 * Checks how a text model becomes a skinned mesh and how that mesh is drawn, on a null device
 * whose capabilities can be set and whose draws can be read back. The loading tests follow frames,
 * skin weights and rotation keys into bone records, combinations and corrected keys. Files come
 * from an in-memory map behind a stream opener; openers are shared by the whole program, so the
 * fixture clears them on both sides of a test. The draw tests add a recording effect, whose call
 * list shows the order of passes, draws and software switches. Capabilities have to be changed
 * before the device is made.
 */
#include "engine/render/skin_mesh.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "channel_log.h"
#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/skin_mesh_loader.h"
#include "engine/render/skin_model.h"
#include "engine/render/skin_pose.h"
#include "null_device_fixture.h"
#include "recording_effect.h"
#include "skin_fixtures.h"
#include "tests/support/memory_read_stream.h"

namespace vask {
namespace {

using strings = std::vector<std::string>;
using ints = std::vector<std::int32_t>;
using testing::recording_effect;

std::span<const std::uint8_t> bytes_of(const std::string& text)
{
    // Nothing is copied: the string must stay alive and unchanged while the span is in use. For
    // the opener below, that string is a value in the file map.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class skin_mesh_test : public testing::null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        clear_stream_openers();
        // The lambda takes a copy of the shared pointer instead of the fixture, so the map lives
        // as long as the opener does. Both see the same map, and a test can add files after the
        // opener is registered.
        auto files = m_files;
        register_stream_opener([files](const std::wstring& name) -> read_stream_ptr {
            const auto found = files->find(name);
            // A null stream means there is no such file; the loader test's `missing' case depends
            // on it.
            if (found == files->end())
                return nullptr;
            return quillent_test::make_memory_stream(bytes_of(found->second), name);
        });
    }
    void TearDown() override
    {
        clear_stream_openers();
        null_device_fixture::TearDown();
    }

    // Maps a full path, with directory and extension as in skin/fixture.x, to the text of the
    // file. A second SetUp within a test does not empty it.
    std::shared_ptr<std::map<std::wstring, std::string>> m_files =
        std::make_shared<std::map<std::wstring, std::string>>();
};

TEST_F(skin_mesh_test, only_bones_and_their_ancestors_are_kept_in_frame_order)
{
    dx9_device& device = make_device();
    const std::string text = testing::pruning_fixture();
    const std::unique_ptr<skin_mesh_data> data = load_skin_mesh_data(device, bytes_of(text));
    ASSERT_NE(data, nullptr);
    const skin_model* model = new skin_model(device, *data, 0, 0);
    const skin_mesh& m = model->mesh();
    ASSERT_EQ(m.bone_count(), 5);
    strings names;
    ints parents, skin_bones;
    for (const skin_bone& b : m.bones()) {
        names.push_back(b.m_name);
        parents.push_back(b.m_parent);
        skin_bones.push_back(b.m_skin_bone);
    }
    // helper, helper_leaf, tip, mesh_frame and dummy_root carry no weights and have no skin bone
    // below them, so they are dropped. scene has no weights either, but stays as the parent of
    // bat.
    EXPECT_EQ(names, (strings{"scene", "bat", "powerUp", "handle", "grip"}));
    // Parents are indices into the kept list, not into the file's frames: bat hangs under scene
    // (0), powerUp under bat (1) and grip under handle (3). The two roots have -1, and a parent
    // comes before its children.
    EXPECT_EQ(parents, (ints{-1, 0, 1, -1, 3}));
    // Skin bone ids follow the order of the SkinWeights blocks, powerUp, bat, handle, grip, which
    // differs from the frame order. scene has no block and gets -1.
    EXPECT_EQ(skin_bones, (ints{-1, 1, 0, 2, 3}));
    // A bone without weights has no offset in the file and takes the identity, while the others
    // keep their own: bat's block is the second and moves by 2 in z.
    EXPECT_EQ(m.bones()[0].m_offset, d3dx::matrix_identity());
    EXPECT_EQ(m.bones()[1].m_offset, d3dx::matrix_translation(0, 0, 2));
    EXPECT_EQ(m.bones()[4].m_offset, d3dx::matrix_translation(0, 0, 4));

    EXPECT_EQ(m.find_bone("bat"), 1);
    EXPECT_EQ(m.find_bone("powerUp"), 2);
    // Dropped frames cannot be found although the file has them, and `Bat' shows that case
    // matters.
    for (const char* absent : {"tip", "mesh_frame", "dummy_root", "Bat", ""})
        EXPECT_EQ(m.find_bone(absent), -1) << absent;
    // m refers into the model, so the release waits until the last check has read it.
    const_cast<skin_model*>(model)->release();
}

TEST_F(skin_mesh_test, combinations_map_bone_ids_to_bone_records)
{
    dx9_device& device = make_device();
    const std::string text = testing::pruning_fixture();
    const std::unique_ptr<skin_mesh_data> data = load_skin_mesh_data(device, bytes_of(text));
    ASSERT_NE(data, nullptr);
    skin_model* model = new skin_model(device, *data, 0, 0);
    const skin_mesh& m = model->mesh();
    EXPECT_FALSE(m.indexed());
    EXPECT_EQ(m.max_influences(), 4);
    ASSERT_EQ(m.combinations().size(), 4u);
    const std::vector<ints> ids{{0}, {0, 1}, {0, 1, 2}, {0, 1, 2, 3}};
    // Each id of the list above is replaced by the index of the bone record that carries it: 0
    // (powerUp) becomes 2, 1 (bat) becomes 1, 2 (handle) becomes 3 and 3 (grip) becomes 4. The
    // order within a combination is kept, since it is the order of the matrix slots.
    const std::vector<ints> records{{2}, {2, 1}, {2, 1, 3}, {2, 1, 3, 4}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const bone_combination& c = m.combinations()[i];
        // Each face has a material of its own, so combination, attribute and first face share the
        // number i and no two faces are merged.
        EXPECT_EQ(c.m_attrib_id, i);
        EXPECT_EQ(c.m_face_start, i);
        EXPECT_EQ(c.m_face_count, 1u);
        EXPECT_EQ(c.m_skin_bone_ids, ids[i]);
        EXPECT_EQ(c.m_bone_record_indices, records[i]);
    }
    model->release();
}

// Whether combinations go to a software copy: only with parameter 2, from the first
// one that uses at least MaxVertexBlendMatrices bones.
TEST_F(skin_mesh_test, software_skinning_takes_the_combinations_the_device_cannot_blend)
{
    // Combination i uses i + 1 bones, so a limit of 4 is first reached by combination 3 and a
    // limit of 2 by combination 1, while no combination reaches 5. With parameter 0 there is no
    // software copy, even at a limit of 1. m_first counts only where m_software is true.
    struct split_case {
        std::uint32_t m_blend_matrices;
        std::int32_t m_parameter;
        bool m_software;
        std::int32_t m_first;
    } const cases[] = {{4, 2, true, 3}, {2, 2, true, 1}, {5, 2, false, 0}, {4, 0, false, 0}, {1, 0, false, 0}};
    const std::string text = testing::pruning_fixture();
    for (const split_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.m_blend_matrices) + " matrices, parameter " + std::to_string(c.m_parameter));
        // Every case needs a device with its own capabilities, so the fixture is restarted inside
        // the loop. The calls that the test framework makes around the test still pair up with
        // these.
        TearDown();
        SetUp();
        // This stands between SetUp and make_device so that the new device is made with the
        // changed limit.
        d3d9::null::current().m_adapters[0].m_caps.m_max_vertex_blend_matrices = c.m_blend_matrices;
        dx9_device& device = make_device();
        // The map outlives the restart, so from the second case on the entry is already there,
        // with the same text, and emplace leaves it alone.
        m_files->emplace(L"skin/fixture.x", text);
        skin_mesh_loader loader(device, L"skin/", 0);
        skin_model* model = loader.load(L"fixture", c.m_parameter);
        ASSERT_NE(model, nullptr);
        const skin_mesh& m = model->mesh();
        ASSERT_EQ(m.software_mesh() != nullptr, c.m_software);
        if (c.m_software) {
            EXPECT_EQ(m.first_software_combination(), c.m_first);
            // Masking with both flags and comparing with both demands that each is set, and lets
            // other options differ.
            EXPECT_EQ(m.software_mesh()->get_options() & (d3dx::k_mesh_systemmem | d3dx::k_mesh_software_processing),
                      d3dx::k_mesh_systemmem | d3dx::k_mesh_software_processing);
            // An equal vertex format means the software copy holds the same position and weight
            // layout as the mesh it came from.
            EXPECT_EQ(m.software_mesh()->get_fvf(), m.mesh()->get_fvf());
        }
        model->release();
    }
}

TEST_F(skin_mesh_test, the_loader_logs_and_refuses_what_it_cannot_use)
{
    dx9_device& device = make_device();
    // Each text has a single flaw, so that one error can be told from another: this one has no
    // animation set, ghost has weights for a name that no frame bears, and plain has an animation
    // set and a mesh but no weights.
    const std::string no_set = testing::pruning_fixture("", "");
    const std::string ghost = testing::pruning_fixture(
        "SkinWeights { \"ghost\"; 1; 0; 0.5; 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, "
        "1.0;; }");
    m_files->emplace(L"skin/plain.x", "xof 0303txt 0032 Frame f { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;; } "
                                      "} AnimationSet a { }");
    m_files->emplace(L"skin/still.x", no_set);
    m_files->emplace(L"skin/ghost.x", ghost);
    m_files->emplace(L"skin/good.x", testing::pruning_fixture());
    skin_mesh_loader loader(device, L"skin/", 0);
    resource_cache<skin_model> cache(loader);

    struct refusal {
        const wchar_t* m_name;
        // Null where no error line is expected: for a missing file only the loading and failure
        // lines appear.
        const char* m_error;
    } const cases[] = {
        {L"missing", nullptr},
        {L"still", "error: no animation controller\n"},
        {L"plain", "error: no frame with skin mesh\n"},
        {L"ghost", "error: skin bone `ghost' matches no frame\n"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(narrow(c.m_name));
        testing::channel_log log({"error", "resource"});
        try {
            cache.get(c.m_name, 2);
            // Reached only when get returns instead of throwing.
            ADD_FAILURE() << "loaded";
        } catch (const std::exception& e) {
            // The exception comes with the resource name and parameter, as in `still|2', while the
            // log lines below give the path.
            EXPECT_EQ(std::string(e.what()), "Failed to load resource: " + narrow(c.m_name) + "|2");
        }
        const std::string path = "skin/" + narrow(c.m_name) + ".x";
        strings expected{"resource: Loading skin mesh `" + path + "' : allow-sw-skinning=true\n"};
        if (c.m_error)
            expected.push_back(c.m_error);
        expected.push_back("resource:  Load failed `" + path + "'\n");
        const strings& lines = log.lines();
        // Only the leading lines are compared, so further ones may follow. The minimum keeps the
        // range inside a log that is too short, which then fails the comparison instead of being
        // read past its end.
        EXPECT_EQ(strings(lines.begin(), lines.begin() + std::min(lines.size(), expected.size())), expected);
    }
    testing::channel_log log({"resource"});
    // Parameter 0 leaves the software skinning note out of the loading line.
    resource_entry<skin_model>* entry = cache.get(L"good", 0);
    EXPECT_EQ(log.lines(), (strings{"resource: Loading skin mesh `skin/good.x'\n"}));
    entry->m_object->release();
}

TEST_F(skin_mesh_test, rotation_keys_are_put_into_one_hemisphere)
{
    dx9_device& device = make_device();
    // Keys q, -q, q, then one at a right angle to q (a dot product of 0), written
    // (w, x, y, z); the comparison is with the corrected key before.
    const std::string text = testing::pruning_fixture(
        "", "AnimationSet a { Animation { { bat } AnimationKey { 0; 4; 0; 4; 0.5, 0.5, 0.5, 0.5;;, "
            "10; 4; -0.5, -0.5, -0.5, -0.5;;, 20; 4; 0.5, 0.5, 0.5, 0.5;;, 30; 4; 0.5, -0.5, 0.5, -0.5;;; } } }");
    const std::unique_ptr<skin_mesh_data> data = load_skin_mesh_data(device, bytes_of(text));
    ASSERT_NE(data, nullptr);
    com_ptr<d3dx::keyframed_animation_set> set;
    ASSERT_EQ(data->m_controller->get_animation_set(0, set.put()), d3d9::k_ok);
    // get_rotation_keys writes into the caller's array, so it is sized for the track's four keys
    // beforehand.
    std::vector<d3dx::key_quaternion> keys(4);
    ASSERT_EQ(set->get_rotation_keys(0, keys.data()), d3d9::k_ok);
    const d3dx::quaternion q{0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(keys[0].m_value, q);
    EXPECT_EQ(keys[1].m_value, q);
    // Key 2 is already q. Measured against the corrected key 1 it stays as it is; measured against
    // the -q in the file it would be turned over.
    EXPECT_EQ(keys[2].m_value, q);
    // In (x, y, z, w) order the written key is (-0.5, 0.5, -0.5, 0.5), and the value expected here
    // is its negation: a dot product of exactly 0 is corrected just like a negative one.
    EXPECT_EQ(keys[3].m_value, (d3dx::quaternion{0.5f, -0.5f, 0.5f, -0.5f}));
}

// A model over the fixture, a material over a recording effect of two passes, and
// a pose of distinct matrices.
class skin_draw_test : public skin_mesh_test {
protected:
    // Sets up all that a draw needs and leaves the scene open for the test; TearDown ends it. The
    // mode goes to the skin_model and decides whether a software copy may be made.
    void prepare(std::uint32_t mode)
    {
        // Without a pure device the factory makes a mixed one, whose software switch
        // the draws below can see.
        d3d9::null::current().m_adapters[0].m_caps.m_dev_caps &= ~d3d9::k_devcaps_pure_device;
        dx9_device& device = make_device();
        ASSERT_TRUE(device.mixed_vertex_processing());
        const std::string text = testing::pruning_fixture();
        const std::unique_ptr<skin_mesh_data> data = load_skin_mesh_data(device, bytes_of(text));
        ASSERT_NE(data, nullptr);
        m_model.m_object = new skin_model(device, *data, 0, mode);
        m_effect = new recording_effect;
        m_effect->m_passes = 2;
        // The effect calls back into the fixture, so it must not be used after the fixture is
        // gone; TearDown releases it.
        m_effect->m_probe = [this] { return probe(); };
        m_effect_entry.m_object = m_effect;
        m_material.m_effect = &m_effect_entry;
        ASSERT_EQ(m_d3d_device->create_texture(1, 1, 1, 0, d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed,
                                               &m_texture.m_object),
                  d3d9::k_ok);
        // Bone b is scaled by 1 + b in x, so the five matrices all differ and a palette entry
        // taken from the wrong record is noticed.
        for (int b = 0; b < 5; ++b)
            m_pose.m_matrices.push_back(d3dx::matrix_scaling(1.0f + b, 1, 1));
        m_matrices.m_projection = d3dx::matrix_scaling(2, 2, 2);
        m_matrices.m_view = d3dx::matrix_translation(0, 0, 10);
        // Both a translation and a rotation, so that the test can tell whether only the
        // translation is removed for matrix_tex1.
        m_matrices.m_camera_to_world = d3dx::matrix_translation(1, 2, 3) * d3dx::matrix_rotation_y(0.5f);
        ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    }
    void TearDown() override
    {
        // The checks for null cover a prepare that stopped at a failed assertion. The scene is
        // ended before its resources are released, and the base fixture is torn down last.
        if (m_d3d_device)
            m_d3d_device->end_scene();
        if (m_effect)
            m_effect->release();
        if (m_texture.m_object)
            m_texture.m_object->release();
        if (m_model.m_object)
            m_model.m_object->release();
        skin_mesh_test::TearDown();
    }

    // At each pass call: the draws so far, the software flag, and the world matrices
    // set since the last one.
    std::string probe()
    {
        // `@6 sw' stands for six draws made so far with software vertex processing switched on.
        std::string text = "@" + std::to_string(control().m_draws.size());
        if (m_d3d_device->get_software_vertex_processing())
            text += " sw";
        return text;
    }

    resource_entry<skin_model> m_model;
    recording_effect* m_effect = nullptr;
    resource_entry<d3dx::effect> m_effect_entry;
    resource_entry<d3d9::texture> m_texture;
    material m_material;
    material* m_material_pointer = &m_material;
    camera_matrices m_matrices;
    skin_pose m_pose;
};

TEST_F(skin_draw_test, every_combination_is_drawn_in_every_pass_with_its_palette)
{
    prepare(0);
    const d3dx::matrix world = d3dx::matrix_translation(7, 8, 9);
    skin_mesh::draw(m_matrices, *m_device, world, m_material_pointer, m_pose, m_model, &m_texture);
    // These four are set once, ahead of the first combination, and are not repeated for later
    // ones.
    strings expected{"matrix_projection = matrix", "matrix_view = matrix", "matrix_tex1 = matrix", "tex_0 = texture"};
    for (int i = 0; i < 4; ++i) {
        // Every earlier combination made one draw in each of the two passes, so combination i
        // starts after 2 * i draws. For i = 1 the marks are 2, 3 and 4.
        const std::string before = std::to_string(2 * i), between = std::to_string(2 * i + 1),
                          after = std::to_string(2 * i + 2);
        // weight_count is one less than the number of bones, because in Direct3D vertex blending
        // the last weight is 1 minus the sum of the others.
        for (const std::string& call :
             {"weight_count = int " + std::to_string(i), std::string("begin 0"), "begin_pass 0 @" + before,
              "end_pass @" + between, "begin_pass 1 @" + between, "end_pass @" + after, "end @" + after})
            expected.push_back(call);
    }
    EXPECT_EQ(m_effect->m_calls, expected);
    EXPECT_EQ(m_effect->m_textures["tex_0"], m_texture.m_object);
    d3dx::matrix rotation = m_matrices.m_camera_to_world;
    // Row 3 of a row-vector matrix is the translation; clearing it leaves the camera's rotation.
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
    EXPECT_EQ(m_effect->m_matrices["matrix_tex1"], rotation);

    // Subset i is combination i: its face, one draw a pass.
    ASSERT_EQ(control().m_draws.size(), 8u);
    // A face has three indices and each pair of draws shares a combination, so draws 2 and 3 both
    // start at index 3.
    for (std::uint32_t d = 0; d < 8; ++d)
        EXPECT_EQ(control().m_draws[d].m_start_index, 3 * (d / 2)) << d;
    // The last combination's palette: offset x pose x world of records 2, 1, 3, 4.
    const skin_mesh& m = m_model.m_object->mesh();
    const ints records{2, 1, 3, 4};
    // Transforms stay on the device until they are set again, so after the draw only the last
    // combination's palette can be read back in full.
    for (std::uint32_t j = 0; j < 4; ++j) {
        d3dx::matrix set;
        ASSERT_EQ(m_d3d_device->get_transform(d3d9::world_matrix(j), set), d3d9::k_ok);
        const auto b = static_cast<std::size_t>(records[j]);
        EXPECT_EQ(set, m.bones()[b].m_offset * m_pose.m_matrices[b] * world) << j;
    }
    EXPECT_FALSE(m_d3d_device->get_software_vertex_processing());
}

TEST_F(skin_draw_test, the_software_range_is_drawn_between_the_switches)
{
    prepare(k_skin_allow_software);
    ASSERT_NE(m_model.m_object->mesh().software_mesh(), nullptr);
    skin_mesh::draw(m_matrices, *m_device, d3dx::matrix_identity(), m_material_pointer, m_pose, m_model, nullptr);
    EXPECT_EQ(m_effect->m_textures["tex_0"], nullptr);
    // Combinations 0-2 on the hardware mesh, 3 from the software copy.
    const strings& calls = m_effect->m_calls;
    // Each combination makes seven calls with two passes, so the last two take 14. The assertion
    // also keeps the iterator arithmetic below within the list.
    ASSERT_GE(calls.size(), 14u);
    // The flag is off through the end of combination 2, on at the first pass of combination 3 and
    // still on at its end call, so the switch encloses the whole effect run and not each draw.
    EXPECT_EQ(strings(calls.end() - 14, calls.end()),
              (strings{"weight_count = int 2", "begin 0", "begin_pass 0 @4", "end_pass @5", "begin_pass 1 @5",
                       "end_pass @6", "end @6", "weight_count = int 3", "begin 0", "begin_pass 0 @6 sw",
                       "end_pass @7 sw", "begin_pass 1 @7 sw", "end_pass @8 sw", "end @8 sw"}));
    // The flag must be off again, or whatever is drawn next on this device would also be processed
    // in software.
    EXPECT_FALSE(m_d3d_device->get_software_vertex_processing());
}

}  // namespace
}  // namespace vask
