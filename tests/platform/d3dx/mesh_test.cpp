/*
 * Builds small meshes by hand and checks creation, optimizing, adjacency, cloning and drawing
 * against results worked out from their indices. The helper make() writes the vertex, index and
 * attribute buffers, a test then calls one operation, and indices_of(), x_of() and table_of() read
 * the outcome back. Vertex i starts at x = i, so a moved or dropped vertex shows in the x values.
 * Draw calls are not rendered but recorded in control().m_draws. Tests own the meshes they make
 * and release them at the end.
 */
#include "platform/d3dx/mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "null_device_fixture.h"

namespace {

using namespace d3dx;
using d3d9::decl_method;
using d3d9::decl_type;
using d3d9::decl_usage;

// Two float3 elements make a vertex of 24 bytes, the stride that make() and x_of() count on.
const d3d9::vertex_element k_position_normal[] = {
    {0, 0, decl_type::k_float3, decl_method::k_default, decl_usage::k_position, 0},
    {0, 12, decl_type::k_float3, decl_method::k_default, decl_usage::k_normal, 0},
    d3d9::k_decl_end,
};

class mesh_test : public d3dx_test::null_device_fixture {
protected:
    // Vertex i has position (i, 0, 0); faces and attributes as given.
    mesh* make(std::uint32_t vertices, const std::vector<std::uint16_t>& indices,
               const std::vector<std::uint32_t>& attributes)
    {
        // The face count is the number of attributes, so indices must hold exactly three entries
        // for each of them. The caller owns the returned mesh.
        mesh* m = nullptr;
        EXPECT_EQ(create_mesh(static_cast<std::uint32_t>(attributes.size()), vertices, k_mesh_managed,
                              k_position_normal, m_device, &m),
                  d3d9::k_ok);
        void* data = nullptr;
        m->lock_vertex_buffer(0, &data);
        for (std::uint32_t v = 0; v < vertices; ++v) {
            // Position (v, 0, 0) followed by the normal (0, 1, 0).
            const float p[6] = {static_cast<float>(v), 0, 0, 0, 1, 0};
            std::memcpy(static_cast<char*>(data) + v * 24, p, sizeof p);
        }
        m->unlock_vertex_buffer();
        m->lock_index_buffer(0, &data);
        // Two bytes per index, because the mesh is created without the 32-bit option.
        std::memcpy(data, indices.data(), indices.size() * 2);
        m->unlock_index_buffer();
        std::uint32_t* a = nullptr;
        m->lock_attribute_buffer(0, &a);
        std::copy(attributes.begin(), attributes.end(), a);
        m->unlock_attribute_buffer();
        return m;
    }

    // Reads 16-bit indices, so it suits meshes made without k_mesh_32bit. The read-only flag
    // matches the purpose: nothing is changed by looking.
    static std::vector<std::uint16_t> indices_of(mesh& m)
    {
        void* data = nullptr;
        m.lock_index_buffer(d3d9::k_lock_read_only, &data);
        const auto* p = static_cast<const std::uint16_t*>(data);
        std::vector<std::uint16_t> out(p, p + m.get_num_faces() * 3);
        m.unlock_index_buffer();
        return out;
    }

    // Takes the first float of each 24-byte vertex. A mesh with another layout, such as the clone
    // with texture coordinates, has to be read differently.
    static std::vector<float> x_of(mesh& m)
    {
        void* data = nullptr;
        m.lock_vertex_buffer(d3d9::k_lock_read_only, &data);
        std::vector<float> out;
        for (std::uint32_t v = 0; v < m.get_num_vertices(); ++v)
            out.push_back(*reinterpret_cast<const float*>(static_cast<const char*>(data) + v * 24));
        m.unlock_vertex_buffer();
        return out;
    }

    // Asks twice: a null table returns the number of ranges, and the second call fills a vector of
    // that size. A mesh without a table gives size 0 and an empty vector.
    static std::vector<attribute_range> table_of(mesh& m)
    {
        std::uint32_t size = 0;
        EXPECT_EQ(m.get_attribute_table(nullptr, &size), d3d9::k_ok);
        std::vector<attribute_range> out(size);
        // An empty vector's data() may be null, which would turn the second call into another size
        // query.
        if (size > 0) {
            EXPECT_EQ(m.get_attribute_table(out.data(), &size), d3d9::k_ok);
        }
        return out;
    }

