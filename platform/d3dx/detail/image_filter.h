#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// Filtering of 32-bit BGRA levels (A8R8G8B8 and X8R8G8B8): scaling to a requested
// size, the next smaller mip level and the colour key.

#include <cstdint>

#include "platform/d3d9/types.h"
#include "platform/d3dx/detail/decoded_image.h"

namespace d3dx {

// A filter value with k_default replaced and its flags dropped: k_filter_none to
// k_filter_box, or 0 for a value D3DX does not know.
std::uint32_t filter_kind(std::uint32_t filter, std::uint32_t default_kind);

// The level scaled to width x height: nearest texel for point (and none), otherwise
// bilinear between texel centres.
image_level scale_level(const image_level& source, std::uint32_t width, std::uint32_t height,
                        std::uint32_t kind);

// The level below: each edge halved (rounding down, at least 1); point takes the
// upper-left texel of each 2 x 2 block, the other filters average the block.
image_level next_mip_level(const image_level& source, std::uint32_t kind);

// Every texel equal to the ARGB key becomes transparent black.
void apply_color_key(image_level& level, d3d9::color key);

}  // namespace d3dx
