// The quad batch against a plain OpenGL loop: 5,000 textured, coloured 8 x 8 quads a
// frame (39 full buffers and one of 8 quads: 40 draws) at 1024 x 768 on the real
// back-end, offscreen. The plain loop writes the same vertices into a 128-quad
// buffer of its own, orphaned and uploaded for each draw, with the same shader
// bodies, into a target of its own of the same size, as a hand-written renderer
// would. Both loops present every frame and wait for the GPU at its end; each time
// is the best of eight rounds of 20 frames. Prints the two frame times and their
// ratio, and leaves one frame of each loop as quad_batch_bench_engine.png and
// quad_batch_bench_plain_gl.png.

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/bench/offscreen_bench.h"
#include "engine/render/bench/plain_gl_reference.h"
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
    const GLuint program = bench::link_program(k_plain_vertex, k_plain_fragment);
    GLuint array = 0;
    GLuint buffers[2] = {};
    glGenVertexArrays(1, &array);
    glGenBuffers(2, buffers);
    glBindVertexArray(array);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, quad_batch::k_buffer_bytes, nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(quad_vertex), reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(quad_vertex), reinterpret_cast<void*>(8));
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(quad_vertex), reinterpret_cast<void*>(16));
    std::vector<std::uint16_t> indices;
    for (std::uint16_t q = 0; q < quad_batch::k_quads; ++q) {
        const auto v = static_cast<std::uint16_t>(4 * q);
        indices.insert(indices.end(), {v, static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + 2), v,
                                       static_cast<std::uint16_t>(v + 2), static_cast<std::uint16_t>(v + 3)});
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                 GL_STATIC_DRAW);

    GLuint gl_texture = 0;
    glGenTextures(1, &gl_texture);
    glBindTexture(GL_TEXTURE_2D, gl_texture);
    {
        d3d9::locked_rect lr;
        texture.m_object->lock_rect(0, lr, nullptr, d3d9::k_lock_read_only);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, lr.m_pitch / 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_BGRA, GL_UNSIGNED_BYTE, lr.m_bits);
        texture.m_object->unlock_rect(0);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLuint target = 0;
    GLuint colour = 0;
    glGenFramebuffers(1, &target);
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, k_width, k_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        fail("plain target incomplete");

    const std::array<float, 4> screen = make_screen_params(k_width, k_height);
    const GLint screen_at = glGetUniformLocation(program, "screen_params");
    const GLint fixup_at = glGetUniformLocation(program, "pixel_fixup");
    const GLint sampler_at = glGetUniformLocation(program, "s_tex0");
    std::vector<quad_vertex> vertices(quad_batch::k_quads * 4);
    const auto plain_frame = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, k_width, k_height);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
        glUniform4fv(screen_at, 1, screen.data());
        glUniform2f(fixup_at, 1.0f / k_width, -1.0f / k_height);
        glUniform1i(sampler_at, 0);
        glBindSampler(0, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, gl_texture);
        glBindVertexArray(array);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        for (int first = 0; first < k_quads; first += static_cast<int>(quad_batch::k_quads)) {
            const int count = std::min(k_quads - first, static_cast<int>(quad_batch::k_quads));
            quad_vertex* v = vertices.data();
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
            // Orphaned, so that the draw before keeps its own copy.
            glBufferData(GL_ARRAY_BUFFER, quad_batch::k_buffer_bytes, nullptr, GL_STREAM_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count) * 4 * sizeof(quad_vertex),
                            vertices.data());
            glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    };
    plain_frame();
    {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(k_width) * k_height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
        glReadPixels(0, 0, k_width, k_height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        bench::save_png(pixels, k_width, k_height, "quad_batch_bench_plain_gl.png");
    }
    const double plain_ms = bench::frame_ms(device, plain_frame, k_warm_up_frames, k_frames, k_rounds);

    std::printf("figure quad_batch_ms = %.3f ms\n", engine_ms);
    std::printf("figure quad_batch_plain_gl_ms = %.3f ms\n", plain_ms);
    std::printf("figure quad_batch_ratio = %.3f\n", engine_ms / plain_ms);

    batch.reset();
    texture.m_object->release();
    effect->release();
    return 0;
}
