// Glowing surroundings (lava, glow pools, energy fields): the texture added to the
// frame, unlit, scaled by "mesh_alpha" and the material's "glow_strength".

#include "data/shader/common.fxh"

float4x4 matrix_world;
float mesh_alpha = 1.0;
float glow_strength = 1.0;
texture tex_0;

sampler s_tex0 = sampler_state { Texture = <tex_0>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
                                 AddressU = Wrap; AddressV = Wrap; };

glsl_vertex vs_add {
  out vec2 v_uv;
  void main() {
    v_uv = in_texcoord0;
    gl_Position = matrix_projection * (matrix_view * (matrix_world * vec4(in_position, 1.0)));
  }
}

glsl_fragment ps_add {
  in vec2 v_uv;
  void main() {
    vec4 t = texture(s_tex0, v_uv);
    out_color = vec4(t.rgb * t.a * mesh_alpha * glow_strength, 1.0);
  }
}

technique t0 {
  pass p0 { ZEnable = true; ZWriteEnable = false; CullMode = None; AlphaBlendEnable = true;
            SrcBlend = One; DestBlend = One; DepthBias = -0.0001;
            VertexShader = vs_add; PixelShader = ps_add; }
}
