/*
 * Clamps and rounds four floats to bytes; the range tests come before the cast, so neither NaN nor
 * an out-of-range value reaches it.
 */
#include "engine/render/packed_colour.h"

namespace vask {

namespace {

std::uint32_t channel(float value)
{
    if (value >= 1.0f)
        return 255;
    if (!(value > 0.0f))
        return 0;
    return static_cast<std::uint32_t>(value * 255.0f + 0.5f);
}

}  // namespace

std::uint32_t pack_colour(const std::array<float, 4>& rgba)
{
    return channel(rgba[3]) << 24 | channel(rgba[0]) << 16 | channel(rgba[1]) << 8 | channel(rgba[2]);
}

}  // namespace vask
