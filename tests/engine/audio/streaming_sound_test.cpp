/*
 * Checks a sound that streams a WAV source through a ring buffer, which the source need not fit
 * into. play() creates the buffer, fills up to its first quarter and starts a timer and a thread;
 * refill() then writes at most one chunk per call and says whether the stream goes on. The tests
 * that need exact positions move m_now and call refill() themselves, while the last one lets the
 * real clock and the timer drive the thread. stop() releases the buffer and ends the timer and
 * thread.
 */
#include "audio_fixture.h"

#include "engine/audio/streaming_sound.h"
#include "engine/audio/wav_sound_source.h"
#include "tests/support/tone_files.h"

#include <chrono>
#include <thread>

namespace {

using namespace quillent_test;
using bytes = std::vector<std::uint8_t>;

TEST(streaming_sound_ring, is_about_one_and_a_half_seconds_in_pages)
{
    struct size_case {
        std::uint16_t channels, bits;
        std::uint32_t rate, size;
    };
    // Mono 16-bit at 22,050 Hz is 44,100 bytes a second; one and a half seconds are 66,150 bytes,
    // rounded up to 17 pages of 4,096, or 69,632. A rate of 0 gives 0 and not one page.
    const size_case cases[] = {
        {1, 16, 22050, 69632}, {2, 16, 44100, 266240}, {1, 16, 44100, 135168}, {1, 8, 8000, 12288}, {1, 16, 0, 0},
    };
    for (const size_case& c : cases) {
        // Byte rate and block size stay 0, so ring_size() has to work from channels, rate and
        // bits.
        mmio::wave_format_ex f{1, c.channels, c.rate, 0, 0, c.bits, 0};
        EXPECT_EQ(vask::streaming_sound::ring_size(f), c.size) << c.rate;
    }
}

// 44.1 kHz mono 16-bit: a ring of 135,168 bytes, chunks of 16,896, a first quarter of
// 33,792; each clock tick is one frame, two bytes.
class streaming_sound : public audio_fixture {
protected:
    static constexpr std::uint32_t k_size = 135168;

    // A ramp, so that every byte tells where in the source it came from.
    static std::vector<std::int16_t> ramp(std::uint32_t bytes)
    {
        std::vector<std::int16_t> s(bytes / 2);
        // 7 has no factor in common with 32,768, so the samples repeat only after 32,768 of them,
        // 65,536 bytes.
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<std::int16_t>((i * 7 + 1) & 0x7FFF);
        return s;
    }

    std::unique_ptr<vask::streaming_sound> make(std::uint32_t source_bytes, bool loop)
    {
        m_source = pcm_bytes(ramp(source_bytes));
        m_files[L"m.wav"] = make_wav(1, 44100, ramp(source_bytes));
        auto s = std::make_unique<vask::streaming_sound>(m_device, std::make_unique<vask::wav_sound_source>(L"m.wav"));
        s->set_loop(loop);
        return s;
    }

