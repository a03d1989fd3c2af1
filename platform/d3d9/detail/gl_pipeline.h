#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// The layer's own drawing program (used when no effect pass binds its own):
// transformed or pre-transformed positions, the diffuse colour and stage 0's
// texture, with the alpha test, reading the built-in uniform block. It also fixes
// where vertex elements reach a shader.

#include <epoxy/gl.h>

#include <cstdint>

#include "platform/d3d9/types.h"

namespace d3d9::gl {

// Attribute locations by usage: POSITION/POSITIONT 0, BLENDWEIGHT 1, BLENDINDICES 2,
// NORMAL 3, COLOR0 4, COLOR1 5, TEXCOORD0..7 6..13, TANGENT 14, BINORMAL 15.
// -1 for an element no shader reads.
int attribute_location(decl_usage usage, std::uint8_t index);
constexpr GLuint k_attribute_count = 16;
constexpr GLuint k_color0_location = 4;
constexpr GLuint k_texcoord0_location = 6;

// Size, type and normalisation of a declaration type as a vertex attribute.
struct attribute_format {
    GLint m_size = 0;
    GLenum m_type = 0;
    GLboolean m_normalized = GL_FALSE;
};
attribute_format attribute_format_of(decl_type t);

class builtin_program {
public:
    // Throws std::runtime_error when the program does not compile (a broken GL).
    builtin_program();
    ~builtin_program();
    builtin_program(const builtin_program&) = delete;
    builtin_program& operator=(const builtin_program&) = delete;

    GLuint name() const { return m_program; }
    // Sets the per-draw choices of the program in use: positions pre-transformed
    // (POSITIONT) or not, stage 0's 2-D texture sampled or not.
    void set_inputs(bool pretransformed, bool textured);
    // The context that held the program is gone: nothing is left to delete.
    void forget() { m_program = 0; }

private:
    GLuint m_program = 0;
    GLint m_pretransformed = -1;
    GLint m_textured = -1;
    bool m_known = false;
    bool m_last_pretransformed = false;
    bool m_last_textured = false;
};

}  // namespace d3d9::gl
