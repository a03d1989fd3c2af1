/*
 * Loads small text .x files from memory through a counting allocator and checks the frame tree,
 * meshes, skin weights and animation sets that come out. Tests call load(), which fills m_root and
 * m_controller; TearDown() releases both and expects the allocator's counts back at zero, so a
 * leaked frame or container fails the test that made it. A test that loads again after a success
 * must free the first result itself, because load() writes over both pointers. The tests of
 * refused loads expect null pointers and zero counts each time, which lets them load repeatedly in
 * a loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3dx/errors.h"
#include "platform/d3dx/mesh_hierarchy.h"
#include "platform/d3dx/detail/xfile_document.h"
#include "null_device_fixture.h"
#include "test_allocator.h"

namespace {

using namespace d3dx;

// Two root frames and a top-level mesh. "bar" lies in child_a; its second face has
// its own normal at positions 0 and 2, so those are split (vertices 4 and 5) and the
// weights of positions 0 and 2 must follow. "sibling" refers to "bar" by name and
// refers to itself, which is not followed.
const char* const k_hierarchy = R"(xof 0303txt 0032
AnimTicksPerSecond { 100; }
Frame root {
  FrameTransformMatrix { 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 5.0, 6.0, 7.0, 1.0;; }
  Frame child_a {
    Mesh bar {
      4; 0.0; 0.0; 0.0;, 1.0; 0.0; 0.0;, 1.0; 1.0; 0.0;, 0.0; 1.0; 0.0;;
      2; 3; 0, 1, 2;, 3; 0, 2, 3;;
      MeshNormals { 2; 0.0; 0.0; 1.0;, 0.0; 0.0; -1.0;; 2; 3; 0, 0, 0;, 3; 1, 1, 1;; }
      XSkinMeshHeader { 2; 2; 2; }
      SkinWeights { "child_a"; 2; 0, 1; 1.0, 0.75;
        1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, -1.0, -2.0, -3.0, 1.0;; }
      SkinWeights { "child_b"; 2; 2, 3; 0.5, 1.0;
        1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0;; }
    }
  }
  Frame child_b { }
}
Frame sibling { { bar } { sibling } }
Mesh loose { 3; 0.0; 0.0; 0.0;, 1.0; 0.0; 0.0;, 0.0; 1.0; 0.0;; 1; 3; 0, 1, 2;; }
AnimationSet walk {
  Animation {
    { child_a }
    AnimationKey { 0; 2; 0; 4; 0.5, 0.1, 0.2, 0.3;;, 50; 4; -0.5, 0.4, 0.5, 0.6;;; }
    AnimationKey { 1; 1; 0; 3; 1.0, 2.0, 3.0;;; }
    AnimationKey { 0; 1; 0; 4; 9.0, 9.0, 9.0, 9.0;;; }
  }
  Animation {
    AnimationOptions { 1; 0; }
    { root }
    AnimationKey { 4; 1; 100; 16; 2.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.0, 1.0, 2.0, 3.0, 1.0;;; }
  }
}
)";

class hierarchy_test : public d3dx_test::null_device_fixture {
protected:
    // The length goes along with the text, without the string's closing zero. The result code is
    // returned rather than checked here, so that one helper serves both good and refused files.
    hresult load(const std::string& text)
    {
        return load_mesh_hierarchy_from_x_in_memory(text.data(), static_cast<std::uint32_t>(text.size()),
                                                    k_mesh_managed, m_device, &m_allocator, &m_root, &m_controller);
    }

    // Runs after failed assertions too, so it must cope with whatever the last load left. The
    // controller is tested for null, while a null root goes straight to frame_destroy(), which is
    // expected to answer k_ok. The base class comes last, after the objects that were made with
    // its device.
    void TearDown() override
    {
        if (m_controller)
            m_controller->release();
        EXPECT_EQ(frame_destroy(m_root, &m_allocator), d3d9::k_ok);
        EXPECT_EQ(m_allocator.m_frames, 0);
        EXPECT_EQ(m_allocator.m_containers, 0);
        null_device_fixture::TearDown();
    }

    // gtest builds a new fixture object for each test, so counts do not carry over from one test
    // to the next.
    d3dx_test::test_allocator m_allocator;
    frame* m_root = nullptr;
    // A test that releases this early must also set it to null, or TearDown() releases it a second
    // time.
    animation_controller* m_controller = nullptr;
};

// Reads one bone's weights as (vertex, weight) pairs. The influence count is fetched first to size
// both arrays, since get_bone_influence() is given no length. Sorting by vertex keeps the
// comparison independent of the order in which the skin stores split copies.
std::vector<std::pair<std::uint32_t, float>> influences(skin_info& s, std::uint32_t bone)
{
    const std::uint32_t n = s.get_num_bone_influences(bone);
    std::vector<std::uint32_t> vertices(n);
    std::vector<float> weights(n);
    EXPECT_EQ(s.get_bone_influence(bone, vertices.data(), weights.data()), d3d9::k_ok);
    std::vector<std::pair<std::uint32_t, float>> out;
    for (std::uint32_t i = 0; i < n; ++i)
        out.emplace_back(vertices[i], weights[i]);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(hierarchy_test, frames_meshes_and_skin_come_through_the_callbacks)
{
    ASSERT_EQ(load(k_hierarchy), d3d9::k_ok);
    // The frames are root, child_a, child_b, sibling and an unnamed one that holds the top-level
    // mesh. The containers are bar under child_a, bar again under sibling, and loose.
    EXPECT_EQ(m_allocator.m_frames, 5);
    EXPECT_EQ(m_allocator.m_containers, 3);
    // One entry per container, each zero because no mesh in the text has a material list.
    EXPECT_EQ(m_allocator.m_material_counts, (std::vector<std::uint32_t>{0, 0, 0}));

    // An ASSERT ends the test at once, which is needed here because the lines below read through
    // the pointer.
    ASSERT_NE(m_root, nullptr);
    EXPECT_STREQ(m_root->m_name, "root");
    // The translation is the last row of the file's matrix: 5, 6, 7.
    EXPECT_EQ(m_root->m_transformation_matrix, matrix_translation(5, 6, 7));
    EXPECT_EQ(m_root->m_mesh_container, nullptr);
    frame* a = m_root->m_frame_first_child;
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->m_name, "child_a");
    // child_a has no FrameTransformMatrix, so identity is expected in its place.
    EXPECT_EQ(a->m_transformation_matrix, matrix_identity());
    // Children form a sibling chain in file order: child_a, then child_b, then null.
    ASSERT_NE(a->m_frame_sibling, nullptr);
    EXPECT_STREQ(a->m_frame_sibling->m_name, "child_b");
    EXPECT_EQ(a->m_frame_sibling->m_frame_sibling, nullptr);

    mesh_container* bar = a->m_mesh_container;
    ASSERT_NE(bar, nullptr);
    EXPECT_STREQ(bar->m_name, "bar");
    EXPECT_EQ(bar->m_next_mesh_container, nullptr);
    EXPECT_EQ(bar->m_mesh_data.m_type, mesh_data_type::k_mesh);
    // Four positions from the file plus two split copies. Position 3 is used by the second face
    // alone, so it takes that face's normal without a copy.
    EXPECT_EQ(bar->m_mesh_data.m_mesh->get_num_vertices(), 6u);
    skin_info* skin = bar->m_skin_info;
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->get_num_bones(), 2u);
    // The skin counts the mesh's vertices after the split, not the file's four positions.
    EXPECT_EQ(skin->get_num_vertices(), 6u);
    EXPECT_STREQ(skin->get_bone_name(0), "child_a");
    EXPECT_STREQ(skin->get_bone_name(1), "child_b");
    EXPECT_EQ(*skin->get_bone_offset_matrix(0), matrix_translation(-1, -2, -3));
    EXPECT_EQ(skin->get_bone_name(2), nullptr);
    using weights = std::vector<std::pair<std::uint32_t, float>>;
    // The file gives bone 0 the positions 0 and 1. Vertex 4 is the copy of 0 and repeats its
    // weight 1.0; position 1 was not split, so 0.75 appears once.
    EXPECT_EQ(influences(*skin, 0), (weights{{0, 1.0f}, {1, 0.75f}, {4, 1.0f}}));
    // Bone 1 has positions 2 and 3, and vertex 5 repeats the 0.5 of position 2.
    EXPECT_EQ(influences(*skin, 1), (weights{{2, 0.5f}, {3, 1.0f}, {5, 0.5f}}));

    frame* sibling = m_root->m_frame_sibling;
    ASSERT_NE(sibling, nullptr);
    EXPECT_STREQ(sibling->m_name, "sibling");
    EXPECT_EQ(sibling->m_frame_first_child, nullptr);
    ASSERT_NE(sibling->m_mesh_container, nullptr);
    EXPECT_STREQ(sibling->m_mesh_container->m_name, "bar");
    // The reference by name gives this container a mesh object of its own, not a second pointer to
    // the one under child_a.
    EXPECT_NE(sibling->m_mesh_container->m_mesh_data.m_mesh, bar->m_mesh_data.m_mesh);

    // A mesh outside any frame still needs a place in the tree, so it hangs from an unnamed frame
    // at the end of the root's sibling chain.
    frame* loose = sibling->m_frame_sibling;
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->m_name, nullptr);
    ASSERT_NE(loose->m_mesh_container, nullptr);
    EXPECT_STREQ(loose->m_mesh_container->m_name, "loose");
    EXPECT_EQ(loose->m_mesh_container->m_skin_info, nullptr);
    EXPECT_EQ(loose->m_frame_sibling, nullptr);
}

TEST_F(hierarchy_test, animation_sets_keep_the_files_keys)
{
    ASSERT_EQ(load(k_hierarchy), d3d9::k_ok);
    ASSERT_NE(m_controller, nullptr);
    ASSERT_EQ(m_controller->get_num_animation_sets(), 1u);
    keyframed_animation_set* set = nullptr;
    ASSERT_EQ(m_controller->get_animation_set(0, &set), d3d9::k_ok);
    // The lines below go on using set, so this refused call must leave the pointer as it was.
    EXPECT_EQ(m_controller->get_animation_set(1, &set), d3d9::k_err_invalid_call);
    EXPECT_STREQ(set->get_name(), "walk");
    EXPECT_EQ(set->get_source_ticks_per_second(), 100.0);
    // Last key time over ticks per second: 100 / 100 = 1. That key is in the second animation,
    // while the first ends at 50, so the period spans the whole set.
    EXPECT_DOUBLE_EQ(set->get_period(), 1.0);
    ASSERT_EQ(set->get_num_animations(), 2u);
    const char* name = nullptr;
    ASSERT_EQ(set->get_animation_name_by_index(0, &name), d3d9::k_ok);
    EXPECT_STREQ(name, "child_a");
    ASSERT_EQ(set->get_animation_name_by_index(1, &name), d3d9::k_ok);
    EXPECT_STREQ(name, "root");

    // The file's (w, x, y, z) in quaternion order, not conjugated; the later
    // rotation key object is not used.
    ASSERT_EQ(set->get_num_rotation_keys(0), 2u);
    key_quaternion r[2];
    ASSERT_EQ(set->get_rotation_keys(0, r), d3d9::k_ok);
    EXPECT_EQ(r[0], (key_quaternion{0, {0.1f, 0.2f, 0.3f, 0.5f}}));
    EXPECT_EQ(r[1], (key_quaternion{50, {0.4f, 0.5f, 0.6f, -0.5f}}));
    ASSERT_EQ(set->get_num_scale_keys(0), 1u);
    key_vector3 s;
    ASSERT_EQ(set->get_scale_key(0, 0, &s), d3d9::k_ok);
    EXPECT_EQ(s, (key_vector3{0, {1, 2, 3}}));
    // The first animation has no position keys, so even index 0 is out of range.
    EXPECT_EQ(set->get_num_translation_keys(0), 0u);
    EXPECT_EQ(set->get_translation_key(0, 0, &s), d3d9::k_err_invalid_call);

    // A matrix key gives one key of each kind.
    ASSERT_EQ(set->get_num_rotation_keys(1), 1u);
    ASSERT_EQ(set->get_num_scale_keys(1), 1u);
    ASSERT_EQ(set->get_num_translation_keys(1), 1u);
    key_vector3 t;
    ASSERT_EQ(set->get_scale_key(1, 0, &s), d3d9::k_ok);
    ASSERT_EQ(set->get_translation_key(1, 0, &t), d3d9::k_ok);
    ASSERT_EQ(set->get_rotation_key(1, 0, r), d3d9::k_ok);
    // The matrix has 2 on its diagonal and 1, 2, 3 in its last row. It splits into scale 2, no
    // rotation and that translation, each at the key's time of 100.
    EXPECT_EQ(s, (key_vector3{100, {2, 2, 2}}));
    EXPECT_EQ(t, (key_vector3{100, {1, 2, 3}}));
    EXPECT_TRUE(quaternion_is_identity(r[0].m_value));

    const key_quaternion written{50, {0, 0, 0, 1}};
    ASSERT_EQ(set->set_rotation_key(0, 1, &written), d3d9::k_ok);
    ASSERT_EQ(set->get_rotation_key(0, 1, r), d3d9::k_ok);
    EXPECT_EQ(r[0], written);
    // Animation 0 has two rotation keys, so index 2 is one past the end.
    EXPECT_EQ(set->set_rotation_key(0, 2, &written), d3d9::k_err_invalid_call);
    // Gives back the reference from get_animation_set(); the controller itself is left for
    // TearDown().
    set->release();
}

TEST_F(hierarchy_test, ticks_default_to_4800_and_a_file_without_sets_has_no_controller)
{
    ASSERT_EQ(load("xof 0303txt 0032 Frame f { } AnimationSet s { Animation { { f } "
                   "AnimationKey { 2; 1; 9600; 3; 0.0, 0.0, 0.0;;; } } }"),
              d3d9::k_ok);
    ASSERT_NE(m_controller, nullptr);
    keyframed_animation_set* set = nullptr;
    ASSERT_EQ(m_controller->get_animation_set(0, &set), d3d9::k_ok);
    EXPECT_EQ(set->get_source_ticks_per_second(), 4800.0);
    // The single key is at 9600, and 9600 / 4800 = 2 seconds.
    EXPECT_DOUBLE_EQ(set->get_period(), 2.0);
    set->release();
    // The next load() overwrites both members, so the first result is freed here and the pointers
    // cleared.
    m_controller->release();
    m_controller = nullptr;
    EXPECT_EQ(frame_destroy(m_root, &m_allocator), d3d9::k_ok);
    m_root = nullptr;

    ASSERT_EQ(load("xof 0303txt 0032 Frame f { }"), d3d9::k_ok);
    EXPECT_NE(m_root, nullptr);
    EXPECT_EQ(m_controller, nullptr);
}

// With 100000 siblings, one nested call per frame could exhaust the stack. The destroying half of
// the check happens in TearDown(), which frees the chain.
TEST_F(hierarchy_test, long_sibling_chains_load_and_are_destroyed_without_recursion)
{
    std::string text = "xof 0303txt 0032\n";
    for (int i = 0; i < 100000; ++i)
        text += "Frame{}";
    ASSERT_EQ(load(text), d3d9::k_ok);
    EXPECT_EQ(m_allocator.m_frames, 100000);
}

// Builds depth unnamed frames, one inside the other, with matching closing braces, so that depth
// is the sole thing wrong with the text.
std::string nested(int depth)
{
    std::string text = "xof 0303txt 0032\n";
    for (int i = 0; i < depth; ++i)
        text += "Frame {";
    return text + std::string(depth, '}');
}

// Gives vertex 0 of a triangle a weight of 1.0 from the given number of SkinWeights objects. They
// share the name "b" but are still expected to count as separate bones.
std::string weights_on_one_vertex(int bones)
{
    std::string text = "xof 0303txt 0032 Frame f { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;; ";
    for (int i = 0; i < bones; ++i)
        text += "SkinWeights { \"b\"; 1; 0; 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }";
    return text + "} }";
}

// The body of a valid one-triangle mesh without its braces, so that a case can add one faulty
// child object after it.
const std::string k_triangle = "3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;;";
const std::string k_identity = "1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;;";

struct hostile_case {
    const char* m_what;
    std::string m_text;
    hresult m_result;
};

TEST_F(hierarchy_test, hostile_files_fail_cleanly)
{
    // The frame f is there for the animation's reference to resolve; otherwise the cases would
    // fail on that first.
    const std::string head = "xof 0303txt 0032 Frame f { } ";
    // Leaves the braces of the set and the animation open, so each key added to it is followed by
    // two closing ones.
    const std::string anim = head + "AnimationSet s { Animation { { f } ";
    // Each text departs from a loadable file in one respect, so the code it returns belongs to
    // that check. For example, 1e39 is above the largest float, about 3.4e38; key time 4 follows
    // 5; and a weight names vertex 3 where the triangle has 0 to 2.
    const hostile_case cases[] = {
        {"nesting past the reader's depth", nested(40), xfile::k_err_parse_error},
        {"a reference to nothing", "xof 0303txt 0032 Frame f { { nothing } }", xfile::k_err_bad_data_reference},
        {"more keys than the file holds", anim + "AnimationKey { 0; 1000000; 0; 4; 1,0,0,0;;; } } }",
         xfile::k_err_bad_array_size},
        {"a key value out of range", anim + "AnimationKey { 2; 1; 0; 3; 1e39, 0, 0;;; } } }", xfile::k_err_bad_value},
        {"a key with the wrong value count", anim + "AnimationKey { 2; 1; 0; 4; 0, 0, 0, 0;;; } } }",
         k_err_invalid_data},
        {"an unknown key type", anim + "AnimationKey { 3; 1; 0; 3; 0, 0, 0;;; } } }", k_err_invalid_data},
        {"key times that go back", anim + "AnimationKey { 2; 2; 5; 3; 0,0,0;;, 4; 3; 0,0,0;;; } } }",
         k_err_invalid_data},
        {"a matrix key without a scale", anim + "AnimationKey { 4; 1; 0; 16; 0,0,0,0, 0,0,0,0, 0,0,0,0, 0,0,0,1;;; } } }",
         k_err_invalid_data},
        {"no ticks per second", head + "AnimTicksPerSecond { 0; }", k_err_invalid_data},
        {"more weights than the file holds",
         "xof 0303txt 0032 Frame f { Mesh { " + k_triangle + " SkinWeights { \"f\"; 99999; 0; 1.0; " + k_identity +
             " } } }",
         xfile::k_err_bad_array_size},
        {"a weight past the vertices",
         "xof 0303txt 0032 Frame f { Mesh { " + k_triangle + " SkinWeights { \"f\"; 1; 3; 1.0; " + k_identity +
             " } } }",
         k_err_invalid_data},
        {"a header counting more bones than there are",
         "xof 0303txt 0032 Frame f { Mesh { " + k_triangle + " XSkinMeshHeader { 1; 1; 500000; } } }",
         k_err_invalid_data},
        {"a vertex weighted by every bone of a huge skin", weights_on_one_vertex(256), k_err_invalid_data},
        {"a frame without faces", "xof 0303txt 0032 Frame f { Mesh { 0;; 0;; } }", k_err_loaded_mesh_has_no_data},
        {"no frame at all", "xof 0303txt 0032 Header { 1; 0; 1; }", k_err_loaded_mesh_has_no_data},
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.m_what);
        EXPECT_EQ(load(c.m_text), c.m_result);
        EXPECT_EQ(m_root, nullptr);
        EXPECT_EQ(m_controller, nullptr);
        EXPECT_EQ(m_allocator.m_frames, 0);
        EXPECT_EQ(m_allocator.m_containers, 0);
    }
    // One bone fewer than the refused 256, which pins the limit from both sides. This load
    // succeeds, and TearDown() frees it.
    EXPECT_EQ(load(weights_on_one_vertex(255)), d3d9::k_ok);
}

TEST_F(hierarchy_test, a_failing_callback_unwinds_everything_made_before_it)
{
    // A full load makes five frames and three containers, eight creations, so n from 0 to 7 lets
    // each of them fail once.
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        // The allocator is shared by the loads in this loop, so its creation count must restart
        // for n to mean the same callback each time.
        m_allocator.m_created = 0;
        m_allocator.m_fail_at = n;
        EXPECT_EQ(load(k_hierarchy), d3d9::k_e_outofmemory);
        EXPECT_EQ(m_root, nullptr);
        EXPECT_EQ(m_controller, nullptr);
        EXPECT_EQ(m_allocator.m_frames, 0);
        EXPECT_EQ(m_allocator.m_containers, 0);
    }
    m_allocator.m_fail_at = -1;
}

}  // namespace
