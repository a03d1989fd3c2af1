#include "engine/core/vector_math.h"

#include "engine/core/compat.h"

#include <cmath>

namespace vask {

float length2(vec2 v)
{
    return std::sqrt(length_squared2(v));
}

float random_float(float max)
{
    return static_cast<float>(crt_rand()) * max / static_cast<float>(crt_rand_max);
}

vec2 reflect2(vec2 v, vec2 n)
{
    return v - n * (2.0f * dot2(v, n));
}

vec2 normalize2(vec2 v)
{
    const float length = length2(v);
    if (length == 0.0f)
        return v;
    return v / length;
}

vec3 lerp3(vec3 a, vec3 b, float t)
{
    return a * (1.0f - t) + b * t;
}

vec3 cross3(vec3 a, vec3 b)
{
    return {a.m_y * b.m_z - a.m_z * b.m_y, a.m_z * b.m_x - a.m_x * b.m_z, a.m_x * b.m_y - a.m_y * b.m_x};
}

quaternion quaternion_multiply(quaternion a, quaternion b)
{
    // Hamilton product b a.
    return {
        b.m_w * a.m_x + b.m_x * a.m_w + b.m_y * a.m_z - b.m_z * a.m_y,
        b.m_w * a.m_y - b.m_x * a.m_z + b.m_y * a.m_w + b.m_z * a.m_x,
        b.m_w * a.m_z + b.m_x * a.m_y - b.m_y * a.m_x + b.m_z * a.m_w,
        b.m_w * a.m_w - b.m_x * a.m_x - b.m_y * a.m_y - b.m_z * a.m_z,
    };
}

quaternion quaternion_conjugate(quaternion q)
{
    return {-q.m_x, -q.m_y, -q.m_z, q.m_w};
}

vec3 rotate_by_quaternion(quaternion q, vec3 v)
{
    const quaternion p{v.m_x, v.m_y, v.m_z, 0.0f};
    const quaternion r = quaternion_multiply(quaternion_multiply(q, p), quaternion_conjugate(q));
    return {r.m_x, r.m_y, r.m_z};
}

void matrix_identity(matrix4& m)
{
    m = matrix4{};
    for (int i = 0; i < 4; ++i)
        m.m_m[i][i] = 1.0f;
}

matrix4 matrix_translation_xyz(float x, float y, float z)
{
    matrix4 m;
    matrix_identity(m);
    m.m_m[3][0] = x;
    m.m_m[3][1] = y;
    m.m_m[3][2] = z;
    return m;
}

matrix4 matrix_translation(vec3 v)
{
    return matrix_translation_xyz(v.m_x, v.m_y, v.m_z);
}

matrix4 matrix_scaling_xyz(float x, float y, float z)
{
    matrix4 m;
    m.m_m[0][0] = x;
    m.m_m[1][1] = y;
    m.m_m[2][2] = z;
    m.m_m[3][3] = 1.0f;
    return m;
}

matrix4 matrix_scaling(vec3 v)
{
    return matrix_scaling_xyz(v.m_x, v.m_y, v.m_z);
}

matrix4 matrix_from_axes(vec3 a, vec3 b, vec3 c)
{
    matrix4 m;
    const vec3 rows[3] = {c, b, a};
    for (int i = 0; i < 3; ++i) {
        m.m_m[i][0] = rows[i].m_x;
        m.m_m[i][1] = rows[i].m_y;
        m.m_m[i][2] = rows[i].m_z;
    }
    m.m_m[3][3] = 1.0f;
    return m;
}

}  // namespace vask
