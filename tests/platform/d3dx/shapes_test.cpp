/*
 * Builds boxes and spheres on the fixture's device and checks them by reading their buffers back.
 * The helpers copy vertices and indices out under a read-only lock, and the geometry is then
 * tested by arithmetic instead of against stored tables. A second test feeds in arguments that
 * have to be refused. Meshes are released at the end of the test that made them, before the
 * fixture counts device references.
 */
#include "platform/d3dx/shapes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "null_device_fixture.h"

namespace {

using namespace d3dx;

// Six packed floats, 24 bytes, the layout of k_fvf_xyz | k_fvf_normal. The helper copies the
// locked buffer straight into these, so the struct has to keep matching the mesh's stride.
struct vertex {
    std::array<float, 3> m_position;
    std::array<float, 3> m_normal;
};

class shapes_test : public d3dx_test::null_device_fixture {
protected:
    static std::vector<vertex> vertices(mesh* m)
    {
        void* data = nullptr;
        EXPECT_EQ(m->lock_vertex_buffer(d3d9::k_lock_read_only, &data), d3d9::k_ok);
        std::vector<vertex> out(m->get_num_vertices());
        std::memcpy(out.data(), data, out.size() * sizeof(vertex));
        m->unlock_vertex_buffer();
        return out;
    }
    static std::vector<std::uint16_t> indices(mesh* m)
    {
        void* data = nullptr;
        EXPECT_EQ(m->lock_index_buffer(d3d9::k_lock_read_only, &data), d3d9::k_ok);
        // Three indices per face, two bytes each: this holds only for meshes with 16-bit indices,
        // which the shapes here have.
        std::vector<std::uint16_t> out(m->get_num_faces() * 3);
        std::memcpy(out.data(), data, out.size() * 2);
        m->unlock_index_buffer();
        return out;
    }
};

// D3DX's counts, and what drawing needs: every face clockwise seen from outside
// (its edge cross product points away from the centre), unit normals pointing out,
// one attribute range over everything.
TEST_F(shapes_test, box_and_sphere_have_d3dx_counts_and_outward_clockwise_faces)
{
    mesh* box = nullptr;
    mesh* sphere = nullptr;
    mesh* thin = nullptr;
    ASSERT_EQ(create_box(m_device, 1, 1, 1, &box), d3d9::k_ok);
    ASSERT_EQ(create_sphere(m_device, 1, 7, 7, &sphere), d3d9::k_ok);
    ASSERT_EQ(create_sphere(m_device, 2, 3, 2, &thin), d3d9::k_ok);
    // The expected counts can be worked out. A box has 4 vertices and 2 triangles on each of 6
    // sides, unshared because the normals differ: 24 and 12. A sphere has two poles and slices *
    // (stacks - 1) ring vertices, with twice that product in faces: 7 and 7 give 2 + 42 = 44 and
    // 84, while 3 and 2 give 2 + 3 = 5 and 6.
    const struct {
        const char* m_name;
        mesh* m_mesh;
        std::uint32_t m_vertices;
        std::uint32_t m_faces;
        float m_radius;  // 0: a unit box
    } cases[] = {
        {"box", box, 24, 12, 0.0f},
        {"sphere 1, 7, 7", sphere, 44, 84, 1.0f},
        {"sphere 2, 3, 2", thin, 5, 6, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_name);
        mesh* m = c.m_mesh;
        EXPECT_EQ(m->get_num_vertices(), c.m_vertices);
        EXPECT_EQ(m->get_num_faces(), c.m_faces);
        EXPECT_EQ(m->get_fvf(), d3d9::k_fvf_xyz | d3d9::k_fvf_normal);
        EXPECT_EQ(m->get_options(), k_mesh_managed);
        attribute_range table[2];
        // Room for two ranges, so that a second one would show up as a size other than 1.
        std::uint32_t size = 2;
        ASSERT_EQ(m->get_attribute_table(table, &size), d3d9::k_ok);
        ASSERT_EQ(size, 1u);
        EXPECT_EQ(table[0], (attribute_range{0, 0, c.m_faces, 0, c.m_vertices}));

        const std::vector<vertex> v = vertices(m);
        for (const vertex& x : v) {
            const auto& p = x.m_position;
            const auto& n = x.m_normal;
            EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f);
            if (c.m_radius > 0) {
                // On a sphere about the origin the position is the unit normal times the radius,
                // which checks direction and distance at once.
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(p[k], n[k] * c.m_radius, 1e-5f);
            } else {
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(std::fabs(p[k]), 0.5f);
                // A box corner is not parallel to its normal, so only the sign is tested: it is
                // positive when the normal points away from the centre.
                EXPECT_GT(p[0] * n[0] + p[1] * n[1] + p[2] * n[2], 0.0f);
            }
        }
        const std::vector<std::uint16_t> i = indices(m);
        for (std::size_t f = 0; f < i.size(); f += 3) {
            const auto& a = v[i[f]].m_position;
            const auto& b = v[i[f + 1]].m_position;
            const auto& d = v[i[f + 2]].m_position;
            const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float e2[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
            const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                    e1[0] * e2[1] - e1[1] * e2[0]};
            // The sum of the corners is three times the centroid; only the sign of the product
            // matters, so it is not divided. For corners (.5, -.5, -.5), (.5, .5, -.5), (.5, .5,
            // .5) the cross product is (1, 0, 0) and the result 1.5. Swapping the last two would
            // give -1.5.
            const float centre[3] = {a[0] + b[0] + d[0], a[1] + b[1] + d[1], a[2] + b[2] + d[2]};
            EXPECT_GT(cross[0] * centre[0] + cross[1] * centre[1] + cross[2] * centre[2], 0.0f) << f / 3;
        }
    }
    box->release();
    sphere->release();
    thin->release();
}

TEST_F(shapes_test, arguments_d3dx_refuses_give_invalid_call_and_no_mesh)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A marker that is never dereferenced. The last check finds it unchanged, which shows that
    // none of the refused calls wrote to the output.
    mesh* m = reinterpret_cast<mesh*>(1);
    EXPECT_EQ(create_box(m_device, -1, 1, 1, &m), d3d9::k_err_invalid_call);
    // NaN compares false with everything, so a plain "less than zero" test would let it through.
    EXPECT_EQ(create_box(m_device, 1, nan, 1, &m), d3d9::k_err_invalid_call);
    EXPECT_EQ(create_box(nullptr, 1, 1, 1, &m), d3d9::k_err_invalid_call);
    EXPECT_EQ(create_box(m_device, 1, 1, 1, nullptr), d3d9::k_err_invalid_call);
    EXPECT_EQ(create_sphere(m_device, -1, 7, 7, &m), d3d9::k_err_invalid_call);
    EXPECT_EQ(create_sphere(m_device, 1, 1, 7, &m), d3d9::k_err_invalid_call);
    EXPECT_EQ(create_sphere(m_device, 1, 7, 1, &m), d3d9::k_err_invalid_call);
    // By the formula above this needs 2 + 1000 * 999 = 999002 vertices, far beyond what a 16-bit
    // index can reach.
    EXPECT_EQ(create_sphere(m_device, 1, 1000, 1000, &m), d3d9::k_err_invalid_call);
    EXPECT_EQ(m, reinterpret_cast<mesh*>(1));
}

}  // namespace
