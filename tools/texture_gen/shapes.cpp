/*
 * Computes signed distances from a point to flat shapes: negative inside, zero on the outline,
 * positive outside. The triangle and the star take the distance to their nearest edge from the
 * segment function and settle the sign separately. Because of the shared sign rule, shapes combine
 * with a plain minimum or maximum.
 */
#include "tools/texture_gen/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace texture_gen {
namespace {

float dot(point a, point b)
{
    return a.m_x * b.m_x + a.m_y * b.m_y;
}

point sub(point a, point b)
{
    return {a.m_x - b.m_x, a.m_y - b.m_y};
}

float length(point a)
{
    return std::hypot(a.m_x, a.m_y);
}

}  // namespace

float sd_circle(point p, point centre, float radius)
{
    return length(sub(p, centre)) - radius;
}

float sd_box(point p, point centre, float half_width, float half_height, float corner)
{
    const float qx = std::abs(p.m_x - centre.m_x) - half_width + corner;
    const float qy = std::abs(p.m_y - centre.m_y) - half_height + corner;
    // The first term measures outside the box, the second inside. With half sizes 4 and 2 and no
    // corner, an offset of (7, 6) gives 5 and the centre gives -2.
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - corner;
}

float sd_segment(point p, point a, point b, float half_thickness)
{
    const point pa = sub(p, a);
    const point ba = sub(b, a);
    // The projection is clamped to the segment, which rounds its ends. The tiny floor avoids
    // dividing by zero when a and b coincide, leaving a circle.
    const float h = std::clamp(dot(pa, ba) / std::max(dot(ba, ba), 1e-12f), 0.0f, 1.0f);
    return length({pa.m_x - ba.m_x * h, pa.m_y - ba.m_y * h}) - half_thickness;
}

float sd_triangle(point p, point a, point b, point c)
{
    const point corners[3] = {a, b, c};
    float distance = 1e9f;
    int inside = 0;
    for (int i = 0; i < 3; ++i) {
        const point e0 = corners[i];
        const point e1 = corners[(i + 1) % 3];
        distance = std::min(distance, sd_segment(p, e0, e1, 0.0f));
        const float cross = (e1.m_x - e0.m_x) * (p.m_y - e0.m_y) - (e1.m_y - e0.m_y) * (p.m_x - e0.m_x);
        inside += cross > 0.0f ? 1 : -1;
    }
    // The point is inside when it lies on the same side of all three edges, so the corners may run
    // in either direction.
    return std::abs(inside) == 3 ? -distance : distance;
}

float sd_star(point p, point centre, float outer, float inner, int points)
{
    // The polygon of alternating tips and notches: distance to its edges, the sign
    // from the even-odd rule.
    const int corners = points * 2;
    float distance = 1e9f;
    bool inside = false;
    const auto corner = [&](int i) {
        // The quarter turn back puts the first tip at the smallest y, which is the top when rows
        // run downwards.
        const float angle = std::numbers::pi_v<float> * float(i) / float(points) - std::numbers::pi_v<float> / 2;
        const float r = i % 2 == 0 ? outer : inner;
        return point{centre.m_x + r * std::cos(angle), centre.m_y + r * std::sin(angle)};
    };
    for (int i = 0; i < corners; ++i) {
        const point a = corner(i);
        const point b = corner((i + 1) % corners);
        distance = std::min(distance, sd_segment(p, a, b, 0.0f));
        // Only edges whose ends lie on different sides of the point's row count, so the division
        // below never meets equal heights.
        if ((a.m_y > p.m_y) != (b.m_y > p.m_y) &&
            p.m_x < (b.m_x - a.m_x) * (p.m_y - a.m_y) / (b.m_y - a.m_y) + a.m_x)
            inside = !inside;
    }
    return inside ? -distance : distance;
}

float sd_union(float a, float b)
{
    return std::min(a, b);
}

float sd_subtract(float from, float cut)
{
    // Negating the cut turns it inside out, and the maximum keeps what is in both: from -3 and cut
    // -1 give 1, outside.
    return std::max(from, -cut);
}

}  // namespace texture_gen
