/*
 * Copies a whole source into one DirectSound buffer and plays it from there. fill has to come
 * first: it makes the buffer, and without one the playback and volume calls do nothing. play
 * restores a lost buffer and resets the volume before starting, while stop rewinds for the next
 * play. Volumes are combined with the device's sound attenuation on the way to the buffer.
 */
#include "engine/audio/static_sound.h"

#include "engine/core/log_channels.h"
#include "platform/win32/system.h"

#include <cstring>

namespace vask {

static_sound::static_sound(sound_device* device, std::unique_ptr<sound_source> source)
    : m_device(device), m_source(std::move(source))
{
}

static_sound::~static_sound() { release_buffer(); }

void static_sound::release_buffer()
{
    if (m_buffer)
        m_buffer->release();
    // Null is the class's mark for having no buffer, and it makes a second release harmless.
    m_buffer = nullptr;
}

void static_sound::play()
{
    if (!m_buffer)
        return;
    restore();
    // Drops any volume set before play: with the device at -2000 the buffer starts at -2000.
    set_volume(0);
    if (win32::failed(m_buffer->play(0, 0, 0)))
        log_record(log_debug()) << "static_sound::play: Failed\n";
}

void static_sound::stop()
{
    if (!m_buffer)
        return;
    m_buffer->stop();
    // DirectSound's Stop leaves the cursor where it was, so without this the next play would
    // resume in the middle.
    m_buffer->set_current_position(0);
}

void static_sound::set_volume(std::int32_t attenuation)
{
    if (m_buffer)
        m_buffer->set_volume(summed_attenuation(attenuation, m_device->m_sound_attenuation));
}

// The value read back includes the device's part: with the device at -2000, set_volume(-500) reads
// as -2500.
std::int32_t static_sound::get_volume() const
{
    std::int32_t volume = 0;
    if (m_buffer)
        m_buffer->get_volume(&volume);
    return volume;
}

void static_sound::fill()
{
    const mmio::wave_format_ex* format = m_source->format();
    if (m_buffer) {
        mmio::wave_format_ex current;
        m_buffer->get_format(&current, 18, nullptr);
        // These three fields fix the layout of PCM data, so a difference in one means a new
        // buffer. A source without a format also loses the old buffer.
        if (!format || current.bits_per_sample != format->bits_per_sample || current.channels != format->channels ||
            current.samples_per_sec != format->samples_per_sec)
            release_buffer();
    }
    if (m_buffer || !format)
        return;
    const std::int64_t frames = m_source->length(sound_source::k_frames);
    // One second of 16-bit stereo at 44100 Hz is 44100 x 2 x 2 = 176400 bytes. The 64-bit product
    // keeps a long source from wrapping past the size check.
    const std::int64_t bytes = frames * (format->bits_per_sample / 8) * format->channels;
    if (bytes <= 0 || bytes > dsound::k_dsbsize_max) {
        log_record(log_sound()) << "static_sound: no buffer for " << bytes << " bytes\n";
        return;
    }
    m_buffer = create_sound_buffer(format->channels, format->samples_per_sec, k_creation_flags,
                                   static_cast<std::uint32_t>(bytes), format->bits_per_sample,
                                   m_device->direct_sound());
    if (!m_buffer) {
        log_record(log_sound()) << "static_sound: the device refused a buffer of " << bytes << " bytes, "
                                << format->channels << " channels, " << format->samples_per_sec << " Hz, "
                                << format->bits_per_sample << " bits\n";
        return;
    }
    void* region = nullptr;
    std::uint32_t size = 0;
    // Locking the entire buffer gives a single region from offset 0, so no second region is
    // requested.
    if (win32::failed(m_buffer->lock(0, 0, &region, &size, nullptr, nullptr, dsound::k_dsblock_entirebuffer))) {
        log_record(log_sound()) << "static_sound: cannot lock its buffer\n";
        return;
    }
    std::int32_t got = m_source->read(region, size);
    // A read error counts as nothing read, which leaves the whole buffer silent.
    if (got < 0)
        got = 0;
    std::memset(static_cast<std::uint8_t*>(region) + got, silence_byte(*format), size - static_cast<std::uint32_t>(got));
    m_buffer->unlock(region, static_cast<std::uint32_t>(got), nullptr, 0);
}

void static_sound::restore()
{
    std::uint32_t status = 0;
    if (!m_buffer || win32::failed(m_buffer->get_status(&status)) || !(status & dsound::k_dsbstatus_bufferlost))
        return;
    log_record(log_sound()) << "Buffer lost, restoring\n";
    // A result other than buffer-lost ends the loop, even if it is another error. The sleeps add
    // up to 50 ms at most.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (m_buffer->restore() == dsound::k_dserr_bufferlost)
            win32::sleep(10);
        if (m_buffer->restore() != dsound::k_dserr_bufferlost)
            break;
    }
}

}  // namespace vask
