/*
 * Encodes interleaved samples into a complete one-stream Ogg file in memory. Samples enter the
 * analysis in chunks, come out as blocks, then as packets, and the Ogg stream gathers these into
 * pages that are appended to the result. The page flagged as end of stream ends the loop.
 */
#pragma once

// Ogg Vorbis bytes of 16-bit samples, encoded with libvorbisenc (tests only).

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quillent_test {

// The page only points into the stream's own buffers, which later calls reuse, so its bytes are
// copied at once.
inline void append_page(std::vector<std::uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Samples that do not fill a last frame are dropped: 7 samples in stereo make 3 frames.
inline std::vector<std::uint8_t> make_ogg(int channels, long rate, const std::vector<std::int16_t>& samples,
                                          float quality = 0.4f)
{
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, channels, rate, quality);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    std::vector<std::uint8_t> out;
    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    ogg_page page;
    // Flushing, unlike pageout, emits part-filled pages, so the audio starts on a fresh page as
    // Vorbis in Ogg requires.
    while (ogg_stream_flush(&stream, &page))
        append_page(out, page);

    const long frames = static_cast<long>(samples.size()) / channels;
    long done = 0;
    bool end = false;
    while (!end) {
        // 2500 frames go in as 1024, 1024 and 452; the next n is 0 and ends the input, as it does
        // at once for no samples.
        const long n = std::min<long>(1024, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        } else {
            // Writing zero frames marks the end of input; without it no packet would carry the
            // end-of-stream flag and the loop would not finish.
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) {
                    append_page(out, page);
                    if (ogg_page_eos(&page))
                        end = true;
                }
            }
        }
    }
    // The info goes last, since the analysis state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace quillent_test
