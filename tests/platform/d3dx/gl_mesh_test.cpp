#include <gtest/gtest.h>

#include <SDL.h>
#include <stb_image_write.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/mesh.h"
#include "platform/win32/backend.h"
#include "tests/platform/d3d9/test_window.h"

namespace {

using namespace d3d9;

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

class gl_mesh_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        win32::select_backend(win32::backend::k_real);
        m_window = std::make_unique<d3d9_test::test_window>(k_width, k_height);
        ASSERT_NE(m_window->handle(), nullptr) << "no offscreen window: " << SDL_GetError();
        m_d3d = direct3d_create9(k_sdk_version);
        ASSERT_NE(m_d3d, nullptr);
        present_parameters p;
        p.m_windowed = true;
        p.m_swap_effect = swap_effect::k_discard;
        p.m_presentation_interval = k_present_interval_immediate;
        ASSERT_EQ(m_d3d->create_device(0, device_type::k_hal, m_window->handle(), k_create_hardware_vertex_processing, p,
                                       &m_device),
                  k_ok)
            << "no OpenGL 3.3 context with clip control: " << SDL_GetError();
        m_device->set_render_state(render_state::k_lighting, 0);
        m_device->set_render_state(render_state::k_cull_mode, static_cast<std::uint32_t>(cull::k_none));
    }

    void TearDown() override
    {
        if (m_device) {
            EXPECT_EQ(m_device->release(), 0u);
        }
        if (m_d3d)
            m_d3d->release();
        m_window.reset();
        win32::select_backend(win32::backend::k_null);
    }

    std::vector<std::uint32_t> read_back_buffer()
    {
        surface* back = nullptr;
        surface* copy = nullptr;
        EXPECT_EQ(m_device->get_back_buffer(0, 0, back_buffer_type::k_mono, &back), k_ok);
        EXPECT_EQ(m_device->create_offscreen_plain_surface(k_width, k_height, format::k_x8r8g8b8, pool::k_system_mem,
                                                          &copy),
                  k_ok);
        EXPECT_EQ(m_device->get_render_target_data(back, copy), k_ok);
        std::vector<std::uint32_t> out(k_width * k_height);
        locked_rect lr;
        copy->lock_rect(lr, nullptr, k_lock_read_only);
        for (int y = 0; y < k_height; ++y)
            std::memcpy(&out[y * k_width], static_cast<const std::uint8_t*>(lr.m_bits) + y * lr.m_pitch, k_width * 4);
        copy->unlock_rect();
        copy->release();
        back->release();
        return out;
    }

    static void save_png(const std::vector<std::uint32_t>& argb, const std::string& name)
    {
        std::vector<std::uint8_t> rgba;
        for (std::uint32_t p : argb)
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                     static_cast<std::uint8_t>(p), 0xFF});
        const std::filesystem::path path = std::filesystem::path(QUILLENT_TEST_OUTPUT_DIR) / name;
        EXPECT_NE(stbi_write_png(path.string().c_str(), k_width, k_height, 4, rgba.data(), k_width * 4), 0);
    }

    std::unique_ptr<d3d9_test::test_window> m_window;
    direct3d* m_d3d = nullptr;
    device* m_device = nullptr;
};

// White where a subset is drawn, blue where it is not.
TEST_F(gl_mesh_test, subsets_of_a_loaded_mesh_draw_their_own_faces)
{
    const std::string text = k_halves;
    d3dx::mesh* m = nullptr;
    d3dx::buffer* adjacency = nullptr;
    ASSERT_EQ(d3dx::load_mesh_from_x_in_memory(text.data(), static_cast<std::uint32_t>(text.size()),
                                               d3dx::k_mesh_managed, m_device, &adjacency, nullptr, nullptr, nullptr,
                                               &m),
              k_ok);
    ASSERT_EQ(m->optimize_inplace(d3dx::k_meshopt_attr_sort | d3dx::k_meshopt_vertex_cache,
                                  static_cast<const std::uint32_t*>(adjacency->get_buffer_pointer()), nullptr, nullptr,
                                  nullptr),
              k_ok);
    adjacency->release();

    const color blue = color_argb(0xFF, 0, 0, 0xFF);
    struct row {
        const char* png;
        std::vector<std::uint32_t> subsets;
        bool left_lit, right_lit;
    };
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
        auto at = [&](int x, int y) { return px[y * k_width + x] & 0xFFFFFF; };
        const std::uint32_t lit = 0xFFFFFF;
        const std::uint32_t unlit = blue & 0xFFFFFF;
        EXPECT_EQ(at(4, 4), r.left_lit ? lit : unlit) << r.png;
        EXPECT_EQ(at(4, k_height - 4), r.left_lit ? lit : unlit) << r.png;
        EXPECT_EQ(at(k_width / 2 - 4, k_height - 4), unlit) << r.png << ": the notch is no face";
        EXPECT_EQ(at(k_width - 4, 4), r.right_lit ? lit : unlit) << r.png;
        EXPECT_EQ(at(k_width - 4, k_height - 4), r.right_lit ? lit : unlit) << r.png;
    }
    m->release();
}

}  // namespace
