/*
 * Builds the OpenGL program of an effect pass and feeds it uniforms, skipping values it already
 * holds. link_gl_pass() compiles and links the two GLSL texts and records locations, sampler units
 * and a mask of used stages in an fx_gl_pass. The setters work from that record: units are set
 * once, parameters by version and fixed inputs by comparison. They act on the current program, so
 * the pass's program must be in use when they are called.
 */
#include "platform/d3dx/detail/effect_gl.h"


#include "platform/d3d9/detail/gl_program_hook.h"

namespace d3dx {

namespace {

// Returns 0 on failure, after deleting the shader, so the caller owns only a nonzero result.
GLuint compile(GLenum kind, const std::string& text)
{
    const GLuint shader = glCreateShader(kind);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

void link_gl_pass(const fx_program& program, const fx_glsl_program& glsl, fx_gl_pass& out)
{
    // Set before the outcome is known, so a failed attempt is recorded too; success shows in
    // m_program. out should be freshly reset, since sampler units are appended.
    out.m_linked = true;
    const GLuint vs = compile(GL_VERTEX_SHADER, glsl.m_vertex);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, glsl.m_fragment);
    if (vs && fs) {
        const GLuint linked = glCreateProgram();
        glAttachShader(linked, vs);
        glAttachShader(linked, fs);
        glLinkProgram(linked);
        GLint ok = GL_FALSE;
        glGetProgramiv(linked, GL_LINK_STATUS, &ok);
        if (ok == GL_TRUE)
            out.m_program = linked;
        else
            glDeleteProgram(linked);
    }
    // A shader attached to a live program is only marked here and goes when that program is
    // deleted.
    if (vs)
        glDeleteShader(vs);
    if (fs)
        glDeleteShader(fs);
    if (!out.m_program)
        return;

    const GLuint block = glGetUniformBlockIndex(out.m_program, d3d9::gl::k_builtin_block_name);
    if (block != GL_INVALID_INDEX)
        glUniformBlockBinding(out.m_program, block, d3d9::gl::k_builtin_block_binding);
    out.m_locations.assign(program.m_parameters.size(), -1);
    // upload_parameter() skips equal versions, so with 0 as the start, real versions must be
    // nonzero.
    out.m_uploaded.assign(program.m_parameters.size(), 0);
    for (std::size_t i = 0; i < program.m_parameters.size(); ++i) {
        const fx_parameter& p = program.m_parameters[i];
        // Parameters bound to registers are read from the built-in block.
        if (!p.is_texture() && p.m_register < 0)
            out.m_locations[i] = glGetUniformLocation(out.m_program, p.m_name.c_str());
    }
    for (std::size_t u = 0; u < glsl.m_samplers.size(); ++u) {
        out.m_sampler_units.emplace_back(glGetUniformLocation(out.m_program, glsl.m_samplers[u]->m_name.c_str()),
                                         static_cast<GLint>(u));
        // The unit is the list position: three samplers give units 0 to 2 and mask 7.
        out.m_sampler_stages |= 1u << u;
    }
    if (glsl.m_fixed_stage) {
        out.m_sampler_units.emplace_back(glGetUniformLocation(out.m_program, k_fixed_texture0), 0);
        out.m_sampler_stages |= 1u;
        // The order must match the indices used in upload_fixed_inputs().
        const char* names[] = {k_fixed_color_stage, k_fixed_alpha_stage, k_fixed_texture_factor, k_fixed_textured};
        for (std::size_t i = 0; i < out.m_fixed_locations.size(); ++i)
            out.m_fixed_locations[i] = glGetUniformLocation(out.m_program, names[i]);
    }
}

void delete_gl_pass(fx_gl_pass& pass)
{
    if (pass.m_program)
        glDeleteProgram(pass.m_program);
    // Locations and uploaded versions belong to the deleted program, so they go with it.
    pass = fx_gl_pass{};
}

void set_sampler_units(fx_gl_pass& pass)
{
    // Uniform values persist in the program object, so once is enough.
    if (pass.m_units_set)
        return;
    for (const auto& [location, unit] : pass.m_sampler_units)
        if (location >= 0)
            glUniform1i(location, unit);
    pass.m_units_set = true;
}

void upload_parameter(fx_gl_pass& pass, std::size_t index, const fx_parameter& p, std::span<const std::uint32_t> words,
                      std::uint64_t version)
{
    const GLint at = pass.m_locations[index];
    // A location of -1 marks textures, register-bound parameters and uniforms not active in the
    // program.
    if (at < 0 || pass.m_uploaded[index] == version)
        return;
    pass.m_uploaded[index] = version;
    const auto count = static_cast<GLsizei>(p.element_count());
    // The words are the value's 4-byte components as GL reads them.
    const auto* f = reinterpret_cast<const GLfloat*>(words.data());
    const auto* i = reinterpret_cast<const GLint*>(words.data());
    if (p.m_rows == 3) {
        // Without transposition, the first three words form the first column.
        glUniformMatrix3fv(at, count, GL_FALSE, f);
    } else if (p.m_rows == 4) {
        glUniformMatrix4fv(at, count, GL_FALSE, f);
    } else if (p.m_type == fx_base_type::k_float) {
        switch (p.m_columns) {
        case 1: glUniform1fv(at, count, f); break;
        case 2: glUniform2fv(at, count, f); break;
        case 3: glUniform3fv(at, count, f); break;
        default: glUniform4fv(at, count, f); break;
        }
    } else {
        switch (p.m_columns) {
        case 1: glUniform1iv(at, count, i); break;
        case 2: glUniform2iv(at, count, i); break;
        case 3: glUniform3iv(at, count, i); break;
        default: glUniform4iv(at, count, i); break;
        }
    }
}

void upload_fixed_inputs(fx_gl_pass& pass, const fx_fixed_inputs& in)
{
    // m_fixed_known keeps the first upload from being skipped when the inputs happen to equal the
    // initial m_fixed.
    if (pass.m_fixed_known && pass.m_fixed == in)
        return;
    pass.m_fixed_known = true;
    pass.m_fixed = in;
    const auto s = [&in](std::size_t k) { return static_cast<GLint>(in[k]); };
    glUniform3i(pass.m_fixed_locations[0], s(0), s(1), s(2));
    glUniform3i(pass.m_fixed_locations[1], s(3), s(4), s(5));
    // Packed as ARGB but sent as RGBA: 0x80FF0000 gives 1, 0, 0 and about 0.5.
    const std::uint32_t c = in[6];
    glUniform4f(pass.m_fixed_locations[2], static_cast<float>((c >> 16) & 0xFF) / 255.0f,
                static_cast<float>((c >> 8) & 0xFF) / 255.0f, static_cast<float>(c & 0xFF) / 255.0f,
                static_cast<float>(c >> 24) / 255.0f);
    glUniform1i(pass.m_fixed_locations[3], s(7));
}

}  // namespace d3dx
