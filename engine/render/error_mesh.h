#pragma once

// The mesh that stands in for a static mesh that cannot be loaded: a small block
// figure (a framed plate with a peg through it and three blocks behind), already in
// the renderer's left-handed coordinates.

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/mesh.h"

namespace vask {

// 64 triangles over the first 100 of 300 vertices, D3DXMESH_MANAGED, position,
// normal and texcoord0 (32-byte vertices); every normal (0, 1, 0), every texture
// coordinate (0, 0). Null when the mesh cannot be created.
d3dx::mesh* create_error_mesh(d3d9::device* device);

}  // namespace vask