    bytes m_source;
};

TEST_F(streaming_sound, refills_behind_the_play_cursor_a_chunk_at_most)
{
    struct step {
        std::uint32_t advance;  // frames
        std::uint32_t write;
        // Laps count how often each position has wrapped; end is where the write that used up the
        // source stopped, padding included, and -1 until then.
        std::int32_t write_laps, play_laps, end;
        bool goes_on;
    };
    struct ring_case {
        std::string what;
        std::uint32_t source_bytes;
        bool loop;
        std::uint32_t first_write;
        std::int32_t first_end;
        std::vector<step> steps;
    };
    // The 50,000-byte source ends in the chunk that stops at 50,688. The cursor is at 20,000,
    // 40,000 and then 52,000 bytes, so the third refill finds the end passed and returns false.
    // The long source goes from 33,792 in six chunks to 135,168, which becomes 0 on lap 1; the
    // cursor needs eight steps for its own lap. The 4,000-byte loop is read twice by play() and
    // then ends at 8,000.
    const ring_case cases[] = {
        {"a short source ends, padded with silence, once the cursor passes its end", 50000, false, 33792, -1,
         {{10000, 50688, 0, 0, 50688, true}, {10000, 67584, 0, 0, 50688, true}, {6000, 84480, 0, 0, 50688, false}}},
        {"a long source wraps the ring and counts its laps", 1000000, false, 33792, -1,
         {{8448, 50688, 0, 0, -1, true}, {8448, 67584, 0, 0, -1, true}, {8448, 84480, 0, 0, -1, true},
          {8448, 101376, 0, 0, -1, true}, {8448, 118272, 0, 0, -1, true}, {8448, 0, 1, 0, -1, true},
          {8448, 16896, 1, 0, -1, true}, {8448, 33792, 1, 1, -1, true}, {8448, 50688, 1, 1, -1, true},
          {30000, 67584, 1, 1, -1, true}}},
        {"far behind, a tick still writes one chunk", 1000000, false, 33792, -1, {{60000, 50688, 0, 0, -1, true}}},
        {"a looping source shorter than a chunk still ends", 4000, true, 8000, 8000, {{1000, 24896, 0, 0, 8000, true}}},
    };
    for (const ring_case& c : cases) {
        auto s = make(c.source_bytes, c.loop);
        s->play();
        ASSERT_EQ(s->buffer_size(), k_size);
        EXPECT_EQ(s->write_position(), c.first_write) << c.what;
        EXPECT_EQ(s->end_position(), c.first_end) << c.what;
        int i = 0;
        for (const step& st : c.steps) {
            m_now += st.advance;
            EXPECT_EQ(s->refill(), st.goes_on) << c.what << " step " << i;
            EXPECT_EQ(s->write_position(), st.write) << c.what << " step " << i;
            EXPECT_EQ(s->write_laps(), st.write_laps) << c.what << " step " << i;
            EXPECT_EQ(s->play_laps(), st.play_laps) << c.what << " step " << i;
            EXPECT_EQ(s->end_position(), st.end) << c.what << " step " << i;
            ++i;
        }
    }
}

TEST_F(streaming_sound, the_ring_holds_the_source_then_silence_or_its_start_again)
{
    auto once = make(50000, false);
    once->play();
    m_now += 10000;
    // 33,792 bytes from play() and 16,896 from this call make 50,688: the whole source and 688
    // bytes of silence.
    once->refill();
    EXPECT_EQ(buffer_bytes(once->buffer(), 0, 50000), m_source);
    EXPECT_EQ(buffer_bytes(once->buffer(), 50000, 688), bytes(688, 0));
    once->stop();

    auto looping = make(40000, true);
    looping->play();
    m_now += 10000;
    looping->refill();
    // The second pass over the source filled the rest of the chunk, so no end is set.
    EXPECT_EQ(looping->end_position(), -1);
    EXPECT_EQ(buffer_bytes(looping->buffer(), 0, 40000), m_source);
    EXPECT_EQ(buffer_bytes(looping->buffer(), 40000, 10688), bytes(m_source.begin(), m_source.begin() + 10688));
}

TEST_F(streaming_sound, a_failed_lock_changes_nothing_and_is_retried)
{
    log_lines sound("sound");
    auto s = make(1000000, false);
    s->play();
    m_now += 10000;
    dsound::null::fail_next_locks(s->buffer(), 1);
    EXPECT_TRUE(s->refill());
    EXPECT_EQ(s->write_position(), 33792u);
    EXPECT_EQ(s->end_position(), -1);
    EXPECT_TRUE(sound.contains("  Failed to lock buffer: 33792, 16896\n"));
    // The retry must write source bytes 33,792 to 50,688, so the failed call may not have used up
    // any of the source.
    EXPECT_TRUE(s->refill());
    EXPECT_EQ(s->write_position(), 50688u);
    EXPECT_EQ(s->end_position(), -1);
    EXPECT_EQ(buffer_bytes(s->buffer(), 33792, 16896), bytes(m_source.begin() + 33792, m_source.begin() + 50688));
}

TEST_F(streaming_sound, play_restarts_with_one_buffer_timer_and_thread)
{
    auto s = make(1000000, true);
    s->stop();
    EXPECT_EQ(s->get_volume(), 0);
    s->set_volume(-100);
    EXPECT_EQ(s->buffer(), nullptr);

    m_device->m_music_attenuation = -9500;
    s->play();
    // The -100 set before there was a buffer is not kept: the result is 0 - 9500. Next, -1000 -
    // 9500 is held at -10000.
    EXPECT_EQ(s->get_volume(), -9500);
    s->set_volume(-1000);
    EXPECT_EQ(s->get_volume(), -10000);
    m_now += 10000;
    s->refill();
    EXPECT_EQ(s->write_position(), 50688u);

    s->play();
    EXPECT_EQ(dsound::null::live_buffers(), 1);
    EXPECT_EQ(mmio::null_timers::live_count(), 1);
    EXPECT_TRUE(s->thread_running());
    EXPECT_EQ(s->write_position(), 33792u);
    EXPECT_EQ(buffer_bytes(s->buffer(), 0, 16), bytes(m_source.begin(), m_source.begin() + 16));
    std::uint32_t status = 0;
    s->buffer()->get_status(&status);
    EXPECT_EQ(status, dsound::k_dsbstatus_playing | dsound::k_dsbstatus_looping);

    s->stop();
    EXPECT_EQ(s->buffer(), nullptr);
    EXPECT_EQ(s->buffer_size(), 0u);
    EXPECT_FALSE(s->thread_running());
    EXPECT_EQ(mmio::null_timers::live_count(), 0);
}

TEST_F(streaming_sound, without_its_timer_or_a_format_a_stream_stays_silent)
{
    log_lines sound("sound");
    auto s = make(100000, false);
    mmio::null_timers::fail_next(1);
    s->play();
    EXPECT_TRUE(sound.contains("timeSetEvent failed\n"));
    // When the timer fails, play() has to leave neither a buffer nor a thread behind.
    EXPECT_EQ(s->buffer(), nullptr);
    EXPECT_FALSE(s->thread_running());
    EXPECT_EQ(dsound::null::live_buffers(), 0);

    m_files[L"none.wav"] = bytes(5, 1);
    vask::streaming_sound silent(m_device, std::make_unique<vask::wav_sound_source>(L"none.wav"));
    silent.play();
    EXPECT_EQ(silent.buffer(), nullptr);
    EXPECT_EQ(mmio::null_timers::live_count(), 0);
}

// On the real clock and a ticking timer, a non-looping stream ends by itself.
TEST_F(streaming_sound, the_thread_finishes_once_the_end_has_played)
{
    // The clock and the timer must both be let go before play(), or the cursor and the thread
    // would stand still.
    win32::reset_performance_counter_source();
    mmio::null_timers::hold(false);
    log_lines debug("debug");
    auto s = make(8820, false);  // 0.1 s
    s->play();
    ASSERT_TRUE(s->thread_running());
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (s->thread_running() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(s->thread_running());
    std::uint32_t status = 1;
    // When the thread ends, the buffer is stopped but still there; releasing it is left to stop().
    s->buffer()->get_status(&status);
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(debug.m_lines.size(), 1u);
    EXPECT_NE(debug.m_lines[0].find("exiting normally (streaming sound)"), std::string::npos);
    s->stop();
    EXPECT_EQ(s->buffer(), nullptr);
}

}  // namespace
