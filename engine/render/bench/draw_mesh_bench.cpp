// draw_mesh against a plain OpenGL loop: 400 static meshes of 100 triangles with 4
// materials per frame at 1024 x 768 on the real back-end, offscreen. The plain loop
// draws the same vertex and index data with the same shader bodies, binding each
// material's texture and tint only when the material changes, as a hand-written
// renderer would. Both loops present every frame and wait for the GPU at its end.
// Prints the two frame times and their ratio, and leaves one frame of each loop as
// draw_mesh_bench_engine.png and draw_mesh_bench_plain_gl.png; it fails when the two
// frames are not the same picture.

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/com_ptr.h"
#include "engine/render/d3d_helpers.h"
#include "engine/render/bench/offscreen_bench.h"
#include "engine/render/draw_mesh.h"
#include "engine/render/dx9_device.h"
#include "engine/render/material.h"
#include "platform/d3dx/buffer.h"
#include "platform/d3dx/effect.h"
#include "platform/d3dx/mesh.h"

namespace {

using namespace vask;
using bench::check;
using bench::fail;

// Sizes shared by both loops. One frame is 400 draws of 100 triangles, 40,000 triangles in all,
// and both timings use the same warm-up and frame counts.
constexpr int k_width = 1024;
constexpr int k_height = 768;
constexpr int k_grid = 20;  // 20 x 20 meshes
constexpr int k_mesh_count = k_grid * k_grid;
constexpr int k_columns = 10;  // 10 x 5 quads: 100 triangles
constexpr int k_rows = 5;
constexpr int k_material_count = 4;
constexpr int k_warm_up_frames = 10;
constexpr int k_frames = 100;

// Pasted into both programs, so each has to supply the names it uses: the three matrices,
// in_position and in_texcoord0. The matrices stand left of the vector here, while the D3DX side
// uses row vectors; a row-vector matrix stored by rows has the same memory layout as its
// column-vector counterpart stored by columns.
#define VERTEX_BODY                                                                                  \
    "out vec2 v_uv;\n"                                                                               \
    "void main() {\n"                                                                                \
    "  v_uv = in_texcoord0;\n"                                                                       \
    "  gl_Position = matrix_projection * (matrix_view * (matrix_world * vec4(in_position, 1.0)));\n" \
    "}\n"
// The surroundings have to provide s_tex0, tint and out_color.
#define FRAGMENT_BODY \
    "in vec2 v_uv;\n" \
    "void main() { out_color = texture(s_tex0, v_uv) * tint; }\n"

// Each pasted body ends with the brace of its main, so the brace after it closes the glsl block.
// Culling is off, so the winding of the patches does not decide what is visible.
const char k_effect[] =
    "float4x4 matrix_world;\n"
    "float4x4 matrix_view;\n"
    "float4x4 matrix_projection;\n"
    "float4x4 matrix_tex1;\n"
    "float4 tint = float4(1.0, 1.0, 1.0, 1.0);\n"
    "texture tex_0;\n"
    "sampler s_tex0 = sampler_state { Texture = <tex_0>; MinFilter = Linear; MagFilter = Linear;\n"
    "                                 MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };\n"
    "glsl_vertex vs_bench {\n" VERTEX_BODY "}\n"
    "glsl_fragment ps_bench {\n" FRAGMENT_BODY "}\n"
    "technique t0 { pass p0 { ZEnable = true; ZWriteEnable = true; CullMode = None;\n"
    "                         VertexShader = vs_bench; PixelShader = ps_bench; } }\n";

// The define renames the pasted main to body, which lets the real main call it and then shift the
// position. The shift is multiplied by w because the division by w comes later; without that, its
// size on screen would vary with depth.
const char k_plain_vertex[] =
    "#version 330 core\n"
    "uniform mat4 matrix_world;\n"
    "uniform mat4 matrix_view;\n"
    "uniform mat4 matrix_projection;\n"
    "layout(location = 0) in vec3 in_position;\n"
    "layout(location = 1) in vec3 in_normal;\n"
    "layout(location = 2) in vec2 in_texcoord0;\n"
    // Direct3D's pixel centres, as the device's programs place them (a hand-written
    // renderer of Direct3D content does the same).
    "uniform vec2 pos_fixup;\n"
    "#define main body\n" VERTEX_BODY
    "#undef main\n"
    "void main() { body(); gl_Position.xy += pos_fixup * gl_Position.w; }\n";
const char k_plain_fragment[] =
    "#version 330 core\n"
    "uniform sampler2D s_tex0;\n"
    "uniform vec4 tint;\n"
    "out vec4 out_color;\n" FRAGMENT_BODY;

// Packed as 12 + 12 + 8 = 32 bytes. The offsets 0, 12 and 24 in make_patch's declaration and the
// byte count given to the plain loop both depend on this layout.
struct vertex {
    float m_position[3];
    float m_normal[3];
    float m_uv[2];
};

// A curved patch of 10 x 5 quads, a little different for every seed.
d3dx::mesh* make_patch(d3d9::device* device, int seed)
{
    constexpr d3d9::vertex_element declaration[] = {
        {0, 0, d3d9::decl_type::k_float3, d3d9::decl_method::k_default, d3d9::decl_usage::k_position, 0},
        {0, 12, d3d9::decl_type::k_float3, d3d9::decl_method::k_default, d3d9::decl_usage::k_normal, 0},
        {0, 24, d3d9::decl_type::k_float2, d3d9::decl_method::k_default, d3d9::decl_usage::k_texcoord, 0},
        d3d9::k_decl_end};
    // Corners are shared between quads: 11 x 6 = 66 vertices serve 10 x 5 x 2 = 100 faces, well
    // within 16-bit indices.
    constexpr int vertices = (k_columns + 1) * (k_rows + 1);
    constexpr int faces = k_columns * k_rows * 2;
    d3dx::mesh* mesh = nullptr;
    check(d3dx::create_mesh(faces, vertices, d3dx::k_mesh_managed, declaration, device, &mesh), "create_mesh");
    void* data = nullptr;
    check(mesh->lock_vertex_buffer(0, &data), "lock_vertex_buffer");
    auto* v = static_cast<vertex*>(data);
    // Seven depths from 0.2 to 0.5 by turn; seed 9, for example, leaves remainder 2 and bends by
    // 0.3.
    const float bend = 0.2f + 0.05f * static_cast<float>(seed % 7);
    for (int r = 0; r <= k_rows; ++r) {
        for (int c = 0; c <= k_columns; ++c) {
            // Both loops include their last value, so u and w run from 0 to 1 inclusive. The
            // texture coordinate is u * 2, which repeats the texture twice across the patch and
            // needs the sampler's Wrap mode.
            const float u = static_cast<float>(c) / k_columns;
            const float w = static_cast<float>(r) / k_rows;
            // A patch is 0.9 wide and centred on its origin, which leaves a gap of 0.1 between
            // unturned neighbours on the unit grid.
            const float x = (u - 0.5f) * 0.9f;
            const float y = (w - 0.5f) * 0.9f;
            *v++ = {{x, y, bend * std::sin(u * 3.14159f) * std::cos(w * 3.14159f)}, {0, 0, -1}, {u * 2, w}};
        }
    }
    check(mesh->unlock_vertex_buffer(), "unlock_vertex_buffer");
    check(mesh->lock_index_buffer(0, &data), "lock_index_buffer");
    auto* index = static_cast<std::uint16_t*>(data);
    for (int r = 0; r < k_rows; ++r) {
        for (int c = 0; c < k_columns; ++c) {
            // at is the quad's first corner and up the one a row further on. For r = 1 and c = 2
            // they are 13 and 24, giving the triangles (13, 24, 14) and (14, 24, 25).
            const auto at = static_cast<std::uint16_t>(r * (k_columns + 1) + c);
            const auto up = static_cast<std::uint16_t>(at + k_columns + 1);
            for (std::uint16_t i : {at, up, static_cast<std::uint16_t>(at + 1), static_cast<std::uint16_t>(at + 1), up,
                                    static_cast<std::uint16_t>(up + 1)})
                *index++ = i;
        }
    }
    check(mesh->unlock_index_buffer(), "unlock_index_buffer");
    std::uint32_t* attributes = nullptr;
    check(mesh->lock_attribute_buffer(0, &attributes), "lock_attribute_buffer");
    // One attribute for all faces keeps the mesh a single subset, matching the single draw item it
    // gets in the plain loop.
    std::memset(attributes, 0, faces * sizeof(std::uint32_t));
    check(mesh->unlock_attribute_buffer(), "unlock_attribute_buffer");
    // As the mesh loader leaves a mesh: sorted by attribute, with its table.
    check(mesh->optimize_inplace(d3dx::k_meshopt_attr_sort, nullptr, nullptr, nullptr, nullptr), "optimize_inplace");
    // The caller takes over the reference; main releases it at the end.
    return mesh;
}

// A 64 x 64 texture of stripes in one colour.
d3d9::texture* make_texture(d3d9::device* device, std::uint32_t colour)
{
    d3d9::texture* t = nullptr;
    // A level count of 0 asks for the full chain, seven levels from 64 x 64 down to 1 x 1, and the
    // loop below fills them one by one.
    check(device->create_texture(64, 64, 0, 0, d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed, &t), "create_texture");
    for (std::uint32_t level = 0; level < t->get_level_count(); ++level) {
        d3d9::surface_desc desc;
        t->get_level_desc(level, desc);
        d3d9::locked_rect lr;
        check(t->lock_rect(level, lr, nullptr, 0), "lock_rect");
        for (std::uint32_t y = 0; y < desc.m_height; ++y) {
            // Rows are stepped by the pitch in bytes, which may be larger than the width times
            // four.
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.m_bits) + y * lr.m_pitch);
            // Diagonal stripes four texels wide: x + y from 0 to 3 takes the colour, 4 to 7 the
            // dark grey. Levels narrower than 8 texels are filled with the plain colour.
            for (std::uint32_t x = 0; x < desc.m_width; ++x)
                row[x] = ((x + y) / 4 % 2 == 0 || desc.m_width < 8) ? colour : 0xFF202020u;
        }
        t->unlock_rect(level);
    }
    return t;
}

}  // namespace

