// Particles: one camera-facing (or plane-bound) quad per particle. A vertex holds
// the particle's centre in world space and its colour; texture set 0 carries the
// corner offset and the sine and cosine of the particle's rotation, which turns the
// corner in the quad's plane before "matrix_orient_particle" takes it into the world;
// texture set 1 is the corner of the animation cell. "blend_op" picks how the
// particle meets the frame through one premultiplied blend: 0 alpha blended, 1 added,
// 2 added brightly, 3 darkening. "vs_render_type" 1 stretches the quad along its
// height for sparks; 0 is the plain quad.

float4x4 matrix_view_projection;
float4x4 matrix_orient_particle;
int vs_render_type = 0;
int blend_op = 0;
texture tex_0;

sampler s_tex0 = sampler_state { Texture = <tex_0>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
                                 AddressU = Clamp; AddressV = Clamp; };

glsl_vertex vs_particle {
  out vec2 v_uv;
  out vec4 v_color;
  void main() {
    vec2 offset = in_texcoord0_xyzw.xy;
    if (vs_render_type == 1)
      offset.y *= 2.5;
    float s = in_texcoord0_xyzw.z;
    float c = in_texcoord0_xyzw.w;
    vec2 turned = vec2(offset.x * c - offset.y * s, offset.x * s + offset.y * c);
    vec3 corner = mat3(matrix_orient_particle) * vec3(turned, 0.0);
    v_uv = in_texcoord1;
    v_color = in_color0;
    gl_Position = matrix_view_projection * vec4(in_position + corner, 1.0);
  }
}

glsl_fragment ps_particle {
  in vec2 v_uv;
  in vec4 v_color;
  void main() {
    vec4 c = texture(s_tex0, v_uv) * v_color;
    if (blend_op == 1)
      out_color = vec4(c.rgb * c.a, 0.0);
    else if (blend_op == 2)
      out_color = vec4(min(c.rgb * c.a * 2.0, vec3(1.0)), 0.0);
    else if (blend_op == 3)
      out_color = vec4(0.0, 0.0, 0.0, c.a);
    else
      out_color = vec4(c.rgb * c.a, c.a);
  }
}

technique t0 {
  pass p0 { ZEnable = true; ZWriteEnable = false; CullMode = None; AlphaBlendEnable = true;
            SrcBlend = One; DestBlend = InvSrcAlpha; VertexShader = vs_particle; PixelShader = ps_particle; }
}
