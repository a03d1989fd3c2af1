#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// The effect dialect after preprocessing: parameters, samplers, GLSL bodies and
// techniques of passes with their state assignments (EFFECTS.md). The parser checks
// names and values; the GLSL itself is checked when the programs are built.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3dx/detail/effect_preprocessor.h"

namespace d3dx {

enum class fx_base_type : std::uint8_t { k_float, k_int, k_bool, k_texture, k_texture_cube };

struct fx_parameter {
    std::string m_name;
    fx_base_type m_type = fx_base_type::k_float;
    std::uint32_t m_rows = 1;     // 1 for scalars and vectors
    std::uint32_t m_columns = 1;  // components of a vector, columns of a matrix
    std::uint32_t m_elements = 0; // 0: not an array
    bool m_shared = false;
    std::int32_t m_register = -1; // vertex constant register, -1 for none
    // Initial value, one 4-byte word per component (float bits, or int / bool 0 or 1);
    // empty means zero.
    std::vector<std::uint32_t> m_default;
    std::uint32_t m_file = 0;
    std::uint32_t m_line = 0;

    std::uint32_t components() const { return m_rows * m_columns; }
    std::uint32_t element_count() const { return m_elements ? m_elements : 1; }
    std::uint32_t word_count() const { return components() * element_count(); }
    bool is_texture() const { return m_type == fx_base_type::k_texture || m_type == fx_base_type::k_texture_cube; }
};

enum class fx_state_kind : std::uint8_t { k_render, k_stage, k_sampler, k_texture };

// One STATE = VALUE of a pass or sampler block. A value in angle brackets names a
// parameter read when the pass begins.
struct fx_assignment {
    fx_state_kind m_kind = fx_state_kind::k_render;
    std::uint32_t m_state = 0;  // the D3DRS / D3DTSS / D3DSAMP number
    std::uint32_t m_index = 0;  // stage or sampler unit
    std::uint32_t m_value = 0;
    std::string m_parameter;    // non-empty: the value comes from this parameter
    bool m_float = false;       // the state takes float bits (DepthBias, PointSize ...)
};

struct fx_sampler {
    std::string m_name;
    std::string m_texture;  // the texture parameter
    bool m_cube = false;
    std::vector<fx_assignment> m_states;  // k_sampler, index 0
};

enum class fx_stage : std::uint8_t { k_vertex, k_fragment };

struct fx_shader {
    std::string m_name;
    fx_stage m_stage = fx_stage::k_vertex;
    // The body as GLSL with #line directives naming files by their index.
    std::string m_body;
    // Identifiers the body uses (to declare only the inputs it reads).
    std::vector<std::string> m_identifiers;
    std::uint32_t m_file = 0;
    std::uint32_t m_line = 0;
};

struct fx_pass {
    std::string m_name;
    std::vector<fx_assignment> m_states;
    std::string m_vertex_shader;  // empty: the fixed-function emulation
    std::string m_pixel_shader;
};

struct fx_technique {
    std::string m_name;
    std::vector<fx_pass> m_passes;
};

struct fx_program {
    std::vector<std::string> m_files;
    std::vector<fx_parameter> m_parameters;
    std::vector<fx_sampler> m_samplers;
    std::vector<fx_shader> m_shaders;
    std::vector<fx_technique> m_techniques;

    const fx_parameter* find_parameter(std::string_view name) const;
    const fx_shader* find_shader(std::string_view name) const;
    const fx_sampler* find_sampler(std::string_view name) const;
};

// False with "NAME(LINE): error: TEXT" lines appended to errors.
bool parse_effect(fx_source source, fx_program& out, std::string& errors);

// Preprocessing and parsing in one.
bool parse_effect_text(std::string_view main_name, std::string_view text, const macro* macros, include* includes,
                       fx_program& out, std::string& errors);

}  // namespace d3dx
