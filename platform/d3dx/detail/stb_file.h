#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// PNG and TGA files, decoded by stb_image into 32-bit pixels.

#include <cstddef>
#include <cstdint>

#include "platform/d3dx/detail/decoded_image.h"

namespace d3dx {

// Whether the data starts with the PNG signature.
bool is_png(const std::uint8_t* data, std::size_t size);

// Reads a PNG (png true) or TGA file; with header_only only out.m_info, m_format,
// m_faces and m_level_count are filled. Sizes are checked before pixels are decoded.
hresult read_stb_image(const std::uint8_t* data, std::size_t size, bool png, bool header_only,
                       decoded_image& out);

}  // namespace d3dx
