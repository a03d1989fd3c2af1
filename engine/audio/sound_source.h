#pragma once

// A source of PCM bytes and their format, which the static and streaming sounds
// read: WAV files, Ogg Vorbis files and one second of silence.

#include "platform/mmio/wave_format.h"

#include <cstdint>

namespace vask {

class sound_source {
public:
    // Units of length, seek and position.
    static constexpr int k_frames = 1;        // sample frames (per channel)
    static constexpr int k_milliseconds = 2;

    virtual ~sound_source() = default;
    virtual bool is_open() = 0;
    virtual std::int32_t length(int unit) = 0;
    // Null when the source has no playable format (the sound stays silent).
    virtual const mmio::wave_format_ex* format() = 0;
    virtual void seek(std::int32_t position, int unit) = 0;
    virtual std::int32_t position(int unit) = 0;
    // Bytes delivered: 0 at the end, negative on a read error.
    virtual std::int32_t read(void* buffer, std::uint32_t bytes) = 0;
};

// The byte value of silence in the format: 0x80 for 8-bit PCM, which is unsigned.
inline std::uint8_t silence_byte(const mmio::wave_format_ex& format)
{
    return format.bits_per_sample == 8 ? 0x80 : 0;
}

}  // namespace vask
