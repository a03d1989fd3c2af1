// The fragment body of lit, textured solids: diffuse and ambient light, an optional
// highlight ("spec_enable", "spec_power", "spec_material"), an optional reflection
// of the surroundings' cube texture ("reflectivity") and a rim; alpha is the
// texture's times ALPHA_PARAMETER.

in vec3 v_normal;
in vec3 v_position;
in vec2 v_uv;

#include "lighting.glsl"

void main()
{
  vec4 albedo = texture(s_tex0, v_uv) * tint;
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing)
    n = -n;
  vec3 colour = albedo.rgb * diffuse_light(n);
  if (spec_enable)
    colour += specular_light(n, v_position, spec_power, spec_material.rgb) * spec_material.a;
  if (reflectivity > 0.0) {
    vec3 r = mat3(matrix_tex1) * reflect(normalize(v_position), n);
    colour = mix(colour, texture(s_environment, r).rgb * (ambient_colour.rgb + light_colour.rgb * 0.6),
                 reflectivity);
  }
  colour += albedo.rgb * rim_light(n, v_position) * 0.25;
  out_color = vec4(colour, albedo.a * ALPHA_PARAMETER);
}
