// The quad batch against a plain OpenGL loop: 5,000 textured, coloured 8 x 8 quads a
// frame (39 full buffers and one of 8 quads: 40 draws) at 1024 x 768 on the real
// back-end, offscreen. The plain loop writes the same vertices into a 128-quad
// buffer of its own, orphaned and uploaded for each draw, with the same shader
// bodies, into a target of its own of the same size, as a hand-written renderer
// would. Both loops present every frame and wait for the GPU at its end; each time
// is the best of eight rounds of 20 frames. Prints the two frame times and their
// ratio, and leaves one frame of each loop as quad_batch_bench_engine.png and
// quad_batch_bench_plain_gl.png.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/bench/offscreen_bench.h"
#include "engine/render/com_ptr.h"
#include "engine/render/dx9_device.h"
#include "engine/render/quad_batch.h"
#include "engine/render/screen_quads.h"
#include "platform/d3dx/buffer.h"
#include "platform/d3dx/effect.h"

namespace {

using namespace vask;
using bench::check;
using bench::fail;

constexpr int k_width = 1024;
constexpr int k_height = 768;
constexpr int k_columns = 100;
constexpr int k_quads = 5000;
constexpr int k_warm_up_frames = 10;
constexpr int k_frames = 20;
constexpr int k_rounds = 8;

#define VERTEX_BODY                                                                                      \
    "out vec2 v_uv;\n"                                                                                   \
    "out vec4 v_color;\n"                                                                                \
    "void main() {\n"                                                                                    \
    "  v_uv = in_texcoord0;\n"                                                                           \
    "  v_color = in_color0;\n"                                                                           \
    "  gl_Position = vec4(in_position.x * screen_params.x + screen_params.z,\n"                          \
    "                     in_position.y * screen_params.y + screen_params.w, 0.0, 1.0);\n"               \
    "}\n"
#define FRAGMENT_BODY            \
    "in vec2 v_uv;\n"            \
    "in vec4 v_color;\n"         \
    "void main() { out_color = texture(s_tex0, v_uv) * v_color; }\n"

const char k_effect[] =
    "float4 screen_params : register(c0);\n"
    "texture tex_0;\n"
    "sampler s_tex0 = sampler_state { Texture = <tex_0>; MinFilter = Linear; MagFilter = Linear;\n"
    "                                 MipFilter = None; AddressU = Clamp; AddressV = Clamp; };\n"
    "glsl_vertex vs_batch {\n" VERTEX_BODY "}\n"
    "glsl_fragment ps_batch {\n" FRAGMENT_BODY "}\n"
    "technique t_gui { pass p0 { ZEnable = false; ZWriteEnable = false; CullMode = None;\n"
    "                            AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;\n"
    "                            VertexShader = vs_batch; PixelShader = ps_batch; } }\n";

// The plain loop takes the Direct3D pixel centres back itself (the layer does it for
// the effect's programs).
const char k_plain_vertex[] =
    "#version 330 core\n"
    "uniform vec4 screen_params;\n"
    "uniform vec2 pixel_fixup;\n"
    "layout(location = 0) in vec2 in_position;\n"
    "layout(location = 1) in vec2 in_texcoord0;\n"
    "layout(location = 2) in vec4 in_color0;\n"
    "out vec2 v_uv;\n"
    "out vec4 v_color;\n"
    "void main() {\n"
    "  v_uv = in_texcoord0;\n"
    "  v_color = in_color0;\n"
    "  gl_Position = vec4(in_position.x * screen_params.x + screen_params.z + pixel_fixup.x,\n"
    "                     in_position.y * screen_params.y + screen_params.w + pixel_fixup.y, 0.0, 1.0);\n"
    "}\n";
const char k_plain_fragment[] =
    "#version 330 core\n"
    "uniform sampler2D s_tex0;\n"
    "out vec4 out_color;\n" FRAGMENT_BODY;

// A 16 x 16 texture: a light disc on a darker square.
d3d9::texture* make_texture(d3d9::device* device)
{
    d3d9::texture* t = nullptr;
    check(device->create_texture(16, 16, 1, 0, d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed, &t), "create_texture");
    d3d9::locked_rect lr;
    check(t->lock_rect(0, lr, nullptr, 0), "lock_rect");
    for (int y = 0; y < 16; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.m_bits) + y * lr.m_pitch);
        for (int x = 0; x < 16; ++x) {
            const float dx = static_cast<float>(x) - 7.5f;
            const float dy = static_cast<float>(y) - 7.5f;
            row[x] = dx * dx + dy * dy < 36.0f ? 0xFFFFFFFFu : 0xC0606060u;
        }
    }
    t->unlock_rect(0);
    return t;
}

