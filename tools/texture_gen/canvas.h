#pragma once

// A picture being painted: linear RGBA in floats, 0 to 1, rows from the top; and the
// small vector maths the painters share.

#include <cstdint>
#include <vector>

namespace texture_gen {

struct colour {
    float m_r = 0.0f;
    float m_g = 0.0f;
    float m_b = 0.0f;
    float m_a = 1.0f;
};

colour mix(const colour& a, const colour& b, float t);
colour scale(const colour& c, float factor);  // the colour channels only
colour hex(std::uint32_t rgb, float alpha = 1.0f);

float clamp01(float v);
float smoothstep(float edge0, float edge1, float v);

class canvas {
public:
    canvas(int width, int height, colour fill = {});

    int width() const { return m_width; }
    int height() const { return m_height; }
    colour& at(int x, int y) { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }
    const colour& at(int x, int y) const { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }

    // 8-bit RGBA, rows from the top, each channel clamped and rounded.
    std::vector<std::uint8_t> rgba8() const;

private:
    int m_width;
    int m_height;
    std::vector<colour> m_pixels;
};

}  // namespace texture_gen
