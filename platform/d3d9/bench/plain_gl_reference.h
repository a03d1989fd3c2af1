#pragma once

// The hand-written OpenGL loops that the rendering benches measure the engine
// against: each draws the bench's data with its own program into a target of its
// own, the size of the back buffer, on the real back-end's current context, the way
// a plain renderer would (no state cache, no effect layer). Failures throw
// std::runtime_error.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace plain_gl {

using name = std::uint32_t;

// One mip level of a texture in A8R8G8B8 (pitch in bytes).
struct texture_level {
    int m_width = 0;
    int m_height = 0;
    int m_pitch = 0;
    const void* m_bits = nullptr;
};

// Waits until the context has finished every command.
void finish();

// Static meshes with a depth target: vertices of position (3 floats), normal (3) and
// texture coordinates (2), 16-bit indices; the program's uniforms "matrix_world",
// "matrix_view", "matrix_projection", "tint" and "pos_fixup", its texture in unit 0.
class mesh_loop {
public:
    struct item {
        const float* m_world;  // 16 floats, as the device takes matrices
        int m_mesh;
        int m_material;
    };

    mesh_loop(int width, int height, const char* vertex_source, const char* fragment_source);
    ~mesh_loop();
    mesh_loop(const mesh_loop&) = delete;
    mesh_loop& operator=(const mesh_loop&) = delete;

    // The index of the mesh, for items.
    int add_mesh(const void* vertices, std::size_t vertex_bytes, const std::uint16_t* indices, int index_count);
    // Mipmapped and filtered linearly; the index of the material, for items.
    int add_material(std::span<const texture_level> levels, const std::array<float, 4>& tint);

    // One frame: clears to the colour (A8R8G8B8), then draws the items in order,
    // binding a material's texture and tint only when it changes.
    void draw(std::uint32_t clear_colour, const float* view, const float* projection,
              const std::array<float, 2>& pos_fixup, std::span<const item> items) const;
    // The target in A8R8G8B8, its first row the picture's top.
    std::vector<std::uint32_t> read_pixels() const;

private:
    struct mesh {
        name m_array;
        name m_buffers[2];
        int m_index_count;
    };
    struct material {
        name m_texture;
        std::array<float, 4> m_tint;
    };

    int m_width;
    int m_height;
    name m_program = 0;
    name m_target = 0;
    name m_colour = 0;
    name m_depth = 0;
    int m_world_at = -1;
    int m_view_at = -1;
    int m_projection_at = -1;
    int m_tint_at = -1;
    int m_pos_fixup_at = -1;
    std::vector<mesh> m_meshes;
    std::vector<material> m_materials;
};

// Screen quads through one streaming buffer of buffer_quads quads, orphaned and
// uploaded for each draw, blended over the target: vertices of position (2 floats),
// texture coordinates (2) and a B8G8R8A8 colour, 20 bytes; the program's uniforms
// "screen_params", "pixel_fixup" and "s_tex0". The texture is clamped and filtered
// linearly without mipmaps.
class quad_loop {
public:
    // Writes the 4 vertices of each of count quads from first on.
    using fill_function = std::function<void(int first, int count, void* vertices)>;

    quad_loop(int width, int height, const char* vertex_source, const char* fragment_source, int buffer_quads,
              const texture_level& texture);
    ~quad_loop();
    quad_loop(const quad_loop&) = delete;
    quad_loop& operator=(const quad_loop&) = delete;

    // One frame: clears to the colour (A8R8G8B8), then draws the quads in buffers
    // of buffer_quads.
    void draw(std::uint32_t clear_colour, const std::array<float, 4>& screen_params,
              const std::array<float, 2>& pixel_fixup, int quads, const fill_function& fill) const;
    // The target in A8R8G8B8, its first row the picture's top.
    std::vector<std::uint32_t> read_pixels() const;

    static constexpr std::size_t k_vertex_bytes = 20;

private:
    int m_width;
    int m_height;
    int m_buffer_quads;
    name m_program = 0;
    name m_array = 0;
    name m_buffers[2] = {};
    name m_texture = 0;
    name m_target = 0;
    name m_colour = 0;
    int m_screen_at = -1;
    int m_fixup_at = -1;
    int m_sampler_at = -1;
    mutable std::vector<std::uint8_t> m_vertices;
};

}  // namespace plain_gl
