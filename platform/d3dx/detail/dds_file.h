#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// DDS files: uncompressed 32- and 24-bit RGB, DXT1-5, 2-D textures and full cube maps,
// each with the mip levels the file stores.

#include <cstddef>
#include <cstdint>

#include "platform/d3dx/detail/decoded_image.h"

namespace d3dx {

// Whether the data starts with the DDS magic.
bool is_dds(const std::uint8_t* data, std::size_t size);

// Reads a DDS file; with header_only only out.m_info, m_format, m_faces and
// m_level_count are filled. The header is checked against the data before anything is
// allocated: a truncated file or a lying header is D3DXERR_INVALIDDATA.
hresult read_dds(const std::uint8_t* data, std::size_t size, bool header_only, decoded_image& out);

}  // namespace d3dx
