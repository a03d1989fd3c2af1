// Bricks: lit, textured, with the brick type's highlight ("spec_enable",
// "spec_power", "spec_material") and the material's reflection of the
// surroundings. "transparent_brick" draws the depth-sorted bricks blended, back
// faces first so that a glass brick shows its far side.

#include "data/shader/surface.fxh"

float4x4 matrix_world;
float mesh_alpha = 1.0;

#define ALPHA_PARAMETER mesh_alpha

glsl_vertex vs_brick {
#include "data/shader/static_vs.glsl"
}

glsl_fragment ps_brick {
#include "data/shader/surface_fs.glsl"
}

technique t0 {
  pass p0 { ZEnable = true; ZWriteEnable = true; CullMode = CCW; AlphaBlendEnable = false;
            VertexShader = vs_brick; PixelShader = ps_brick; }
}

technique transparent_brick {
  pass back { ZEnable = true; ZWriteEnable = false; CullMode = CW; AlphaBlendEnable = true;
              SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; VertexShader = vs_brick; PixelShader = ps_brick; }
  pass front { ZEnable = true; ZWriteEnable = true; CullMode = CCW; AlphaBlendEnable = true;
               SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; VertexShader = vs_brick; PixelShader = ps_brick; }
}
