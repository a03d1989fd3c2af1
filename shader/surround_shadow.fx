// Shadows on the floor (under brick blocks, balls and the bat): the texture's
// alpha darkens what lies below, times "mesh_alpha" (the share of a block's bricks
// still standing) and "shadow_strength". Drawn a little in front of the floor.

#include "data/shader/common.fxh"

float4x4 matrix_world;
float mesh_alpha = 1.0;
float shadow_strength = 0.6;
texture tex_0;

sampler s_tex0 = sampler_state { Texture = <tex_0>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
                                 AddressU = Clamp; AddressV = Clamp; };

glsl_vertex vs_shadow {
  out vec2 v_uv;
  void main() {
    v_uv = in_texcoord0;
    gl_Position = matrix_projection * (matrix_view * (matrix_world * vec4(in_position, 1.0)));
  }
}

glsl_fragment ps_shadow {
  in vec2 v_uv;
  void main() { out_color = vec4(0.02, 0.02, 0.05, texture(s_tex0, v_uv).a * mesh_alpha * shadow_strength); }
}

technique t0 {
  pass p0 { ZEnable = true; ZWriteEnable = false; CullMode = None; AlphaBlendEnable = true;
            SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; DepthBias = -0.0002;
            VertexShader = vs_shadow; PixelShader = ps_shadow; }
}
