#pragma once

// The GLSL 3.30 programs of effect passes: the declarations the layer gives every
// body (parameters, samplers, vertex inputs, built-ins), the wrapper around the
// body's main, and the fixed-function emulation for passes without shaders. Both
// back-ends build the same sources; glslang checks them.

#include <string>
#include <vector>

#include "platform/d3dx/effect_dialect.h"

namespace d3dx {

struct fx_glsl_program {
    std::string m_vertex;
    std::string m_fragment;
    // Samplers the program reads, in texture-unit order.
    std::vector<const fx_sampler*> m_samplers;
};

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
