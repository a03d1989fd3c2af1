#pragma once

// The real back-end: Direct3D 9 over OpenGL 3.3 core (with ARB_clip_control) on the
// SDL window behind a window handle.

#include "platform/d3d9/interfaces.h"

namespace d3d9::gl {

// Null when the SDL video subsystem cannot start.
direct3d* create_direct3d();

}  // namespace d3d9::gl
