/*
 * Lists the DirectSound drivers, opens the primary one on demand, and supplies the buffer creation
 * and volume arithmetic that the static and streaming sounds share. The list's constructor fills
 * m_drivers through enum_callback, and open then looks for the primary entry there. Each opened
 * device belongs to its driver entry, so the pointer from open is valid only as long as the list.
 * Buffers from create_sound_buffer belong to the caller, who must release them.
 */
#include "engine/audio/sound_device.h"

#include <algorithm>
#include <cmath>

namespace vask {

sound_device::sound_device(dsound::direct_sound8* direct_sound) : m_direct_sound(direct_sound) {}

sound_device::~sound_device()
{
    if (m_direct_sound)
        m_direct_sound->release();
}

sound_device_list::sound_device_list() { dsound::direct_sound_enumerate(&sound_device_list::enum_callback, this); }

bool sound_device_list::enum_callback(const dsound::guid* driver, const wchar_t* description, const wchar_t* module,
                                      void* context)
{
    auto* list = static_cast<sound_device_list*>(context);
    sound_driver d;
    d.m_primary = driver == nullptr;
    if (driver)
        d.m_guid = *driver;
    // A null string becomes an empty one, because building a wstring from null is undefined.
    d.m_description = description ? description : L"";
    d.m_module = module ? module : L"";
    list->m_drivers.push_back(std::move(d));
    return true;
}

sound_device* sound_device_list::open(win32::hwnd window)
{
    auto primary = std::find_if(m_drivers.begin(), m_drivers.end(), [](const sound_driver& d) { return d.m_primary; });
    if (primary == m_drivers.end())
        return nullptr;
    // A failed creation leaves m_device null, so the next call tries again.
    if (!primary->m_device) {
        dsound::direct_sound8* ds = nullptr;
        if (win32::failed(dsound::direct_sound_create8(nullptr, &ds, nullptr)) || !ds)
            return nullptr;
        ds->set_cooperative_level(window, dsound::k_dsscl_exclusive);
        if (m_speaker_config != -1)
            ds->set_speaker_config(static_cast<std::uint32_t>(m_speaker_config));
        // From here the sound_device holds the only reference to ds and releases it in its
        // destructor.
        primary->m_device = std::make_unique<sound_device>(ds);
        ds->get_caps(&primary->m_device->m_caps);
    }
    return primary->m_device.get();
}

dsound::direct_sound_buffer8* create_sound_buffer(std::uint16_t channels, std::uint32_t rate, std::uint32_t flags,
                                                  std::uint32_t bytes, std::uint16_t bits,
                                                  dsound::direct_sound8* direct_sound)
{
    if (!direct_sound)
        return nullptr;
    dsound::wave_format_ex format;
    format.format_tag = mmio::k_wave_format_pcm;
    format.channels = channels;
    format.samples_per_sec = rate;
    // Bytes per frame: 2 channels of 16 bits give 4, and at 44100 Hz 176400 bytes per second.
    format.block_align = static_cast<std::uint16_t>(channels * bits / 8);
    format.avg_bytes_per_sec = format.block_align * rate;
    format.bits_per_sample = bits;
    format.cb_size = 18;
    dsound::ds_buffer_desc desc;
    desc.size = 36;
    desc.flags = flags;
    desc.buffer_bytes = bytes;
    desc.format = bytes ? &format : nullptr;
    dsound::direct_sound_buffer* first = nullptr;
    if (win32::failed(direct_sound->create_sound_buffer(&desc, &first, nullptr)) || !first)
        return nullptr;
    void* buffer8 = nullptr;
    const win32::hresult hr = first->query_interface(dsound::k_iid_idirect_sound_buffer8, &buffer8);
    // The query took its own reference, so the first interface is released whether or not it
    // succeeded. The caller gets one reference or null.
    first->release();
    return win32::succeeded(hr) ? static_cast<dsound::direct_sound_buffer8*>(buffer8) : nullptr;
}

std::int32_t volume_to_attenuation(float v)
{
    // Negated so that NaN, for which every comparison is false, also gives the minimum.
    if (!(v > 0.0f))
        return dsound::k_dsbvolume_min;
    if (v >= 1.0f)
        return 0;
    // For 0.1 the root is about 0.63096, so 6309.6 - 10000 truncates to -3690.
    return static_cast<std::int32_t>(std::pow(v, 0.2f) * 10000.0f - 10000.0f);
}

std::int32_t summed_attenuation(std::int32_t attenuation, std::int32_t device_attenuation)
{
    // Added in 64 bits so that extreme arguments cannot overflow before the clamp: -9500 and -2000
    // give -11500, held at -10000.
    const std::int64_t sum = std::int64_t{attenuation} + device_attenuation;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, dsound::k_dsbvolume_min, dsound::k_dsbvolume_max));
}

}  // namespace vask
