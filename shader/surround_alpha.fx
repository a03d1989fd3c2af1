// Blended surroundings (ponds, ice, water): lit, with a sharp highlight of the sun
// on the surface and a reflection of the sky; the texture's alpha times
// "mesh_alpha" shows the floor through them.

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
  pass p0 { ZEnable = true; ZWriteEnable = false; CullMode = None; AlphaBlendEnable = true;
            SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; DepthBias = -0.0001;
            VertexShader = vs_surround; PixelShader = ps_surround; }
}
