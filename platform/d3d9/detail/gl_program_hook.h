#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// The way in for programs of the layer's own services (the effects of d3dx) on the
// real back-end: a pass binds its linked GL program for the draws that follow, and
// every program reads the device's built-in state from one uniform block.

#include <epoxy/gl.h>

#include <cstdint>

#include "platform/d3d9/interfaces.h"

namespace d3d9::gl {

// The uniform block of built-ins, std140, at binding point k_builtin_block_binding.
// Matrices are Direct3D's row-vector matrices uploaded as they are, so GLSL reads
// them transposed and M * v in GLSL is v x M. The block is updated before each draw
// from what the device setters changed (only the changed range is uploaded).
constexpr GLuint k_builtin_block_binding = 0;
constexpr const char* k_builtin_block_name = "d3d9_builtins";
// The declaration to put into every stage of a program (after its #version line),
// with two helpers: d3d_transform(position) (world 0 x view x projection with
// Direct3D's half-pixel offset) and d3d_alpha_test(alpha) (the alpha test in force).
constexpr const char* k_builtin_block_glsl = R"(layout(std140) uniform d3d9_builtins {
    mat4 d3d_world[4];
    mat4 d3d_view;
    mat4 d3d_projection;
    vec4 d3d_vertex_constants[256];
    vec4 d3d_viewport;
    vec2 d3d_pos_fixup;
    int d3d_vertex_blend_count;
    int d3d_alpha_func;
    float d3d_alpha_ref;
};
vec4 d3d_transform(vec4 position)
{
    vec4 p = d3d_projection * (d3d_view * (d3d_world[0] * position));
    p.xy += d3d_pos_fixup * p.w;
    return p;
}
bool d3d_alpha_test(float a)
{
    switch (d3d_alpha_func) {
    case 1: return false;
    case 2: return a < d3d_alpha_ref;
    case 3: return a == d3d_alpha_ref;
    case 4: return a <= d3d_alpha_ref;
    case 5: return a > d3d_alpha_ref;
    case 6: return a != d3d_alpha_ref;
    case 7: return a >= d3d_alpha_ref;
    default: return true;
    }
}
)";

// Byte offsets of the block's members (std140).
namespace builtin_offset {
constexpr std::size_t k_world = 0;  // world matrices 0..3, 4 x 64
constexpr std::size_t k_view = 256;
constexpr std::size_t k_projection = 320;
constexpr std::size_t k_vertex_constants = 384;  // the SetVertexShaderConstantF registers, 256 x 16
constexpr std::size_t k_viewport = 4480;  // x, y, width, height in pixels
constexpr std::size_t k_pos_fixup = 4496;  // the half-pixel offset per unit of w
constexpr std::size_t k_vertex_blend_count = 4504;  // D3DRS_VERTEXBLEND's weights 1..3, else 0
constexpr std::size_t k_alpha_func = 4508;  // the alpha test's D3DCMP, 8 (always) when it is off
constexpr std::size_t k_alpha_ref = 4512;  // the alpha reference in 0..1
constexpr std::size_t k_size = 4528;
}  // namespace builtin_offset

// Makes the GL context of a real-back-end device current on this (the main)
// thread, so that the caller may make and set up GL objects on it. False for a
// device of another back-end or one whose window is gone.
bool make_device_context_current(device* d);

// Draws of device use program (linked by the caller, with the built-in block
// declared) until another is set; 0 goes back to the layer's own program. The
// program is made current at once, so the caller may set its own uniforms with
// glUniform* right after this call (never glUseProgram of its own). sampler_stages
// has bit n set for each texture stage n the program samples, through texture unit
// n; only those stages are bound for its draws. False for a device of another
// back-end or one whose window is gone.
bool set_pass_program(device* d, GLuint program, std::uint32_t sampler_stages);

}  // namespace d3d9::gl
