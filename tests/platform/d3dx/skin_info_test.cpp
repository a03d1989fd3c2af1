/*
 * Converts small hand-made skinned meshes to blended ones and checks how bones, faces, vertices
 * and weights were rearranged. The convert helper builds the source mesh and its skin from plain
 * lists and runs the conversion; the results land in a struct that owns them and decodes the
 * combination table and the vertex weights. That struct is a local of the test, so its objects are
 * released before the fixture checks the device count. A last test covers refused arguments and
 * the state they leave behind.
 */
#include "platform/d3dx/skin_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "null_device_fixture.h"

namespace {

using namespace d3dx;
using d3d9::decl_method;
using d3d9::decl_type;
using d3d9::decl_usage;

// Position at byte 0 and normal at byte 12 make a 24-byte vertex, the stride that convert writes
// with.
const d3d9::vertex_element k_position_normal[] = {
    {0, 0, decl_type::k_float3, decl_method::k_default, decl_usage::k_position, 0},
    {0, 12, decl_type::k_float3, decl_method::k_default, decl_usage::k_normal, 0},
    d3d9::k_decl_end,
};

using weights = std::map<std::uint32_t, float>;

// Owns the three interfaces it points to and releases them when it goes out of scope. Hand it on
// by reference, since a copy would release the same objects again.
struct converted {
    mesh* m_mesh = nullptr;
    buffer* m_table = nullptr;
    buffer* m_vertex_remap = nullptr;
    std::uint32_t m_influences = 0;
    std::uint32_t m_count = 0;
    std::vector<std::uint32_t> m_face_remap;

