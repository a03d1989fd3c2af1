/*
 * Derives the length from the format's rate and fills reads with zero bytes, keeping no position
 * between calls.
 */
#include "engine/audio/silent_sound_source.h"

#include <algorithm>
#include <cstring>

namespace vask {

std::int32_t silent_sound_source::length(int unit)
{
    return unit == k_frames ? static_cast<std::int32_t>(m_format.samples_per_sec) : 1000;
}

std::int32_t silent_sound_source::read(void* buffer, std::uint32_t bytes)
{
    // Capped so that the signed result cannot turn negative, which would mean a read error.
    const std::uint32_t n = std::min<std::uint32_t>(bytes, 0x7FFFFFFF);
    std::memset(buffer, 0, n);
    return static_cast<std::int32_t>(n);
}

}  // namespace vask
