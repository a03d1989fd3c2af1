#pragma once

// The sound device: the enumerated DirectSound drivers, the primary one opened
// for the application window, and the two attenuations that the configured sound
// and music volumes give every static and every streaming sound.

#include "platform/dsound/dsound.h"
#include "platform/win32/handles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vask {

class sound_device {
public:
    // Takes over the caller's reference to the device.
    explicit sound_device(dsound::direct_sound8* direct_sound);
    ~sound_device();
    sound_device(const sound_device&) = delete;
    sound_device& operator=(const sound_device&) = delete;

    dsound::direct_sound8* direct_sound() const { return m_direct_sound; }

    // Hundredths of a decibel, 0 = full; added by every static sound.
    std::int32_t m_sound_attenuation = 0;
    // Added by every streaming sound.
    std::int32_t m_music_attenuation = 0;
    dsound::ds_caps m_caps;

private:
    dsound::direct_sound8* m_direct_sound;
};

struct sound_driver {
    bool m_primary = false;  // the entry enumerated without a guid
    dsound::guid m_guid;
    std::wstring m_description;
    std::wstring m_module;
    std::unique_ptr<sound_device> m_device;  // null until opened
};

class sound_device_list {
public:
    // Enumerates the drivers.
    sound_device_list();
    sound_device_list(const sound_device_list&) = delete;
    sound_device_list& operator=(const sound_device_list&) = delete;

    // The device of the first primary driver, opened on the first call for the
    // window (exclusive cooperative level); the same device on later calls. Null
    // when there is no primary driver or DirectSound gives no device.
    sound_device* open(win32::hwnd window);

    const std::vector<sound_driver>& drivers() const { return m_drivers; }

    // Applied at open; -1 leaves the speakers unchanged.
    std::int32_t m_speaker_config = -1;

private:
    static bool enum_callback(const dsound::guid* driver, const wchar_t* description, const wchar_t* module,
                              void* context);

    std::vector<sound_driver> m_drivers;
};

// A secondary buffer of the PCM format with the creation flags and size, as its
// IDirectSoundBuffer8; null when DirectSound refuses it.
dsound::direct_sound_buffer8* create_sound_buffer(std::uint16_t channels, std::uint32_t rate, std::uint32_t flags,
                                                  std::uint32_t bytes, std::uint16_t bits,
                                                  dsound::direct_sound8* direct_sound);

// truncate(pow(v, 0.2) x 10000 - 10000): 1 gives 0, 0.5 gives -1294, 0 gives -10000.
// Volumes outside 0..1 (and NaN, as 0) count as the nearest end.
std::int32_t volume_to_attenuation(float v);

// A buffer volume of attenuation plus the device's, kept within DirectSound's
// [-10000, 0], which refuses anything outside.
std::int32_t summed_attenuation(std::int32_t attenuation, std::int32_t device_attenuation);

}  // namespace vask
