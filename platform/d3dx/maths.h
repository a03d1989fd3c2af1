#pragma once

// The D3DX maths: vectors, matrices and quaternions with D3DX's conventions.
// Vectors are rows and multiply matrices from the left (v x M), so a product
// A x B applies A first; the coordinate system is left-handed; projection maps
// depth to 0..1. matrix_multiply (a, b) is a x b. quaternion_multiply (q1, q2)
// is D3DX's product: the rotation q1 followed by q2 (the Hamilton product q2 q1),
// so that matrix_rotation_quaternion (quaternion_multiply (q1, q2)) equals
// matrix_rotation_quaternion (q1) x matrix_rotation_quaternion (q2).

#include <optional>

#include "platform/d3d9/types.h"

namespace d3dx {

constexpr float k_pi = 3.141592654f;

struct vector2 {
    float x = 0, y = 0;
    constexpr vector2() = default;
    constexpr vector2(float x_, float y_) : x(x_), y(y_) {}
};

struct vector3 {
    float x = 0, y = 0, z = 0;
    constexpr vector3() = default;
    constexpr vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

struct vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr vector4() = default;
    constexpr vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

struct quaternion {
    float x = 0, y = 0, z = 0, w = 1;  // identity by default
    constexpr quaternion() = default;
    constexpr quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

// The Direct3D matrix: row-major, m[row][column]; m[3] holds the translation.
// Zero by default.
using matrix = d3d9::matrix;

bool operator==(const vector2& a, const vector2& b);
bool operator==(const vector3& a, const vector3& b);
bool operator==(const vector4& a, const vector4& b);
bool operator==(const quaternion& a, const quaternion& b);

vector2 operator+(const vector2& a, const vector2& b);
vector2 operator-(const vector2& a, const vector2& b);
vector2 operator-(const vector2& v);
vector2 operator*(const vector2& v, float s);
vector2 operator*(float s, const vector2& v);
vector2 operator/(const vector2& v, float s);
vector3 operator+(const vector3& a, const vector3& b);
vector3 operator-(const vector3& a, const vector3& b);
vector3 operator-(const vector3& v);
vector3 operator*(const vector3& v, float s);
vector3 operator*(float s, const vector3& v);
vector3 operator/(const vector3& v, float s);
vector4 operator+(const vector4& a, const vector4& b);
vector4 operator-(const vector4& a, const vector4& b);
vector4 operator*(const vector4& v, float s);

// Vectors.
float vec2_length(const vector2& v);
float vec2_length_sq(const vector2& v);
float vec2_dot(const vector2& a, const vector2& b);
float vec2_ccw(const vector2& a, const vector2& b);  // z of the 3-D cross product
vector2 vec2_normalize(const vector2& v);            // the zero vector stays zero
vector2 vec2_lerp(const vector2& a, const vector2& b, float s);
vector2 vec2_catmull_rom(const vector2& v0, const vector2& v1, const vector2& v2, const vector2& v3, float s);
vector2 vec2_transform_coord(const vector2& v, const matrix& m);
vector2 vec2_transform_normal(const vector2& v, const matrix& m);

float vec3_length(const vector3& v);
float vec3_length_sq(const vector3& v);
float vec3_dot(const vector3& a, const vector3& b);
vector3 vec3_cross(const vector3& a, const vector3& b);
vector3 vec3_normalize(const vector3& v);  // the zero vector stays zero
vector3 vec3_lerp(const vector3& a, const vector3& b, float s);
vector3 vec3_minimize(const vector3& a, const vector3& b);
vector3 vec3_maximize(const vector3& a, const vector3& b);
vector3 vec3_catmull_rom(const vector3& v0, const vector3& v1, const vector3& v2, const vector3& v3, float s);
vector4 vec3_transform(const vector3& v, const matrix& m);         // (x, y, z, 1) x m
vector3 vec3_transform_coord(const vector3& v, const matrix& m);   // (x, y, z, 1) x m, divided by w
vector3 vec3_transform_normal(const vector3& v, const matrix& m);  // (x, y, z, 0) x m

float vec4_length(const vector4& v);
float vec4_dot(const vector4& a, const vector4& b);
vector4 vec4_normalize(const vector4& v);
vector4 vec4_lerp(const vector4& a, const vector4& b, float s);
vector4 vec4_transform(const vector4& v, const matrix& m);

// Matrices.
matrix matrix_identity();
bool matrix_is_identity(const matrix& m);
matrix matrix_multiply(const matrix& a, const matrix& b);
matrix matrix_multiply_transpose(const matrix& a, const matrix& b);  // transpose of a x b
matrix matrix_transpose(const matrix& m);
float matrix_determinant(const matrix& m);
// Empty for a singular matrix (D3DX gives no result then); determinant, when
// given, receives the determinant either way.
std::optional<matrix> matrix_inverse(const matrix& m, float* determinant = nullptr);
matrix matrix_translation(float x, float y, float z);
matrix matrix_scaling(float x, float y, float z);
matrix matrix_rotation_x(float angle);
matrix matrix_rotation_y(float angle);
matrix matrix_rotation_z(float angle);
matrix matrix_rotation_axis(const vector3& axis, float angle);  // the axis need not be unit length
matrix matrix_rotation_quaternion(const quaternion& q);
// Roll about z first, then pitch about x, then yaw about y.
matrix matrix_rotation_yaw_pitch_roll(float yaw, float pitch, float roll);
matrix matrix_perspective_fov_lh(float fov_y, float aspect, float z_near, float z_far);
matrix matrix_ortho_lh(float width, float height, float z_near, float z_far);
matrix matrix_ortho_off_center_lh(float left, float right, float bottom, float top, float z_near, float z_far);
matrix matrix_look_at_lh(const vector3& eye, const vector3& at, const vector3& up);
// m = scaling x rotation x translation; false when a scale is zero.
bool matrix_decompose(vector3& scale, quaternion& rotation, vector3& translation, const matrix& m);

// Quaternions.
quaternion quaternion_identity();
bool quaternion_is_identity(const quaternion& q);
float quaternion_length(const quaternion& q);
float quaternion_dot(const quaternion& a, const quaternion& b);
quaternion quaternion_conjugate(const quaternion& q);
quaternion quaternion_normalize(const quaternion& q);
quaternion quaternion_inverse(const quaternion& q);
quaternion quaternion_multiply(const quaternion& q1, const quaternion& q2);
quaternion quaternion_rotation_axis(const vector3& axis, float angle);  // the axis need not be unit length
quaternion quaternion_rotation_matrix(const matrix& m);  // of the rotation part of m
quaternion quaternion_rotation_yaw_pitch_roll(float yaw, float pitch, float roll);
// Along the shorter arc; s = 0 gives a, s = 1 gives b (or -b).
quaternion quaternion_slerp(const quaternion& a, const quaternion& b, float s);
void quaternion_to_axis_angle(const quaternion& q, vector3& axis, float& angle);

}  // namespace d3dx

namespace d3d9 {
// matrix_multiply, beside the type so that it is found wherever a matrix is.
matrix operator*(const matrix& a, const matrix& b);
}  // namespace d3d9
