#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// Effect passes' programs in the GL context of a real-back-end device: compiled and
// linked from the sources of effect_glsl, their parameters uploaded as glUniform*
// while the program is the device's pass program (gl_program_hook.h).

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/d3dx/detail/effect_glsl.h"

namespace d3dx {

// The fixed-function stage's inputs: colour operation and arguments, alpha
// operation and arguments, the texture factor, and 1 when stage 0 holds a 2-D texture.
using fx_fixed_inputs = std::array<std::uint32_t, 8>;

struct fx_gl_pass {
    GLuint m_program = 0;  // 0: not linked, or it failed
    bool m_linked = false;  // link was tried
    // Uniform location by parameter index (-1: the program does not read it) and the
    // version of the value it holds (0: none yet).
    std::vector<GLint> m_locations;
    std::vector<std::uint64_t> m_uploaded;
    // Sampler uniforms and their units, set when the program is first in use.
    std::vector<std::pair<GLint, GLint>> m_sampler_units;
    bool m_units_set = false;
    std::uint32_t m_sampler_stages = 0;
    std::array<GLint, 4> m_fixed_locations{-1, -1, -1, -1};
    fx_fixed_inputs m_fixed{};
    bool m_fixed_known = false;
};

// Compiles and links glsl in the current context; m_program stays 0 when either
// fails. The built-in block is bound to its binding point here.
void link_gl_pass(const fx_program& program, const fx_glsl_program& glsl, fx_gl_pass& out);
void delete_gl_pass(fx_gl_pass& pass);

// With the pass's program in use: the sampler units on first use, the uniform of
// parameter `index` with `words` (its value) when `version` is not the one uploaded,
// and the fixed-function inputs when they changed.
void set_sampler_units(fx_gl_pass& pass);
void upload_parameter(fx_gl_pass& pass, std::size_t index, const fx_parameter& p, std::span<const std::uint32_t> words,
                      std::uint64_t version);
void upload_fixed_inputs(fx_gl_pass& pass, const fx_fixed_inputs& inputs);

}  // namespace d3dx
