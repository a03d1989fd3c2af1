// Reads back the sounds and music that the build synthesised, the way the game's
// loaders will: RIFF WAVE files of 16-bit PCM and Ogg Vorbis files through
// libvorbisfile.

#include "tools/sound_synth/music.h"
#include "tools/sound_synth/sound_effects.h"

#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Every static sound that the game and its configuration files ask for by name.
const char* const k_required_sounds[] = {
    "sound/ball_bounce_bat", "sound/ball_bounce_border", "sound/ball_lost",    "sound/ball_attach",
    "sound/ball_gone",       "sound/ball_new",           "sound/lightning",    "sound/mouse_over",
    "sound/mouse_click",     "sound/level_complete",     "sound/stats_item",   "sound/achievement",
    "sound/trophy_fly",      "sound/trophy_placed",      "sound/bonus_pick_up", "sound/bonus_spawn",
    "sound/blob_pick_up",    "sound/extra_life",         "sound/next_level",   "sound/minigun_shot",
    "sound/rocket_launch",   "sound/laser_shot",         "default",
};

// Assembles a little-endian value: the bytes 44 AC 00 00 give 0x44 + 0xAC00 = 44100. Each byte is
// widened to unsigned before its shift, so a top byte of 0x80 or more does not run into the sign
// bit. The caller makes sure that at + 3 is inside the data.
std::uint32_t u32_at(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 | std::uint32_t(d[at + 2]) << 16 |
           std::uint32_t(d[at + 3]) << 24;
}

// Also little-endian. Sample bytes FF FF give 65535, which read_wave() turns into -1 by its cast
// to a signed 16-bit value.
std::uint16_t u16_at(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return std::uint16_t(d[at] | d[at + 1] << 8);
}

// The zero defaults are what a test sees when the file is missing or too short to hold a header.
struct wave_data {
    int m_channels = 0;
    int m_rate = 0;
    std::vector<std::int16_t> m_samples;
};

// A RIFF WAVE file of 16-bit PCM; fails the test on anything else.
wave_data read_wave(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. Stream buffer
    // iterators take the bytes as they are, without skipping white space.
    const std::vector<std::uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    wave_data w;
    // The header takes 12 bytes for RIFF and WAVE, 24 for the format chunk and 8 for the start of
    // the data chunk. A shorter file, or one that did not open, is reported and left here, because
    // the fixed offsets below would read past its end.
    EXPECT_GE(d.size(), 44u) << path;
    if (d.size() < 44)
        return w;
    EXPECT_EQ(std::memcmp(d.data(), "RIFF", 4), 0);
    // The RIFF size leaves out its own first 8 bytes and the data size leaves out the whole
    // header: a file of 1044 bytes stores 1036 here and 1000 at offset 40.
    EXPECT_EQ(u32_at(d, 4), d.size() - 8);
    EXPECT_EQ(std::memcmp(d.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u32_at(d, 16), 16u);
    EXPECT_EQ(u16_at(d, 20), 1) << "not PCM";
    w.m_channels = u16_at(d, 22);
    w.m_rate = int(u32_at(d, 24));
    // For 44100 Hz mono this is 44100 * 1 * 2 = 88200.
    EXPECT_EQ(u32_at(d, 28), std::uint32_t(w.m_rate * w.m_channels * 2)) << "bytes per second";
    EXPECT_EQ(u16_at(d, 32), w.m_channels * 2) << "block align";
    EXPECT_EQ(u16_at(d, 34), 16) << "bits per sample";
    // The samples are expected straight after the format chunk, so a file with another chunk in
    // between fails here.
    EXPECT_EQ(std::memcmp(d.data() + 36, "data", 4), 0);
    EXPECT_EQ(u32_at(d, 40), d.size() - 44);
    for (std::size_t at = 44; at + 1 < d.size(); at += 2)
        w.m_samples.push_back(std::int16_t(u16_at(d, at)));
    return w;
}

// Widening to int lets a sample of -32768 come out as 32768, which 16 bits cannot hold. An empty
// list gives 0.
int peak_of(const std::vector<std::int16_t>& s)
{
    int peak = 0;
    for (std::int16_t v : s)
        peak = std::max(peak, std::abs(int(v)));
    return peak;
}

TEST(sound_data, every_static_sound_is_a_short_mono_pcm_wave_below_full_scale)
{
    // Checks the names the game needs together with the names the generator lists, so a sound
    // absent from either side is still looked at. A name in both is simply read twice.
    std::vector<std::string> names(std::begin(k_required_sounds), std::end(k_required_sounds));
    for (const sound_effect& e : sound_effects())
        names.push_back(e.m_name);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const wave_data w = read_wave(fs::path(QUILLENT_SOUND_DIR) / (name + ".wav"));
        EXPECT_EQ(w.m_channels, 1);
        EXPECT_EQ(w.m_rate, 44100);
        // With one channel, samples and frames are the same, so 0.03 s is 1323 samples and 2 s is
        // 88200.
        const double seconds = double(w.m_samples.size()) / 44100.0;
        EXPECT_GE(seconds, 0.03);
        EXPECT_LE(seconds, 2.0);
        const int peak = peak_of(w.m_samples);
        EXPECT_LT(peak, 30000) << "too close to full scale";
        EXPECT_GT(peak, 8000) << "too quiet";
        // Taking the first or last element of an empty vector is undefined, so the test must stop
        // here.
        ASSERT_FALSE(w.m_samples.empty());
        // A wave that jumps from silence to a high value is heard as a click; 200 is about 0.6
        // percent of full scale.
        EXPECT_LT(std::abs(int(w.m_samples.front())), 200) << "starts with a click";
        EXPECT_LT(std::abs(int(w.m_samples.back())), 200) << "stops with a click";
    }
}