// Quad i: its rectangle on a grid of 10-pixel cells and a colour of its own.
pixel_rect quad_rect(int i) { return {12 + (i % k_columns) * 10, 12 + (i / k_columns) * 10, 8, 8}; }
std::uint32_t quad_colour(int i)
{
    return 0xFF000000u | static_cast<std::uint32_t>((i * 37) % 256) << 16 |
           static_cast<std::uint32_t>((i * 91) % 256) << 8 | static_cast<std::uint32_t>(255 - i % 256);
}

}  // namespace

int main()
{
    bench::offscreen_device offscreen(L"quad_batch_bench", k_width, k_height, true);
    d3d9::device* device = offscreen.device();
    vask::dx9_device& dx9 = offscreen.dx9();

    d3dx::effect* effect = nullptr;
    d3dx::buffer* errors = nullptr;
    if (d3d9::failed(d3dx::create_effect(device, k_effect, sizeof k_effect - 1, nullptr, nullptr, 0, nullptr, &effect,
                                         &errors)))
        fail(errors ? std::string(static_cast<const char*>(errors->get_buffer_pointer()), errors->get_buffer_size())
                    : "create_effect");
    resource_entry<d3dx::effect> effect_entry{{1, L"igui"}, effect};
    resource_entry<d3d9::texture> texture;
    texture.m_key = {0, L"bench"};
    texture.m_object = make_texture(device);
    auto batch = std::make_unique<quad_batch>(dx9, &effect_entry);
    const uv_rect whole;

    const auto engine_frame = [&] {
        device->clear(0, nullptr, d3d9::k_clear_target, 0xFF102030u, 1.0f, 0);
        device->begin_scene();
        batch->begin();
        for (int i = 0; i < k_quads; ++i)
            batch->add_quad(quad_rect(i), &texture, whole, quad_colour(i));
        batch->end();
        device->end_scene();
    };
    engine_frame();
    bench::save_png(bench::read_back_buffer(device, k_width, k_height), k_width, k_height, "quad_batch_bench_engine.png");
    const double engine_ms = bench::frame_ms(device, engine_frame, k_warm_up_frames, k_frames, k_rounds);

    // The plain loop, with the batch's buffer sizes and index pattern.
    d3d9::locked_rect lr;
    texture.m_object->lock_rect(0, lr, nullptr, d3d9::k_lock_read_only);
    const plain_gl::texture_level level{16, 16, lr.m_pitch, lr.m_bits};
    static_assert(sizeof(quad_vertex) == plain_gl::quad_loop::k_vertex_bytes);
    const plain_gl::quad_loop loop(k_width, k_height, k_plain_vertex, k_plain_fragment,
                                   static_cast<int>(quad_batch::k_quads), level);
    texture.m_object->unlock_rect(0);

    const std::array<float, 4> screen = make_screen_params(k_width, k_height);
    const auto fill = [](int first, int count, void* vertices) {
        auto* v = static_cast<quad_vertex*>(vertices);
        for (int i = first; i < first + count; ++i) {
            const pixel_rect r = quad_rect(i);
            const auto left = static_cast<float>(r.m_x);
            const auto top = static_cast<float>(r.m_y);
            const float right = left + static_cast<float>(r.m_width);
            const float bottom = top + static_cast<float>(r.m_height);
            const std::uint32_t c = quad_colour(i);
            *v++ = {left, top, 0.0f, 0.0f, c};
            *v++ = {right, top, 1.0f, 0.0f, c};
            *v++ = {right, bottom, 1.0f, 1.0f, c};
            *v++ = {left, bottom, 0.0f, 1.0f, c};
        }
    };
    const plain_gl::quad_loop::fill_function fill_quads = fill;
    const auto plain_frame = [&] {
        loop.draw(0xFF102030u, screen, {1.0f / k_width, -1.0f / k_height}, k_quads, fill_quads);
    };
    plain_frame();
    bench::save_png(loop.read_pixels(), k_width, k_height, "quad_batch_bench_plain_gl.png");
    const double plain_ms = bench::frame_ms(device, plain_frame, k_warm_up_frames, k_frames, k_rounds);

    std::printf("figure quad_batch_ms = %.3f ms\n", engine_ms);
    std::printf("figure quad_batch_plain_gl_ms = %.3f ms\n", plain_ms);
    std::printf("figure quad_batch_ratio = %.3f\n", engine_ms / plain_ms);

    batch.reset();
    texture.m_object->release();
    effect->release();
    return 0;
}
