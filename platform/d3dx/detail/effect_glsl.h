#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// The GLSL 3.30 programs of effect passes: the declarations the layer gives every
// body (parameters, samplers, vertex inputs, the device's built-in block), the
// wrapper around the body's main, and the fixed-function emulation for passes
// without shaders. Both back-ends build the same sources; glslang checks them, and
// the real back-end links them in GL (effect_gl.h).

#include <string>
#include <vector>

#include "platform/d3dx/detail/effect_dialect.h"

namespace d3dx {

struct fx_glsl_program {
    std::string m_vertex;
    std::string m_fragment;
    // Samplers the program reads, in texture-unit order.
    std::vector<const fx_sampler*> m_samplers;
    // The fragment stage is the fixed-function texture stage 0, which reads the
    // uniforms below (set from the device's states) and samples unit 0.
    bool m_fixed_stage = false;
};

// Uniforms of the fixed-function texture stage: ivec3 (operation, argument 1,
// argument 2) of the colour and of the alpha, the texture factor as a vec4, whether
// stage 0 holds a 2-D texture, and its sampler.
constexpr const char* k_fixed_color_stage = "d3d_ff_color_stage";
constexpr const char* k_fixed_alpha_stage = "d3d_ff_alpha_stage";
constexpr const char* k_fixed_texture_factor = "d3d_ff_texture_factor";
constexpr const char* k_fixed_textured = "d3d_ff_textured";
constexpr const char* k_fixed_texture0 = "d3d_ff_texture0";

// The program of a pass. A pass without a vertex shader gets the fixed-function
// emulation (world 0 x view x projection, texture stage 0 with the texture factor);
// one without a fragment shader gets the fixed-function texture stage.
fx_glsl_program build_pass_program(const fx_program& program, const fx_pass& pass);

// Compiles each stage with glslang as GLSL 3.30 core. False with error lines
// ("FILE(LINE): error: TEXT") appended.
bool compile_glsl(const fx_program& program, const fx_glsl_program& glsl, std::string& errors);
// Compiles and links; false when either fails (messages appended).
bool link_glsl(const fx_program& program, const fx_glsl_program& glsl, std::string& errors);

// The GLSL declaration type of a parameter ("mat4", "vec3", "int" ...); empty for textures.
std::string glsl_type(const fx_parameter& p);

}  // namespace d3dx
