/*
 * Encodes interleaved float samples to Ogg Vorbis in memory, then writes the result to disk in one
 * go. Samples pass from the analysis state to blocks, from blocks to packets and from packets to
 * pages, whose bytes gather in one string. The encoder must be started successfully before samples
 * are written, and a final write of zero frames has to follow the last samples.
 */
#include "tools/sound_synth/vorbis_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

// The encoder's state, cleared in the reverse order of its set-up.
class vorbis_encoder {
public:
    vorbis_encoder()
    {
        vorbis_info_init(&m_info);
        vorbis_comment_init(&m_comment);
    }
    ~vorbis_encoder()
    {
        // Each flag records a set-up step that succeeded, so an encoder whose start failed halfway
        // clears only what was initialised.
        if (m_stream_ready)
            ogg_stream_clear(&m_stream);
        if (m_block_ready)
            vorbis_block_clear(&m_block);
        if (m_dsp_ready)
            vorbis_dsp_clear(&m_dsp);
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
    }
    vorbis_encoder(const vorbis_encoder&) = delete;
    vorbis_encoder& operator=(const vorbis_encoder&) = delete;

    bool start(int channels, int rate, float quality)
    {
        vorbis_comment_add_tag(&m_comment, "ENCODER", "quillent sound_synth");
        if (vorbis_encode_init_vbr(&m_info, channels, rate, quality) != 0)
            return false;
        m_dsp_ready = vorbis_analysis_init(&m_dsp, &m_info) == 0;
        if (!m_dsp_ready)
            return false;
        m_block_ready = vorbis_block_init(&m_dsp, &m_block) == 0;
        // The stream is set up only if the block was, so the single check below covers both
        // failures.
        m_stream_ready = m_block_ready && ogg_stream_init(&m_stream, 0x51554c4c) == 0;
        if (!m_stream_ready)
            return false;
        ogg_packet header, comments, codebooks;
        vorbis_analysis_headerout(&m_dsp, &m_comment, &header, &comments, &codebooks);
        ogg_stream_packetin(&m_stream, &header);
        ogg_stream_packetin(&m_stream, &comments);
        ogg_stream_packetin(&m_stream, &codebooks);
        ogg_page page;
        // Flushing forces out pages that are not yet full, so the three headers are complete and
        // the audio begins on a fresh page, as Ogg Vorbis requires.
        while (ogg_stream_flush(&m_stream, &page) != 0)
            put(page);
        return true;
    }

    // Hands over frames [from, from + count) of the interleaved samples; count 0 ends
    // the stream.
    void write(const std::vector<float>& samples, int channels, std::size_t from, std::size_t count)
    {
        if (count > 0) {
            float** planes = vorbis_analysis_buffer(&m_dsp, int(count));
            for (std::size_t i = 0; i < count; ++i) {
                // libvorbis wants one plane per channel: in stereo, frame 3 of channel 1 comes
                // from samples[7].
                for (int c = 0; c < channels; ++c)
                    planes[c][i] = samples[(from + i) * std::size_t(channels) + std::size_t(c)];
            }
        }
        // A count of zero marks the end of input, which lets the loop below draw out the remaining
        // blocks.
        vorbis_analysis_wrote(&m_dsp, int(count));
        // One write may complete no block or several, so each stage is drained before more samples
        // go in.
        while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
            // No packet is taken here, because the block goes through the bitrate manager and its
            // packets come from the flush call.
            vorbis_analysis(&m_block, nullptr);
            vorbis_bitrate_addblock(&m_block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&m_dsp, &packet) == 1) {
                ogg_stream_packetin(&m_stream, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&m_stream, &page) != 0)
                    put(page);
            }
        }
    }

    const std::string& bytes() const { return m_bytes; }

private:
    void put(const ogg_page& page)
    {
        m_bytes.append(reinterpret_cast<const char*>(page.header), std::size_t(page.header_len));
        m_bytes.append(reinterpret_cast<const char*>(page.body), std::size_t(page.body_len));
    }

    vorbis_info m_info{};
    vorbis_comment m_comment{};
    vorbis_dsp_state m_dsp{};
    vorbis_block m_block{};
    ogg_stream_state m_stream{};
    bool m_dsp_ready = false;
    bool m_block_ready = false;
    bool m_stream_ready = false;
    std::string m_bytes;
};

}  // namespace

bool write_vorbis_file(const std::filesystem::path& path, const std::vector<float>& samples, int channels, int rate,
                       float quality)
{
    vorbis_encoder encoder;
    if (!encoder.start(channels, rate, quality))
        return false;
    // Counts whole frames, so channels must not be zero. 10000 stereo floats make 5000 frames,
    // sent as 4096 and then 904.
    const std::size_t total = samples.size() / std::size_t(channels);
    constexpr std::size_t k_chunk = 4096;
    for (std::size_t at = 0; at < total; at += k_chunk)
        encoder.write(samples, channels, at, std::min(k_chunk, total - at));
    encoder.write(samples, channels, total, 0);
    std::ofstream file(path, std::ios::binary);
    file.write(encoder.bytes().data(), std::streamsize(encoder.bytes().size()));
    return bool(file.flush());
}
