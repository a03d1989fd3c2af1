/*
 * Wraps D3DX maths in short calls and writes out a few formulas where operand or row order
 * matters; the generator behind random_float is the one state that lasts between calls.
 */
#include "engine/core/vector_math.h"

#include "engine/core/compat.h"

namespace vask {

float random_float(float max)
{
    return static_cast<float>(crt_rand()) * max / static_cast<float>(crt_rand_max);
}

d3dx::vector2 reflect2(const d3dx::vector2& v, const d3dx::vector2& n)
{
    // For v = (1, -1) and n = (0, 1) the dot product is -1, so the result is v + 2n = (1, 1).
    return v - n * (2.0f * d3dx::vec2_dot(v, n));
}

d3dx::vector2 normalize2(const d3dx::vector2& v)
{
    return d3dx::vec2_normalize(v);
}

d3dx::vector3 lerp3(const d3dx::vector3& a, const d3dx::vector3& b, float t)
{
    // Not d3dx::vec3_lerp: a + (b - a) t rounds differently and misses b at t = 1.
    return a * (1.0f - t) + b * t;
}

d3dx::vector3 cross3(const d3dx::vector3& a, const d3dx::vector3& b)
{
    return d3dx::vec3_cross(a, b);
}

d3dx::vector3 rotate_by_quaternion(const d3dx::quaternion& q, const d3dx::vector3& v)
{
    const d3dx::quaternion t = d3dx::quaternion_multiply(q, {v.x, v.y, v.z, 0.0f});
    // The conjugate is the inverse for a unit q only; otherwise the result is also scaled by |q|
    // squared.
    const d3dx::quaternion r = d3dx::quaternion_multiply(t, d3dx::quaternion_conjugate(q));
    return {r.x, r.y, r.z};
}

void matrix_identity(d3dx::matrix& m)
{
    m = d3dx::matrix_identity();
}

d3dx::matrix matrix_translation(const d3dx::vector3& v)
{
    return d3dx::matrix_translation(v.x, v.y, v.z);
}

d3dx::matrix matrix_translation_xyz(float x, float y, float z)
{
    return d3dx::matrix_translation(x, y, z);
}

d3dx::matrix matrix_scaling(const d3dx::vector3& v)
{
    return d3dx::matrix_scaling(v.x, v.y, v.z);
}

d3dx::matrix matrix_scaling_xyz(float x, float y, float z)
{
    return d3dx::matrix_scaling(x, y, z);
}

d3dx::matrix matrix_from_axes(const d3dx::vector3& a, const d3dx::vector3& b, const d3dx::vector3& c)
{
    // Passing the z, y and x axes, in that order, gives the identity.
    return {c.x, c.y, c.z, 0, b.x, b.y, b.z, 0, a.x, a.y, a.z, 0, 0, 0, 0, 1};
}

}  // namespace vask
