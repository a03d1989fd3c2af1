/*
 * Builds a fixed mesh from constant tables, so it needs no file. The point table supplies
 * positions and the triangle table supplies corner indices; both are converted while being copied
 * into the locked buffers. Negating z and swapping two corners belong together: changing one alone
 * would turn the faces inside out. The result is null when the mesh cannot be created, otherwise
 * the caller owns it.
 */
#include "engine/render/error_mesh.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace vask {

namespace {

// Eight triangles of the flat square frame appear a second time with their corners in reverse
// order, so the frame has faces on both sides. Both copies count towards this total.
constexpr std::uint32_t k_faces = 64;
// The point table has 56 rows, which fill vertices 0 to 55. The other 244 vertices sit at the
// origin and no index reaches them.
constexpr std::uint32_t k_vertices = 300;
// An upper bound for the point table, checked at compile time; the fill loop goes by the table's
// real length.
constexpr std::uint32_t k_table_rows = 100;

// Right-handed, as a ".x" file would hold them; rows past the table up to
// k_table_rows are the origin and no triangle uses them.
constexpr float k_points[][3] = {
    {-0.5f, -0.5f, 0.5f},
    {0.5f, -0.5f, 0.5f},
    {-0.166667f, -0.166667f, 0.5f},
    {0.166667f, -0.166667f, 0.5f},
    {0.5f, 0.5f, 0.5f},
    {0.166667f, 0.166667f, 0.5f},
    {-0.5f, 0.5f, 0.5f},
    {-0.166667f, 0.166667f, 0.5f},
    {-0.5f, -0.5f, 0.5f},
    {-0.5f, 1.0f, 0.5f},
    {-0.5f, -0.5f, -0.5f},
    {-0.25f, -0.5f, -0.5f},
    {-0.25f, 1.0f, -0.5f},
    {-0.5f, 1.0f, -0.5f},
    {-0.25f, -0.5f, 0.5f},
    {-0.25f, 1.0f, 0.5f},
    {0.25f, -0.5f, 0.5f},
    {0.25f, 0.0f, 0.5f},
    {0.25f, -0.5f, -0.5f},
    {0.75f, -0.5f, -0.5f},
    {0.75f, 0.0f, -0.5f},
    {0.25f, 0.0f, -0.5f},
    {0.75f, -0.5f, 0.5f},
    {0.75f, 0.0f, 0.5f},
    {-0.166667f, -0.166667f, 1.25f},
    {-0.166667f, 0.166667f, 1.25f},
    {-0.166667f, -0.166667f, 0.5f},
    {0.166667f, -0.166667f, 0.5f},
    {0.166667f, 0.166667f, 0.5f},
    {-0.166667f, 0.166667f, 0.5f},
    {0.166667f, -0.166667f, 1.25f},
    {0.166667f, 0.166667f, 1.25f},
    {0.25f, 0.5f, 0.0f},
    {0.75f, 0.5f, 0.0f},
    {0.75f, 1.0f, 0.0f},
    {0.25f, 1.0f, 0.0f},
    {0.25f, 0.5f, 0.5f},
    {0.75f, 0.5f, 0.5f},
    {0.75f, 1.0f, 0.5f},
    {0.25f, 1.0f, 0.5f},
    {0.25f, 0.5f, 0.0f},
    {0.25f, 0.5f, 0.5f},
    {0.25f, 1.0f, 0.5f},
    {0.25f, 1.0f, 0.0f},
    {0.75f, 0.5f, 0.0f},
    {0.75f, 1.0f, 0.0f},
    {0.75f, 1.0f, 0.5f},
    {0.75f, 0.5f, 0.5f},
    {0.25f, 0.5f, 0.0f},
    {0.75f, 0.5f, 0.0f},
    {0.75f, 0.5f, 0.5f},
    {0.25f, 0.5f, 0.5f},
    {0.25f, 1.0f, 0.0f},
    {0.75f, 1.0f, 0.0f},
    {0.75f, 1.0f, 0.5f},
    {0.25f, 1.0f, 0.5f},
};

// Clockwise seen from outside (right-handed).
constexpr std::uint16_t k_triangles[][3] = {
    {26, 27, 29},
    {27, 28, 29},
    {6, 4, 7},
    {4, 5, 7},
    {1, 3, 4},
    {3, 5, 4},
    {0, 2, 1},
    {2, 3, 1},
    {6, 7, 0},
    {7, 2, 0},
    {6, 7, 4},
    {4, 7, 5},
    {1, 4, 3},
    {3, 4, 5},
    {0, 1, 2},
    {2, 1, 3},
    {6, 0, 7},
    {7, 0, 2},
    {24, 25, 30},
    {30, 25, 31},
    {26, 29, 24},
    {24, 29, 25},
    {27, 30, 28},
    {28, 30, 31},
    {26, 24, 27},
    {27, 24, 30},
    {29, 28, 25},
    {28, 31, 25},
    {10, 11, 13},
    {11, 12, 13},
    {8, 9, 14},
    {14, 9, 15},
    {10, 13, 8},
    {8, 13, 9},
    {11, 14, 12},
    {12, 14, 15},
    {10, 8, 11},
    {11, 8, 14},
    {13, 12, 9},
    {12, 15, 9},
    {18, 19, 21},
    {19, 20, 21},
    {16, 17, 22},
    {22, 17, 23},
    {18, 21, 16},
    {16, 21, 17},
    {19, 22, 20},
    {20, 22, 23},
    {18, 16, 19},
    {19, 16, 22},
    {21, 20, 17},
    {20, 23, 17},
    {32, 33, 35},
    {33, 34, 35},
    {36, 39, 37},
    {37, 39, 38},
    {40, 43, 41},
    {41, 43, 42},
    {44, 47, 45},
    {45, 47, 46},
    {48, 51, 49},
    {49, 51, 50},
    {52, 53, 55},
    {53, 54, 55},
};

// The face count sizes the mesh and also drives the index loop, so a shorter table would be read
// past its end.
static_assert(sizeof k_triangles / sizeof k_triangles[0] == k_faces);
static_assert(sizeof k_points / sizeof k_points[0] <= k_table_rows);

// The locked vertex buffer is written through this type, so field order and sizes must agree with
// k_declaration: position at byte 0, normal at 12, texture coordinates at 24.
struct vertex {
    float m_position[3];
    float m_normal[3];
    float m_texcoord[2];
};
// Three floats, three floats and two floats make 12 + 12 + 8 = 32 bytes; padding would shift the
// vertices after the first.
static_assert(sizeof(vertex) == 32);

const d3d9::vertex_element k_declaration[] = {
    {0, 0, d3d9::decl_type::k_float3, d3d9::decl_method::k_default, d3d9::decl_usage::k_position, 0},
    {0, 12, d3d9::decl_type::k_float3, d3d9::decl_method::k_default, d3d9::decl_usage::k_normal, 0},
    {0, 24, d3d9::decl_type::k_float2, d3d9::decl_method::k_default, d3d9::decl_usage::k_texcoord, 0},
    d3d9::k_decl_end,
};

}  // namespace

