#pragma once

// Signed distances of flat shapes (negative inside), in the units of the point,
// for icons and cursors; and their union.

namespace texture_gen {

struct point {
    float m_x = 0.0f;
    float m_y = 0.0f;
};

float sd_circle(point p, point centre, float radius);
float sd_box(point p, point centre, float half_width, float half_height, float corner = 0.0f);
float sd_segment(point p, point a, point b, float half_thickness);
float sd_triangle(point p, point a, point b, point c);
// A star of `points` tips between the inner and the outer radius.
float sd_star(point p, point centre, float outer, float inner, int points);
float sd_union(float a, float b);
float sd_subtract(float from, float cut);

}  // namespace texture_gen
