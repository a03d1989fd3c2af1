/*
 * Turns a quaternion into a matrix and builds boxes and world matrices from it, relying on the
 * leftmost factor acting first.
 */
#include "engine/core/transforms.h"

namespace vask {

oriented_box3::oriented_box3(const d3dx::vector3& half_extents, const d3dx::quaternion& rotation,
                             const d3dx::vector3& centre)
    : m_half_extents(half_extents), m_centre(centre)
{
    const d3dx::matrix turn = d3dx::matrix_rotation_quaternion(rotation);
    // m_axes still holds the unit axes of its initialiser here, so they end up as the three rows
    // of turn.
    for (auto& axis : m_axes)
        axis = d3dx::vec3_transform_normal(axis, turn);
}

d3dx::matrix matrix_rotation_translation(const d3dx::vector3& translation, const d3dx::quaternion& rotation)
{
    return d3dx::matrix_rotation_quaternion(rotation) *
           d3dx::matrix_translation(translation.x, translation.y, translation.z);
}

d3dx::matrix transform_to_matrix(const transform& t)
{
    // Scale follows rotation, so (2, 1, 1) stretches along world x however t is turned.
    return d3dx::matrix_rotation_quaternion(t.m_rotation) *
           d3dx::matrix_scaling(t.m_scale.x, t.m_scale.y, t.m_scale.z) *
           d3dx::matrix_translation(t.m_position.x, t.m_position.y, t.m_position.z);
}

}  // namespace vask