int main()
{
    // Declared first so that it is destroyed last, after the objects made from its device have
    // been released.
    bench::offscreen_device offscreen(L"draw_mesh_bench", k_width, k_height, true);
    d3d9::device* device = offscreen.device();
    vask::dx9_device& dx9 = offscreen.dx9();

    // The scene: meshes on a grid in front of the camera, materials by turn.
    std::vector<resource_entry<d3dx::mesh>> meshes(k_mesh_count);
    std::vector<d3dx::matrix> worlds(k_mesh_count);
    // Column i % 20 and row i / 20 are centred on the origin: mesh 0 stands at (-9.5, -9.5) and
    // mesh 399 at (9.5, 9.5). The rotation is the left factor, so a patch turns about its own
    // centre before it moves; the angles cycle through 0 to 1.2 radians.
    for (int i = 0; i < k_mesh_count; ++i) {
        meshes[i].m_object = make_patch(device, i);
        worlds[i] = d3dx::matrix_rotation_y(0.3f * static_cast<float>(i % 5)) *
                    d3dx::matrix_translation(static_cast<float>(i % k_grid) - (k_grid - 1) / 2.0f,
                                             static_cast<float>(i / k_grid) - (k_grid - 1) / 2.0f, 0.0f);
    }
    d3dx::effect* effect = nullptr;
    d3dx::buffer* errors = nullptr;
    // The size leaves out the terminating zero of the effect text. The error buffer can be null on
    // failure, in which case the message is just the name of the call.
    if (d3d9::failed(d3dx::create_effect(device, k_effect, sizeof k_effect - 1, nullptr, nullptr, 0, nullptr, &effect,
                                         &errors)))
        fail(errors ? std::string(static_cast<const char*>(errors->get_buffer_pointer()), errors->get_buffer_size())
                    : "create_effect");
    d3dx::handle technique = nullptr;
    if (effect->find_next_valid_technique(nullptr, &technique) != d3d9::k_ok || !technique)
        fail("no valid technique");
    check(effect->set_technique(technique), "set_technique");
    resource_entry<d3dx::effect> effect_entry{{0, L"bench"}, effect};

    const std::uint32_t colours[k_material_count] = {0xFFE04040u, 0xFF40C060u, 0xFF4070E0u, 0xFFE0C040u};
    const std::array<float, 4> tints[k_material_count] = {
        {1, 1, 1, 1}, {0.8f, 1, 0.8f, 1}, {1, 0.9f, 1, 1}, {0.9f, 0.9f, 0.9f, 1}};
    // Sized once, before the materials store pointers to the entries; growing the vector later
    // would leave those pointers dangling.
    std::vector<resource_entry<d3d9::texture>> textures(k_material_count);
    std::vector<material> materials(k_material_count);
    for (int m = 0; m < k_material_count; ++m) {
        textures[m].m_object = make_texture(device, colours[m]);
        materials[m].m_effect = &effect_entry;
        // The names have to match the parameters tex_0 and tint declared in k_effect.
        materials[m].m_textures.push_back({"tex_0", &textures[m]});
        materials[m].m_vectors.push_back({"tint", tints[m]});
    }
    look_at_camera camera(0.1f, 100.0f, static_cast<float>(k_width) / k_height, d3dx::k_pi / 3);
    camera.set_eye({0.0f, 0.0f, -19.0f});
    // Taken once because the camera stays still, and used by both loops so that their pictures can
    // be compared.
    const camera_matrices matrices = camera.get_matrices();
    const std::uint32_t clear_flags = get_clear_flags(dx9);

    const auto engine_frame = [&] {
        device->clear(0, nullptr, clear_flags, 0xFF102030u, 1.0f, 0);
        device->begin_scene();
        // The material changes with every mesh, so the plain loop's rule of binding only on a
        // change saves it nothing in this scene.
        for (int i = 0; i < k_mesh_count; ++i)
            draw_mesh(matrices, worlds[i], &materials[i % k_material_count], meshes[i]);
        device->end_scene();
    };
    // One frame is drawn and read back before the timing starts, to serve as the picture for the
    // comparison.
    engine_frame();
    const std::vector<std::uint32_t> engine = bench::read_back_buffer(device, k_width, k_height);
    bench::save_png(engine, k_width, k_height, "draw_mesh_bench_engine.png");
    const double engine_ms = bench::frame_ms(device, engine_frame, k_warm_up_frames, k_frames, 1);

    // The plain loop: the same data in buffers of its own, drawn into a target of its
    // own of the same size (the device still presents, at the same cost as above).
    plain_gl::mesh_loop loop(k_width, k_height, k_plain_vertex, k_plain_fragment);
    for (int i = 0; i < k_mesh_count; ++i) {
        d3dx::mesh& mesh = *meshes[i].m_object;
        void* vertices = nullptr;
        void* indices = nullptr;
        // The data comes from the finished mesh instead of being generated again, so any
        // reordering by optimize_inplace reaches the plain loop too. The pointers hold only while
        // the buffers are locked, hence add_mesh before the unlocks.
        mesh.lock_vertex_buffer(d3d9::k_lock_read_only, &vertices);
        mesh.lock_index_buffer(d3d9::k_lock_read_only, &indices);
        loop.add_mesh(vertices, mesh.get_num_vertices() * sizeof(vertex), static_cast<const std::uint16_t*>(indices),
                      static_cast<int>(mesh.get_num_faces() * 3));
        mesh.unlock_index_buffer();
        mesh.unlock_vertex_buffer();
    }
    for (int m = 0; m < k_material_count; ++m) {
        d3d9::texture* t = textures[m].m_object;
        // All levels stay locked until add_material returns, because each entry points straight
        // into the locked texels.
        std::vector<plain_gl::texture_level> levels(t->get_level_count());
        for (std::uint32_t level = 0; level < levels.size(); ++level) {
            d3d9::surface_desc desc;
            t->get_level_desc(level, desc);
            d3d9::locked_rect lr;
            t->lock_rect(level, lr, nullptr, d3d9::k_lock_read_only);
            levels[level] = {static_cast<int>(desc.m_width), static_cast<int>(desc.m_height), lr.m_pitch, lr.m_bits};
        }
        loop.add_material(levels, tints[m]);
        for (std::uint32_t level = 0; level < levels.size(); ++level)
            t->unlock_rect(level);
    }
    std::vector<plain_gl::mesh_loop::item> items(k_mesh_count);
    // Items keep the engine loop's mesh order and material turn, and point into worlds, which must
    // not be resized while they are in use.
    for (int i = 0; i < k_mesh_count; ++i)
        items[i] = {&worlds[i].m[0][0], i, i % k_material_count};
    // Clip space is 2 wide, so a pixel is 2 / 1024; shifting by 63/64 / 1024 moves the picture
    // 63/128 of a pixel, just under half. The y shift has the opposite sign.
    constexpr float k_centre_shift = 63.0f / 64.0f;
    const auto plain_frame = [&] {
        loop.draw(0xFF102030u, &matrices.m_view.m[0][0], &matrices.m_projection.m[0][0],
                  {k_centre_shift / k_width, -k_centre_shift / k_height}, items);
    };
    plain_frame();
    const std::vector<std::uint32_t> plain = loop.read_pixels();
    bench::save_png(plain, k_width, k_height, "draw_mesh_bench_plain_gl.png");
    // Timing two different pictures would compare nothing; a few edge pixels may
    // differ where the two programs' rounding puts a triangle edge on a pixel centre.
    std::size_t differing = 0;
    // The mask drops the top byte, alpha, so only colour counts.
    for (std::size_t i = 0; i < plain.size(); ++i)
        differing += (plain[i] & 0xFFFFFFu) != (engine[i] & 0xFFFFFFu);
    // Allows one pixel in 10,000. Of the 786,432 pixels 78 may differ and 79 fail; multiplying
    // instead of dividing keeps the integer test exact.
    if (differing * 10000 > plain.size())
        fail("the two loops drew different frames (" + std::to_string(differing) + " pixels)");
    // Timed after the picture check, with the same device and counts as the engine loop.
    const double plain_ms = bench::frame_ms(device, plain_frame, k_warm_up_frames, k_frames, 1);

    std::printf("figure draw_mesh_ms = %.3f ms\n", engine_ms);
    std::printf("figure draw_mesh_plain_gl_ms = %.3f ms\n", plain_ms);
    // Above 1 means that draw_mesh takes longer than the plain loop.
    std::printf("figure draw_mesh_ratio = %.3f\n", engine_ms / plain_ms);
    std::printf("figure draw_mesh_frame_pixels_differing = %zu px\n", differing);

    // The references are given back here, while the device still exists; offscreen ends it when
    // main returns.
    for (auto& t : textures)
        t.m_object->release();
    for (auto& m : meshes)
        m.m_object->release();
    effect->release();
    return 0;
}
