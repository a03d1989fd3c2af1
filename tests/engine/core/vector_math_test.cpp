/*
 * Checks the vector, quaternion and matrix helpers against values worked out by hand. Comparison
 * is exact, or within a small tolerance where results can round. The cases pin conventions that
 * callers depend on: translation in the last matrix row, the product order used for rotation, and
 * normals taken without normalising. The random test depends on the generator's sequence, so it
 * resets that first.
 */
#include "engine/core/vector_math.h"

#include "engine/core/compat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expect_vec3(const d3dx::vector3& actual, const d3dx::vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

}  // namespace

TEST(random_float, scales_each_generator_value_by_max_over_32767)
{
    vask::crt_rand_reset();
    // The classic sequence starts 41, 18467, 6334.
    EXPECT_FLOAT_EQ(vask::random_float(1.0f), 41.0f / 32767.0f);
    // Each call uses the next value of the sequence, so the order of these lines matters. A
    // negative maximum gives a negative result, here about -1.127.
    EXPECT_FLOAT_EQ(vask::random_float(-2.0f), 18467.0f * -2.0f / 32767.0f);
    // A maximum of zero still uses up 6334, which is why the raw value read next is the fourth
    // one, 26500.
    EXPECT_FLOAT_EQ(vask::random_float(0.0f), 0.0f);
    EXPECT_EQ(vask::crt_rand(), 26500) << "each call takes exactly one value";
}

TEST(reflect2, uses_the_normal_as_given)
{
    struct row {
        d3dx::vector2 v, n, expected;
    };
    const row rows[] = {
        {{1, -1}, {0, 1}, {1, 1}},
        {{1, 0}, {2, 0}, {-7, 0}},  // unnormalised: 1 - 2 x 2 x 2
        {{3, 4}, {1, 0}, {-3, 4}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(vask::reflect2(r.v, r.n), r.expected);
}

TEST(normalize2, gives_unit_length_and_keeps_zero)
{
    const d3dx::vector2 n = vask::normalize2({3, 4});
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);
    // A zero vector has no length to divide by; 0 / 0 would give NaN, which fails this comparison.
    EXPECT_EQ(vask::normalize2({0, 0}), (d3dx::vector2{0, 0}));
}

TEST(lerp3_and_cross3, follow_their_formulas)
{
    // For z, a + t(b - a) is 4 + 0.25 x (-8) = 2.
    expect_vec3(vask::lerp3({0, 2, 4}, {10, 4, -4}, 0.25f), {2.5f, 2.5f, 2.0f});
    expect_vec3(vask::lerp3({1, 1, 1}, {5, 5, 5}, 1.0f), {5, 5, 5});
    expect_vec3(vask::cross3({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    expect_vec3(vask::cross3({0, 1, 0}, {0, 0, 1}), {1, 0, 0});
    // x is 2 x 6 - 3 x 5 = -3; swapping the arguments would flip the signs.
    expect_vec3(vask::cross3({1, 2, 3}, {4, 5, 6}), {-3, 6, -3});
}

TEST(rotate_by_quaternion, turns_against_the_rotation_matrix_of_the_same_quaternion)
{
    // A quarter turn about z: with the renderer's product order, q x v x conjugate(q)
    // takes x to -y (the rotation matrix of q would take it to +y).
    const float s = std::sqrt(0.5f);
    const d3dx::quaternion quarter_z{0, 0, s, s};
    expect_vec3(vask::rotate_by_quaternion(quarter_z, {1, 0, 0}), {0, -1, 0});
    expect_vec3(vask::rotate_by_quaternion(quarter_z, {0, 0, 2}), {0, 0, 2});
    // Holds only if a default-made quaternion is the identity.
    expect_vec3(vask::rotate_by_quaternion({}, {1, 2, 3}), {1, 2, 3});
}

TEST(matrices, follow_row_vector_layout)
{
    d3dx::matrix m;
    // A stale value off the diagonal shows that every element is written, not just the ones.
    m.m[0][1] = 5.0f;
    vask::matrix_identity(m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f);

    const d3dx::matrix t = vask::matrix_translation({1, 2, 3});
    EXPECT_EQ(t.m[3][0], 1.0f);
    EXPECT_EQ(t.m[3][1], 2.0f);
    EXPECT_EQ(t.m[3][2], 3.0f);
    EXPECT_EQ(t.m[0][0], 1.0f);
    EXPECT_EQ(t.m[0][3], 0.0f);

    const d3dx::matrix s = vask::matrix_scaling_xyz(2, 3, 4);
    EXPECT_EQ(s.m[0][0], 2.0f);
    EXPECT_EQ(s.m[1][1], 3.0f);
    EXPECT_EQ(s.m[2][2], 4.0f);
    EXPECT_EQ(s.m[3][3], 1.0f);
    EXPECT_EQ(s.m[3][0], 0.0f);
}

TEST(matrix_from_axes, puts_the_last_axis_in_the_first_row)
{
    const d3dx::matrix m = vask::matrix_from_axes({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    const float expected[4][4] = {{7, 8, 9, 0}, {4, 5, 6, 0}, {1, 2, 3, 0}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.m[r][c], expected[r][c]) << r << "," << c;
}
