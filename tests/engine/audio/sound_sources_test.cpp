/*
 * Feeds well-formed, unusual and damaged files to the sound sources and checks what they report.
 * Small helpers build WAV files chunk by chunk, and the fixture's file map serves them by name. A
 * source that can't use its file still exists: it has no format, a length of 0 and reads of 0
 * bytes, and it logs one line. Sources that do open are checked for format, length, byte counts
 * and rewinding.
 */
#include "audio_fixture.h"

#include "engine/audio/ogg_sound_source.h"
#include "engine/audio/silent_sound_source.h"
#include "engine/audio/wav_sound_source.h"
#include "engine/audio/wave_file.h"
#include "engine/core/string_convert.h"
#include "tests/support/ogg_encoder.h"
#include "tests/support/tone_files.h"

#include <stdexcept>

namespace {

using namespace quillent_test;
using bytes = std::vector<std::uint8_t>;

class sound_sources : public audio_fixture {};

// Lays the chunks one after another in the order given, so a test can put extra chunks before or
// after the data.
bytes chunks(std::initializer_list<std::pair<const char*, bytes>> list)
{
    bytes b;
    for (const auto& [id, data] : list)
        put_chunk(b, id, data);
    return b;
}

// Builds a format whose real encoding is in the subformat, not in the tag. The 22 extra bytes are
// 2 for the valid bits, 4 for the channel mask and 16 for the subformat. Only the subformat's
// first byte varies: with 1 the file plays, with 3 (float) it is refused.
bytes extensible(const std::uint8_t first_subformat_byte)
{
    bytes f = pcm_format(0xFFFE, 2, 44100, 16);
    put_u16(f, 22);
    put_u16(f, 16);  // valid bits
    put_u32(f, 3);   // channel mask
    const std::uint8_t sub[16] = {first_subformat_byte, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    f.insert(f.end(), sub, sub + 16);
    return f;
}

TEST_F(sound_sources, wav_plays_only_pcm_it_can_read)
{
    const bytes four = {1, 2, 3, 4};
    struct wav_case {
        std::string what;
        bytes file;
        bool plays;
        std::int32_t frames;
    };
    bytes cut = make_wav(1, 44100, {1, 2, 3});
    // A plain WAV header takes 44 bytes, so 30 end before the data chunk begins.
    cut.resize(30);
    bytes huge_extra = pcm_format(2, 1, 8000, 4);
    // States 65,535 extra format bytes with none behind them, so a reader that believed the number
    // would run past the chunk.
    put_u16(huge_extra, 0xFFFF);
    // The frame count is the data size divided by the bytes in a frame. The same 4 bytes are 2
    // frames in 16-bit mono or 8-bit stereo, but 1 in 16-bit stereo. The 1-byte chunk checks
    // padding: RIFF chunks start at even offsets, so a reader that skipped just 1 byte would miss
    // the data chunk.
    const wav_case cases[] = {
        {"16-bit mono", riff_wave(chunks({{"fmt ", pcm_format(1, 1, 44100, 16)}, {"data", four}})), true, 2},
        {"8-bit stereo after a list and an odd chunk", riff_wave(chunks({{"fmt ", pcm_format(1, 2, 22050, 8)}, {"LIST", {'I', 'N', 'F', 'O'}}, {"odd ", {7}}, {"data", four}})), true, 2},
        {"extensible PCM", riff_wave(chunks({{"fmt ", extensible(1)}, {"data", four}})), true, 1},
        {"extensible float", riff_wave(chunks({{"fmt ", extensible(3)}, {"data", four}})), false, 0},
        {"ADPCM", riff_wave(chunks({{"fmt ", [] { bytes f = pcm_format(2, 1, 8000, 4); put_u16(f, 2); put_u16(f, 0); return f; }()}, {"data", four}})), false, 0},
        {"24-bit", riff_wave(chunks({{"fmt ", pcm_format(1, 1, 44100, 24)}, {"data", four}})), false, 0},
        {"no channel", riff_wave(chunks({{"fmt ", pcm_format(1, 0, 44100, 16)}, {"data", four}})), false, 0},
        {"no fmt", riff_wave(chunks({{"data", four}})), false, 0},
        {"short fmt", riff_wave(chunks({{"fmt ", bytes(14, 1)}, {"data", four}})), false, 0},
        {"no data", riff_wave(chunks({{"fmt ", pcm_format(1, 1, 44100, 16)}})), false, 0},
        {"oversized format extra", riff_wave(chunks({{"fmt ", huge_extra}})), false, 0},
        {"cut in the header", cut, false, 0},
        {"zero bytes", bytes{}, false, 0},
        {"not RIFF", bytes(64, 'x'), false, 0},
    };
    for (const wav_case& c : cases) {
        // A new capture for each case, made before the source is, so that lines logged while
        // opening are counted and none carry over.
        log_lines sound("sound");
        m_files[L"x.wav"] = c.file;
        vask::wav_sound_source source(L"x.wav");
        EXPECT_EQ(source.format() != nullptr, c.plays) << c.what;
        EXPECT_EQ(source.length(vask::sound_source::k_frames), c.frames) << c.what;
        EXPECT_EQ(sound.m_lines.size(), c.plays ? 0u : 1u) << c.what;
        std::uint8_t out[8] = {};
        // The buffer has room for 8 bytes, but a playable file gives just the 4 it holds.
        EXPECT_EQ(source.read(out, sizeof out), c.plays ? 4 : 0) << c.what;
    }
}

TEST_F(sound_sources, wav_reads_only_its_data_chunk_and_seeks_only_to_the_start)
{
    m_files[L"a.wav"] = riff_wave(chunks({{"fmt ", pcm_format(1, 1, 44100, 16)}, {"data", {1, 2, 3, 4, 5, 6}}, {"junk", {9, 9}}}));
    vask::wav_sound_source source(L"a.wav");
    std::uint8_t out[16] = {};
    EXPECT_EQ(source.read(out, 4), 4);
    // Only bytes 5 and 6 are left. The chunk after the data must not be read as sound, so the
    // count is 2 and the next read gives 0.
    EXPECT_EQ(source.read(out, 16), 2);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(source.read(out, 16), 0);
    // Zero means the start in either unit. The read inside the loop moves the source off the
    // start, so the second pass has something to rewind.
    for (int unit : {vask::sound_source::k_frames, vask::sound_source::k_milliseconds}) {
        source.seek(0, unit);
        EXPECT_EQ(source.read(out, 1), 1);
        EXPECT_EQ(out[0], 1);
    }
    try {
        source.seek(5, vask::sound_source::k_frames);
        ADD_FAILURE() << "no throw";
    } catch (const std::logic_error& e) {
        // The text is compared letter for letter, spelling included, so changing the message
        // breaks this test.
        EXPECT_STREQ(e.what(), "Unable to seek to arbitraty position. Only start of stream is supported");
    }
}

TEST_F(sound_sources, a_wav_whose_data_chunk_lies_reads_as_an_error_once_logged)
{
    bytes file = riff_wave(chunks({{"fmt ", pcm_format(1, 1, 44100, 16)}, {"data", {1, 2, 3, 4}}}));
    // The file ends with the chunk's 4-byte little-endian size and its 4 data bytes, so 8 from the
    // end is the size's lowest byte.
    file[file.size() - 8] = 0xF0;  // the data chunk states 240 bytes and holds 4
    m_files[L"lie.wav"] = file;
    log_lines sound("sound");
    vask::wav_sound_source source(L"lie.wav");
    ASSERT_NE(source.format(), nullptr);
    // The length comes from the stated size: 240 bytes at 2 a frame are 120 frames. The shortage
    // shows only when reading.
    EXPECT_EQ(source.length(vask::sound_source::k_frames), 120);
    std::uint8_t out[240];
    EXPECT_EQ(source.read(out, sizeof out), -1);
    // The error repeats on each read while the log line does not, so a caller that keeps reading
    // won't flood the log.
    EXPECT_EQ(source.read(out, sizeof out), -1);
    EXPECT_EQ(sound.m_lines, std::vector<std::string>{"WAV 'lie.wav' ends before its data\n"});
}

// The file reader accepts formats that the WAV source refuses: this one has tag 2, which does not
// play above, yet it opens here with its 4 extra bytes unchanged.
TEST(wave_file, a_non_pcm_format_keeps_its_extra_bytes)
{
    bytes f = pcm_format(2, 1, 8000, 4);
    put_u16(f, 4);
    f.insert(f.end(), {0xA, 0xB, 0xC, 0xD});
    const bytes file = riff_wave([&] { bytes c; put_chunk(c, "fmt ", f); put_chunk(c, "data", {1}); return c; }());
    vask::wave_file wav;
    std::string error;
    ASSERT_TRUE(wav.open(make_memory_stream(file), error)) << error;
    EXPECT_EQ(wav.format().format_tag, 2);
    EXPECT_EQ(wav.format().cb_size, 4);
    EXPECT_EQ(wav.extra_format_bytes(), (bytes{0xA, 0xB, 0xC, 0xD}));
    EXPECT_EQ(wav.data_size(), 1u);
}

TEST_F(sound_sources, ogg_decodes_its_format_and_length)
{
    const std::vector<std::int16_t> tone = sine(22050, 11025, 440, 12000, 2);
    m_files[L"tone.ogg"] = make_ogg(2, 22050, tone);
    vask::ogg_sound_source source(L"tone.ogg");
    const mmio::wave_format_ex* f = source.format();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->channels, 2);
    EXPECT_EQ(f->samples_per_sec, 22050u);
    EXPECT_EQ(f->bits_per_sample, 16);
    EXPECT_EQ(source.length(vask::sound_source::k_frames), 11025);
    // 11025 frames at 22,050 a second are half a second.
    EXPECT_EQ(source.length(vask::sound_source::k_milliseconds), 500);
    EXPECT_EQ(source.read(nullptr, 0), 0);

    std::vector<std::int16_t> pcm(30000);
    // One call returns the whole sound, 11025 frames of 4 bytes or 44,100 bytes, though 60,000
    // were asked for. A short count therefore means the end, and the next read gives 0.
    EXPECT_EQ(source.read(pcm.data(), 60000), 11025 * 4);
    EXPECT_EQ(source.read(pcm.data(), 60000), 0);
    std::int16_t peak = 0;
    for (std::size_t i = 0; i < 11025 * 2; ++i)
        peak = std::max<std::int16_t>(peak, pcm[i]);
    // Vorbis is lossy, so the peak is only held to within 5 percent of the tone's 12000.
    EXPECT_NEAR(peak, 12000, 600);
    source.seek(0, vask::sound_source::k_milliseconds);
    EXPECT_EQ(source.position(vask::sound_source::k_frames), 0);
    EXPECT_EQ(source.read(pcm.data(), 400), 400);
}

TEST_F(sound_sources, ogg_that_is_missing_or_damaged_has_no_format)
{
    bytes whole = make_ogg(1, 8000, sine(8000, 4000, 300, 8000));
    // Keeps the first third of a valid file, so what remains starts correctly and then breaks off.
    bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 3));
    bytes garbage(3000, 0x4F);
    m_files[L"cut.ogg"] = cut;
    m_files[L"wav.ogg"] = make_wav(1, 8000, {1, 2});
    m_files[L"garbage.ogg"] = garbage;
    m_files[L"empty.ogg"] = {};
    for (const wchar_t* name : {L"missing.ogg", L"wav.ogg", L"garbage.ogg", L"empty.ogg"}) {
        log_lines sound("sound");
        vask::ogg_sound_source source(name);
        EXPECT_EQ(source.format(), nullptr) << vask::narrow(name);
        std::uint8_t out[16];
        EXPECT_EQ(source.read(out, sizeof out), 0);
        EXPECT_EQ(source.length(vask::sound_source::k_frames), 0);
        EXPECT_EQ(sound.m_lines.size(), 1u);
    }
    // Cut after its headers: it opens and ends early without reading past its bytes.
    vask::ogg_sound_source source(L"cut.ogg");
    if (source.format()) {
        std::vector<std::uint8_t> out(20000);
        // The whole sound is 4000 mono frames, or 8000 bytes, so a cut file has to give less. The
        // check is skipped if the cut left no usable headers.
        EXPECT_LT(source.read(out.data(), 20000), 8000);
    }
}

TEST(silent_sound_source, is_one_second_of_mono_silence_without_end)
{
    vask::silent_sound_source s;
    EXPECT_EQ(s.format()->samples_per_sec, 44100u);
    EXPECT_EQ(s.format()->channels, 1);
    EXPECT_EQ(s.length(vask::sound_source::k_frames), 44100);
    EXPECT_EQ(s.length(vask::sound_source::k_milliseconds), 1000);
    // Filled with 7 so that the zeros found afterwards must have been written by the source.
    std::vector<std::uint8_t> out(100000, 7);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(s.read(out.data(), 100000), 100000);
    EXPECT_EQ(out, std::vector<std::uint8_t>(100000, 0));
}

}  // namespace
