/*
 * Loads a two-material mesh from .x text in memory, optimises it in place and draws its subsets on
 * a real GL device. Each row clears to blue, draws its list of subsets and samples a few pixels,
 * which shows that a subset still selects its own faces after the optimisation has reordered them.
 */
#include <gtest/gtest.h>


#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/mesh.h"
#include "tests/platform/d3d9/gl_test_device.h"

namespace {

using namespace d3d9;

// The sample points are fixed offsets from the edges of this frame.
constexpr int k_width = 64;
constexpr int k_height = 48;

// In clip space: material 0 an L-shaped hexagon on the left half, fanned from its
// first corner (so the fan covers part of its notch at the bottom right), material
// 1 a square on the right half.
const char* const k_halves = R"(xof 0303txt 0032
Mesh halves {
  10;
  -1.0; -1.0; 0.5;, -1.0; 1.0; 0.5;, 0.0; 1.0; 0.5;, 0.0; 0.0; 0.5;, -0.5; 0.0; 0.5;, -0.5; -1.0; 0.5;,
   0.0; -1.0; 0.5;, 0.0; 1.0; 0.5;, 1.0; 1.0; 0.5;, 1.0; -1.0; 0.5;;
  2;
  6; 0, 1, 2, 3, 4, 5;,
  4; 6, 7, 8, 9;;
  MeshMaterialList { 2; 2; 0, 1;;
    Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }
    Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }
}
)";

class gl_mesh_test : public d3d9_test::gl_test_fixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open(k_width, k_height));
        // With lighting off, vertices that carry no colour come out white, whatever the materials
        // say.
        m_device->set_render_state(render_state::k_lighting, 0);
        // Without culling, the winding of the faces cannot hide them.
        m_device->set_render_state(render_state::k_cull_mode, static_cast<std::uint32_t>(cull::k_none));
    }

    static void save_png(const std::vector<std::uint32_t>& argb, const std::string& name)
    {
        d3d9_test::save_png(argb, k_width, k_height, name);
    }
};

// White where a subset is drawn, blue where it is not.
TEST_F(gl_mesh_test, subsets_of_a_loaded_mesh_draw_their_own_faces)
{
    const std::string text = k_halves;
    d3dx::mesh* m = nullptr;
    d3dx::buffer* adjacency = nullptr;
    // The size leaves out the terminating NUL. The adjacency is requested because the optimisation
    // below takes it as input.
    ASSERT_EQ(d3dx::load_mesh_from_x_in_memory(text.data(), static_cast<std::uint32_t>(text.size()),
                                               d3dx::k_mesh_managed, m_device, &adjacency, nullptr, nullptr, nullptr,
                                               &m),
              k_ok);
    // Sorting by attribute groups the faces of each material, and the vertex cache pass reorders
    // faces within that, so drawing afterwards also tests the updated subset ranges.
    ASSERT_EQ(m->optimize_inplace(d3dx::k_meshopt_attr_sort | d3dx::k_meshopt_vertex_cache,
                                  static_cast<const std::uint32_t*>(adjacency->get_buffer_pointer()), nullptr, nullptr,
                                  nullptr),
              k_ok);
    // Released after its last use; the mesh itself is kept until the end of the test.
    adjacency->release();

    const color blue = color_argb(0xFF, 0, 0, 0xFF);
    struct row {
        const char* png;
        std::vector<std::uint32_t> subsets;
        bool left_lit, right_lit;
    };
    // The third row shows that drawing one subset leaves the other's pixels alone.
    const row rows[] = {
        {"mesh_subset_0.png", {0}, true, false},
        {"mesh_subset_1.png", {1}, false, true},
        {"mesh_subsets_0_1.png", {0, 1}, true, true},
    };
    for (const row& r : rows) {
        m_device->clear(0, nullptr, k_clear_target, blue, 1.0f, 0);
        ASSERT_EQ(m_device->begin_scene(), k_ok);
        for (std::uint32_t s : r.subsets)
            ASSERT_EQ(m->draw_subset(s), k_ok) << r.png;
        m_device->end_scene();
        const std::vector<std::uint32_t> px = read_back_buffer();
        save_png(px, r.png);
        // Rows count from the top, and the mask drops alpha so that only colour is compared.
        auto at = [&](int x, int y) { return px[y * k_width + x] & 0xFFFFFF; };
        const std::uint32_t lit = 0xFFFFFF;
        const std::uint32_t unlit = blue & 0xFFFFFF;
        EXPECT_EQ(at(4, 4), r.left_lit ? lit : unlit) << r.png;
        EXPECT_EQ(at(4, k_height - 4), r.left_lit ? lit : unlit) << r.png;
        // Pixel (28, 44) is about (-0.11, -0.85) in clip space. The fan covers the notch only
        // above the diagonal y = x, so this point below it stays blue.
        EXPECT_EQ(at(k_width / 2 - 4, k_height - 4), unlit) << r.png << ": the notch is no face";
        EXPECT_EQ(at(k_width - 4, 4), r.right_lit ? lit : unlit) << r.png;
        EXPECT_EQ(at(k_width - 4, k_height - 4), r.right_lit ? lit : unlit) << r.png;
    }
    m->release();
}

}  // namespace
