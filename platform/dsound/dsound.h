#pragma once

// DirectSound 8, as far as the program uses it: one device and secondary
// buffers that the layer mixes into one output. Buffers are byte rings in their
// own PCM format (1 or 2 channels, 8-bit unsigned or 16-bit signed little-endian,
// 100 to 200,000 frames a second), locked and written anywhere, played once or
// looping, with a play cursor and a volume in hundredths of a decibel.
//
// Under the real back-end the mix goes to an SDL audio device; where SDL has no
// audio (no card, CI), and always under the null back-end, the device is the null
// device: it mixes nothing, and its buffers' play cursors advance with the
// performance counter (win32::query_performance_counter), as if they played.

#include "platform/mmio/wave_format.h"
#include "platform/win32/handles.h"

#include <cstdint>

namespace dsound {

using win32::hresult;
using mmio::wave_format_ex;

struct guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};
};
bool operator==(const guid& a, const guid& b);

inline constexpr guid k_iid_idirect_sound_buffer = {0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr guid k_iid_idirect_sound_buffer8 = {0x6825A449, 0x7524, 0x4D82, {0x92, 0x0F, 0x50, 0xE3, 0x6A, 0xB3, 0xAB, 0x1E}};

constexpr hresult k_ds_ok = 0;
constexpr hresult k_dserr_nointerface = static_cast<hresult>(0x80004002);
constexpr hresult k_dserr_outofmemory = static_cast<hresult>(0x8007000E);
constexpr hresult k_dserr_invalidparam = static_cast<hresult>(0x80070057);
constexpr hresult k_dserr_invalidcall = static_cast<hresult>(0x88780032);
constexpr hresult k_dserr_badformat = static_cast<hresult>(0x88780064);
constexpr hresult k_dserr_nodriver = static_cast<hresult>(0x88780078);
constexpr hresult k_dserr_bufferlost = static_cast<hresult>(0x88780096);

// Cooperative levels.
constexpr std::uint32_t k_dsscl_normal = 1;
constexpr std::uint32_t k_dsscl_priority = 2;
constexpr std::uint32_t k_dsscl_exclusive = 3;
constexpr std::uint32_t k_dsscl_writeprimary = 4;

// Buffer capabilities: only the volume control exists here.
constexpr std::uint32_t k_dsbcaps_primarybuffer = 0x00000001;
constexpr std::uint32_t k_dsbcaps_ctrlvolume = 0x00000080;

constexpr std::uint32_t k_dsbplay_looping = 0x00000001;

constexpr std::uint32_t k_dsblock_fromwritecursor = 0x00000001;
constexpr std::uint32_t k_dsblock_entirebuffer = 0x00000002;

constexpr std::uint32_t k_dsbstatus_playing = 0x00000001;
constexpr std::uint32_t k_dsbstatus_bufferlost = 0x00000002;
constexpr std::uint32_t k_dsbstatus_looping = 0x00000004;

constexpr std::int32_t k_dsbvolume_min = -10000;
constexpr std::int32_t k_dsbvolume_max = 0;

constexpr std::uint32_t k_dsbsize_min = 4;
constexpr std::uint32_t k_dsbsize_max = 0x0FFFFFFF;
constexpr std::uint32_t k_dsbfrequency_min = 100;
constexpr std::uint32_t k_dsbfrequency_max = 200000;

// DSCAPS: 96 bytes, `size` must say so. The layer reports every field but the
// size as 0.
struct ds_caps {
    std::uint32_t size = 96;
    std::uint32_t flags = 0;
    std::uint32_t min_secondary_sample_rate = 0;
    std::uint32_t max_secondary_sample_rate = 0;
    std::uint32_t primary_buffers = 0;
    std::uint32_t max_hw_mixing_all_buffers = 0;
    std::uint32_t max_hw_mixing_static_buffers = 0;
    std::uint32_t max_hw_mixing_streaming_buffers = 0;
    std::uint32_t free_hw_mixing_all_buffers = 0;
    std::uint32_t free_hw_mixing_static_buffers = 0;
    std::uint32_t free_hw_mixing_streaming_buffers = 0;
    std::uint32_t max_hw_3d_all_buffers = 0;
    std::uint32_t max_hw_3d_static_buffers = 0;
    std::uint32_t max_hw_3d_streaming_buffers = 0;
    std::uint32_t free_hw_3d_all_buffers = 0;
    std::uint32_t free_hw_3d_static_buffers = 0;
    std::uint32_t free_hw_3d_streaming_buffers = 0;
    std::uint32_t total_hw_mem_bytes = 0;
    std::uint32_t free_hw_mem_bytes = 0;
    std::uint32_t max_contig_free_hw_mem_bytes = 0;
    std::uint32_t unlock_transfer_rate_hw_buffers = 0;
    std::uint32_t play_cpu_overhead_sw_buffers = 0;
    std::uint32_t reserved1 = 0;
    std::uint32_t reserved2 = 0;
};
static_assert(sizeof(ds_caps) == 96);

// DSBUFFERDESC. `size` is 36, the size of the 32-bit Windows record, as the
// program fills it (sizeof this record is also accepted).
struct ds_buffer_desc {
    std::uint32_t size = 36;
    std::uint32_t flags = 0;
    std::uint32_t buffer_bytes = 0;
    std::uint32_t reserved = 0;
    const wave_format_ex* format = nullptr;
    guid algorithm_3d;
};

class direct_sound_buffer {
public:
    virtual std::uint32_t add_ref() = 0;
    virtual std::uint32_t release() = 0;
    // k_iid_idirect_sound_buffer or k_iid_idirect_sound_buffer8: the same object
    // with one more reference.
    virtual hresult query_interface(const guid& interface_id, void** out) = 0;

    // The play cursor (frame aligned, in [0, size)); every byte before it has
    // been mixed, so it is safe to overwrite. The write cursor is the same
    // offset: the mixer reads a byte only as the play cursor passes it.
    virtual hresult get_current_position(std::uint32_t* play, std::uint32_t* write) = 0;
    // With a null format, written receives the size needed (18).
    virtual hresult get_format(wave_format_ex* format, std::uint32_t size, std::uint32_t* written) = 0;
    virtual hresult get_volume(std::int32_t* volume) = 0;
    virtual hresult get_status(std::uint32_t* status) = 0;
    // Up to two regions: [offset, min(offset + bytes, size)) and, when the range
    // wraps, [0, rest); without a wrap the second is null with 0 bytes.
    // k_dsblock_entirebuffer gives the whole buffer as the first region. Bytes of
    // 0, more than the size or an offset outside the buffer: k_dserr_invalidparam.
    virtual hresult lock(std::uint32_t offset, std::uint32_t bytes, void** region1, std::uint32_t* bytes1,
                         void** region2, std::uint32_t* bytes2, std::uint32_t flags) = 0;
    // From the play cursor; on a playing buffer it takes the new flags and goes on.
    virtual hresult play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags) = 0;
    // Moves the play cursor at once, playing or not; rounded down to a frame.
    virtual hresult set_current_position(std::uint32_t offset) = 0;
    // [-10000, 0] hundredths of a decibel (gain 10^(volume / 2000), -10000 is
    // silence); outside it k_dserr_invalidparam and the volume stays.
    virtual hresult set_volume(std::int32_t volume) = 0;
    // Halts; the cursor stays at the next unplayed byte.
    virtual hresult stop() = 0;
    // The counts say what the caller wrote; the whole locked regions are heard
    // whatever they say.
    virtual hresult unlock(void* region1, std::uint32_t bytes1, void* region2, std::uint32_t bytes2) = 0;
    virtual hresult restore() = 0;

protected:
    virtual ~direct_sound_buffer() = default;
};