    // Clears what was recorded before, so that a test can count its own draws from zero. The test
    // has to end the scene itself.
    void begin_draw()
    {
        m_device->begin_scene();
        control().m_draws.clear();
    }
};

TEST_F(mesh_test, create_mesh_lays_out_buffers_by_the_options)
{
    struct row {
        std::uint32_t options;
        d3d9::pool vertex_pool;
        d3d9::pool index_pool;
        std::uint32_t vertex_usage;
        d3d9::format index_format;
    };
    // The expected pools, usage and index format are listed beside the options that lead to them.
    // The mixed row shows that the vertex and index buffers take their pools separately, and the
    // dynamic row that the default pool goes with that usage.
    const row rows[] = {
        {k_mesh_managed, d3d9::pool::k_managed, d3d9::pool::k_managed, 0, d3d9::format::k_index16},
        {k_mesh_systemmem | k_mesh_32bit, d3d9::pool::k_system_mem, d3d9::pool::k_system_mem, 0,
         d3d9::format::k_index32},
        {k_mesh_vb_managed | k_mesh_ib_systemmem | k_mesh_writeonly, d3d9::pool::k_managed,
         d3d9::pool::k_system_mem, d3d9::k_usage_write_only, d3d9::format::k_index16},
        {k_mesh_dynamic, d3d9::pool::k_default, d3d9::pool::k_default, d3d9::k_usage_dynamic,
         d3d9::format::k_index16},
    };
    for (const row& r : rows) {
        mesh* m = nullptr;
        ASSERT_EQ(create_mesh(2, 4, r.options, k_position_normal, m_device, &m), d3d9::k_ok) << r.options;
        EXPECT_EQ(m->get_num_faces(), 2u);
        EXPECT_EQ(m->get_num_vertices(), 4u);
        EXPECT_EQ(m->get_options(), r.options);
        EXPECT_EQ(m->get_num_bytes_per_vertex(), 24u);
        EXPECT_EQ(m->get_fvf(), d3d9::k_fvf_xyz | d3d9::k_fvf_normal);
        d3d9::vertex_buffer* vb = nullptr;
        d3d9::index_buffer* ib = nullptr;
        ASSERT_EQ(m->get_vertex_buffer(&vb), d3d9::k_ok);
        ASSERT_EQ(m->get_index_buffer(&ib), d3d9::k_ok);
        d3d9::vertex_buffer_desc vd;
        d3d9::index_buffer_desc id;
        vb->get_desc(vd);
        ib->get_desc(id);
        EXPECT_EQ(vd.m_pool, r.vertex_pool) << r.options;
        EXPECT_EQ(vd.m_usage, r.vertex_usage) << r.options;
        EXPECT_EQ(vd.m_size, 4u * 24);
        EXPECT_EQ(id.m_pool, r.index_pool) << r.options;
        EXPECT_EQ(id.m_format, r.index_format) << r.options;
        // Two faces of three indices: 24 bytes with 32-bit indices, 12 with 16-bit ones.
        EXPECT_EQ(id.m_size, 2u * 3 * (r.index_format == d3d9::format::k_index32 ? 4 : 2));
        // The getters hand out references, which the test must give back.
        vb->release();
        ib->release();
        d3d9::device* d = nullptr;
        ASSERT_EQ(m->get_device(&d), d3d9::k_ok);
        EXPECT_EQ(d, m_device);
        d->release();
        // A count of zero shows that none of the calls above left a reference on the mesh.
        EXPECT_EQ(m->release(), 0u);
    }
}

TEST_F(mesh_test, create_mesh_refuses_what_d3dx_refuses)
{
    d3d9::vertex_element second_stream[] = {
        {0, 0, decl_type::k_float3, decl_method::k_default, decl_usage::k_position, 0},
        {1, 0, decl_type::k_float3, decl_method::k_default, decl_usage::k_normal, 0},
        d3d9::k_decl_end,
    };
    // Filled with position elements up to the maximum size and no end element, so a search for the
    // end has to stop at that limit.
    std::vector<d3d9::vertex_element> unended(k_max_fvf_decl_size, k_position_normal[0]);
    struct row {
        const char* name;
        std::uint32_t faces, vertices, options;
        const d3d9::vertex_element* declaration;
    };
    // For the 4 GB row, 0x60000000 faces * 3 indices * 4 bytes is 0x480000000. Cut to 32 bits that
    // would be 0x80000000, which looks like a possible size, so the product has to be checked in a
    // wider type or before multiplying.
    const row rows[] = {
        {"no faces", 0, 3, k_mesh_managed, k_position_normal},
        {"no vertices", 1, 0, k_mesh_managed, k_position_normal},
        {"65536 vertices in 16 bits", 1, 65536, k_mesh_managed, k_position_normal},
        {"a second stream", 1, 3, k_mesh_managed, second_stream},
        {"no end element", 1, 3, k_mesh_managed, unended.data()},
        {"indices past 4 GB", 0x60000000, 3, k_mesh_managed | k_mesh_32bit, k_position_normal},
        {"no declaration", 1, 3, k_mesh_managed, nullptr},
    };
    for (const row& r : rows) {
        // A non-null marker that is not dereferenced. It shows that a refused call writes null to
        // the output instead of leaving it alone.
        mesh* m = reinterpret_cast<mesh*>(1);
        EXPECT_EQ(create_mesh(r.faces, r.vertices, r.options, r.declaration, m_device, &m), d3d9::k_err_invalid_call)
            << r.name;
        EXPECT_EQ(m, nullptr) << r.name;
    }
    mesh* m = nullptr;
    // The limit from the accepted side: 65535 vertices go with 16-bit indices, and 65536 are fine
    // once 32-bit ones are asked for.
    ASSERT_EQ(create_mesh(1, 65535, k_mesh_managed, k_position_normal, m_device, &m), d3d9::k_ok);
    m->release();
    ASSERT_EQ(create_mesh(1, 65536, k_mesh_managed | k_mesh_32bit, k_position_normal, m_device, &m), d3d9::k_ok);
    m->release();
}

TEST_F(mesh_test, optimize_sorts_by_attribute_compacts_and_remaps)
{
    // Vertex 5 is used by no face.
    mesh* m = make(6, {3, 4, 0, 0, 1, 2, 4, 3, 1, 1, 2, 3}, {2, 0, 2, 0});
    // Three entries per face in the old face numbering. The values serve to trace the renumbering
    // and are not derived from the shared edges.
    const std::uint32_t adjacency[] = {k_no_neighbour, 2, k_no_neighbour, 3, 1, 2, 0, 3, k_no_neighbour,
                                       k_no_neighbour, 2, 1};
    std::uint32_t adjacency_out[12] = {};
    std::uint32_t face_remap[4] = {};
    buffer* vertex_remap = nullptr;
    ASSERT_EQ(m->optimize_inplace(k_meshopt_compact | k_meshopt_attr_sort | k_meshopt_vertex_cache, adjacency,
                                  adjacency_out, face_remap, &vertex_remap),
              d3d9::k_ok);
    // Entry i is the old number of new face i. Attribute 0 belongs to old faces 1 and 3, which
    // come first, then 0 and 2 with attribute 2; within an attribute the old order stays.
    EXPECT_EQ(std::vector<std::uint32_t>(face_remap, face_remap + 4), (std::vector<std::uint32_t>{1, 3, 0, 2}));
    // Vertices in order of first use by the sorted faces: 0 1 2 3 4; 5 dropped.
    ASSERT_EQ(m->get_num_vertices(), 5u);
    EXPECT_EQ(x_of(*m), (std::vector<float>{0, 1, 2, 3, 4}));
    ASSERT_NE(vertex_remap, nullptr);
    // One 32-bit entry for each vertex that remains, not for the six there were.
    ASSERT_EQ(vertex_remap->get_buffer_size(), 5u * 4);
    vertex_remap->release();
    EXPECT_EQ(indices_of(*m), (std::vector<std::uint16_t>{0, 1, 2, 1, 2, 3, 3, 4, 0, 4, 3, 1}));
    // Rows move with their faces and the values are renumbered. New face 0 is old face 1, whose
    // neighbours 3, 1, 2 are now faces 1, 0, 3.
    EXPECT_EQ(std::vector<std::uint32_t>(adjacency_out, adjacency_out + 12),
              (std::vector<std::uint32_t>{1, 0, 3, k_no_neighbour, 3, 0, k_no_neighbour, 3, k_no_neighbour, 2, 1,
                                          k_no_neighbour}));
    // A range is attribute, first face, face count, first vertex, vertex count. Attribute 0 has
    // faces 0 and 1 over vertices 0 to 3; attribute 2 has faces 2 and 3, which reach vertex 4 and
    // so span five.
    EXPECT_EQ(table_of(*m), (std::vector<attribute_range>{{0, 0, 2, 0, 4}, {2, 2, 2, 0, 5}}));
    d3d9::vertex_buffer* vb = nullptr;
    m->get_vertex_buffer(&vb);
    d3d9::vertex_buffer_desc desc;
    vb->get_desc(desc);
    EXPECT_EQ(desc.m_size, 5u * 24) << "the compacted vertices get a buffer of their size";
    EXPECT_EQ(desc.m_pool, d3d9::pool::k_managed);
    vb->release();

    EXPECT_EQ(m->optimize_inplace(k_meshopt_attr_sort, nullptr, adjacency_out, nullptr, nullptr),
              d3d9::k_err_invalid_call)
        << "adjacency out needs adjacency in";
    m->release();
}

TEST_F(mesh_test, attribute_sort_alone_keeps_the_vertices)
{
    mesh* m = make(5, {0, 1, 2, 2, 3, 4}, {1, 0});
    ASSERT_EQ(m->optimize_inplace(k_meshopt_attr_sort, nullptr, nullptr, nullptr, nullptr), d3d9::k_ok);
    EXPECT_EQ(x_of(*m), (std::vector<float>{0, 1, 2, 3, 4}));
    // The two faces change places, but their indices keep the same values because no vertex moved.
    EXPECT_EQ(indices_of(*m), (std::vector<std::uint16_t>{2, 3, 4, 0, 1, 2}));
    // Attribute 0 now comes first and uses vertices 2 to 4, hence first vertex 2 and count 3.
    EXPECT_EQ(table_of(*m), (std::vector<attribute_range>{{0, 0, 1, 2, 3}, {1, 1, 1, 0, 3}}));

    // A written attribute buffer drops the table; a read-only lock keeps it.
    std::uint32_t* a = nullptr;
    m->lock_attribute_buffer(d3d9::k_lock_read_only, &a);
    EXPECT_EQ(m->lock_attribute_buffer(0, &a), d3d9::k_err_invalid_call) << "one lock at a time";
    // One unlock is enough, since the second lock was refused.
    m->unlock_attribute_buffer();
    EXPECT_EQ(table_of(*m).size(), 2u);
    // Nothing is written here; taking the lock without the read-only flag is enough to drop the
    // table.
    m->lock_attribute_buffer(0, &a);
    m->unlock_attribute_buffer();
    EXPECT_TRUE(table_of(*m).empty());
    m->release();
}

TEST_F(mesh_test, draw_subset_draws_a_table_range_or_the_runs_of_the_attribute)
{
    // Attribute 1 is on face 0 and on faces 2 and 3, with a face of attribute 0 between them, so
    // it forms two runs.
    mesh* m = make(6, {0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5}, {1, 0, 1, 1});
    begin_draw();
    ASSERT_EQ(m->draw_subset(1), d3d9::k_ok);
    ASSERT_EQ(control().m_draws.size(), 2u) << "without a table, one draw per run";
    EXPECT_EQ(control().m_draws[0].m_start_index, 0u);
    EXPECT_EQ(control().m_draws[0].m_primitive_count, 1u);
    // The second run begins at face 2, which is index 2 * 3 = 6.
    EXPECT_EQ(control().m_draws[1].m_start_index, 6u);
    EXPECT_EQ(control().m_draws[1].m_primitive_count, 2u);
    EXPECT_TRUE(control().m_draws[1].m_indexed);

    ASSERT_EQ(m->optimize_inplace(k_meshopt_attr_sort, nullptr, nullptr, nullptr, nullptr), d3d9::k_ok);
    control().m_draws.clear();
    ASSERT_EQ(m->draw_subset(1), d3d9::k_ok);
    ASSERT_EQ(control().m_draws.size(), 1u);
    // Sorting puts the one face of attribute 0 first, so attribute 1 starts at face 1, index 3,
    // and its three faces go out in a single call. They use vertices 0 to 5, which gives the
    // minimum index and vertex count below.
    EXPECT_EQ(control().m_draws[0].m_start_index, 3u);
    EXPECT_EQ(control().m_draws[0].m_primitive_count, 3u);
    EXPECT_EQ(control().m_draws[0].m_min_index, 0u);
    EXPECT_EQ(control().m_draws[0].m_vertex_count, 6u);
    ASSERT_EQ(m->draw_subset(7), d3d9::k_ok);
    // The list was not cleared after the previous draw, so a size still at 1 means that nothing
    // was added.
    EXPECT_EQ(control().m_draws.size(), 1u) << "an attribute without faces draws nothing";
    m_device->end_scene();
    m->release();
}

TEST_F(mesh_test, adjacency_joins_positions_within_epsilon)
{
    // Two triangles over the edge x = 1 .. 2, whose second copy lies 1e-7 away; a
    // third triangle touches nothing.
    mesh* m = make(9, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0});
    void* data = nullptr;
    m->lock_vertex_buffer(0, &data);
    const float positions[9][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0},       {2, 1e-7f, 0}, {1, 0, 0},
                                   {5, 5, 0}, {9, 9, 9}, {9.5f, 9, 9}, {9, 9.5f, 9}};
    // Writes 12 of the 24 bytes, replacing the position from make() and leaving the normal.
    for (int v = 0; v < 9; ++v)
        std::memcpy(static_cast<char*>(data) + v * 24, positions[v], 12);
    m->unlock_vertex_buffer();
    std::vector<std::uint32_t> adjacency(9);
    ASSERT_EQ(m->generate_adjacency(1e-6f, adjacency.data()), d3d9::k_ok);
    // Vertices 1 and 4 coincide and 2 and 3 lie 1e-7 apart, within 1e-6. So edge 1 of face 0 and
    // edge 0 of face 1 are the same edge, and entries 1 and 3 name each other's face.
    EXPECT_EQ(adjacency, (std::vector<std::uint32_t>{k_no_neighbour, 1, k_no_neighbour, 0, k_no_neighbour,
                                                     k_no_neighbour, k_no_neighbour, k_no_neighbour, k_no_neighbour}));
    // With epsilon 0 vertices 2 and 3 no longer match. One shared end is not enough for an edge,
    // so no neighbours are left.
    ASSERT_EQ(m->generate_adjacency(0, adjacency.data()), d3d9::k_ok);
    EXPECT_EQ(adjacency, std::vector<std::uint32_t>(9, k_no_neighbour));
    EXPECT_EQ(m->generate_adjacency(-1, adjacency.data()), d3d9::k_err_invalid_call);
    m->release();
}

