#pragma once

// One second of 44.1 kHz mono 16-bit silence, the sound of a name that has no
// file; its reads never end.

#include "engine/audio/sound_source.h"

namespace vask {

class silent_sound_source final : public sound_source {
public:
    bool is_open() override { return true; }
    // 44100 frames; 1000 in any other unit.
    std::int32_t length(int unit) override;
    const mmio::wave_format_ex* format() override { return &m_format; }
    void seek(std::int32_t, int) override {}
    std::int32_t position(int) override { return 0; }
    // Zeros, all of them.
    std::int32_t read(void* buffer, std::uint32_t bytes) override;

private:
    mmio::wave_format_ex m_format{mmio::k_wave_format_pcm, 1, 44100, 88200, 2, 16, 18};
};

}  // namespace vask
