/*
 * Copies a Direct3D 9 back buffer through a system-memory surface into a vector of 32-bit pixels
 * without row padding, and turns such a vector into the RGBA bytes that stb_image_write takes.
 * Failed calls are recorded as gtest expectations, which let the test run on.
 */
#pragma once

// Reading back what a frame drew on the real back-end, and writing pixels as PNG
// files to look at.

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/d3d9/interfaces.h"

namespace test_support {

struct back_buffer_pixels {
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    d3d9::format m_format = d3d9::format::k_unknown;
    std::vector<std::uint32_t> m_argb;  // row 0 at the top
};

// The result stays empty, with zero size and no pixels, when the back buffer or the system-memory
// surface cannot be had.
inline back_buffer_pixels read_back_buffer(d3d9::device& device)
{
    using namespace d3d9;
    back_buffer_pixels out;
    surface* back = nullptr;
    surface* copy = nullptr;
    EXPECT_EQ(device.get_back_buffer(0, 0, back_buffer_type::k_mono, &back), k_ok);
    if (!back)
        return out;
    surface_desc desc;
    back->get_desc(desc);
    // get_render_target_data needs a system-memory target of the source's size and format.
    EXPECT_EQ(device.create_offscreen_plain_surface(desc.m_width, desc.m_height, desc.m_format, pool::k_system_mem,
                                                    &copy),
              k_ok);
    if (copy) {
        EXPECT_EQ(device.get_render_target_data(back, copy), k_ok);
        out.m_width = desc.m_width;
        out.m_height = desc.m_height;
        out.m_format = desc.m_format;
        out.m_argb.resize(static_cast<std::size_t>(desc.m_width) * desc.m_height);
        locked_rect lr;
        EXPECT_EQ(copy->lock_rect(lr, nullptr, k_lock_read_only), k_ok);
        // Row by row, because the pitch may exceed 4 bytes a pixel: with width 100 and pitch 512,
        // row 1 is read at byte 512 and lands at m_argb[100].
        for (std::uint32_t y = 0; y < desc.m_height; ++y)
            std::memcpy(&out.m_argb[y * desc.m_width], static_cast<const std::uint8_t*>(lr.m_bits) + y * lr.m_pitch,
                        desc.m_width * 4);
        copy->unlock_rect();
        copy->release();
    }
    back->release();
    return out;
}

// Opaque drops the alpha, which an X8R8G8B8 back buffer leaves undefined.
inline void write_png(const std::vector<std::uint32_t>& argb, int width, int height,
                      const std::filesystem::path& path, bool opaque = true)
{
    std::vector<std::uint8_t> rgba;
    rgba.reserve(argb.size() * 4);
    // PNG wants R, G, B, A bytes: 0x80112233 becomes 11 22 33 FF, or 11 22 33 80 when opaque is
    // false.
    for (std::uint32_t p : argb)
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                 static_cast<std::uint8_t>(p),
                                 opaque ? std::uint8_t{0xFF} : static_cast<std::uint8_t>(p >> 24)});
    EXPECT_NE(stbi_write_png(path.string().c_str(), width, height, 4, rgba.data(), width * 4), 0) << path;
}

}  // namespace test_support
