/*
 * Translates Direct3D vertex declarations into GL attribute slots and formats, and builds the GLSL
 * program that draws without application shaders. The vertex shader's fixed locations 0, 4 and 6
 * must agree with attribute_location, or vertex data reaches the wrong input. The constructor
 * compiles, links and looks up the uniforms once; set_inputs then switches the two shader paths,
 * sending only what changed. All of builtin_program needs a current GL context, and set_inputs
 * also needs the program to be in use.
 */
#include "platform/d3d9/detail/gl_pipeline.h"

#include <stdexcept>
#include <string>

#include "platform/d3d9/detail/gl_program_hook.h"

namespace d3d9::gl {

// Shares out GL attribute slots 0 to 15 without overlap: colours take 4 and 5, texture coordinates
// 6 to 13, so texcoord 3 gets 9. Both position usages share slot 0, since the shader tells them
// apart by a uniform. A result of -1 means the element has no slot.
int attribute_location(decl_usage usage, std::uint8_t index)
{
    switch (usage) {
    case decl_usage::k_position:
    case decl_usage::k_position_t:
        return index == 0 ? 0 : -1;
    case decl_usage::k_blend_weight:
        return index == 0 ? 1 : -1;
    case decl_usage::k_blend_indices:
        return index == 0 ? 2 : -1;
    case decl_usage::k_normal:
        return index == 0 ? 3 : -1;
    case decl_usage::k_color:
        return index < 2 ? 4 + index : -1;
    case decl_usage::k_texcoord:
        return index < 8 ? 6 + index : -1;
    case decl_usage::k_tangent:
        return index == 0 ? 14 : -1;
    case decl_usage::k_binormal:
        return index == 0 ? 15 : -1;
    default:
        return -1;
    }
}

attribute_format attribute_format_of(decl_type t)
{
    switch (t) {
    case decl_type::k_float1:
        return {1, GL_FLOAT, GL_FALSE};
    case decl_type::k_float2:
        return {2, GL_FLOAT, GL_FALSE};
    case decl_type::k_float3:
        return {3, GL_FLOAT, GL_FALSE};
    case decl_type::k_float4:
        return {4, GL_FLOAT, GL_FALSE};
    // GL_BGRA stands in the place of the component count: it makes GL swap red and blue while
    // fetching, and GL accepts it for bytes only when they are normalised.
    case decl_type::k_d3dcolor:
        return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case decl_type::k_ubyte4:
        return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case decl_type::k_short2:
        return {2, GL_SHORT, GL_FALSE};
    case decl_type::k_short4:
        return {4, GL_SHORT, GL_FALSE};
    case decl_type::k_ubyte4n:
        return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case decl_type::k_short2n:
        return {2, GL_SHORT, GL_TRUE};
    case decl_type::k_short4n:
        return {4, GL_SHORT, GL_TRUE};
    case decl_type::k_ushort2n:
        return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case decl_type::k_ushort4n:
        return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    // GL takes the packed 2_10_10_10 types only with four components or GL_BGRA, so the
    // three-component types also say 4.
    case decl_type::k_udec3:
        return {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE};
    case decl_type::k_dec3n:
        return {4, GL_INT_2_10_10_10_REV, GL_TRUE};
    case decl_type::k_float16_2:
        return {2, GL_HALF_FLOAT, GL_FALSE};
    case decl_type::k_float16_4:
        return {4, GL_HALF_FLOAT, GL_FALSE};
    case decl_type::k_unused:
        break;
    }
    return {};
}

namespace {

// Direct3D 9 puts pixel centres on integer coordinates, half a pixel off from GL:
// pre-transformed positions and clip positions are moved by that half pixel, less
// 1/128, so that an edge through pixel centres falls just above and left of them
// and Direct3D's top-left fill rule decides which pixels it covers.
const std::string k_vertex_source = std::string("#version 330 core\n") + k_builtin_block_glsl + R"(
layout(location = 0) in vec4 a_position;
layout(location = 4) in vec4 a_color0;
layout(location = 6) in vec4 a_texcoord0;
uniform bool u_pretransformed;
out vec4 v_color;
out vec2 v_texcoord;
void main()
{
    if (u_pretransformed) {
        float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;
        const float centre = 63.0 / 128.0;
        vec2 ndc = vec2((a_position.x + centre - d3d_viewport.x) / d3d_viewport.z * 2.0 - 1.0,
                        1.0 - (a_position.y + centre - d3d_viewport.y) / d3d_viewport.w * 2.0);
        gl_Position = vec4(ndc * w, a_position.z * w, w);
    } else {
        gl_Position = d3d_transform(vec4(a_position.xyz, 1.0));
    }
    v_color = a_color0;
    v_texcoord = a_texcoord0.xy;
}
)";

// The texture is multiplied in before the alpha test, so the test sees the product: vertex alpha
// 0.5 with texel alpha 0.5 is tested as 0.25.
const std::string k_fragment_source = std::string("#version 330 core\n") + k_builtin_block_glsl + R"(
in vec4 v_color;
in vec2 v_texcoord;
uniform bool u_textured;
uniform sampler2D u_texture0;
layout(location = 0) out vec4 o_color;
void main()
{
    vec4 c = v_color;
    if (u_textured)
        c *= texture(u_texture0, v_texcoord);
    if (!d3d_alpha_test(c.a))
        discard;
    o_color = c;
}
)";

