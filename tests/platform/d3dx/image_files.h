#pragma once

// Small image files made in memory for the texture tests: PNG through stb_image_write,
// TGA and DDS written byte by byte. Pixels are given as ARGB words, rows from the top.

#include <stb_image_write.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace d3dx_test {

using bytes = std::vector<std::uint8_t>;

inline void put32(bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void put16(bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// channels 1 (grey from the red byte), 3 (RGB) or 4 (RGBA).
inline bytes png_file(int width, int height, const std::vector<std::uint32_t>& argb, int channels = 4)
{
    bytes pixels;
    for (std::uint32_t p : argb) {
        const std::uint8_t rgba[4] = {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                      static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)};
        if (channels == 1)
            pixels.push_back(rgba[0]);
        else
            pixels.insert(pixels.end(), rgba, rgba + channels);
    }
    bytes out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* o = static_cast<bytes*>(context);
            o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &out, width, height, channels, pixels.data(), width * channels);
    return out;
}

// Uncompressed true-colour TGA, 24 or 32 bits, stored bottom row first unless top_down.
inline bytes tga_file(int width, int height, const std::vector<std::uint32_t>& argb, int bits, bool top_down = false)
{
    bytes b{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(b, static_cast<std::uint32_t>(width));
    put16(b, static_cast<std::uint32_t>(height));
    b.push_back(static_cast<std::uint8_t>(bits));
    b.push_back(static_cast<std::uint8_t>((bits == 32 ? 8 : 0) | (top_down ? 0x20 : 0)));
    for (int row = 0; row < height; ++row) {
        const int y = top_down ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = argb[static_cast<std::size_t>(y * width + x)];
            b.push_back(static_cast<std::uint8_t>(p));
            b.push_back(static_cast<std::uint8_t>(p >> 8));
            b.push_back(static_cast<std::uint8_t>(p >> 16));
            if (bits == 32)
                b.push_back(static_cast<std::uint8_t>(p >> 24));
        }
    }
    return b;
}

struct dds_pixel_format {
    std::uint32_t m_flags = 0x41;  // RGB with alpha
    std::uint32_t m_fourcc = 0;
    std::uint32_t m_bits = 32;
    std::uint32_t m_masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
};

inline dds_pixel_format dds_fourcc(const char* code)
{
    dds_pixel_format f;
    f.m_flags = 0x4;
    std::memcpy(&f.m_fourcc, code, 4);
    f.m_bits = 0;
    std::memset(f.m_masks, 0, sizeof f.m_masks);
    return f;
}

constexpr std::uint32_t k_dds_cube = 0xFE00;  // cube map with all six faces

// The header for the given size, mip count and caps2; the payload follows as given.
inline bytes dds_file(std::uint32_t width, std::uint32_t height, std::uint32_t mips, const dds_pixel_format& pf,
                      std::uint32_t caps2, const bytes& payload)
{
    bytes b{'D', 'D', 'S', ' '};
    put32(b, 124);
    put32(b, 0x1007 | (mips > 1 ? 0x20000 : 0));
    put32(b, height);
    put32(b, width);
    put32(b, 0);
    put32(b, 0);
    put32(b, mips);
    for (int i = 0; i < 11; ++i)
        put32(b, 0);
    put32(b, 32);
    put32(b, pf.m_flags);
    put32(b, pf.m_fourcc);
    put32(b, pf.m_bits);
    for (std::uint32_t m : pf.m_masks)
        put32(b, m);
    put32(b, 0x1000);
    put32(b, caps2);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// count texels of one 32-bit colour, in the file's byte order (B, G, R, A).
inline bytes solid32(std::uint32_t argb, std::size_t count)
{
    bytes b;
    for (std::size_t i = 0; i < count; ++i)
        put32(b, argb);
    return b;
}

// count DXT1 blocks of one opaque R5G6B5 colour.
inline bytes solid_dxt1(std::uint16_t rgb565, std::size_t count)
{
    bytes b;
    for (std::size_t i = 0; i < count; ++i) {
        put16(b, rgb565);
        put16(b, rgb565);
        put32(b, 0);
    }
    return b;
}

inline bytes concat(std::initializer_list<bytes> parts)
{
    bytes out;
    for (const bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace d3dx_test
