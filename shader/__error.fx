// What a material without a usable description draws with: a lit checkerboard of
// magenta and black in object space, loud enough to be found at once.

#include "data/shader/common.fxh"

float4x4 matrix_world;

glsl_vertex vs_error {
  out vec3 v_normal;
  out vec3 v_object;
  void main() {
    v_object = in_position;
    v_normal = mat3(matrix_view) * (mat3(matrix_world) * in_normal);
    gl_Position = matrix_projection * (matrix_view * (matrix_world * vec4(in_position, 1.0)));
  }
}

glsl_fragment ps_error {
  in vec3 v_normal;
  in vec3 v_object;
  void main() {
    ivec3 cell = ivec3(floor(v_object * 4.0));
    bool odd = ((cell.x + cell.y + cell.z) & 1) != 0;
    vec3 base = odd ? vec3(1.0, 0.0, 1.0) : vec3(0.08, 0.0, 0.08);
    float d = max(dot(normalize(v_normal), normalize(mat3(matrix_view) * -light_direction)), 0.0);
    out_color = vec4(base * (0.4 + 0.6 * d), 1.0);
  }
}

technique t0 {
  pass p0 { ZEnable = true; ZWriteEnable = true; CullMode = CCW; AlphaBlendEnable = false;
            VertexShader = vs_error; PixelShader = ps_error; }
}