TEST_F(mesh_test, clone_mesh_fvf_copies_matching_elements_and_keeps_the_table)
{
    mesh* m = make(4, {0, 1, 2, 1, 3, 2}, {1, 0});
    // Sorting first gives the mesh an attribute table, without which the comparison of tables
    // below would compare two empty ones.
    ASSERT_EQ(m->optimize_inplace(k_meshopt_attr_sort, nullptr, nullptr, nullptr, nullptr), d3d9::k_ok);
    mesh* clone = nullptr;
    const std::uint32_t fvf = d3d9::k_fvf_xyz | d3d9::k_fvf_normal | d3d9::fvf_tex(1);
    ASSERT_EQ(m->clone_mesh_fvf(k_mesh_systemmem | k_mesh_software_processing, fvf, m_device, &clone), d3d9::k_ok);
    EXPECT_EQ(clone->get_fvf(), fvf);
    EXPECT_EQ(clone->get_options(), k_mesh_systemmem | k_mesh_software_processing);
    EXPECT_EQ(indices_of(*clone), indices_of(*m));
    EXPECT_EQ(table_of(*clone), table_of(*m));
    void* data = nullptr;
    clone->lock_vertex_buffer(d3d9::k_lock_read_only, &data);
    const auto* v = static_cast<const float*>(data);
    // Vertex 3: position, the normal, and zero texture coordinates.
    EXPECT_EQ(std::vector<float>(v + 24, v + 32), (std::vector<float>{3, 0, 0, 0, 1, 0, 0, 0}));
    clone->unlock_vertex_buffer();
    clone->release();
    EXPECT_EQ(m->clone_mesh_fvf(k_mesh_managed, 0, m_device, &clone), d3d9::k_err_invalid_call);
    // The pointer still held the released clone before the call, so null here shows that the
    // refused call cleared it.
    EXPECT_EQ(clone, nullptr);
    m->release();
}

}  // namespace