class direct_sound_buffer8 : public direct_sound_buffer {
protected:
    ~direct_sound_buffer8() override = default;
};

class direct_sound8 {
public:
    virtual std::uint32_t add_ref() = 0;
    virtual std::uint32_t release() = 0;

    // Secondary buffers only, flags within k_dsbcaps_ctrlvolume; a size of 0, a
    // null format or a format this layer cannot play fails and gives null.
    virtual hresult create_sound_buffer(const ds_buffer_desc* desc, direct_sound_buffer** out, void* outer) = 0;
    virtual hresult get_caps(ds_caps* caps) = 0;
    // Accepted and kept; nothing depends on them here.
    virtual hresult set_cooperative_level(win32::hwnd window, std::uint32_t level) = 0;
    virtual hresult set_speaker_config(std::uint32_t config) = 0;
    virtual hresult get_speaker_config(std::uint32_t* config) = 0;

    // Not DirectSound's: true for the null device (no output).
    virtual bool is_null_device() const = 0;

protected:
    virtual ~direct_sound8() = default;
};

// DSENUMCALLBACKW: a null guid for the primary driver; false stops the walk.
using enum_callback = bool (*)(const guid* driver, const wchar_t* description, const wchar_t* module, void* context);

// One driver: the primary ("Primary Sound Driver", null guid), on both back-ends.
hresult direct_sound_enumerate(enum_callback callback, void* context);

// The primary device (a null guid only, any other k_dserr_nodriver). Under the
// real back-end, the SDL output when it opens, else the null device.
hresult direct_sound_create8(const guid* device, direct_sound8** out, void* outer);

}  // namespace dsound
