#pragma once

// World matrices and 3-D boxes from a rotation, a position and a scale, on the D3DX
// maths: row vectors, so in a product A x B the transform A is applied first.

#include "platform/d3dx/maths.h"

#include <array>

namespace vask {

// A placement in the world: rotated first, then scaled, then moved.
struct transform {
    d3dx::quaternion m_rotation;
    d3dx::vector3 m_position;
    d3dx::vector3 m_scale{1.0f, 1.0f, 1.0f};
};

// A box in space: extents along its own three axes, about its centre.
struct oriented_box3 {
    d3dx::vector3 m_half_extents;
    d3dx::vector3 m_centre;
    std::array<d3dx::vector3, 3> m_axes{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

    oriented_box3() = default;
    // The axes are the unit x, y and z axes turned by rotation; they stay unit and
    // orthogonal only for a unit quaternion, which is not normalised here.
    oriented_box3(const d3dx::vector3& half_extents, const d3dx::quaternion& rotation, const d3dx::vector3& centre);
};

// rotation x translation: turns about the origin, then moves.
d3dx::matrix matrix_rotation_translation(const d3dx::vector3& translation, const d3dx::quaternion& rotation);

// rotation x scaling x translation.
d3dx::matrix transform_to_matrix(const transform& t);

}  // namespace vask
