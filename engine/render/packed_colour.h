#pragma once

// Interface colours are float RGBA in 0..1; Direct3D takes them packed as ARGB.

#include <array>
#include <cstdint>

namespace vask {

// Each channel: 255 at 1 or more, 0 at 0 or less (and for NaN), else
// trunc(value x 255 + 0.5); alpha in the top byte, then red, green, blue.
std::uint32_t pack_colour(const std::array<float, 4>& rgba);

}  // namespace vask
