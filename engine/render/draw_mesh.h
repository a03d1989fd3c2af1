#pragma once

// Drawing subset 0 of a static mesh with a material and the camera's matrices.

#include "engine/core/resource_cache.h"
#include "platform/d3dx/maths.h"

namespace d3d9 {
class texture;
}

namespace d3dx {
class mesh;
}

namespace vask {

struct camera_matrices;
struct material;

// Applies the material, sets "matrix_world", "matrix_tex1" (camera-to-world without
// its translation), "matrix_view" and "matrix_projection" on its effect, and draws
// subset 0 in every pass of the current technique. A null material or effect is
// logged and draws nothing.
void draw_mesh(const camera_matrices& matrices, const d3dx::matrix& world, const material* m,
               resource_entry<d3dx::mesh>& mesh);

// The same with the texture set as "tex_0" first, so a material that names "tex_0"
// itself overrides it.
void draw_mesh_textured(const camera_matrices& matrices, const d3dx::matrix& world, const material* m,
                        resource_entry<d3dx::mesh>& mesh, resource_entry<d3d9::texture>& texture);

}  // namespace vask