d3dx::mesh* create_error_mesh(d3d9::device* device)
{
    d3dx::mesh* m = nullptr;
    // Without the 32-bit option the mesh has 16-bit indices, which the index loop relies on.
    // Managed buffers survive a device reset, so they need no refilling.
    if (d3d9::failed(d3dx::create_mesh(k_faces, k_vertices, d3dx::k_mesh_managed, k_declaration, device, &m)))
        return nullptr;
    void* data = nullptr;
    if (d3d9::succeeded(m->lock_vertex_buffer(0, &data))) {
        auto* v = static_cast<vertex*>(data);
        for (std::uint32_t i = 0; i < k_vertices; ++i) {
            // Vertices get an upward normal and zero texture coordinates, because the table holds
            // positions only.
            v[i] = vertex{{0, 0, 0}, {0, 1, 0}, {0, 0}};
            if (i < sizeof k_points / sizeof k_points[0]) {
                v[i].m_position[0] = k_points[i][0];
                v[i].m_position[1] = k_points[i][1];
                // Row 0 at (-0.5, -0.5, 0.5) is stored as (-0.5, -0.5, -0.5).
                v[i].m_position[2] = -k_points[i][2];
            }
        }
        m->unlock_vertex_buffer();
    }
    if (d3d9::succeeded(m->lock_index_buffer(0, &data))) {
        auto* indices = static_cast<std::uint16_t*>(data);
        for (std::uint32_t f = 0; f < k_faces; ++f) {
            indices[f * 3] = k_triangles[f][0];
            // Mirroring in z reverses the direction in which a triangle's corners run, and
            // swapping the last two restores it. Row 0, {26, 27, 29}, is written as 26, 29, 27.
            indices[f * 3 + 1] = k_triangles[f][2];
            indices[f * 3 + 2] = k_triangles[f][1];
        }
        m->unlock_index_buffer();
    }
    return m;
}

}  // namespace vask