// The whole decoded stream, interleaved.
struct decoded_music {
    // The frame count comes from the file's own total while the samples come from decoding, so the
    // test can hold one against the other.
    int m_channels = 0;
    long m_rate = 0;
    std::int64_t m_frames = 0;
    std::vector<std::int16_t> m_samples;
};

decoded_music decode(const fs::path& path)
{
    decoded_music m;
    OggVorbis_File file;
    // When opening fails, libvorbisfile has nothing left to close, so returning without ov_clear()
    // is right. The empty result then fails the caller's checks as well.
    if (ov_fopen(path.c_str(), &file) != 0) {
        ADD_FAILURE() << "not an Ogg Vorbis file: " << path;
        return m;
    }
    const vorbis_info* info = ov_info(&file, -1);
    m.m_channels = info->channels;
    m.m_rate = info->rate;
    m.m_frames = ov_pcm_total(&file, -1);
    char chunk[16384];
    int section = 0;
    long got = 0;
    // Asks for little-endian, 16-bit, signed samples. A call returns the number of bytes it wrote,
    // often less than the buffer; 0 is the end of the stream and a negative value is an error,
    // which the check after the loop tells apart.
    while ((got = ov_read(&file, chunk, sizeof chunk, 0, 2, 1, &section)) > 0) {
        const auto* s = reinterpret_cast<const std::int16_t*>(chunk);
        // Bytes become samples: 4096 bytes add 2048 values, or 1024 stereo frames.
        m.m_samples.insert(m.m_samples.end(), s, s + got / 2);
    }
    EXPECT_EQ(got, 0) << "decoding stopped with an error";
    ov_clear(&file);
    return m;
}

