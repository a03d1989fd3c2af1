/*
 * Resizes images, builds mip levels and blanks a key colour, all on the CPU. Images are tightly
 * packed with four bytes to a texel, and each function works from the bytes and size of an
 * image_level alone. The filters treat the four bytes as independent channels, so their order
 * matters just to the colour key.
 */
#include "platform/d3dx/detail/image_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3dx {

namespace {

// Does no range check: callers clamp x and y to the image first.
const std::uint8_t* texel(const image_level& l, std::uint32_t x, std::uint32_t y)
{
    return l.m_bytes.data() + (static_cast<std::size_t>(y) * l.m_width + x) * 4;
}

image_level sized(std::uint32_t width, std::uint32_t height)
{
    image_level l;
    l.m_width = width;
    l.m_height = height;
    l.m_bytes.resize(static_cast<std::size_t>(width) * height * 4);
    return l;
}

}  // namespace

// k_default is compared whole, before the mask cuts the value to its low byte. Flags above that
// byte are ignored, and a kind outside none to box gives 0.
std::uint32_t filter_kind(std::uint32_t filter, std::uint32_t default_kind)
{
    if (filter == k_default)
        return default_kind;
    const std::uint32_t kind = filter & 0xFF;
    return kind >= k_filter_none && kind <= k_filter_box ? kind : 0;
}

// Kinds other than point and none are sampled bilinearly, box included. The source must be at
// least 1x1, or the last-texel indices wrap around.
image_level scale_level(const image_level& source, std::uint32_t width, std::uint32_t height, std::uint32_t kind)
{
    image_level out = sized(width, height);
    const float sx = static_cast<float>(source.m_width) / static_cast<float>(width);
    const float sy = static_cast<float>(source.m_height) / static_cast<float>(height);
    const auto last_x = static_cast<float>(source.m_width - 1);
    const auto last_y = static_cast<float>(source.m_height - 1);
    std::uint8_t* dst = out.m_bytes.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x, dst += 4) {
            if (kind == k_filter_point || kind == k_filter_none) {
                // Going from 4 texels to 2, sx is 2 and x = 1 reads texel 2. The min guards
                // against float rounding reaching the width.
                const auto u = std::min(source.m_width - 1, static_cast<std::uint32_t>(static_cast<float>(x) * sx));
                const auto v = std::min(source.m_height - 1, static_cast<std::uint32_t>(static_cast<float>(y) * sy));
                std::memcpy(dst, texel(source, u, v), 4);
                continue;
            }
            // Maps texel centres to texel centres: from 2 texels to 4, x = 1 lands on 0.25 and x =
            // 0 on -0.25, which is clamped to the edge.
            const float u = std::clamp((static_cast<float>(x) + 0.5f) * sx - 0.5f, 0.0f, last_x);
            const float v = std::clamp((static_cast<float>(y) + 0.5f) * sy - 0.5f, 0.0f, last_y);
            const auto x0 = static_cast<std::uint32_t>(u);
            const auto y0 = static_cast<std::uint32_t>(v);
            // On the last column x1 equals x0, which keeps the read inside the image.
            const std::uint32_t x1 = std::min(x0 + 1, source.m_width - 1);
            const std::uint32_t y1 = std::min(y0 + 1, source.m_height - 1);
            const float fx = u - static_cast<float>(x0);
            const float fy = v - static_cast<float>(y0);
            for (int c = 0; c < 4; ++c) {
                const float top = texel(source, x0, y0)[c] * (1 - fx) + texel(source, x1, y0)[c] * fx;
                const float bottom = texel(source, x0, y1)[c] * (1 - fx) + texel(source, x1, y1)[c] * fx;
                dst[c] = static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
            }
        }
    }
    return out;
}

// Point keeps the top-left texel of each 2x2 block; other kinds average the block. An odd size
// drops its last row or column (5 becomes 2, reading 0 to 3), while a size of 1 stays 1 and reads
// its single texel twice.
image_level next_mip_level(const image_level& source, std::uint32_t kind)
{
    image_level out = sized(std::max(1u, source.m_width / 2), std::max(1u, source.m_height / 2));
    std::uint8_t* dst = out.m_bytes.data();
    for (std::uint32_t y = 0; y < out.m_height; ++y) {
        const std::uint32_t y0 = std::min(2 * y, source.m_height - 1);
        const std::uint32_t y1 = std::min(2 * y + 1, source.m_height - 1);
        for (std::uint32_t x = 0; x < out.m_width; ++x, dst += 4) {
            const std::uint32_t x0 = std::min(2 * x, source.m_width - 1);
            const std::uint32_t x1 = std::min(2 * x + 1, source.m_width - 1);
            if (kind == k_filter_point) {
                std::memcpy(dst, texel(source, x0, y0), 4);
                continue;
            }
            for (int c = 0; c < 4; ++c) {
                const unsigned sum = texel(source, x0, y0)[c] + texel(source, x1, y0)[c] + texel(source, x0, y1)[c] +
                                     texel(source, x1, y1)[c];
                // Adding 2 rounds to the nearest: a sum of 6 gives 2, and the largest sum, 1020,
                // gives 255.
                dst[c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

// Matches all four bytes, alpha included, with the key's low byte first in memory: 0xFF00FF00 is
// compared as 00 FF 00 FF. A near match is left alone.
void apply_color_key(image_level& level, d3d9::color key)
{
    const std::uint8_t k[4] = {static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
                               static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 24)};
    for (std::size_t i = 0; i + 4 <= level.m_bytes.size(); i += 4) {
        if (std::memcmp(level.m_bytes.data() + i, k, 4) == 0)
            std::memset(level.m_bytes.data() + i, 0, 4);
    }
}

}  // namespace d3dx
