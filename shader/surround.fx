// The solid surroundings: floor, walls, posts and decorations, lit and textured.
// Cut-out texels (alpha under a quarter) are dropped, so leaves and railings need
// no blending. "mesh_alpha" is set by the arena and kept for fading pieces.

#include "data/shader/surface.fxh"

float4x4 matrix_world;
float mesh_alpha = 1.0;

#define ALPHA_PARAMETER mesh_alpha

glsl_vertex vs_surround {
#include "data/shader/static_vs.glsl"
}

glsl_fragment ps_surround {
#include "data/shader/surface_fs.glsl"
}

technique t0 {
  pass p0 { ZEnable = true; ZWriteEnable = true; CullMode = CCW; AlphaBlendEnable = false;
            AlphaTestEnable = true; AlphaFunc = Greater; AlphaRef = 0x40;
            VertexShader = vs_surround; PixelShader = ps_surround; }
}
