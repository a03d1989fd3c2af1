// Shading in view space, where the eye sits at the origin. Included inside a
// fragment body: it names the shared light of common.fxh.

vec3 view_light_vector()
{
  return normalize(mat3(matrix_view) * -light_direction);
}

// Diffuse with a soft wrap, so that faces turned away from the light keep some
// shape instead of going flat.
vec3 diffuse_light(vec3 n)
{
  float d = dot(n, view_light_vector());
  float wrapped = max((d + 0.2) / 1.2, 0.0);
  return ambient_colour.rgb + light_colour.rgb * wrapped;
}

// Blinn-Phong highlight for a surface point p (view space) with normal n.
vec3 specular_light(vec3 n, vec3 p, float power, vec3 tint)
{
  vec3 h = normalize(view_light_vector() + normalize(-p));
  float s = pow(max(dot(n, h), 0.0), max(power, 1.0));
  return light_colour.rgb * tint * s * (dot(n, view_light_vector()) > 0.0 ? 1.0 : 0.0);
}

// A cheap rim brightening that lifts silhouettes off dark floors.
float rim_light(vec3 n, vec3 p)
{
  float r = 1.0 - max(dot(n, normalize(-p)), 0.0);
  return r * r * r;
}
