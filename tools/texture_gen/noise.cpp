/*
 * Derives repeatable noise from integer hashes of lattice cells, with no stored tables or state.
 * Cell coordinates are wrapped by the period before hashing, so opposite edges see the same values
 * and the result tiles. The fractal sum layers the value noise, and the cellular search hashes one
 * point into each cell.
 */
#include "tools/texture_gen/noise.h"

#include <cmath>

namespace texture_gen {
namespace {

std::uint32_t hash(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^
                      seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

std::int32_t wrap(std::int32_t v, int period)
{
    // The remainder keeps the sign of v: with period 8, -1 gives -1 and is moved to 7.
    const std::int32_t m = v % period;
    return m < 0 ? m + period : m;
}

float fade(float t)
{
    // The slope is zero at 0 and 1, so neighbouring cells join without a visible crease.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

}  // namespace

float hash01(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    return float(hash(x, y, seed) & 0xFFFFFF) / float(0xFFFFFF);
}

float value_noise(float x, float y, int period, std::uint32_t seed)
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const auto ix = static_cast<std::int32_t>(fx);
    const auto iy = static_cast<std::int32_t>(fy);
    const float tx = fade(x - fx);
    const float ty = fade(y - fy);
    const auto at = [&](std::int32_t dx, std::int32_t dy) {
        return hash01(wrap(ix + dx, period), wrap(iy + dy, period), seed);
    };
    const float top = at(0, 0) + (at(1, 0) - at(0, 0)) * tx;
    const float bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * tx;
    return top + (bottom - top) * ty;
}

float fbm(float x, float y, int period, int octaves, std::uint32_t seed)
{
    float sum = 0.0f;
    float weight = 0.5f;
    float total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += value_noise(x, y, period, seed + static_cast<std::uint32_t>(i) * 7919u) * weight;
        total += weight;
        x *= 2.0f;
        y *= 2.0f;
        // The period doubles with the coordinates so that every octave wraps at the same place: x
        // = 4 with period 4 becomes x = 8 with period 8.
        period *= 2;
        weight *= 0.5f;
    }
    // Dividing by the weights used restores the 0..1 range; three octaves add up to 0.875. At
    // least one octave is needed.
    return sum / total;
}

cell_distance cellular(float x, float y, int period, std::uint32_t seed)
{
    const auto ix = static_cast<std::int32_t>(std::floor(x));
    const auto iy = static_cast<std::int32_t>(std::floor(y));
    cell_distance d{1e9f, 1e9f, 0};
    for (std::int32_t dy = -1; dy <= 1; ++dy) {
        for (std::int32_t dx = -1; dx <= 1; ++dx) {
            const std::int32_t cx = wrap(ix + dx, period);
            const std::int32_t cy = wrap(iy + dy, period);
            // The jitter comes from the wrapped cell but the position from the unwrapped one, so
            // distances stay right across the seam. Points keep 0.15 away from their cell's
            // borders.
            const float px = float(ix + dx) + 0.15f + 0.7f * hash01(cx, cy, seed);
            const float py = float(iy + dy) + 0.15f + 0.7f * hash01(cx, cy, seed + 1);
            const float dist = std::hypot(px - x, py - y);
            if (dist < d.m_nearest) {
                d.m_second = d.m_nearest;
                d.m_nearest = dist;
                d.m_cell = hash(cx, cy, seed + 2);
            } else if (dist < d.m_second) {
                d.m_second = dist;
            }
        }
    }
    return d;
}

}  // namespace texture_gen
