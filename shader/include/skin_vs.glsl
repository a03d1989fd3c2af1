// The vertex body of skinned meshes: device world matrices 0 to n blended with the
// vertex weights (the last weight is one minus the others), n being the pass's
// VertexBlend; the normal goes through the same blend.

out vec3 v_normal;
out vec3 v_position;
out vec2 v_uv;

void main()
{
  vec4 p = vec4(in_position, 1.0);
  vec4 blended = vec4(0.0);
  vec3 normal = vec3(0.0);
  float sum = 0.0;
  for (int j = 0; j < d3d_vertex_blend_count; ++j) {
    blended += (d3d_world[j] * p) * in_blendweight[j];
    normal += (mat3(d3d_world[j]) * in_normal) * in_blendweight[j];
    sum += in_blendweight[j];
  }
  blended += (d3d_world[d3d_vertex_blend_count] * p) * (1.0 - sum);
  normal += (mat3(d3d_world[d3d_vertex_blend_count]) * in_normal) * (1.0 - sum);
  vec4 view = matrix_view * blended;
  v_position = view.xyz;
  v_normal = mat3(matrix_view) * normal;
  v_uv = in_texcoord0;
  gl_Position = matrix_projection * view;
}
