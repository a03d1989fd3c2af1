// Debug shapes (boxes, spheres, outlines): lit flat colour "debug_colour", drawn
// over the scene without writing depth so that they never hide what they mark.

#include "data/shader/common.fxh"

float4x4 matrix_world;
float4 debug_colour = float4(0.2, 1.0, 0.3, 0.6);

glsl_vertex vs_debug {
  out vec3 v_normal;
  void main() {
    v_normal = mat3(matrix_view) * (mat3(matrix_world) * in_normal);
    gl_Position = matrix_projection * (matrix_view * (matrix_world * vec4(in_position, 1.0)));
  }
}

glsl_fragment ps_debug {
  in vec3 v_normal;
  void main() {
    float d = abs(dot(normalize(v_normal), normalize(mat3(matrix_view) * -light_direction)));
    out_color = vec4(debug_colour.rgb * (0.5 + 0.5 * d), debug_colour.a);
  }
}

technique t0 {
  pass p0 { ZEnable = true; ZWriteEnable = false; CullMode = None; AlphaBlendEnable = true;
            SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; VertexShader = vs_debug; PixelShader = ps_debug; }
}
