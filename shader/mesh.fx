// Static meshes: lit and textured, with the highlight and reflection of the
// material; "mesh_alpha" fades the mesh in the blended technique "transparent".

#include "data/shader/surface.fxh"

float4x4 matrix_world;
float mesh_alpha = 1.0;

#define ALPHA_PARAMETER mesh_alpha

glsl_vertex vs_mesh {
#include "data/shader/static_vs.glsl"
}

glsl_fragment ps_mesh {
#include "data/shader/surface_fs.glsl"
}

technique t0 {
  pass p0 { ZEnable = true; ZWriteEnable = true; CullMode = CCW; AlphaBlendEnable = false;
            AlphaTestEnable = true; AlphaFunc = Greater; AlphaRef = 0x40;
            VertexShader = vs_mesh; PixelShader = ps_mesh; }
}

technique transparent {
  pass p0 { ZEnable = true; ZWriteEnable = false; CullMode = CCW; AlphaBlendEnable = true;
            SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; VertexShader = vs_mesh; PixelShader = ps_mesh; }
}
