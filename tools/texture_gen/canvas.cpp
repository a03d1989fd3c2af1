/*
 * Holds a picture as float colours and converts it to bytes only on export. Colour values are not
 * limited while painting, so sums above 1 survive until rgba8 clamps them.
 */
#include "tools/texture_gen/canvas.h"

#include <algorithm>
#include <cmath>

namespace texture_gen {

colour mix(const colour& a, const colour& b, float t)
{
    return {a.m_r + (b.m_r - a.m_r) * t, a.m_g + (b.m_g - a.m_g) * t, a.m_b + (b.m_b - a.m_b) * t,
            a.m_a + (b.m_a - a.m_a) * t};
}

colour scale(const colour& c, float factor)
{
    return {c.m_r * factor, c.m_g * factor, c.m_b * factor, c.m_a};
}

colour hex(std::uint32_t rgb, float alpha)
{
    // 0xFF8000 gives red 1, green 128/255 or about 0.502, and blue 0.
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f,
            alpha};
}

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

float smoothstep(float edge0, float edge1, float v)
{
    // The edges must differ, since their distance is the divisor. With edge0 above edge1 the ramp
    // falls instead of rising. A t of 0.25 yields 0.15625.
    const float t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

canvas::canvas(int width, int height, colour fill)
    : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width) * height, fill)
{
}

std::vector<std::uint8_t> canvas::rgba8() const
{
    std::vector<std::uint8_t> out;
    out.reserve(m_pixels.size() * 4);
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0f)); };
    for (const colour& c : m_pixels) {
        out.push_back(byte(c.m_r));
        out.push_back(byte(c.m_g));
        out.push_back(byte(c.m_b));
        out.push_back(byte(c.m_a));
    }
    return out;
}

}  // namespace texture_gen