TEST(sound_data, every_piece_of_music_decodes_as_a_stereo_loop_of_whole_bars)
{
    ASSERT_EQ(tunes().size(), 3u);
    for (const char* name : {"menu", "game_theme", "win_theme"}) {
        SCOPED_TRACE(name);
        const auto t = std::find_if(tunes().begin(), tunes().end(), [&](const tune& x) { return x.m_name == name; });
        ASSERT_NE(t, tunes().end());
        const decoded_music m = decode(fs::path(QUILLENT_SOUND_DIR) / "music" / (std::string(name) + ".ogg"));
        EXPECT_EQ(m.m_channels, 2);
        EXPECT_EQ(m.m_rate, 44100);
        // Four beats to the bar. At 120 beats per minute a bar lasts 2 s, so 16 bars are 32 s or
        // 1411200 frames. A file even one frame off would drift from the beat each time it loops.
        const double bar_seconds = 4.0 * 60.0 / t->m_bpm;
        EXPECT_EQ(m.m_frames, std::int64_t(std::llround(bar_seconds * t->m_bars * 44100.0))) << "not whole bars";
        EXPECT_EQ(std::int64_t(m.m_samples.size()), m.m_frames * 2);
        EXPECT_GE(double(m.m_frames) / 44100.0, 20.0);
        EXPECT_LE(double(m.m_frames) / 44100.0, 40.0);
        const int peak = peak_of(m.m_samples);
        EXPECT_LT(peak, 32000) << "clipped";
        EXPECT_GT(peak, 10000) << "too quiet";
    }
}

TEST(music, the_end_of_each_loop_runs_on_into_its_start)
{
    // The step from the last frame to the first is no bigger than the steps between
    // neighbouring frames inside the piece usually are.
    for (const tune& t : tunes()) {
        SCOPED_TRACE(t.m_name);
        // Works on the rendered floats and not on the Ogg file, so losses from encoding play no
        // part.
        const std::vector<float> s = render_tune(t);
        ASSERT_EQ(s.size(), loop_frames(t) * 2);
        for (std::size_t channel = 0; channel < 2; ++channel) {
            std::vector<float> steps;
            // Left and right alternate, so the neighbour of a sample in its own channel is two
            // places back: channel 1 starts by comparing s[3] with s[1].
            for (std::size_t i = channel + 2; i < s.size(); i += 2)
                steps.push_back(std::fabs(s[i] - s[i - 2]));
            std::sort(steps.begin(), steps.end());
            // The 99th percentile of the sorted steps: of 1000 steps this is number 990, counting
            // from 0. Using it in place of the largest step keeps a few sharp attacks from hiding
            // a jump at the seam.
            const float usual = steps[steps.size() * 99 / 100];
            EXPECT_LE(std::fabs(s[channel] - s[s.size() - 2 + channel]), usual);
        }
    }
}

TEST(music, note_and_chord_notation)
{
    struct note_case {
        const char* m_token;
        int m_midi;
        float m_beats;
    };
    // Middle C, c4, is 60. c#5 is an octave and a semitone higher, 60 + 12 + 1 = 73, and bb3 is
    // one below b3, 59 - 1 = 58. A rest has the number -1 but still a length.
    for (const note_case& c : {note_case{"a4:1", 69, 1.0f}, note_case{"c4:0.5", 60, 0.5f},
                               note_case{"c#5:1.5", 73, 1.5f}, note_case{"bb3:2", 58, 2.0f},
                               note_case{"r:0.25", -1, 0.25f}}) {
        SCOPED_TRACE(c.m_token);
        const written_note n = parse_note(c.m_token);
        EXPECT_EQ(n.m_midi, c.m_midi);
        EXPECT_FLOAT_EQ(n.m_beats, c.m_beats);
    }
    // In turn: no length, no such note, no octave, two octave digits, zero length, a length that
    // is no number, text after the length, and no note.
    for (const char* bad : {"a4", "h4:1", "a:1", "a45:1", "a4:0", "a4:x", "a4:1beat", ":1"})
        EXPECT_THROW(parse_note(bad), std::invalid_argument) << bad;
    // Roots count semitones up from C, so F# is 6 and Bb is 10. The suffix m marks a minor chord;
    // the tokens refused below include a lower-case root and longer suffixes.
    EXPECT_EQ(parse_chord("F#m").m_root, 6);
    EXPECT_TRUE(parse_chord("F#m").m_minor);
    EXPECT_EQ(parse_chord("Bb").m_root, 10);
    EXPECT_FALSE(parse_chord("Bb").m_minor);
    for (const char* bad : {"", "H", "am", "Cmaj", "C7"})
        EXPECT_THROW(parse_chord(bad), std::invalid_argument) << bad;
}

}  // namespace
