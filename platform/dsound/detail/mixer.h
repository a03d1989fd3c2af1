#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// The layer's software mixer: every buffer of a device is a voice; mix() sums the
// playing voices into 16-bit output frames, resampling each to the output rate by
// linear interpolation, applying its gain and clipping the sum to the 16-bit range.
//
// mix() runs on one thread at a time (the audio callback) and neither allocates
// nor takes a lock. Voices are added and removed from other threads; removal
// waits for a mix in progress to finish, so a removed voice is never read again.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace dsound {

struct voice {
    voice(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate, std::uint32_t bytes);

    // Fixed at creation.
    const std::uint16_t m_channels;
    const std::uint16_t m_bits;
    const std::uint32_t m_rate;
    const std::uint32_t m_block_align;
    const std::uint32_t m_size;    // bytes
    const std::uint32_t m_frames;  // whole frames in the bytes
    const std::unique_ptr<std::uint8_t[]> m_bytes;

    static constexpr std::uint32_t k_playing = 1;
    static constexpr std::uint32_t k_looping = 2;

    // Shared with the mixer.
    std::atomic<std::uint32_t> m_state{0};
    std::atomic<std::uint64_t> m_position{0};  // frames, 32.32 fixed point
    std::atomic<float> m_gain{1.0f};
};

class mixer {
public:
    static constexpr std::size_t k_max_voices = 1024;
    static constexpr std::uint32_t k_block_frames = 1024;
    static constexpr std::uint32_t k_channels = 2;

    explicit mixer(std::uint32_t rate);

    std::uint32_t rate() const { return m_rate; }

    // False when every slot is taken.
    bool add(voice* v);
    void remove(voice* v);

    // Stereo frames into out, advancing every playing voice by as many frames of
    // output. A null out only advances them (the null device's clock).
    void mix(std::int16_t* out, std::uint32_t frames);

private:
    // Adds one voice's block into m_accumulator (render) or only moves its cursor.
    void mix_voice(voice& v, std::uint32_t frames, bool render);

    const std::uint32_t m_rate;
    std::array<std::atomic<voice*>, k_max_voices> m_slots{};
    std::atomic<std::size_t> m_used{0};      // slots below this may hold a voice
    std::atomic<std::uint64_t> m_mixing{0};  // odd while a mix runs
    std::mutex m_edit_mutex;                 // between adders and removers only
    std::vector<float> m_accumulator;
};

// 10^(volume / 2000); 0 at k_dsbvolume_min.
float gain_of_volume(std::int32_t volume);

}  // namespace dsound
