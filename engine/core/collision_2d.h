#pragma once

// The play field's 2-D collision tests: oriented rectangles and circles in the plane,
// static overlap tests and circles swept along a direction over a time step.

#include "platform/d3dx/maths.h"

namespace vask {

struct oriented_box {
    d3dx::vector2 m_centre;
    d3dx::vector2 m_axis0;  // unit
    d3dx::vector2 m_axis1;  // unit
    d3dx::vector2 m_half_extents;  // along m_axis0, along m_axis1

    constexpr oriented_box() = default;
    constexpr oriented_box(d3dx::vector2 centre, d3dx::vector2 axis0, d3dx::vector2 axis1,
                           d3dx::vector2 half_extents)
        : m_centre(centre), m_axis0(axis0), m_axis1(axis1), m_half_extents(half_extents)
    {
    }
    static constexpr oriented_box axis_aligned(d3dx::vector2 centre, d3dx::vector2 half_extents)
    {
        return {centre, {1.0f, 0.0f}, {0.0f, 1.0f}, half_extents};
    }

    // Corner i (0..3) relative to the centre, signs along the two axes:
    // 0 (-, -), 1 (-, +), 2 (+, +), 3 (+, -).
    d3dx::vector2 corner_offset(int i) const;
};

// Balls and carriers keep position and radius in this order and pass them as is.
struct circle {
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_radius = 0.0f;

    constexpr d3dx::vector2 centre() const { return {m_x, m_y}; }
};

struct sweep_result {
    float m_t = 0.0f;  // preset by the caller
    d3dx::vector2 m_motion;
    d3dx::vector2 m_normal;
};

struct circle_contact {
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_t = 0.0f;
};

// Separating-axis overlap; touching counts as overlapping.
bool boxes_overlap(const oriented_box& a, const oriented_box& b);
bool box_circle_overlap(const oriented_box& box, const circle& c);

// First contact of the circle moving with velocity speed x direction against the box
// within [0, limit]. When the circle starts separated, result gets the contact time,
// the motion (speed x direction) and the normal from the box toward the circle. When
// it starts overlapping, m_t is the smallest penetration depth (a distance) and motion
// and normal are both the unit push-out axis, so centre + m_t x motion moves the circle
// out either way. Leaves result untouched when it returns false.
bool sweep_circle_box(sweep_result& result, const oriented_box& box, const circle& c, d3dx::vector2 direction,
                      float speed, float limit);

// Moving circle a (motion per unit time) against the still circle s within [0, limit]:
// the contact time and the contact point on the line of the centres.
bool sweep_circle_circle(circle_contact& contact, const circle& s, const circle& a, d3dx::vector2 motion,
                         float limit);

// a.radius - b.radius >= squared distance of the centres: the squared distance is
// compared with the difference of the radii itself, not its square. Changing that
// moves the boundary: circles that count as inside today would not, and the game
// would decide "contained" differently for the same positions.
bool circle_contains(const circle& a, const circle& b);

// Direction d reflected about (p - s.centre) taken unnormalised, then made unit;
// -d when the reflection vanishes.
d3dx::vector2 circle_bounce_direction(d3dx::vector2 p, const circle& s, d3dx::vector2 d);

}  // namespace vask
