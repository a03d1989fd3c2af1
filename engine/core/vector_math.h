#pragma once

// Small plain vector, quaternion and matrix records shared by the game rules and the
// collision tests, with the few utilities they need. Matrices follow the row-vector
// conventions of the renderer: translation in the fourth row, A x B applies A first.

namespace vask {

struct vec2 {
    float m_x = 0.0f;
    float m_y = 0.0f;
};

struct vec3 {
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
};

struct quaternion {
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    float m_w = 1.0f;
};

struct matrix4 {
    float m_m[4][4] = {};
};

constexpr vec2 operator+(vec2 a, vec2 b) { return {a.m_x + b.m_x, a.m_y + b.m_y}; }
constexpr vec2 operator-(vec2 a, vec2 b) { return {a.m_x - b.m_x, a.m_y - b.m_y}; }
constexpr vec2 operator-(vec2 a) { return {-a.m_x, -a.m_y}; }
constexpr vec2 operator*(vec2 a, float s) { return {a.m_x * s, a.m_y * s}; }
constexpr vec2 operator*(float s, vec2 a) { return {a.m_x * s, a.m_y * s}; }
constexpr vec2 operator/(vec2 a, float s) { return {a.m_x / s, a.m_y / s}; }
constexpr vec2& operator+=(vec2& a, vec2 b) { a = a + b; return a; }
constexpr vec2& operator-=(vec2& a, vec2 b) { a = a - b; return a; }
constexpr bool operator==(vec2 a, vec2 b) { return a.m_x == b.m_x && a.m_y == b.m_y; }
constexpr float dot2(vec2 a, vec2 b) { return a.m_x * b.m_x + a.m_y * b.m_y; }
constexpr float length_squared2(vec2 v) { return dot2(v, v); }
float length2(vec2 v);

constexpr vec3 operator+(vec3 a, vec3 b) { return {a.m_x + b.m_x, a.m_y + b.m_y, a.m_z + b.m_z}; }
constexpr vec3 operator-(vec3 a, vec3 b) { return {a.m_x - b.m_x, a.m_y - b.m_y, a.m_z - b.m_z}; }
constexpr vec3 operator*(vec3 a, float s) { return {a.m_x * s, a.m_y * s, a.m_z * s}; }
constexpr vec3 operator*(float s, vec3 a) { return a * s; }
constexpr bool operator==(vec3 a, vec3 b) { return a.m_x == b.m_x && a.m_y == b.m_y && a.m_z == b.m_z; }
constexpr float dot3(vec3 a, vec3 b) { return a.m_x * b.m_x + a.m_y * b.m_y + a.m_z * b.m_z; }

// rand() x max / 32767 on the program-wide generator: uniform in [0, max] (in [max, 0]
// for a negative max). Each call consumes one value of the generator.
float random_float(float max);

// v - 2 (v . n) n; n is used as given, so an unnormalised n scales the correction.
vec2 reflect2(vec2 v, vec2 n);
// v / |v|; the zero vector stays zero instead of turning into NaNs.
vec2 normalize2(vec2 v);

vec3 lerp3(vec3 a, vec3 b, float t);
vec3 cross3(vec3 a, vec3 b);

// The quaternion product with the renderer's operand order: a x b is the rotation a
// followed by b (the Hamilton product b a).
quaternion quaternion_multiply(quaternion a, quaternion b);
quaternion quaternion_conjugate(quaternion q);
// The vector part of q x (v, 0) x conjugate(q) with the product above.
vec3 rotate_by_quaternion(quaternion q, vec3 v);

void matrix_identity(matrix4& m);
matrix4 matrix_translation(vec3 v);
matrix4 matrix_translation_xyz(float x, float y, float z);
matrix4 matrix_scaling(vec3 v);
matrix4 matrix_scaling_xyz(float x, float y, float z);
// Rows (c, 0), (b, 0), (a, 0), (0, 0, 0, 1): the last argument becomes the first row.
matrix4 matrix_from_axes(vec3 a, vec3 b, vec3 c);

}  // namespace vask
