// The vertex body of static meshes: position, normal and texture coordinate into
// view space for the lighting of the fragment bodies. Needs "matrix_world".

out vec3 v_normal;
out vec3 v_position;
out vec2 v_uv;

void main()
{
  vec4 world = matrix_world * vec4(in_position, 1.0);
  vec4 view = matrix_view * world;
  v_position = view.xyz;
  v_normal = mat3(matrix_view) * (mat3(matrix_world) * in_normal);
  v_uv = in_texcoord0;
  gl_Position = matrix_projection * view;
}
