/*
 * Loads text .x files from memory into a single mesh and checks its buffers, adjacency, materials
 * and error codes. Each test fills a loaded object through load(), which stores the result code
 * instead of asserting it, so good and bad files take the same path. The loaded destructor
 * releases whatever came back, also when an assertion ends the test early. Buffer contents are
 * copied out with read() and compared as plain vectors, with expected values worked out by hand
 * from the text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3dx/errors.h"
#include "platform/d3dx/mesh.h"
#include "platform/d3dx/detail/xfile_document.h"
#include "null_device_fixture.h"

namespace {

using namespace d3dx;

// A unit square of two faces that share an edge: a quad, and a triangle whose
// corner at vertex 2 has its own normal, so vertex 2 is split. Two materials, the
// second referenced by name; the face index list is short, so its last entry
// repeats.
const char* const k_square = R"(xof 0303txt 0032
template Material { <3D82AB4D-62DA-11cf-AB39-0020AF71E433> ColorRGBA faceColor; [...] }
Material shiny {
  0.0; 1.0; 0.0; 0.5;;
  8.0;
  0.25; 0.25; 0.25;;
  0.1; 0.2; 0.3;;
  TextureFilename { "green.png"; }
}
Mesh square {
  5;
  0.0; 0.0; 0.0;, 1.0; 0.0; 0.0;, 1.0; 1.0; 0.0;, 0.0; 1.0; 0.0;, 2.0; 1.0; 0.0;;
  2;
  4; 0, 1, 2, 3;,
  3; 1, 4, 2;;
  MeshNormals {
    2; 0.0; 0.0; 1.0;, 0.0; 1.0; 0.0;;
    2;
    4; 0, 0, 0, 0;,
    3; 0, 0, 1;;
  }
  MeshTextureCoords { 5; 0.0; 0.0;, 1.0; 0.0;, 1.0; 1.0;, 0.0; 1.0;, 2.0; 1.0;; }
  MeshVertexColors { 1; 0; 1.0; 1.0; 1.0; 1.0;;; }
  MeshMaterialList {
    2; 1; 1;;
    Material { 1.0; 0.0; 0.0; 1.0;; 1.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; }
    { shiny }
  }
}
)";

// Owns one reference to each non-null pointer. It is passed by reference, since a copy would
// release the same objects twice, and each load needs a new one because load() overwrites the
// pointers without releasing them.
struct loaded {
    mesh* m_mesh = nullptr;
    buffer* m_adjacency = nullptr;
    buffer* m_materials = nullptr;
    buffer* m_instances = nullptr;
    std::uint32_t m_material_count = 0;
    d3d9::hresult m_result = d3d9::k_ok;

    ~loaded()
    {
        // The members have different types, so they are listed as their common base, through which
        // release() can be called in one loop.
        for (d3d9::unknown* u : std::initializer_list<d3d9::unknown*>{m_mesh, m_adjacency, m_materials, m_instances}) {
            if (u)
                u->release();
        }
    }
};

class mesh_load_test : public d3dx_test::null_device_fixture {
protected:
    // Hands over the string's own length, so a text may contain zero bytes, as the binary case
    // below does.
    void load(const std::string& text, loaded& out, std::uint32_t options = k_mesh_managed)
    {
        out.m_result = load_mesh_from_x_in_memory(text.data(), static_cast<std::uint32_t>(text.size()), options,
                                                  m_device, &out.m_adjacency, &out.m_materials, &out.m_instances,
                                                  &out.m_material_count, &out.m_mesh);
    }

    // Copies count elements of T from the index or the vertex buffer. The count is in elements,
    // not bytes or vertices: six vertices of 32 bytes are read as 6 * 8 floats. T must match the
    // buffer's format, which for indices means 16 or 32 bits.
    template <class T>
    static std::vector<T> read(mesh& m, bool indices, std::size_t count)
    {
        void* data = nullptr;
        EXPECT_EQ(indices ? m.lock_index_buffer(d3d9::k_lock_read_only, &data)
                          : m.lock_vertex_buffer(d3d9::k_lock_read_only, &data),
                  d3d9::k_ok);
        // The copy is made before unlocking, because the locked pointer may not be used
        // afterwards.
        std::vector<T> out(static_cast<const T*>(data), static_cast<const T*>(data) + count);
        indices ? m.unlock_index_buffer() : m.unlock_vertex_buffer();
        return out;
    }
};

TEST_F(mesh_load_test, a_square_with_split_normals_fanned_faces_and_materials)
{
    loaded l;
    load(k_square, l);
    ASSERT_EQ(l.m_result, d3d9::k_ok);
    mesh& m = *l.m_mesh;
    EXPECT_EQ(m.get_options(), k_mesh_managed);
    // The text also has vertex colours, but no colour element is expected in the format.
    EXPECT_EQ(m.get_fvf(), d3d9::k_fvf_xyz | d3d9::k_fvf_normal | d3d9::fvf_tex(1));
    // Position 12 bytes, normal 12 and one texture coordinate pair 8, which also gives the offsets
    // 12 and 24 below.
    EXPECT_EQ(m.get_num_bytes_per_vertex(), 32u);
    d3d9::vertex_element decl[k_max_fvf_decl_size];
    ASSERT_EQ(m.get_declaration(decl), d3d9::k_ok);
    EXPECT_EQ(decl[1].m_usage, d3d9::decl_usage::k_normal);
    EXPECT_EQ(decl[1].m_offset, 12u);
    EXPECT_EQ(decl[2].m_usage, d3d9::decl_usage::k_texcoord);
    EXPECT_EQ(decl[2].m_offset, 24u);
    EXPECT_TRUE(d3d9::is_decl_end(decl[3]));

    // Five positions and one split copy of vertex 2 (the triangle's normal) at the end.
    ASSERT_EQ(m.get_num_vertices(), 6u);
    ASSERT_EQ(m.get_num_faces(), 3u);
    const std::vector<float> v = read<float>(m, false, 6 * 8);
    // Position (1, 1, 0), the triangle's normal (0, 1, 0) and texture coordinates (1, 1): all but
    // the normal equal vertex 2.
    const float split[8] = {1, 1, 0, 0, 1, 0, 1, 1};
    EXPECT_EQ(std::vector<float>(v.begin() + 5 * 8, v.end()), std::vector<float>(split, split + 8));
    // Float 5 of a vertex is the z of its normal, and float 6 its first texture coordinate.
    EXPECT_EQ(v[2 * 8 + 5], 1.0f) << "vertex 2 keeps the quad's normal";
    EXPECT_EQ(v[4 * 8 + 6], 2.0f) << "texture coordinates follow their vertex";
    const std::vector<std::uint16_t> ix = read<std::uint16_t>(m, true, 9);
    // The quad 0, 1, 2, 3 is fanned from its first corner into 0, 1, 2 and 0, 2, 3. The triangle
    // 1, 4, 2 refers to the split copy 5 in place of 2.
    EXPECT_EQ(ix, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 1, 4, 5}));

    std::uint32_t* attributes = nullptr;
    ASSERT_EQ(m.lock_attribute_buffer(d3d9::k_lock_read_only, &attributes), d3d9::k_ok);
    // The list holds one index for two faces. Its value 1 repeats for the triangle, and both
    // halves of the quad inherit theirs.
    EXPECT_EQ(std::vector<std::uint32_t>(attributes, attributes + 3), (std::vector<std::uint32_t>{1, 1, 1}));
    m.unlock_attribute_buffer();

    // Edges meet across the split: the quad's second triangle, the first, and the
    // added triangle along 1-2.
    ASSERT_EQ(l.m_adjacency->get_buffer_size(), 9u * 4);
    const auto* adj = static_cast<const std::uint32_t*>(l.m_adjacency->get_buffer_pointer());
    // Entry 3 * f + e is the neighbour of face f across edge e. Face 0 meets face 2 over 1-2 and
    // face 1 over 2-0. Face 2 is 1, 4, 5, and its last edge 5-1 finds face 0 although that face
    // uses vertex 2, because 5 and 2 share a position.
    EXPECT_EQ(std::vector<std::uint32_t>(adj, adj + 9),
              (std::vector<std::uint32_t>{k_no_neighbour, 2, 1, 0, k_no_neighbour, k_no_neighbour, k_no_neighbour,
                                          k_no_neighbour, 0}));

    ASSERT_EQ(l.m_material_count, 2u);
    const auto* materials = static_cast<const material*>(l.m_materials->get_buffer_pointer());
    EXPECT_EQ(materials[0].m_mat_d3d.m_diffuse, (d3d9::color_value{1, 0, 0, 1}));
    EXPECT_EQ(materials[0].m_texture_filename, nullptr);
    EXPECT_EQ(materials[1].m_mat_d3d.m_diffuse, (d3d9::color_value{0, 1, 0, 0.5f}));
    EXPECT_EQ(materials[1].m_mat_d3d.m_power, 8.0f);
    // The file has three numbers for specular and emissive, so alpha is filled in as 1. It has
    // none for ambient, which stays at its default.
    EXPECT_EQ(materials[1].m_mat_d3d.m_specular, (d3d9::color_value{0.25f, 0.25f, 0.25f, 1}));
    EXPECT_EQ(materials[1].m_mat_d3d.m_emissive, (d3d9::color_value{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(materials[1].m_mat_d3d.m_ambient, (d3d9::color_value{}));
    ASSERT_NE(materials[1].m_texture_filename, nullptr);
    EXPECT_STREQ(materials[1].m_texture_filename, "green.png");
    // One instance per material, even though the file names no effect.
    ASSERT_EQ(l.m_instances->get_buffer_size(), 2 * sizeof(effect_instance));
    EXPECT_EQ(static_cast<const effect_instance*>(l.m_instances->get_buffer_pointer())[1].m_effect_filename, nullptr);
}

TEST_F(mesh_load_test, positions_only_meshes_merge_and_polygons_fan)
{
    // The mesh inside the frame adds nothing to the result: 5 + 3 = 8 vertices come from a and b
    // alone. The pentagon gives three triangles and b one, four in total.
    const std::string text = "xof 0303txt 0032\n"
                             "Frame ignored { Mesh nested { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; } }\n"
                             "Mesh a { 5; 0;0;0;, 1;0;0;, 2;1;0;, 1;2;0;, 0;1;0;; 1; 5; 0,1,2,3,4;; }\n"
                             "Mesh b { 3; 0;0;1;, 1;0;1;, 0;1;1;; 1; 3; 2,1,0;;\n"
                             "  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }\n";
    loaded l;
    load(text, l, k_mesh_systemmem);
    ASSERT_EQ(l.m_result, d3d9::k_ok);
    mesh& m = *l.m_mesh;
    EXPECT_EQ(m.get_fvf(), d3d9::k_fvf_xyz);
    EXPECT_EQ(m.get_num_bytes_per_vertex(), 12u);
    ASSERT_EQ(m.get_num_vertices(), 8u);
    ASSERT_EQ(m.get_num_faces(), 4u);
    // The indices of b are shifted by the five vertices of a, so 2, 1, 0 become 7, 6, 5.
    EXPECT_EQ(read<std::uint16_t>(m, true, 12),
              (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 7, 6, 5}));
    std::uint32_t* attributes = nullptr;
    ASSERT_EQ(m.lock_attribute_buffer(0, &attributes), d3d9::k_ok);
    // Mesh a has no material list, so its faces take 0 and it adds no material that would shift
    // the indices of b.
    EXPECT_EQ(std::vector<std::uint32_t>(attributes, attributes + 4), (std::vector<std::uint32_t>{0, 0, 0, 0}))
        << "the second mesh's material 0 is the merged material 0";
    m.unlock_attribute_buffer();
    EXPECT_EQ(l.m_material_count, 1u);

    d3d9::vertex_buffer* vb = nullptr;
    ASSERT_EQ(m.get_vertex_buffer(&vb), d3d9::k_ok);
    d3d9::vertex_buffer_desc desc;
    vb->get_desc(desc);
    EXPECT_EQ(desc.m_pool, d3d9::pool::k_system_mem);
    // get_vertex_buffer() handed out a reference of its own, apart from the mesh that l releases.
    vb->release();
}

TEST_F(mesh_load_test, no_list_means_no_materials_and_more_than_65535_vertices_take_32_bits)
{
    // 65538 positions in triangles (0, i, i + 1).
    std::string text = "xof 0303txt 0032 Mesh big { 65538;";
    // The positions are all equal, yet they must stay separate vertices for the last index to be
    // 65537.
    for (int i = 0; i < 65538; ++i)
        text += "0;0;0;,";
    text += "; 65536;";
    // The last triangle is 0, 65536, 65537, and its last two indices do not fit in 16 bits.
    for (int i = 1; i <= 65536; ++i)
        text += "3;0," + std::to_string(i) + "," + std::to_string(i + 1) + ";,";
    text += "; }";
    loaded l;
    load(text, l);
    ASSERT_EQ(l.m_result, d3d9::k_ok);
    // The caller asked for managed alone; the loader adds the 32-bit option itself and reports it.
    EXPECT_EQ(l.m_mesh->get_options(), k_mesh_managed | k_mesh_32bit);
    EXPECT_EQ(read<std::uint32_t>(*l.m_mesh, true, 65536 * 3).back(), 65537u);
    EXPECT_EQ(l.m_material_count, 0u);
    EXPECT_EQ(l.m_materials, nullptr);
    EXPECT_EQ(l.m_instances, nullptr);
}

TEST_F(mesh_load_test, bad_files_give_an_error_and_nothing_else)
{
    const std::string head = "xof 0303txt 0032\n";
    // A valid triangle, so that a case built on it fails because of the object placed after it.
    const std::string tri = "3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;";
    struct row {
        const char* name;
        std::string text;
        d3d9::hresult expected;
    };
    // Counts larger than the text could hold must be refused as such: 4000000000 fits in 32 bits,
    // but twelve bytes for each position do not. In the case of a two-cornered face the corners
    // add up to 2 + 4 = 6, the same as two triangles, so checking the sum alone would miss it.
    const row rows[] = {
        {"binary", "xof 0303bin 0032" + std::string(40, '\0'), xfile::k_err_bad_file_type},
        {"no mesh", head + "Frame f { }", k_err_loaded_mesh_has_no_data},
        {"no faces", head + "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 0;; }", k_err_loaded_mesh_has_no_data},
        {"truncated", head + "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1", xfile::k_err_parse_error},
        {"vertex count past the data", head + "Mesh m { 4000000000; 0;0;0;; 1; 3; 0,1,2;; }",
         xfile::k_err_bad_array_size},
        {"face count past the data", head + "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 99999999; 3; 0,1,2;; }",
         xfile::k_err_bad_array_size},
        {"corner count past the data", head + "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 4000000000; 0,1,2;; }",
         xfile::k_err_bad_array_size},
        {"a face of two corners", head + "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 2; 0,1;, 4; 0,1,2,0;; }", k_err_invalid_data},
        {"face index out of range", head + "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,3;; }", k_err_invalid_data},
        {"a float index", head + "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2.0;; }", xfile::k_err_bad_value},
        {"normal index out of range", head + "Mesh m { " + tri + " MeshNormals { 1; 0;0;1;; 1; 3; 0,0,1;; } }",
         k_err_invalid_data},
        {"normal faces unlike the faces", head + "Mesh m { " + tri + " MeshNormals { 1; 0;0;1;; 1; 4; 0,0,0,0;; } }",
         k_err_invalid_data},
        {"texture coordinates short", head + "Mesh m { " + tri + " MeshTextureCoords { 2; 0;0;, 1;1;; } }",
         k_err_invalid_data},
        {"material index out of range",
         head + "Mesh m { " + tri + " MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
         k_err_invalid_data},
        {"fewer materials than counted", head + "Mesh m { " + tri + " MeshMaterialList { 2; 1; 0;; } }",
         k_err_invalid_data},
        {"unknown material reference", head + "Mesh m { " + tri + " MeshMaterialList { 1; 1; 0;; { nowhere } } }",
         xfile::k_err_bad_data_reference},
        {"material short of values", head + "Mesh m { " + tri + " MeshMaterialList { 1; 1; 0;; Material { 1; } } }",
         xfile::k_err_bad_value},
    };
    for (const row& r : rows) {
        loaded l;
        // Set to something other than zero, to show that a failing load resets the count rather
        // than leaving it untouched.
        l.m_material_count = 7;
        load(r.text, l);
        // The row's name is streamed into each check, since the loop would not otherwise tell
        // which text failed.
        EXPECT_EQ(l.m_result, r.expected) << r.name;
        EXPECT_EQ(l.m_mesh, nullptr) << r.name;
        EXPECT_EQ(l.m_adjacency, nullptr) << r.name;
        EXPECT_EQ(l.m_materials, nullptr) << r.name;
        EXPECT_EQ(l.m_material_count, 0u) << r.name;
    }
}

}  // namespace
