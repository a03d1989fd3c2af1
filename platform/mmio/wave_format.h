#pragma once

// The wave format record of Windows multimedia (WAVEFORMATEX) as the sound code
// passes it between the sources and DirectSound, with the format tags it names.

#include <cstdint>

namespace mmio {

constexpr std::uint16_t k_wave_format_pcm = 1;
constexpr std::uint16_t k_wave_format_extensible = 0xFFFE;

// 18 bytes in the file layout; extra format bytes (cb_size of them) follow it
// where a format has any.
struct wave_format_ex {
    std::uint16_t format_tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samples_per_sec = 0;
    std::uint32_t avg_bytes_per_sec = 0;
    std::uint16_t block_align = 0;
    std::uint16_t bits_per_sample = 0;
    std::uint16_t cb_size = 0;
};

}  // namespace mmio