    ~converted()
    {
        for (d3d9::unknown* u : std::initializer_list<d3d9::unknown*>{m_mesh, m_table, m_vertex_remap}) {
            // Pointers stay null when convert stops at a failed ASSERT.
            if (u)
                u->release();
        }
    }
    const bone_combination& combination(std::uint32_t i) const
    {
        return static_cast<const bone_combination*>(m_table->get_buffer_pointer())[i];
    }
    std::vector<std::uint32_t> ids(std::uint32_t i) const
    {
        // Two pointers in braces pick the iterator-range constructor, so this copies all the
        // slots, the unused ones included, and not just two values.
        return {combination(i).m_bone_id, combination(i).m_bone_id + k_combination_slots};
    }
    // The blend weights of a new vertex, the implied last one included.
    std::vector<float> blend(std::uint32_t v) const
    {
        void* data = nullptr;
        m_mesh->lock_vertex_buffer(d3d9::k_lock_read_only, &data);
        // The vertex stores one weight fewer than there are influences. With a single influence
        // nothing is stored, and the result is just {1}.
        const std::uint32_t n = m_influences - 1;
        // The weights sit right after the 12-byte position, so the offset is v strides plus 12.
        const auto* w = reinterpret_cast<const float*>(static_cast<const char*>(data) +
                                                       v * m_mesh->get_num_bytes_per_vertex() + 12);
        std::vector<float> out(w, w + n);
        float sum = 0;
        for (float x : out)
            sum += x;
        out.push_back(1 - sum);
        m_mesh->unlock_vertex_buffer();
        return out;
    }
};

class skin_info_test : public d3dx_test::null_device_fixture {
protected:
    // Vertex i at (i, 0, 0) with normal (0, i, 0); one influence list per vertex.
    void convert(const std::vector<std::uint16_t>& indices, const std::vector<std::uint32_t>& attributes,
                 const std::vector<weights>& per_vertex, std::uint32_t bones, converted& out)
    {
        // The sizes come from the lists: one vertex per weight map and one face per attribute, so
        // indices has to hold three entries per attribute. An ASSERT in here leaves only this
        // helper, which is why callers check m_mesh before going on.
        const auto vertices = static_cast<std::uint32_t>(per_vertex.size());
        mesh* m = nullptr;
        ASSERT_EQ(create_mesh(static_cast<std::uint32_t>(attributes.size()), vertices, k_mesh_managed,
                              k_position_normal, m_device, &m),
                  d3d9::k_ok);
        void* data = nullptr;
        m->lock_vertex_buffer(0, &data);
        for (std::uint32_t v = 0; v < vertices; ++v) {
            const float p[6] = {static_cast<float>(v), 0, 0, 0, static_cast<float>(v), 0};
            std::memcpy(static_cast<char*>(data) + v * 24, p, sizeof p);
        }
        m->unlock_vertex_buffer();
        m->lock_index_buffer(0, &data);
        std::memcpy(data, indices.data(), indices.size() * 2);
        m->unlock_index_buffer();
        std::uint32_t* a = nullptr;
        m->lock_attribute_buffer(0, &a);
        std::copy(attributes.begin(), attributes.end(), a);
        m->unlock_attribute_buffer();

        skin_info* skin = nullptr;
        ASSERT_EQ(create_skin_info(vertices, bones, &skin), d3d9::k_ok);
        // The lists are kept per vertex, but influences are set per bone, so they are turned round
        // here. Bone 1 of the first test, for example, gets vertices {1, 2} with weights {0.5, 1}.
        for (std::uint32_t b = 0; b < bones; ++b) {
            std::vector<std::uint32_t> vs;
            std::vector<float> ws;
            for (std::uint32_t v = 0; v < vertices; ++v) {
                if (const auto found = per_vertex[v].find(b); found != per_vertex[v].end()) {
                    vs.push_back(v);
                    ws.push_back(found->second);
                }
            }
            ASSERT_EQ(skin->set_bone_influence(b, static_cast<std::uint32_t>(vs.size()), vs.data(), ws.data()),
                      d3d9::k_ok);
        }
        // The conversion writes the face remap into the caller's memory, so it needs one entry per
        // face beforehand. The vertex remap comes back as a buffer object instead.
        out.m_face_remap.resize(attributes.size());
        ASSERT_EQ(skin->convert_to_blended_mesh(m, k_mesh_managed, nullptr, nullptr, out.m_face_remap.data(),
                                                &out.m_vertex_remap, &out.m_influences, &out.m_count, &out.m_table,
                                                &out.m_mesh),
                  d3d9::k_ok);
        skin->release();
        m->release();
    }
};

constexpr std::uint32_t k_none = k_unused_bone;

TEST_F(skin_info_test, faces_are_grouped_into_combinations_within_their_attributes)
{
    // Face bones: f0 {0, 1}, f1 {1, 2, 3}, f2 {0, 1, 4} (attribute 1), f3 {4, 5}
    // (vertex 7 has no weights). Three bones at most, so f1 and f3 cannot join f0,
    // and f2 gets a combination of its attribute.
    converted c;
    convert({0, 1, 2, 2, 3, 4, 0, 1, 5, 5, 6, 7}, {0, 0, 1, 0},
            {{{0, 1}}, {{0, 0.5f}, {1, 0.5f}}, {{1, 1}}, {{2, 1}}, {{2, 0.25f}, {3, 0.75f}}, {{4, 1}},
             {{4, 0.5f}, {5, 0.5f}}, {}},
            6, c);
    ASSERT_NE(c.m_mesh, nullptr);
    // The widest face, f1, needs three bones, and this sets the limit for a combination. Joining
    // f0 with f1 would need {0, 1, 2, 3}, and with f3 {0, 1, 4, 5}, four each. Face f2 would fit
    // beside f0 as {0, 1, 4}, but its attribute keeps it apart.
    EXPECT_EQ(c.m_influences, 3u);
    ASSERT_EQ(c.m_count, 4u);
    // Three influences leave two stored weights, hence the xyzb2 position.
    EXPECT_EQ(c.m_mesh->get_fvf(), d3d9::k_fvf_xyzb2 | d3d9::k_fvf_normal);
    EXPECT_EQ(c.ids(0), (std::vector<std::uint32_t>{0, 1, k_none, k_none}));
    EXPECT_EQ(c.ids(1), (std::vector<std::uint32_t>{1, 2, 3, k_none}));
    EXPECT_EQ(c.ids(2), (std::vector<std::uint32_t>{4, 5, k_none, k_none}));
    EXPECT_EQ(c.ids(3), (std::vector<std::uint32_t>{0, 1, 4, k_none}));
    for (std::uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.combination(i).m_attrib_id, i == 3 ? 1u : 0u);
        EXPECT_EQ(c.combination(i).m_face_start, i);
        EXPECT_EQ(c.combination(i).m_face_count, 1u);
        EXPECT_EQ(c.combination(i).m_vertex_start, 3 * i);
        EXPECT_EQ(c.combination(i).m_vertex_count, 3u);
    }
    // Faces are reordered by attribute, so old face 3 (attribute 0) comes before old face 2
    // (attribute 1).
    EXPECT_EQ(c.m_face_remap, (std::vector<std::uint32_t>{0, 1, 3, 2}));
    const auto* remap = static_cast<const std::uint32_t*>(c.m_vertex_remap->get_buffer_pointer());
    // Entry n is the old vertex behind new vertex n. Vertices 0, 1, 2 and 5 are each used by two
    // combinations and so appear twice, which turns 8 vertices into 12.
    EXPECT_EQ(std::vector<std::uint32_t>(remap, remap + 12),
              (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 4, 5, 6, 7, 0, 1, 5}));

    // Faces carry their combination's index, and each draws on its own.
    std::uint32_t* attributes = nullptr;
    c.m_mesh->lock_attribute_buffer(d3d9::k_lock_read_only, &attributes);
    EXPECT_EQ(std::vector<std::uint32_t>(attributes, attributes + 4), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    c.m_mesh->unlock_attribute_buffer();
    m_device->begin_scene();
    ASSERT_EQ(c.m_mesh->draw_subset(3), d3d9::k_ok);
    m_device->end_scene();
    ASSERT_EQ(control().m_draws.size(), 1u);
    // Three faces of three indices come before combination 3, and likewise three vertices each, so
    // both its first index and its lowest vertex are 9.
    EXPECT_EQ(control().m_draws[0].m_start_index, 9u);
    EXPECT_EQ(control().m_draws[0].m_min_index, 9u);
    EXPECT_EQ(control().m_draws[0].m_primitive_count, 1u);

    // Weights follow the slots; the last is implied; a vertex whose bones are not in
    // its combination follows the first bone.
    EXPECT_EQ(c.blend(0), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(c.blend(1), (std::vector<float>{0.5f, 0.5f, 0}));
    EXPECT_EQ(c.blend(3), (std::vector<float>{1, 0, 0}));
    // New vertex 5 is old vertex 4, with bones 2 and 3. In combination 1 these are slots 1 and 2,
    // so 0 and 0.25 are stored and 0.75 is implied.
    EXPECT_EQ(c.blend(5), (std::vector<float>{0, 0.25f, 0.75f}));
    EXPECT_EQ(c.blend(8), (std::vector<float>{1, 0, 0}));
    // New vertex 11 is old vertex 5, wholly on bone 4, the last slot of combination 3: both stored
    // weights are 0.
    EXPECT_EQ(c.blend(11), (std::vector<float>{0, 0, 1}));
    // The other elements are copied: new vertex 5 is old vertex 4.
    void* data = nullptr;
    c.m_mesh->lock_vertex_buffer(d3d9::k_lock_read_only, &data);
    // The new stride is 12 + 2 * 4 + 12 = 32 bytes, which puts the normal at float 5 instead of 3.
    const auto* v5 = reinterpret_cast<const float*>(static_cast<const char*>(data) + 5 * 32);
    EXPECT_EQ(std::vector<float>(v5, v5 + 3), (std::vector<float>{4, 0, 0}));
    EXPECT_EQ(std::vector<float>(v5 + 5, v5 + 8), (std::vector<float>{0, 4, 0}));
    c.m_mesh->unlock_vertex_buffer();
}

TEST_F(skin_info_test, a_face_keeps_its_four_heaviest_bones_and_vertices_their_four_largest_weights)
{
    // Vertex 0 has five weights and loses the smallest (bone 5); the face then has
    // bones 0-4 with sums 1.4, 0.3, 0.2, 0.1 and 1: bone 3 goes.
    converted c;
    convert({0, 1, 2}, {0}, {{{0, 0.4f}, {1, 0.3f}, {2, 0.2f}, {3, 0.1f}, {5, 0.05f}}, {{4, 2}}, {{0, 1}}}, 6, c);
    ASSERT_NE(c.m_mesh, nullptr);
    EXPECT_EQ(c.m_influences, 4u);
    ASSERT_EQ(c.m_count, 1u);
    EXPECT_EQ(c.m_mesh->get_fvf(), d3d9::k_fvf_xyzb3 | d3d9::k_fvf_normal);
    EXPECT_EQ(c.ids(0), (std::vector<std::uint32_t>{0, 1, 2, 4}));
    const std::vector<float> v0 = c.blend(0);
    // Without bones 5 and 3 the weights of vertex 0 add up to 0.4 + 0.3 + 0.2 = 0.9, and they are
    // scaled back to a sum of 1.
    EXPECT_FLOAT_EQ(v0[0], 0.4f / 0.9f);
    EXPECT_FLOAT_EQ(v0[1], 0.3f / 0.9f);
    EXPECT_FLOAT_EQ(v0[2], 0.2f / 0.9f);
    // The implied weight is 1 minus a rounded sum, so it may miss zero by a little.
    EXPECT_NEAR(v0[3], 0, 1e-6);
    // The weight of 2 on bone 4 is scaled to 1 and sits in the last slot, so it shows up only as
    // the implied weight.
    EXPECT_EQ(c.blend(1), (std::vector<float>{0, 0, 0, 1}));
}

TEST_F(skin_info_test, one_bone_gives_plain_positions_and_four_slots)
{
    converted c;
    convert({0, 1, 2, 0, 2, 3}, {0, 0}, {{{0, 1}}, {{0, 1}}, {{0, 1}}, {{0, 1}}}, 1, c);
    ASSERT_NE(c.m_mesh, nullptr);
    EXPECT_EQ(c.m_influences, 1u);
    ASSERT_EQ(c.m_count, 1u);
    EXPECT_EQ(c.m_mesh->get_fvf(), d3d9::k_fvf_xyz | d3d9::k_fvf_normal);
    EXPECT_EQ(c.ids(0), (std::vector<std::uint32_t>{0, k_none, k_none, k_none}));
    // The two faces share vertices 0 and 2 within one combination, so nothing is duplicated: six
    // corners, four vertices.
    EXPECT_EQ(c.combination(0).m_vertex_count, 4u);
    EXPECT_EQ(c.combination(0).m_face_count, 2u);
}

TEST_F(skin_info_test, bad_arguments_are_refused)
{
    skin_info* skin = nullptr;
    ASSERT_EQ(create_skin_info(3, 1, &skin), d3d9::k_ok);
    // The skin has three vertices, so 3 is the first index past the end.
    const std::uint32_t past[] = {3};
    const float one[] = {1};
    const float nan[] = {std::numeric_limits<float>::quiet_NaN()};
    const std::uint32_t first[] = {0};
    EXPECT_EQ(skin->set_bone_influence(0, 1, past, one), d3d9::k_err_invalid_call);
    EXPECT_EQ(skin->set_bone_influence(0, 1, first, nan), d3d9::k_err_invalid_call);
    EXPECT_EQ(skin->set_bone_influence(1, 1, first, one), d3d9::k_err_invalid_call);
    // The refused calls left no influence behind on bone 0.
    EXPECT_EQ(skin->get_num_bone_influences(0), 0u);
    EXPECT_EQ(*skin->get_bone_offset_matrix(0), matrix_identity());
    EXPECT_STREQ(skin->get_bone_name(0), "");

    // A mesh of another vertex count.
    mesh* m = nullptr;
    ASSERT_EQ(create_mesh(1, 4, k_mesh_managed, k_position_normal, m_device, &m), d3d9::k_ok);
    mesh* out = reinterpret_cast<mesh*>(1);
    EXPECT_EQ(skin->convert_to_blended_mesh(m, k_mesh_managed, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, &out),
              d3d9::k_err_invalid_call);
    // Unlike the shape functions, a refused conversion clears the output; the non-null start value
    // makes that visible.
    EXPECT_EQ(out, nullptr);
    m->release();
    skin->release();
}

}  // namespace
