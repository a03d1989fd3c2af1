/*
 * Decodes Ogg Vorbis to 16-bit PCM by giving vorbisfile three callbacks over a stream whose bytes
 * are already in memory. The constructor opens the decoder and derives the format; after that,
 * length, seek, position and read go through the decoder, which calls back for compressed bytes.
 * m_position is the callbacks' byte offset in the compressed data, unrelated to the playing
 * position that position() reports. When the open fails, m_opened stays false and each of those
 * methods returns early without touching the decoder.
 */
#include "engine/audio/ogg_sound_source.h"

#include "engine/core/log_channels.h"
#include "engine/core/open_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace vask {

ogg_sound_source::ogg_sound_source(const std::wstring& name) : ogg_sound_source(name, open_stream(name)) {}

ogg_sound_source::ogg_sound_source(const std::wstring& name, read_stream_ptr stream) : m_stream(std::move(stream))
{
    if (!m_stream || !m_stream->is_open()) {
        log_record(log_sound()) << "Cannot read Ogg '" << name << "': not found\n";
        return;
    }
    // The object itself is the data source passed to the callbacks, so its address must stay the
    // same while the decoder is open.
    const ov_callbacks callbacks{&ogg_sound_source::read_callback, &ogg_sound_source::seek_callback, nullptr,
                                 &ogg_sound_source::tell_callback};
    const int result = ov_open_callbacks(this, &m_file, nullptr, 0, callbacks);
    if (result != 0) {
        log_record(log_sound()) << "Cannot read Ogg '" << name << "': not Ogg Vorbis (" << result << ")\n";
        return;
    }
    m_opened = true;
    const vorbis_info* info = ov_info(&m_file, -1);
    m_format.format_tag = mmio::k_wave_format_pcm;
    m_format.channels = info ? static_cast<std::uint16_t>(info->channels) : 0;
    m_format.samples_per_sec = info ? static_cast<std::uint32_t>(info->rate) : 0;
    // Two bytes per 16-bit sample: 44100 Hz in stereo gives 44100 x 2 x 2 = 176400.
    m_format.avg_bytes_per_sec = m_format.samples_per_sec * m_format.channels * 2;
    m_format.block_align = 16;
    m_format.bits_per_sample = 16;
    m_format.cb_size = 18;
}

ogg_sound_source::~ogg_sound_source()
{
    // Only a decoder that opened is cleared, and this happens in the body, before the stream
    // member is destroyed.
    if (m_opened)
        ov_clear(&m_file);
}

std::size_t ogg_sound_source::read_callback(void* out, std::size_t size, std::size_t count, void* self)
{
    auto* s = static_cast<ogg_sound_source*>(self);
    const std::span<const std::uint8_t> bytes = s->m_stream->data();
    // A seek may have left the position past the end: 100 bytes with position 120 would give -20,
    // so the remainder is held at 0 and the read copies nothing.
    const std::int64_t left = std::max<std::int64_t>(0, static_cast<std::int64_t>(bytes.size()) - s->m_position);
    if (size == 0)
        return 0;
    // The division tests whether size x count would wrap, which is why a zero size must return
    // first. An overflowing request is cut to 0x7FFFFFFF and then to what is left.
    const std::size_t wanted = count > std::numeric_limits<std::size_t>::max() / size ? 0x7FFFFFFF : size * count;
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(std::min<std::size_t>(wanted, 0x7FFFFFFF), left));
    if (n)
        std::memcpy(out, bytes.data() + s->m_position, n);
    s->m_position += static_cast<std::int64_t>(n);
    return n;
}

// Returns 0 on success. A refusal returns -1 and leaves m_position as it was. In a stream of 1000
// bytes, SEEK_END with -100 sets it to 900.
int ogg_sound_source::seek_callback(void* self, ogg_int64_t offset, int whence)
{
    auto* s = static_cast<ogg_sound_source*>(self);
    const auto size = static_cast<std::int64_t>(s->m_stream->size());
    std::int64_t target = 0;
    switch (whence) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = s->m_position + offset;
        break;
    case SEEK_END:
        target = size + offset;
        break;
    default:
        return -1;
    }
    // Past the end is allowed (reads then give nothing); before the start is not.
    if (target < 0)
        return -1;
    s->m_position = target;
    return 0;
}

long ogg_sound_source::tell_callback(void* self) { return static_cast<long>(static_cast<ogg_sound_source*>(self)->m_position); }

std::int32_t ogg_sound_source::length(int unit)
{
    if (!m_opened)
        return 0;
    if (unit == k_frames)
        return static_cast<std::int32_t>(std::clamp<ogg_int64_t>(ov_pcm_total(&m_file, -1), INT32_MIN, INT32_MAX));
    // Seconds become milliseconds as a double and are clamped before the cast, since converting a
    // double outside the int32 range is undefined.
    if (unit == k_milliseconds)
        return static_cast<std::int32_t>(std::clamp(ov_time_total(&m_file, -1) * 1000.0, -2147483648.0, 2147483647.0));
    return 0;
}

void ogg_sound_source::seek(std::int32_t position, int unit)
{
    if (!m_opened)
        return;
    if (unit == k_frames)
        ov_pcm_seek(&m_file, position);
    else if (unit == k_milliseconds)
        ov_time_seek(&m_file, position / 1000.0);
}

// An unopened source answers with the negative OV_EINVAL here, whereas length gives 0.
std::int32_t ogg_sound_source::position(int unit)
{
    if (unit == k_frames)
        return m_opened ? static_cast<std::int32_t>(ov_pcm_tell(&m_file)) : OV_EINVAL;
    if (unit == k_milliseconds)
        return m_opened ? static_cast<std::int32_t>(ov_time_tell(&m_file) * 1000.0) : OV_EINVAL;
    return 0;
}

std::int32_t ogg_sound_source::read(void* buffer, std::uint32_t bytes)
{
    if (!m_opened)
        return 0;
    auto* out = static_cast<char*>(buffer);
    std::uint32_t done = 0;
    // The cap lets both the int passed to ov_read and the signed result hold the count.
    const std::uint32_t wanted = std::min<std::uint32_t>(bytes, 0x7FFFFFFF);
    while (done < wanted) {
        int section = 0;
        // One ov_read may deliver far less than asked, so the loop continues until the buffer is
        // full. The end and a decoding error both stop it, and bytes decoded before an error are
        // still returned, so the result is never negative.
        const long n = ov_read(&m_file, out + done, static_cast<int>(wanted - done), 0, 2, 1, &section);
        if (n <= 0)
            break;
        done += static_cast<std::uint32_t>(n);
    }
    return static_cast<std::int32_t>(done);
}

}  // namespace vask
