#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// An image file decoded into memory, before it becomes a texture: its faces and mip
// levels in one memory format, and the information the file gives about itself.

#include <cstdint>
#include <vector>

#include "platform/d3d9/types.h"
#include "platform/d3dx/texture.h"

namespace d3dx {

// Hostile files must not make the layer allocate without bound: no edge above this,
// and no decoded image (every face and level, generated ones included) above
// k_max_decoded_bytes.
constexpr std::uint32_t k_max_image_edge = 16384;
constexpr std::uint64_t k_max_decoded_bytes = 256ull << 20;

// One level of one face; rows are packed at d3d9::row_pitch of the format.
struct image_level {
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::vector<std::uint8_t> m_bytes;
};

struct decoded_image {
    image_info m_info;
    // The format the levels are kept in: A8R8G8B8, X8R8G8B8 or a DXT format.
    d3d9::format m_format = d3d9::format::k_unknown;
    std::uint32_t m_faces = 1;
    std::uint32_t m_level_count = 1;
    // Face after face, each with its levels from the largest.
    std::vector<image_level> m_levels;

    const image_level& level(std::uint32_t face, std::uint32_t index) const
    {
        return m_levels[face * m_level_count + index];
    }
};

// Bytes of a level of the format (packed rows); 64 bits so that no header can overflow it.
std::uint64_t level_bytes(d3d9::format f, std::uint32_t width, std::uint32_t height);

// Reads the header only: D3DXERR_INVALIDDATA for anything but a TGA, PNG or DDS this
// layer decodes within the limits above.
hresult read_image_info(const std::uint8_t* data, std::size_t size, image_info& out);

// Decodes the whole file, with the same errors.
hresult decode_image(const std::uint8_t* data, std::size_t size, decoded_image& out);

}  // namespace d3dx
