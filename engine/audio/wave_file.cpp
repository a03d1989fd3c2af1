/*
 * Parses a WAVE file in two steps, the format first and the samples second, over a reader on the
 * stream's data. open runs read_header, which enters the RIFF chunk and fills m_format and
 * m_extra, then reset, which finds the sample chunk. reset and read share m_data_left, the count
 * of sample bytes not yet handed out. Both need the reader and m_riff that open sets up, so open
 * must succeed before either is called.
 */
#include "engine/audio/wave_file.h"

#include <algorithm>

namespace vask {

namespace {

constexpr mmio::fourcc k_wave = mmio::make_fourcc('W', 'A', 'V', 'E');
constexpr mmio::fourcc k_fmt = mmio::make_fourcc('f', 'm', 't', ' ');
constexpr mmio::fourcc k_data = mmio::make_fourcc('d', 'a', 't', 'a');

}  // namespace

bool wave_file::open(read_stream_ptr stream, std::string& error)
{
    m_stream = std::move(stream);
    if (!m_stream || !m_stream->is_open()) {
        error = "not found";
        return false;
    }
    m_reader.emplace(m_stream->data());
    if (!read_header(error))
        return false;
    // The first positioning uses the same path as every later rewind, so a file without samples is
    // refused here.
    if (!reset()) {
        error = "no data chunk";
        return false;
    }
    m_data_size = m_data.size;
    m_data_left = m_data.size;
    return true;
}

bool wave_file::read_header(std::string& error)
{
    // The reason is stored before each step, so a plain return false carries it. The text stays
    // behind on success too, so only the return value tells the outcome.
    error = "not a RIFF WAVE file";
    if (m_reader->descend(m_riff, nullptr, 0) != mmio::k_mmsyserr_noerror || m_riff.id != mmio::k_fourcc_riff ||
        m_riff.type != k_wave)
        return false;
    error = "no format chunk of 16 bytes";
    mmio::chunk_info fmt;
    fmt.id = k_fmt;
    if (m_reader->descend(fmt, &m_riff, mmio::k_mmio_findchunk) != mmio::k_mmsyserr_noerror || fmt.size < 16)
        return false;
    std::uint8_t pcm[16];
    if (m_reader->read(pcm, sizeof pcm) != 16)
        return false;
    // The fields are little-endian and are put together byte by byte: 0x44 0xAC gives 0xAC44, or
    // 44100.
    const auto u16 = [&](int at) { return static_cast<std::uint16_t>(pcm[at] | (pcm[at + 1] << 8)); };
    const auto u32 = [&](int at) { return static_cast<std::uint32_t>(u16(at)) | (static_cast<std::uint32_t>(u16(at + 2)) << 16); };
    m_format.format_tag = u16(0);
    m_format.channels = u16(2);
    m_format.samples_per_sec = u32(4);
    m_format.avg_bytes_per_sec = u32(8);
    m_format.block_align = u16(12);
    m_format.bits_per_sample = u16(14);
    m_format.cb_size = 0;
    m_extra.clear();
    // A 16-byte PCM chunk has no count of extra bytes, so reading one here would run into the next
    // chunk.
    if (m_format.format_tag != mmio::k_wave_format_pcm) {
        error = "format chunk cut short";
        std::uint16_t extra = 0;
        if (m_reader->read(&extra, sizeof extra) != 2)
            return false;
        // The count has 16 bits, so a damaged file can ask for 65535 bytes at most.
        m_extra.resize(extra);
        if (m_reader->read(m_extra.data(), extra) != extra)
            return false;
        m_format.cb_size = extra;
    }
    m_reader->ascend(fmt);
    return true;
}

bool wave_file::reset()
{
    // The 4 skips the form type, so the search starts at the first chunk inside RIFF. It therefore
    // finds the samples wherever they stand relative to the format chunk.
    if (m_reader->seek(std::int64_t{m_riff.data_offset} + 4, mmio::k_seek_set) < 0)
        return false;
    // The id is the search key for descend and must be set before the call.
    m_data.id = k_data;
    if (m_reader->descend(m_data, &m_riff, mmio::k_mmio_findchunk) != mmio::k_mmsyserr_noerror)
        return false;
    m_data_left = m_data.size;
    return true;
}

std::int32_t wave_file::read(void* out, std::uint32_t bytes)
{
    // The last limit keeps the count within the signed result, whose negative values mean failure.
    // With 40 bytes left, a request for 100 gives 40 and the next one 0.
    const std::uint32_t n = std::min({bytes, m_data_left, std::uint32_t{0x7FFFFFFF}});
    if (m_reader->read(out, n) < 0)
        return -1;
    // Reached only when the reader reports no failure, so a failed read leaves the remaining count
    // as it was.
    m_data_left -= n;
    return static_cast<std::int32_t>(n);
}

}  // namespace vask
