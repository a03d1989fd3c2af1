#pragma once

// D3DXCreateBox and D3DXCreateSphere: managed meshes of positions and normals
// (D3DFVF_XYZ | D3DFVF_NORMAL) with 16-bit indices, all faces in attribute 0 with
// an attribute table, front faces clockwise seen from outside. No adjacency is made.

#include <cstdint>

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/mesh.h"

namespace d3dx {

// A box centred on the origin: 24 vertices (four a side, each side with its own
// normal) and 12 faces. A negative extent, a null device or out: D3DERR_INVALIDCALL.
hresult create_box(d3d9::device* device, float width, float height, float depth, mesh** out);

// A sphere centred on the origin with its poles on z: one vertex at each pole and
// slices vertices on each of the stacks - 1 rings, so slices x (stacks - 1) + 2
// vertices and 2 x slices x (stacks - 1) faces. A negative radius, fewer than 2
// slices or stacks, more vertices than 16-bit indices reach, a null device or out:
// D3DERR_INVALIDCALL.
hresult create_sphere(d3d9::device* device, float radius, std::uint32_t slices, std::uint32_t stacks, mesh** out);

}  // namespace d3dx
