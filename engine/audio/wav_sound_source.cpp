/*
 * Plays the samples of a WAV file through the sound_source interface, putting off all file work
 * until something first needs it. length, format and read each go through open_once, which opens
 * the stream, hands it to the wave_file and accepts the format or leaves the source silent. From
 * then on m_open decides every answer: without it there is no format, length 0 and no bytes. The
 * stream passes from m_stream into m_file, so a source has a single attempt at opening.
 */
#include "engine/audio/wav_sound_source.h"

#include "engine/core/log_channels.h"
#include "engine/core/open_stream.h"

#include <cstring>
#include <stdexcept>

namespace vask {

namespace {

// The PCM sub-format of the extensible format, {00000001-0000-0010-8000-00AA00389B71}.
constexpr std::uint8_t k_pcm_subformat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                              0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool plays_as_pcm(const wave_file& file)
{
    const mmio::wave_format_ex& f = file.format();
    bool pcm = f.format_tag == mmio::k_wave_format_pcm;
    if (f.format_tag == mmio::k_wave_format_extensible) {
        // Valid bits (2), channel mask (4), then the sub-format.
        const auto& extra = file.extra_format_bytes();
        // The sub-format starts at byte 2 + 4 = 6 and is 16 bytes long, so 22 bytes must be
        // present before the comparison may read them.
        pcm = extra.size() >= 22 && std::memcmp(extra.data() + 6, k_pcm_subformat, 16) == 0;
    }
    return pcm && (f.bits_per_sample == 8 || f.bits_per_sample == 16) && f.channels >= 1;
}

}  // namespace

wav_sound_source::wav_sound_source(std::wstring name) : m_name(std::move(name)) {}

wav_sound_source::wav_sound_source(std::wstring name, read_stream_ptr stream)
    : m_name(std::move(name)), m_stream(std::move(stream))
{
}

void wav_sound_source::open_once()
{
    if (m_tried)
        return;
    // Set before the attempt, so a missing or refused file is logged once and not tried again on
    // every call.
    m_tried = true;
    if (!m_stream)
        m_stream = open_stream(m_name);
    std::string error;
    if (!m_file.open(std::move(m_stream), error)) {
        log_record(log_sound()) << "Cannot read WAV '" << m_name << "': " << error << '\n';
        return;
    }
    if (!plays_as_pcm(m_file)) {
        log_record(log_sound()) << "Cannot play WAV '" << m_name << "': format " << m_file.format().format_tag << ", "
                                << m_file.format().bits_per_sample << " bits, " << m_file.format().channels
                                << " channels is not 8- or 16-bit PCM\n";
        return;
    }
    // A copy is presented as plain PCM, so users of an extensible file see tag 1 and no extra
    // bytes, while m_file keeps the format as it was read.
    m_format = m_file.format();
    m_format.format_tag = mmio::k_wave_format_pcm;
    m_format.cb_size = 0;
    m_open = true;
}

std::int32_t wav_sound_source::length(int unit)
{
    open_once();
    if (!m_open || unit != k_frames)
        return 0;
    // plays_as_pcm has ruled out both zero divisors. For 16-bit stereo, 176400 bytes / 2 / 2 gives
    // 44100 frames.
    return static_cast<std::int32_t>(m_file.data_size() / (m_format.bits_per_sample / 8) / m_format.channels);
}

const mmio::wave_format_ex* wav_sound_source::format()
{
    open_once();
    return m_open ? &m_format : nullptr;
}

void wav_sound_source::seek(std::int32_t position, int)
{
    if (position != 0)
        throw std::logic_error("Unable to seek to arbitraty position. Only start of stream is supported");
    // Before the first open there is nothing to rewind, as opening leaves the file at the start of
    // its samples.
    if (m_open)
        m_file.reset();
}

std::int32_t wav_sound_source::read(void* buffer, std::uint32_t bytes)
{
    open_once();
    if (!m_open)
        return 0;
    const std::int32_t n = m_file.read(buffer, bytes);
    // The failure is passed on each time but logged only once for the life of the source, even
    // after a seek to the start.
    if (n < 0 && !m_read_failed) {
        m_read_failed = true;
        log_record(log_sound()) << "WAV '" << m_name << "' ends before its data\n";
    }
    return n;
}

}  // namespace vask
