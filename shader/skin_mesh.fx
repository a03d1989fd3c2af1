// Skinned meshes (the bat, carriers, animated bricks, trophies): vertex blending
// of the device's world matrices, lit and textured like the static meshes;
// "transparent" fades them by "skin_mesh_alpha".

#include "data/shader/surface.fxh"

int weight_count = 0;
float skin_mesh_alpha = 1.0;

#define ALPHA_PARAMETER skin_mesh_alpha

glsl_vertex vs_skin {
#include "data/shader/skin_vs.glsl"
}

glsl_fragment ps_skin {
#include "data/shader/surface_fs.glsl"
}

technique t0 {
  pass p0 { ZEnable = true; ZWriteEnable = true; CullMode = CCW; AlphaBlendEnable = false;
            VertexBlend = <weight_count>; VertexShader = vs_skin; PixelShader = ps_skin; }
}

technique transparent {
  pass p0 { ZEnable = true; ZWriteEnable = false; CullMode = CCW; AlphaBlendEnable = true;
            SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; VertexBlend = <weight_count>;
            VertexShader = vs_skin; PixelShader = ps_skin; }
}