// Gives a shader object the caller must delete. On failure the log is read first, as deleting the
// shader may discard it, and at most 1023 characters of it go into the exception.
GLuint compile(GLenum kind, const std::string& text)
{
    const GLuint shader = glCreateShader(kind);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw std::runtime_error(std::string("built-in shader does not compile: ") + log);
    }
    return shader;
}

}  // namespace

builtin_program::builtin_program()
{
    const GLuint vs = compile(GL_VERTEX_SHADER, k_vertex_source);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, k_fragment_source);
    m_program = glCreateProgram();
    glAttachShader(m_program, vs);
    glAttachShader(m_program, fs);
    glLinkProgram(m_program);
    // GL only marks attached shaders for deletion, so they live on until the program itself is
    // deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The destructor does not run when a constructor throws, so the program has to be freed
        // here.
        glDeleteProgram(m_program);
        throw std::runtime_error("built-in program does not link");
    }
    // Selects the path for positions already in pixels. There a_position.w holds the reciprocal of
    // w: 0.5 gives a clip w of 2, and zero is taken as w = 1 to avoid a division by zero.
    m_pretransformed = glGetUniformLocation(m_program, "u_pretransformed");
    m_textured = glGetUniformLocation(m_program, "u_textured");
    // glUniform1i writes to the program in use, so it must be bound before the sampler is pointed
    // at texture unit 0. No program is left bound afterwards, so the caller binds this one again
    // before set_inputs.
    glUseProgram(m_program);
    glUniform1i(glGetUniformLocation(m_program, "u_texture0"), 0);
    glUniformBlockBinding(m_program, glGetUniformBlockIndex(m_program, k_builtin_block_name), k_builtin_block_binding);
    glUseProgram(0);
}

builtin_program::~builtin_program()
{
    if (m_program)
        glDeleteProgram(m_program);
}

void builtin_program::set_inputs(bool pretransformed, bool textured)
{
    // The program is in use; its uniforms change only when the draw needs it.
    if (m_known && pretransformed == m_last_pretransformed && textured == m_last_textured)
        return;
    if (!m_known || pretransformed != m_last_pretransformed)
        glUniform1i(m_pretransformed, pretransformed ? 1 : 0);
    if (!m_known || textured != m_last_textured)
        glUniform1i(m_textured, textured ? 1 : 0);
    // Until this is set the remembered values mean nothing, which is why the first call sends both
    // uniforms.
    m_known = true;
    m_last_pretransformed = pretransformed;
    m_last_textured = textured;
}

}  // namespace d3d9::gl
