#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// How each Direct3D format is kept in OpenGL: the internal format, the pixel
// transfer format and type that match the Direct3D memory layout, and the swizzle
// that gives missing channels the values Direct3D samples.

#include <epoxy/gl.h>

#include <array>

#include "platform/d3d9/types.h"

namespace d3d9::gl {

struct gl_format {
    format m_format = format::k_unknown;
    GLenum m_internal = 0;
    GLenum m_transfer_format = 0;
    GLenum m_transfer_type = 0;
    bool m_compressed = false;
    bool m_renderable = false;
    bool m_depth = false;
    // The X byte reads back as opaque.
    bool m_opaque = false;
    std::array<GLint, 4> m_swizzle{GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};

// Null for a format the back-end cannot keep.
const gl_format* find_gl_format(format f);

// The depth formats a device offers.
bool is_supported_depth(format f);

}  // namespace d3d9::gl
