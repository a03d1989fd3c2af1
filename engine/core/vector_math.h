#pragma once

// The small vector and matrix utilities that the game rules and the collision tests
// share, on the D3DX types and with D3DX's conventions: row vectors, translation in
// the fourth row, A x B applies A first.

#include "platform/d3dx/maths.h"

namespace vask {

// rand() x max / 32767 on the program-wide generator: uniform in [0, max] (in [max, 0]
// for a negative max). Each call consumes one value of the generator.
float random_float(float max);

// v - 2 (v . n) n; n is used as given, so an unnormalised n scales the correction.
d3dx::vector2 reflect2(const d3dx::vector2& v, const d3dx::vector2& n);
// v / |v|; the zero vector stays zero instead of turning into NaNs.
d3dx::vector2 normalize2(const d3dx::vector2& v);

// a (1 - t) + b t, which gives b itself at t = 1.
d3dx::vector3 lerp3(const d3dx::vector3& a, const d3dx::vector3& b, float t);
d3dx::vector3 cross3(const d3dx::vector3& a, const d3dx::vector3& b);

// The vector part of q x (v, 0) x conjugate(q) with d3dx::quaternion_multiply, whose
// first operand is applied first: the turn opposite to matrix_rotation_quaternion (q).
d3dx::vector3 rotate_by_quaternion(const d3dx::quaternion& q, const d3dx::vector3& v);

void matrix_identity(d3dx::matrix& m);
d3dx::matrix matrix_translation(const d3dx::vector3& v);
d3dx::matrix matrix_translation_xyz(float x, float y, float z);
d3dx::matrix matrix_scaling(const d3dx::vector3& v);
d3dx::matrix matrix_scaling_xyz(float x, float y, float z);
// Rows (c, 0), (b, 0), (a, 0), (0, 0, 0, 1): the last argument becomes the first row.
d3dx::matrix matrix_from_axes(const d3dx::vector3& a, const d3dx::vector3& b, const d3dx::vector3& c);

}  // namespace vask
