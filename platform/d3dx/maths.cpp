/*
 * Vector, matrix and quaternion arithmetic in the Direct3D convention: row vectors multiply a
 * matrix from the left, translation sits in row 3, and the view and projection builders are
 * left-handed. Products therefore apply their left operand first, and quaternion_multiply keeps
 * the same order. Point transforms pass through vec4_transform, and the rotation builders share
 * their sign convention, so matrices and quaternions can be converted into each other. The
 * functions keep no state, and angles are in radians.
 */
#include "platform/d3dx/maths.h"

#include <cmath>

namespace d3dx {

// Equality here is exact, component by component: rounding differences count, and a NaN makes even
// a vector unequal to itself.
bool operator==(const vector2& a, const vector2& b) { return a.x == b.x && a.y == b.y; }
bool operator==(const vector3& a, const vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool operator==(const vector4& a, const vector4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
bool operator==(const quaternion& a, const quaternion& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
vector2 operator+(const vector2& a, const vector2& b) { return {a.x + b.x, a.y + b.y}; }
vector2 operator-(const vector2& a, const vector2& b) { return {a.x - b.x, a.y - b.y}; }
vector2 operator-(const vector2& v) { return {-v.x, -v.y}; }
vector2 operator*(const vector2& v, float s) { return {v.x * s, v.y * s}; }
vector2 operator*(float s, const vector2& v) { return v * s; }
// A zero divisor is not caught and yields infinities or NaNs; the normalize functions test the
// length first.
vector2 operator/(const vector2& v, float s) { return {v.x / s, v.y / s}; }
vector3 operator+(const vector3& a, const vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vector3 operator-(const vector3& a, const vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vector3 operator-(const vector3& v) { return {-v.x, -v.y, -v.z}; }
vector3 operator*(const vector3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
vector3 operator*(float s, const vector3& v) { return v * s; }
vector3 operator/(const vector3& v, float s) { return {v.x / s, v.y / s, v.z / s}; }
vector4 operator+(const vector4& a, const vector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
vector4 operator-(const vector4& a, const vector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
vector4 operator*(const vector4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }

// Vectors.

float vec2_length(const vector2& v) { return std::sqrt(vec2_length_sq(v)); }
float vec2_length_sq(const vector2& v) { return v.x * v.x + v.y * v.y; }
float vec2_dot(const vector2& a, const vector2& b) { return a.x * b.x + a.y * b.y; }
// The z of the 3D cross product: positive when b lies counter-clockwise from a with y up, as (1,0)
// and (0,1) give 1.
float vec2_ccw(const vector2& a, const vector2& b) { return a.x * b.y - a.y * b.x; }

vector2 vec2_normalize(const vector2& v)
{
    const float l = vec2_length(v);
    // A zero vector comes back as zero instead of NaN.
    return l == 0 ? vector2{} : vector2{v.x / l, v.y / l};
}

// s is not clamped, so values outside 0 to 1 extrapolate beyond a or b.
vector2 vec2_lerp(const vector2& a, const vector2& b, float s) { return a + (b - a) * s; }

// The curve runs from v1 at s = 0 to v2 at s = 1; v0 and v3 just shape the tangents, the one at v1
// being (v2 - v0) / 2. For evenly spaced 0, 1, 2, 3 the s2 and s3 terms cancel, and s = 0.5 gives
// 1.5.
vector2 vec2_catmull_rom(const vector2& v0, const vector2& v1, const vector2& v2, const vector2& v3, float s)
{
    const float s2 = s * s, s3 = s2 * s;
    return (v1 * 2.0f + (v2 - v0) * s + (v0 * 2.0f - v1 * 5.0f + v2 * 4.0f - v3) * s2 +
            (v1 * 3.0f - v0 - v2 * 3.0f + v3) * s3) *
           0.5f;
}

// Taken as a point with z = 0 and w = 1, so translation applies, then projected by dividing by w.
// A w of 0 yields the zero vector.
vector2 vec2_transform_coord(const vector2& v, const matrix& m)
{
    const vector4 r = vec4_transform({v.x, v.y, 0, 1}, m);
    return r.w == 0 ? vector2{} : vector2{r.x / r.w, r.y / r.w};
}

// Uses just the upper-left 2x2 block, so a direction is neither translated nor divided by w.
vector2 vec2_transform_normal(const vector2& v, const matrix& m)
{
    return {v.x * m.m[0][0] + v.y * m.m[1][0], v.x * m.m[0][1] + v.y * m.m[1][1]};
}

float vec3_length(const vector3& v) { return std::sqrt(vec3_length_sq(v)); }
float vec3_length_sq(const vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
float vec3_dot(const vector3& a, const vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The order of operands sets the sign: x cross y is +z, y cross x is -z. matrix_look_at_lh depends
// on this for its handedness.
vector3 vec3_cross(const vector3& a, const vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

vector3 vec3_normalize(const vector3& v)
{
    const float l = vec3_length(v);
    return l == 0 ? vector3{} : v / l;
}

vector3 vec3_lerp(const vector3& a, const vector3& b, float s) { return a + (b - a) * s; }

// A comparison with NaN is false, so the component of b is taken when either side is NaN;
// vec3_maximize does the same.
vector3 vec3_minimize(const vector3& a, const vector3& b)
{
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}

vector3 vec3_maximize(const vector3& a, const vector3& b)
{
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}

// Same weights as vec2_catmull_rom; a change to one has to be made in both.
vector3 vec3_catmull_rom(const vector3& v0, const vector3& v1, const vector3& v2, const vector3& v3, float s)
{
    const float s2 = s * s, s3 = s2 * s;
    return (v1 * 2.0f + (v2 - v0) * s + (v0 * 2.0f - v1 * 5.0f + v2 * 4.0f - v3) * s2 +
            (v1 * 3.0f - v0 - v2 * 3.0f + v3) * s3) *
           0.5f;
}

// Leaves w undivided, so the result can still be clipped or divided by the caller;
// vec3_transform_coord does the division.
vector4 vec3_transform(const vector3& v, const matrix& m) { return vec4_transform({v.x, v.y, v.z, 1}, m); }

vector3 vec3_transform_coord(const vector3& v, const matrix& m)
{
    const vector4 r = vec3_transform(v, m);
    return r.w == 0 ? vector3{} : vector3{r.x / r.w, r.y / r.w, r.z / r.w};
}

// The w of 0 cancels row 3, the translation. The matrix is used as given: under non-uniform
// scaling, surface normals stay perpendicular if the caller passes the inverse transpose.
vector3 vec3_transform_normal(const vector3& v, const matrix& m)
{
    const vector4 r = vec4_transform({v.x, v.y, v.z, 0}, m);
    return {r.x, r.y, r.z};
}

float vec4_length(const vector4& v) { return std::sqrt(vec4_dot(v, v)); }
float vec4_dot(const vector4& a, const vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

vector4 vec4_normalize(const vector4& v)
{
    const float l = vec4_length(v);
    return l == 0 ? vector4{} : v * (1.0f / l);
}

vector4 vec4_lerp(const vector4& a, const vector4& b, float s) { return a + (b - a) * s; }

// Component c is the dot product of the row vector with column c. Row 3 is weighted by v.w, which
// is how w = 1 marks a point and w = 0 a direction.
vector4 vec4_transform(const vector4& v, const matrix& m)
{
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + in[3] * m.m[3][c];
    return {out[0], out[1], out[2], out[3]};
}

// Matrices.

matrix matrix_identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// An exact test: a product that is off the identity by one rounding step is not identity.
bool matrix_is_identity(const matrix& m) { return m == matrix_identity(); }

// For row vectors the result applies a first and then b. It is built in a local, so assigning it
// back to a or b is fine.
matrix matrix_multiply(const matrix& a, const matrix& b)
{
    matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// Gives the product in column-vector layout, the same as transpose(b) times transpose(a).
matrix matrix_multiply_transpose(const matrix& a, const matrix& b) { return matrix_transpose(matrix_multiply(a, b)); }

matrix matrix_transpose(const matrix& m)
{
    matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m.m[j][i];
    return r;
}

namespace {

// Cofactors of m (adjugate transposed), computed in double for a stable inverse.
void cofactors(const matrix& m, double c[4][4])
{
    auto a = [&](int r, int col) { return static_cast<double>(m.m[r][col]); };
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // The three rows and columns left after striking out row i and column j: i = 1 leaves
            // rows 0, 2 and 3.
            int rows[3], cols[3];
            for (int k = 0, n = 0; k < 4; ++k)
                if (k != i)
                    rows[n++] = k;
            for (int k = 0, n = 0; k < 4; ++k)
                if (k != j)
                    cols[n++] = k;
            // The 3x3 determinant of what is left, expanded along its first row.
            const double minor = a(rows[0], cols[0]) * (a(rows[1], cols[1]) * a(rows[2], cols[2]) -
                                                        a(rows[1], cols[2]) * a(rows[2], cols[1])) -
                                 a(rows[0], cols[1]) * (a(rows[1], cols[0]) * a(rows[2], cols[2]) -
                                                        a(rows[1], cols[2]) * a(rows[2], cols[0])) +
                                 a(rows[0], cols[2]) * (a(rows[1], cols[0]) * a(rows[2], cols[1]) -
                                                        a(rows[1], cols[1]) * a(rows[2], cols[0]));
            c[i][j] = ((i + j) % 2 ? -1.0 : 1.0) * minor;
        }
    }
}

// Laplace expansion along row 0; c must hold the cofactors of this same m.
double determinant_of(const matrix& m, const double c[4][4])
{
    double d = 0;
    for (int j = 0; j < 4; ++j)
        d += static_cast<double>(m.m[0][j]) * c[0][j];
    return d;
}

}  // namespace

float matrix_determinant(const matrix& m)
{
    double c[4][4];
    cofactors(m, c);
    return static_cast<float>(determinant_of(m, c));
}

// The determinant is written before the singular test, so the caller gets it even when no inverse
// is returned. The pointer may be null.
std::optional<matrix> matrix_inverse(const matrix& m, float* determinant)
{
    double c[4][4];
    cofactors(m, c);
    const double d = determinant_of(m, c);
    if (determinant)
        *determinant = static_cast<float>(d);
    // Just an exact zero counts as singular; a nearly singular matrix is still inverted and can
    // give very large elements.
    if (d == 0)
        return std::nullopt;
    matrix r;
    // Reading c[j][i] transposes the cofactors into the adjugate, which over the determinant is
    // the inverse.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = static_cast<float>(c[j][i] / d);
    return r;
}

matrix matrix_translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

matrix matrix_scaling(float x, float y, float z) { return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}; }

// A positive angle turns +y towards +z: at 90 degrees row 1 becomes (0, 0, 1).
matrix matrix_rotation_x(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

// A positive angle turns +z towards +x, which is why the minus sign sits in row 0 here.
matrix matrix_rotation_y(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

// A positive angle turns +x towards +y.
matrix matrix_rotation_z(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Rodrigues' formula; the axis may have any length but zero. A zero axis leaves cos(angle) on the
// diagonal, which is not a rotation in general.
matrix matrix_rotation_axis(const vector3& axis, float angle)
{
    const vector3 v = vec3_normalize(axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    return {t * v.x * v.x + c,       t * v.x * v.y + s * v.z, t * v.x * v.z - s * v.y, 0,
            t * v.x * v.y - s * v.z, t * v.y * v.y + c,       t * v.y * v.z + s * v.x, 0,
            t * v.x * v.z + s * v.y, t * v.y * v.z - s * v.x, t * v.z * v.z + c,       0,
            0,                       0,                       0,                       1};
}

// Expects a unit quaternion, since no length is divided out. With z = w = 0.7071, a quarter turn
// about z, row 0 becomes (0, 1, 0), as matrix_rotation_z gives.
matrix matrix_rotation_quaternion(const quaternion& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),     0,
            2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),     0,
            2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y), 0,
            0,                       0,                       0,                       1};
}

// Roll is applied first, then pitch, then yaw. quaternion_rotation_yaw_pitch_roll must keep the
// same order.
matrix matrix_rotation_yaw_pitch_roll(float yaw, float pitch, float roll)
{
    return matrix_rotation_z(roll) * matrix_rotation_x(pitch) * matrix_rotation_y(yaw);
}

// fov_y is the full vertical angle and aspect is width over height. The 1 in row 2 copies view z
// into w, and depth after the divide runs from 0 at z_near to 1 at z_far. With near 1 and far 5, q
// is 1.25: z = 1 gives 0, and z = 5 gives 5 / 5 = 1. The two planes must differ.
matrix matrix_perspective_fov_lh(float fov_y, float aspect, float z_near, float z_far)
{
    const float ys = 1.0f / std::tan(fov_y / 2);
    const float xs = ys / aspect;
    const float q = z_far / (z_far - z_near);
    return {xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -z_near * q, 0};
}

// The box is centred on the view axis, so x = width / 2 maps to 1. Depth is linear, from 0 at
// z_near to 1 at z_far, and w stays 1.
matrix matrix_ortho_lh(float width, float height, float z_near, float z_far)
{
    return {2 / width, 0, 0, 0, 0, 2 / height, 0, 0, 0, 0, 1 / (z_far - z_near), 0, 0, 0, z_near / (z_near - z_far), 1};
}

// Maps left to -1 and right to 1: for 0 to 800, x / 400 - 1. Passing bottom = 600 and top = 0
// makes y grow downwards, with y = 0 at 1 and y = 600 at -1.
matrix matrix_ortho_off_center_lh(float left, float right, float bottom, float top, float z_near, float z_far)
{
    return {2 / (right - left), 0, 0, 0,
            0, 2 / (top - bottom), 0, 0,
            0, 0, 1 / (z_far - z_near), 0,
            (left + right) / (left - right), (top + bottom) / (bottom - top), z_near / (z_near - z_far), 1};
}

// The camera axes stand in the columns, which inverts their rotation, and the dot products move
// the eye to the origin. eye must differ from at, and up must not be parallel to the view
// direction, or an axis collapses to zero.
matrix matrix_look_at_lh(const vector3& eye, const vector3& at, const vector3& up)
{
    const vector3 z = vec3_normalize(at - eye);
    const vector3 x = vec3_normalize(vec3_cross(up, z));
    // Needs no normalising: z and x are already perpendicular and of unit length.
    const vector3 y = vec3_cross(z, x);
    return {x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0,
            -vec3_dot(x, eye), -vec3_dot(y, eye), -vec3_dot(z, eye), 1};
}

// Reads m as scale, then rotation, then translation, so the row lengths are the scales. Shear is
// not detected. When it returns false for a zero scale, translation and scale have been written
// but rotation has not.
bool matrix_decompose(vector3& scale, quaternion& rotation, vector3& translation, const matrix& m)
{
    translation = {m.m[3][0], m.m[3][1], m.m[3][2]};
    vector3 rows[3] = {{m.m[0][0], m.m[0][1], m.m[0][2]},
                       {m.m[1][0], m.m[1][1], m.m[1][2]},
                       {m.m[2][0], m.m[2][1], m.m[2][2]}};
    scale = {vec3_length(rows[0]), vec3_length(rows[1]), vec3_length(rows[2])};
    if (scale.x == 0 || scale.y == 0 || scale.z == 0)
        return false;
    // A mirroring matrix keeps a proper rotation by taking the reflection into x.
    if (vec3_dot(vec3_cross(rows[0], rows[1]), rows[2]) < 0)
        scale.x = -scale.x;
    matrix r = matrix_identity();
    // Taken after the sign change above, so a mirrored row 0 is flipped back and r is a proper
    // rotation, as quaternion_rotation_matrix needs.
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int i = 0; i < 3; ++i) {
        r.m[i][0] = rows[i].x / s[i];
        r.m[i][1] = rows[i].y / s[i];
        r.m[i][2] = rows[i].z / s[i];
    }
    rotation = quaternion_rotation_matrix(r);
    return true;
}

// Quaternions.

quaternion quaternion_identity() { return {0, 0, 0, 1}; }
// Exact, and (0, 0, 0, -1) is refused although it stands for the same rotation.
bool quaternion_is_identity(const quaternion& q) { return q == quaternion_identity(); }
float quaternion_length(const quaternion& q) { return std::sqrt(quaternion_dot(q, q)); }
float quaternion_dot(const quaternion& a, const quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// For a unit quaternion this is already the inverse; quaternion_inverse handles other lengths.
quaternion quaternion_conjugate(const quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

// A zero quaternion stays all zeros and does not become the identity.
quaternion quaternion_normalize(const quaternion& q)
{
    const float l = quaternion_length(q);
    return l == 0 ? quaternion{0, 0, 0, 0} : quaternion{q.x / l, q.y / l, q.z / l, q.w / l};
}

// The conjugate over the squared length. A zero quaternion has no inverse and gives zeros.
quaternion quaternion_inverse(const quaternion& q)
{
    const float n = quaternion_dot(q, q);
    if (n == 0)
        return {0, 0, 0, 0};
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

quaternion quaternion_multiply(const quaternion& q1, const quaternion& q2)
{
    // Hamilton product q2 q1: q1's rotation first.
    const quaternion& a = q2;
    const quaternion& b = q1;
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Uses half the angle: 90 degrees about z gives (0, 0, 0.7071, 0.7071).
quaternion quaternion_rotation_axis(const vector3& axis, float angle)
{
    const vector3 v = vec3_normalize(axis);
    const float s = std::sin(angle / 2);
    return {v.x * s, v.y * s, v.z * s, std::cos(angle / 2)};
}

// Expects a pure rotation in the upper 3x3, without scale. Each branch takes s as four times one
// component, chosen to be well away from zero because the others are divided by it. The identity
// has trace 3, so s = 4 and w = 1; a half turn about x has trace -1 and takes the second branch,
// with s = 4 and x = 1.
quaternion quaternion_rotation_matrix(const matrix& m)
{
    const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    quaternion q;
    if (trace > 0) {
        const float s = std::sqrt(trace + 1) * 2;
        q = {(m.m[1][2] - m.m[2][1]) / s, (m.m[2][0] - m.m[0][2]) / s, (m.m[0][1] - m.m[1][0]) / s, s / 4};
    } else if (m.m[0][0] > m.m[1][1] && m.m[0][0] > m.m[2][2]) {
        const float s = std::sqrt(1 + m.m[0][0] - m.m[1][1] - m.m[2][2]) * 2;
        q = {s / 4, (m.m[0][1] + m.m[1][0]) / s, (m.m[2][0] + m.m[0][2]) / s, (m.m[1][2] - m.m[2][1]) / s};
    } else if (m.m[1][1] > m.m[2][2]) {
        const float s = std::sqrt(1 + m.m[1][1] - m.m[0][0] - m.m[2][2]) * 2;
        q = {(m.m[0][1] + m.m[1][0]) / s, s / 4, (m.m[1][2] + m.m[2][1]) / s, (m.m[2][0] - m.m[0][2]) / s};
    } else {
        const float s = std::sqrt(1 + m.m[2][2] - m.m[0][0] - m.m[1][1]) * 2;
        q = {(m.m[2][0] + m.m[0][2]) / s, (m.m[1][2] + m.m[2][1]) / s, s / 4, (m.m[0][1] - m.m[1][0]) / s};
    }
    return q;
}

quaternion quaternion_rotation_yaw_pitch_roll(float yaw, float pitch, float roll)
{
    const quaternion r = quaternion_rotation_axis({0, 0, 1}, roll);
    const quaternion p = quaternion_rotation_axis({1, 0, 0}, pitch);
    const quaternion y = quaternion_rotation_axis({0, 1, 0}, yaw);
    // quaternion_multiply applies its first argument first, hence roll, pitch, yaw.
    return quaternion_multiply(quaternion_multiply(r, p), y);
}

// Goes from a at s = 0 to b at s = 1 at constant angular speed. Both must be unit quaternions, as
// their dot product is used as a cosine.
quaternion quaternion_slerp(const quaternion& a, const quaternion& b, float s)
{
    float d = quaternion_dot(a, b);
    float sign = 1;
    // q and -q are the same rotation, so flipping the sign of b takes the shorter arc.
    if (d < 0) {
        d = -d;
        sign = -1;
    }
    float wa = 1 - s, wb = s;
    // Nearly parallel: the linear blend is exact enough and avoids dividing by sin 0.
    if (d < 0.9999f) {
        // Perpendicular quaternions at s = 0.5 have theta = pi / 2, and both weights are 0.7071.
        const float theta = std::acos(d);
        const float st = std::sin(theta);
        wa = std::sin((1 - s) * theta) / st;
        wb = std::sin(s * theta) / st;
    }
    wb *= sign;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// The axis is not normalised: for a unit quaternion its length is sin(angle / 2), and the identity
// gives a zero axis with angle 0.
void quaternion_to_axis_angle(const quaternion& q, vector3& axis, float& angle)
{
    axis = {q.x, q.y, q.z};
    // Rounding can push w slightly past 1, where acos would return NaN.
    const float w = q.w > 1 ? 1 : q.w < -1 ? -1 : q.w;
    angle = 2 * std::acos(w);
}

}  // namespace d3dx

namespace d3d9 {

// Placed in d3d9 so that argument-dependent lookup finds it for d3d9::matrix operands from any
// namespace. As in matrix_multiply, a * b applies a first.
matrix operator*(const matrix& a, const matrix& b)
{
    return d3dx::matrix_multiply(a, b);
}

}  // namespace d3d9
