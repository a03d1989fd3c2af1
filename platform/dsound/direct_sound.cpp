/*
 * Implements the DirectSound device and its buffers on top of the software mixer. The device and
 * its buffers share one device_core, which owns the mixer and either an SDL output or, without
 * one, a clock that stands in for it. Each buffer owns a voice: the buffer's methods write the
 * voice's atomics and bytes, and the mixer reads them. On the null device nothing moves by itself,
 * so methods that read or change playback first call advance(), which runs the mixer up to the
 * present.
 */
#include "platform/dsound/detail/direct_sound.h"

#include "platform/win32/backend.h"
#include "platform/win32/system.h"

#include <cstring>

namespace dsound {

bool operator==(const guid& a, const guid& b)
{
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

namespace detail {

namespace {

std::atomic<int> g_buffer_failures{0};
std::atomic<int> g_live_buffers{0};

}  // namespace

// Takes one scripted failure if any is left. The exchange lowers the count only from the positive
// value just seen, so two threads racing for a count of 1 cannot both fail or push it below zero;
// a lost race reloads left and tests it again.
bool take_buffer_failure()
{
    int left = g_buffer_failures.load();
    while (left > 0) {
        if (g_buffer_failures.compare_exchange_weak(left, left - 1))
            return true;
    }
    return false;
}

void script_buffer_failures(int count) { g_buffer_failures.store(count); }
int live_buffers() { return g_live_buffers.load(); }
void count_buffer(int delta) { g_live_buffers.fetch_add(delta); }

device_core::device_core(bool try_output)
{
    // A result of 0 leaves m_output at 0, which is what makes this a null device, even when the
    // real back-end was asked for.
    if (try_output)
        m_output = open_sdl_output(m_mixer);
    m_clock_start = win32::query_performance_counter();
}

device_core::~device_core()
{
    // The output calls into m_mixer, so it has to be closed here, before the members are
    // destroyed.
    if (m_output)
        close_sdl_output(m_output);
}

std::uint64_t device_core::frames_now() const
{
    const std::int64_t now = win32::query_performance_counter();
    const std::int64_t frequency = win32::query_performance_frequency();
    if (now <= m_clock_start)
        return 0;
    // Counted from the start rather than from the last call, so rounding errors do not add up. The
    // product is formed in 128 bits because ticks times rate could overflow 64. At 10,000,000
    // ticks a second, 5,000,000 ticks at a rate of 44100 give 22050 frames.
    return static_cast<std::uint64_t>(static_cast<__int128>(now - m_clock_start) * m_mixer.rate() / frequency);
}

void device_core::advance()
{
    if (!is_null())
        return;
    std::lock_guard lock(m_clock_mutex);
    const std::uint64_t now = frames_now();
    // A test clock put back does not run the buffers backwards.
    if (now > m_frames_done) {
        std::uint64_t left = now - m_frames_done;
        while (left > 0) {
            // mix() takes a 32-bit frame count, so a very long gap is worked off in several
            // pieces.
            const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, 0x7FFFFFFF));
            m_mixer.mix(nullptr, n);
            left -= n;
        }
    }
    // Also taken over when the clock went back, so playback resumes from the new time at once. If
    // 44100 frames were done and the clock now says 22050, nothing is mixed; at 23050 the next
    // call mixes 1000.
    m_frames_done = now;
}

void device_core::render(std::int16_t* out, std::uint32_t frames)
{
    advance();
    // Locked again only after advance() has returned, since it takes the same non-recursive mutex.
    std::lock_guard lock(m_clock_mutex);
    m_mixer.mix(out, frames);
}

sound_buffer::sound_buffer(std::shared_ptr<device_core> core, std::unique_ptr<voice> v)
    : m_core(std::move(core)), m_voice(std::move(v))
{
    count_buffer(1);
}

sound_buffer::~sound_buffer()
{
    // The voice must leave the mixer before m_voice frees it. The buffer's share in m_core
    // guarantees that the mixer still exists, even if the device itself was released earlier.
    m_core->mixer().remove(m_voice.get());
    count_buffer(-1);
}

std::uint32_t sound_buffer::release()
{
    // Kept in a local because the members are gone once the object has deleted itself.
    const std::uint32_t left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

hresult sound_buffer::query_interface(const guid& interface_id, void** out)
{
    if (!out)
        return k_dserr_invalidparam;
    // The casts come before the conversion to void*, so the caller gets the address of the very
    // interface it asked for.
    if (interface_id == k_iid_idirect_sound_buffer8) {
        *out = static_cast<direct_sound_buffer8*>(this);
    } else if (interface_id == k_iid_idirect_sound_buffer) {
        *out = static_cast<direct_sound_buffer*>(this);
    } else {
        *out = nullptr;
        return k_dserr_nointerface;
    }
    add_ref();
    return k_ds_ok;
}

// Turns the 32.32 fixed-point position into a byte offset: the upper half is the whole frame, and
// the remainder brings it back into the buffer. In a buffer of 1000 frames of 4 bytes, frame 1100
// becomes frame 100, offset 400. The divisor is not zero because create_sound_buffer insists on
// room for at least one frame.
std::uint32_t sound_buffer::play_cursor() const
{
    const auto frame = static_cast<std::uint32_t>(m_voice->m_position.load() >> 32);
    return (frame % m_voice->m_frames) * m_voice->m_block_align;
}

hresult sound_buffer::get_current_position(std::uint32_t* play, std::uint32_t* write)
{
    m_core->advance();
    // Both cursors are given the same value; no distance is kept between playing and writing.
    const std::uint32_t cursor = play_cursor();
    if (play)
        *play = cursor;
    if (write)
        *write = cursor;
    return k_ds_ok;
}

hresult sound_buffer::get_format(wave_format_ex* format, std::uint32_t size, std::uint32_t* written)
{
    constexpr std::uint32_t k_size = 18;
    // A null format is a query for the size: the caller learns the 18 bytes here and calls again
    // with room for them.
    if (!format) {
        if (!written)
            return k_dserr_invalidparam;
        *written = k_size;
        return k_ds_ok;
    }
    if (size < k_size)
        return k_dserr_invalidparam;
    *format = {mmio::k_wave_format_pcm, m_voice->m_channels, m_voice->m_rate, m_voice->m_rate * m_voice->m_block_align,
               static_cast<std::uint16_t>(m_voice->m_block_align), m_voice->m_bits, 0};
    if (written)
        *written = k_size;
    return k_ds_ok;
}

hresult sound_buffer::get_volume(std::int32_t* volume)
{
    if (!volume)
        return k_dserr_invalidparam;
    *volume = m_volume.load();
    return k_ds_ok;
}

hresult sound_buffer::get_status(std::uint32_t* status)
{
    if (!status)
        return k_dserr_invalidparam;
    m_core->advance();
    const std::uint32_t state = m_voice->m_state.load();
    *status = 0;
    if (state & voice::k_playing)
        *status |= k_dsbstatus_playing | ((state & voice::k_looping) ? k_dsbstatus_looping : 0);
    if (m_lost.load())
        *status |= k_dsbstatus_bufferlost;
    return k_ds_ok;
}

hresult sound_buffer::lock(std::uint32_t offset, std::uint32_t bytes, void** region1, std::uint32_t* bytes1,
                           void** region2, std::uint32_t* bytes2, std::uint32_t flags)
{
    if (!region1 || !bytes1)
        return k_dserr_invalidparam;
    *region1 = nullptr;
    *bytes1 = 0;
    if (region2)
        *region2 = nullptr;
    if (bytes2)
        *bytes2 = 0;
    if (m_lost.load())
        return k_dserr_bufferlost;
    int failures = m_lock_failures.load();
    // A scripted failure is used up by one call; a failed exchange reloads the count and tries
    // again.
    while (failures > 0) {
        if (m_lock_failures.compare_exchange_weak(failures, failures - 1))
            return k_dserr_invalidcall;
    }
    const std::uint32_t size = m_voice->m_size;
    std::uint8_t* base = m_voice->m_bytes.get();
    // The whole buffer was asked for, so offset and bytes are ignored and may hold anything.
    if (flags & k_dsblock_entirebuffer) {
        *region1 = base;
        *bytes1 = size;
        return k_ds_ok;
    }
    if (flags & k_dsblock_fromwritecursor) {
        m_core->advance();
        offset = play_cursor();
    }
    if (bytes == 0 || bytes > size || offset >= size)
        return k_dserr_invalidparam;
    // A range that runs past the end continues at the start. With a size of 1000, offset 900 and
    // 300 bytes, region1 gets 100 bytes at 900 and region2 gets 200 bytes at 0. A caller that
    // passes no second region is refused rather than given a shortened range.
    const std::uint32_t first = std::min(bytes, size - offset);
    if (first < bytes && (!region2 || !bytes2))
        return k_dserr_invalidparam;
    *region1 = base + offset;
    *bytes1 = first;
    if (first < bytes) {
        *region2 = base;
        *bytes2 = bytes - first;
    }
    return k_ds_ok;
}

hresult sound_buffer::play(std::uint32_t, std::uint32_t, std::uint32_t flags)
{
    if (m_lost.load())
        return k_dserr_bufferlost;
    // Must come before the state changes, or the null device would charge the time before this
    // call to the new state: a buffer started after a second of silence would jump ahead by a
    // second. The position is left as it is, so play() after stop() resumes.
    m_core->advance();
    m_voice->m_state.store(voice::k_playing | ((flags & k_dsbplay_looping) ? voice::k_looping : 0));
    return k_ds_ok;
}

hresult sound_buffer::set_current_position(std::uint32_t offset)
{
    if (offset >= m_voice->m_size)
        return k_dserr_invalidparam;
    m_core->advance();
    // Rounds down to a whole frame and stays within the last one. A 10-byte buffer of 4-byte
    // frames holds 2 frames, so offset 9 gives 9 / 4 = 2, which is cut to frame 1.
    const std::uint32_t frame = std::min(offset / m_voice->m_block_align, m_voice->m_frames - 1);
    m_voice->m_position.store(std::uint64_t{frame} << 32);
    return k_ds_ok;
}

hresult sound_buffer::set_volume(std::int32_t volume)
{
    if (volume < k_dsbvolume_min || volume > k_dsbvolume_max)
        return k_dserr_invalidparam;
    // The integer is kept beside the gain so that get_volume returns exactly what was set, not a
    // value worked back from a float.
    m_volume.store(volume);
    m_voice->m_gain.store(gain_of_volume(volume));
    return k_ds_ok;
}

hresult sound_buffer::stop()
{
    // Counts the time played up to this moment before the voice is halted; the position stays for
    // a later play().
    m_core->advance();
    m_voice->m_state.store(0);
    return k_ds_ok;
}

hresult sound_buffer::unlock(void* region1, std::uint32_t bytes1, void* region2, std::uint32_t bytes2)
{
    const auto* base = m_voice->m_bytes.get();
    const auto inside = [&](const void* p, std::uint32_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        // Testing n against the size first keeps m_size - n from wrapping below zero. A null
        // pointer passes, which is how an unused region2 is accepted; region1 is tested for null
        // separately. There is nothing to copy back, as lock() hands out the voice's own memory.
        return !p || (b >= base && n <= m_voice->m_size && static_cast<std::uint32_t>(b - base) <= m_voice->m_size - n);
    };
    if (!region1 || !inside(region1, bytes1) || !inside(region2, bytes2))
        return k_dserr_invalidparam;
    return k_ds_ok;
}

hresult sound_buffer::restore()
{
    // Counted even when the call goes on to fail, so a test can see the retries.
    ++m_restore_calls;
    int failures = m_restore_failures.load();
    while (failures > 0) {
        if (m_restore_failures.compare_exchange_weak(failures, failures - 1))
            return k_dserr_bufferlost;
    }
    m_lost.store(false);
    return k_ds_ok;
}

namespace {

class direct_sound final : public direct_sound8 {
public:
    explicit direct_sound(bool try_output) : m_core(std::make_shared<device_core>(try_output)) {}

    std::uint32_t add_ref() override { return ++m_references; }
    std::uint32_t release() override
    {
        const std::uint32_t left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    hresult create_sound_buffer(const ds_buffer_desc* desc, direct_sound_buffer** out, void* outer) override
    {
        if (!out)
            return k_dserr_invalidparam;
        *out = nullptr;
        if (!desc || outer || (desc->size != 36 && desc->size != sizeof(ds_buffer_desc)))
            return k_dserr_invalidparam;
        if ((desc->flags & ~k_dsbcaps_ctrlvolume) != 0 || !desc->format || desc->buffer_bytes == 0)
            return k_dserr_invalidparam;
        const wave_format_ex& f = *desc->format;
        // Only 8-bit or 16-bit PCM in mono or stereo passes. The block_align test ties it to the
        // other fields (2 channels of 16 bits need 4), which also rules out a zero divisor later.
        if (f.format_tag != mmio::k_wave_format_pcm || f.channels < 1 || f.channels > 2 ||
            (f.bits_per_sample != 8 && f.bits_per_sample != 16) || f.samples_per_sec < k_dsbfrequency_min ||
            f.samples_per_sec > k_dsbfrequency_max || f.block_align != f.channels * f.bits_per_sample / 8)
            return k_dserr_badformat;
        if (desc->buffer_bytes < f.block_align || desc->buffer_bytes > k_dsbsize_max)
            return k_dserr_invalidparam;
        // Real devices are tested first and left out, so they do not use up a scripted failure.
        if (m_core->is_null() && take_buffer_failure())
            return k_dserr_outofmemory;
        auto v = std::make_unique<voice>(f.channels, f.bits_per_sample, f.samples_per_sec, desc->buffer_bytes);
        // Ownership moves into the buffer on the next line, but the mixer still needs the address.
        voice* raw = v.get();
        auto* buffer = new sound_buffer(m_core, std::move(v));
        if (!m_core->mixer().add(raw)) {
            // Drops the sole reference and so destroys the buffer and its voice. The destructor
            // calls the mixer's remove() here too, for a voice that add() has turned down.
            buffer->release();
            return k_dserr_outofmemory;
        }
        *out = buffer;
        return k_ds_ok;
    }

    hresult get_caps(ds_caps* caps) override
    {
        if (!caps || caps->size != sizeof(ds_caps))
            return k_dserr_invalidparam;
        *caps = ds_caps{};
        return k_ds_ok;
    }

    hresult set_cooperative_level(win32::hwnd, std::uint32_t level) override
    {
        if (level < k_dsscl_normal || level > k_dsscl_writeprimary)
            return k_dserr_invalidparam;
        m_level = level;
        return k_ds_ok;
    }

    hresult set_speaker_config(std::uint32_t config) override
    {
        m_speaker_config = config;
        return k_ds_ok;
    }

    hresult get_speaker_config(std::uint32_t* config) override
    {
        if (!config)
            return k_dserr_invalidparam;
        *config = m_speaker_config;
        return k_ds_ok;
    }

    bool is_null_device() const override { return m_core->is_null(); }

    device_core& core() { return *m_core; }

private:
    ~direct_sound() override = default;

    std::shared_ptr<device_core> m_core;
    std::atomic<std::uint32_t> m_references{1};
    std::uint32_t m_level = 0;
    std::uint32_t m_speaker_config = 0;
};

}  // namespace

device_core* core_of(direct_sound8* device)
{
    // The cast is unchecked: device must come from direct_sound_create8, as another implementation
    // of the interface would be misread.
    return device ? &static_cast<direct_sound*>(device)->core() : nullptr;
}

}  // namespace detail

hresult direct_sound_enumerate(enum_callback callback, void* context)
{
    if (!callback)
        return k_dserr_invalidparam;
    // The one entry has a null GUID, matching direct_sound_create8, which accepts no other device.
    callback(nullptr, L"Primary Sound Driver", L"", context);
    return k_ds_ok;
}

hresult direct_sound_create8(const guid* device, direct_sound8** out, void* outer)
{
    if (!out)
        return k_dserr_invalidparam;
    *out = nullptr;
    if (outer)
        return k_dserr_invalidparam;
    if (device)
        return k_dserr_nodriver;
    *out = new detail::direct_sound(win32::current_backend() == win32::backend::k_real);
    return k_ds_ok;
}

}  // namespace dsound
