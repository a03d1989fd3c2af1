// The interface effect: the first technique draws the quad batch (texture times
// vertex colour, blended over the frame); "only_texture" draws the start pictures,
// "only_color" their fade and "t_write_z" the depth reset under interface models.
// Positions are viewport pixels turned into clip space by the screen parameters in
// c0, which the batch sets after each BeginPass and the single-quad routines
// through "screen_params".

float4 screen_params : register(c0);
float4 g_color0 = float4(1.0, 1.0, 1.0, 1.0);
float z_value = 0.0;
texture tex_0;

sampler s_tex0 = sampler_state { Texture = <tex_0>; MinFilter = Linear; MagFilter = Linear; MipFilter = None;
                                 AddressU = Clamp; AddressV = Clamp; };

glsl_vertex vs_batch {
  out vec2 v_uv;
  out vec4 v_color;
  void main() {
    vec4 p = d3d_vertex_constants[0];
    v_uv = in_texcoord0;
    v_color = in_color0;
    gl_Position = vec4(in_position.x * p.x + p.z, in_position.y * p.y + p.w, 0.0, 1.0);
  }
}

glsl_fragment ps_batch {
  in vec2 v_uv;
  in vec4 v_color;
  void main() { out_color = texture(s_tex0, v_uv) * v_color; }
}

glsl_vertex vs_texture {
  out vec2 v_uv;
  void main() {
    vec4 p = d3d_vertex_constants[0];
    v_uv = in_texcoord0;
    gl_Position = vec4(in_position.x * p.x + p.z, in_position.y * p.y + p.w, 0.0, 1.0);
  }
}

glsl_fragment ps_texture {
  in vec2 v_uv;
  void main() { out_color = texture(s_tex0, v_uv); }
}

glsl_vertex vs_plain {
  void main() {
    vec4 p = d3d_vertex_constants[0];
    gl_Position = vec4(in_position.x * p.x + p.z, in_position.y * p.y + p.w, 0.0, 1.0);
  }
}

glsl_fragment ps_color {
  void main() { out_color = g_color0; }
}

glsl_vertex vs_depth {
  void main() {
    vec4 p = d3d_vertex_constants[0];
    gl_Position = vec4(in_position.x * p.x + p.z, in_position.y * p.y + p.w, z_value, 1.0);
  }
}

glsl_fragment ps_depth {
  void main() { out_color = vec4(0.0); }
}

technique t_gui {
  pass p0 { ZEnable = false; ZWriteEnable = false; CullMode = None; AlphaBlendEnable = true;
            SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; VertexShader = vs_batch; PixelShader = ps_batch; }
}

technique only_texture {
  pass p0 { ZEnable = false; ZWriteEnable = false; CullMode = None; AlphaBlendEnable = false;
            VertexShader = vs_texture; PixelShader = ps_texture; }
}

technique only_color {
  pass p0 { ZEnable = false; ZWriteEnable = false; CullMode = None; AlphaBlendEnable = true;
            SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; VertexShader = vs_plain; PixelShader = ps_color; }
}

technique t_write_z {
  pass p0 { ZEnable = true; ZFunc = Always; ZWriteEnable = true; CullMode = None; ColorWriteEnable = 0;
            AlphaBlendEnable = false; VertexShader = vs_depth; PixelShader = ps_depth; }
}
