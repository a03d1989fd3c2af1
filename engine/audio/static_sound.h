#pragma once

// A sound held whole in one DirectSound buffer: the effects (GUI clicks, game
// events through the sound slots). Main thread only.

#include "engine/audio/sound_device.h"
#include "engine/audio/sound_source.h"

#include <cstdint>
#include <memory>

namespace vask {

class static_sound {
public:
    static_sound(sound_device* device, std::unique_ptr<sound_source> source);
    ~static_sound();
    static_sound(const static_sound&) = delete;
    static_sound& operator=(const static_sound&) = delete;

    // Restores a lost buffer, puts the volume back to 0 and plays once from the
    // current position. Nothing without a buffer.
    void play();
    // Stops and rewinds.
    void stop();
    // The attenuation plus the device's sound-effect attenuation, within
    // [-10000, 0]. Nothing without a buffer.
    void set_volume(std::int32_t attenuation);
    // The buffer's volume, 0 without a buffer.
    std::int32_t get_volume() const;
    // Makes the buffer in the source's format when there is none or the format
    // changed, and writes the whole source into it; the rest of the buffer is
    // silence. A buffer that already matches is not rewritten.
    void fill();
    // When the buffer reports itself lost: up to 5 attempts of two restores
    // 10 ms apart.
    void restore();

    dsound::direct_sound_buffer8* buffer() const { return m_buffer; }
    sound_source* source() const { return m_source.get(); }

    static constexpr std::uint32_t k_creation_flags = dsound::k_dsbcaps_ctrlvolume;

private:
    void release_buffer();

    sound_device* m_device;
    std::unique_ptr<sound_source> m_source;
    dsound::direct_sound_buffer8* m_buffer = nullptr;
};

}  // namespace vask
