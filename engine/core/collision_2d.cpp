/*
 * Decides contact in the plane by projecting shapes on candidate axes and comparing the intervals:
 * a gap on one axis proves the shapes apart. The static tests stop at the first gap, while the box
 * sweep turns gaps into entry times or, when there is none, picks the shallowest penetration.
 * Circle against circle needs no axes and solves a quadratic for the moment the centres are as
 * close as the radii's sum.
 */
#include "engine/core/collision_2d.h"

#include "engine/core/vector_math.h"

#include <cmath>
#include <limits>

namespace vask {

namespace {

struct interval {
    float m_min;
    float m_max;
};

// Intervals that touch overlap.
bool intervals_overlap(interval a, interval b)
{
    return !(b.m_max < a.m_min || a.m_max < b.m_min);
}

interval project_box(const oriented_box& box, d3dx::vector2 n)
{
    // Starts inverted so that the first corner sets both ends; for that reason the two tests below
    // are not an else-if.
    interval result{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
    for (int i = 0; i < 4; ++i) {
        const float p = d3dx::vec2_dot(box.m_centre + box.corner_offset(i), n);
        if (p < result.m_min)
            result.m_min = p;
        if (p > result.m_max)
            result.m_max = p;
    }
    return result;
}

// The interval of a box on one of its own axes.
interval own_interval(const oriented_box& box, d3dx::vector2 n, float half_extent)
{
    // Shorter than projecting corners: n is unit and the other axis is perpendicular to it, so
    // only this half extent counts.
    const float c = d3dx::vec2_dot(box.m_centre, n);
    return {c - half_extent, c + half_extent};
}

// Unit axis from one centre to another; (1, 0) when they (nearly) coincide.
d3dx::vector2 centre_axis(d3dx::vector2 from, d3dx::vector2 to)
{
    const d3dx::vector2 d = to - from;
    // The bound is on the squared length, so centres closer than 0.01 take the fixed axis and
    // nothing near zero gets normalised.
    if (d3dx::vec2_length_sq(d) < 0.0001f)
        return {1.0f, 0.0f};
    return normalize2(d);
}

// True means only that a's axes show no gap; b's axes may still separate the boxes, so
// boxes_overlap calls this both ways round.
bool overlap_on_own_axes(const oriented_box& a, const oriented_box& b)
{
    return intervals_overlap(own_interval(a, a.m_axis1, a.m_half_extents.y), project_box(b, a.m_axis1)) &&
           intervals_overlap(own_interval(a, a.m_axis0, a.m_half_extents.x), project_box(b, a.m_axis0));
}

}  // namespace

d3dx::vector2 oriented_box::corner_offset(int i) const
{
    const float a = i < 2 ? -1.0f : 1.0f;
    const float b = (i == 1 || i == 2) ? 1.0f : -1.0f;
    return m_axis0 * (a * m_half_extents.x) + m_axis1 * (b * m_half_extents.y);
}

bool boxes_overlap(const oriented_box& a, const oriented_box& b)
{
    return overlap_on_own_axes(a, b) && overlap_on_own_axes(b, a);
}

bool box_circle_overlap(const oriented_box& box, const circle& c)
{
    const d3dx::vector2 axes[3] = {box.m_axis1, box.m_axis0, centre_axis(c.centre(), box.m_centre)};
    for (const d3dx::vector2 n : axes) {
        const float k = d3dx::vec2_dot(c.centre(), n);
        if (!intervals_overlap(project_box(box, n), {k - c.m_radius, k + c.m_radius}))
            return false;
    }
    return true;
}

bool sweep_circle_box(sweep_result& result, const oriented_box& box, const circle& c, d3dx::vector2 direction,
                      float speed, float limit)
{
    d3dx::vector2 axes[4];
    int axis_count = 0;
    axes[axis_count++] = box.m_axis1;
    axes[axis_count++] = box.m_axis0;
    // The axis across the motion: the speed along it is 0, so a gap here means the circle passes
    // by. It has direction's length, and the radius is added to projections unscaled, so direction
    // should be unit.
    if (d3dx::vec2_length_sq(direction) >= 0.00001f)
        axes[axis_count++] = {-direction.y, direction.x};
    axes[axis_count++] = centre_axis(c.centre(), box.m_centre);

    bool separated = false;
    // Starting above 0 keeps the first axis when every entry time is exactly 0.
    float entry_time = std::numeric_limits<float>::min();
    d3dx::vector2 entry_axis = axes[0];
    float least_penetration = std::numeric_limits<float>::max();
    d3dx::vector2 penetration_axis = axes[0];

    for (int i = 0; i < axis_count; ++i) {
        const d3dx::vector2 n = axes[i];
        const interval p = project_box(box, n);
        const float k = d3dx::vec2_dot(c.centre(), n);
        // u is the gap when the circle lies below the box on n, v the gap when it lies above; at
        // most one is positive. Box [-1, 1], circle at -4 with radius 1: u = 2, v = -6.
        const float u = p.m_min - (c.m_radius + k);
        const float v = k - c.m_radius - p.m_max;
        if (u > 0.0f || v > 0.0f) {
            const float w = d3dx::vec2_dot(n, direction) * speed;
            // Moving parallel to a separating axis: never meets the box.
            if (std::fabs(w) <= 0.0001f)
                return false;
            // The times at which the circle leaves and reaches the box's interval, in either
            // order. With u = 2, v = -6 and w = 2 they are 3 and 1, so a = 1; with w = -2 both are
            // negative and the sweep misses.
            const float t1 = -v / w;
            const float t2 = u / w;
            float a = std::fmin(t1, t2);
            if (!(a > 0.0f))
                a = std::fmax(t1, t2);
            if (a < 0.0f || a > limit)
                return false;
            separated = true;
            // The shapes meet only once they overlap on every axis, so the latest entry counts.
            if (a > entry_time) {
                entry_time = a;
                entry_axis = n;
            }
        } else {
            // Both gaps are zero or negative here; the larger is the shorter way out, so u = -0.5
            // and v = -3.5 give 0.5.
            const float penetration = std::fabs(std::fmax(u, v));
            if (penetration < least_penetration) {
                least_penetration = penetration;
                penetration_axis = n;
            }
        }
    }

    const d3dx::vector2 n = normalize2(separated ? entry_axis : penetration_axis);
    // Flips an axis that points at the box, so that the normal faces the circle.
    const d3dx::vector2 normal = d3dx::vec2_dot(n, box.m_centre - c.centre()) >= 0.0f ? -n : n;
    result.m_normal = normal;
    if (separated) {
        result.m_t = entry_time;
        result.m_motion = direction * speed;
    } else {
        result.m_t = least_penetration;
        result.m_motion = normal;
    }
    return true;
}

bool sweep_circle_circle(circle_contact& contact, const circle& s, const circle& a, d3dx::vector2 motion,
                         float limit)
{
    const d3dx::vector2 d_vec = a.centre() - s.centre();
    const float r = s.m_radius + a.m_radius;
    const float e = r * r;
    const float d = d3dx::vec2_length_sq(d_vec);
    const float m2 = d3dx::vec2_length_sq(motion);
    // The squared distance at time t is m2 * t * t + 2 * f * t + d; a negative f means the circles
    // approach.
    const float f = d3dx::vec2_dot(motion, d_vec);
    const float g = limit;

    const auto touching = [&] {
        const d3dx::vector2 mid = (a.centre() + s.centre()) * 0.5f;
        contact = {mid.x, mid.y, 0.0f};
        return true;
    };

    if (m2 > 0.0f && f <= 0.0f) {
        // Closest approach after the limit and still apart at the limit.
        if (f < -m2 * g && d + g * (m2 * g + 2.0f * f) > e)
            return false;
        // A quarter of the discriminant; below 0 the path never comes within r. Circles that
        // already touch cannot fail here, since d <= e makes h at least 0.
        const float h = f * f - m2 * (d - e);
        if (h < 0.0f)
            return false;
        if (d <= e)
            return touching();
        // The smaller root is the first contact. With both radii 1, a at (5, 0), s at the origin
        // and motion (-2, 0): f = -10, h = 16, t = 1.5, and the contact point is (1, 0). The clamp
        // below only absorbs rounding.
        float t = -(f + std::sqrt(h)) / m2;
        t = std::fmin(std::fmax(t, 0.0f), g);
        const d3dx::vector2 at = a.centre() + motion * t;
        // Two points (both radii 0) meet where the moving one arrives.
        const d3dx::vector2 point = r > 0.0f ? at + (s.centre() - at) * a.m_radius / r : at;
        contact = {point.x, point.y, t};
        return true;
    }
    // At rest or moving apart, only circles that touch at the start count.
    if (d <= e)
        return touching();
    return false;
}

bool circle_contains(const circle& a, const circle& b)
{
    // Radii 5 and 1 allow centres up to 2 apart. A smaller a never contains b, as a squared
    // distance is not negative.
    return a.m_radius - b.m_radius >= d3dx::vec2_length_sq(a.centre() - b.centre());
}

d3dx::vector2 circle_bounce_direction(d3dx::vector2 p, const circle& s, d3dx::vector2 d)
{
    const d3dx::vector2 r = reflect2(d, p - s.centre());
    const float length = d3dx::vec2_length(r);
    if (length >= 0.0001f)
        return r / length;
    // Not normalised: the fallback keeps the length of d.
    return -d;
}

}  // namespace vask
