/*
 * Checks a sound that keeps its whole WAV source in one DirectSound buffer, from filling and
 * volume to playing and losing the buffer. make() puts the file bytes into m_files under a name,
 * builds the sound on the fixture's device and fills it, so the tests start after fill(). They
 * then compare the buffer's bytes, status and cursor, move time through m_now, and use switches of
 * the null DirectSound to make creating or restoring a buffer fail.
 */
#include "audio_fixture.h"

#include "engine/audio/static_sound.h"
#include "engine/audio/wav_sound_source.h"
#include "tests/support/tone_files.h"

namespace {

using namespace quillent_test;
using bytes = std::vector<std::uint8_t>;

class static_sound : public audio_fixture {
protected:
    std::unique_ptr<vask::static_sound> make(const std::wstring& name, bytes file)
    {
        m_files[name] = std::move(file);
        auto s = std::make_unique<vask::static_sound>(m_device, std::make_unique<vask::wav_sound_source>(name));
        s->fill();
        return s;
    }
};

TEST_F(static_sound, fill_holds_the_whole_source_once)
{
    const std::vector<std::int16_t> samples{100, -200, 300, -400, 500, -600};
    auto s = make(L"s.wav", make_wav(2, 22050, samples));
    ASSERT_NE(s->buffer(), nullptr);
    const bytes expected = pcm_bytes(samples);
    EXPECT_EQ(buffer_bytes(s->buffer(), 0, 12), expected);
    EXPECT_EQ(buffer_bytes(s->buffer(), 0, 13), bytes{});  // the buffer is exactly 3 frames

    // A buffer that matches is not written again.
    void* p = nullptr;
    std::uint32_t n = 0;
    s->buffer()->lock(0, 2, &p, &n, nullptr, nullptr, 0);
    // The first byte was 0x64, the low byte of 100, so a fill that wrote again would wipe out the
    // 0x55.
    static_cast<std::uint8_t*>(p)[0] = 0x55;
    s->buffer()->unlock(p, n, nullptr, 0);
    dsound::direct_sound_buffer8* before = s->buffer();
    s->fill();
    EXPECT_EQ(s->buffer(), before);
    EXPECT_EQ(buffer_bytes(s->buffer(), 0, 1), bytes{0x55});
}

TEST_F(static_sound, a_wav_that_ends_before_its_data_is_silence_in_its_own_format)
{
    for (std::uint16_t bits : {8, 16}) {
        bytes c;
        put_chunk(c, "fmt ", pcm_format(1, 1, 8000, bits));
        put_chunk(c, "data", {1, 2, 3, 4});
        bytes file = riff_wave(c);
        // The last 8 bytes are the data chunk's size and its 4 data bytes, so this is the size's
        // low byte, changed from 4 to 100.
        file[file.size() - 8] = 100;  // states 100 bytes
        auto s = make(L"cut.wav", file);
        ASSERT_NE(s->buffer(), nullptr);
        EXPECT_EQ(buffer_bytes(s->buffer(), 0, 100), bytes(100, bits == 8 ? 0x80 : 0)) << bits;
    }
}

TEST_F(static_sound, volume_adds_the_device_attenuation_within_range)
{
    auto s = make(L"v.wav", make_wav(1, 44100, std::vector<std::int16_t>(4410, 1000)));
    m_device->m_sound_attenuation = -600;
    s->play();
    EXPECT_EQ(s->get_volume(), -600);
    std::uint32_t status = 0;
    s->buffer()->get_status(&status);
    EXPECT_EQ(status, dsound::k_dsbstatus_playing);
    // -9800 - 600 is -10400, held at the DirectSound minimum of -10000. Below, 300 - 600 gives
    // -300, so the sum is limited and not the 300 before it.
    s->set_volume(-9800);
    EXPECT_EQ(s->get_volume(), -10000);
    s->set_volume(300);
    EXPECT_EQ(s->get_volume(), -300);

    // Moves the cursor off 0, still inside the 4410 frames, so that the rewind by stop() shows.
    m_now += 2000;
    s->stop();
    std::uint32_t cursor = 1;
    s->buffer()->get_current_position(&cursor, nullptr);
    EXPECT_EQ(cursor, 0u);
    s->buffer()->get_status(&status);
    EXPECT_EQ(status, 0u);
}

TEST_F(static_sound, without_a_buffer_every_operation_does_nothing)
{
    log_lines sound("sound");
    auto s = make(L"bad.wav", bytes(10, 0));
    EXPECT_EQ(s->buffer(), nullptr);
    s->set_volume(-100);
    s->play();
    s->stop();
    s->restore();
    EXPECT_EQ(s->get_volume(), 0);

    dsound::null::fail_next_buffers(1);
    auto refused = make(L"ok.wav", make_wav(1, 44100, {1, 2}));
    EXPECT_EQ(refused->buffer(), nullptr);
    refused->play();
    EXPECT_EQ(sound.m_lines.size(), 2u);
}

TEST_F(static_sound, a_lost_buffer_is_restored_before_play)
{
    auto s = make(L"l.wav", make_wav(1, 44100, std::vector<std::int16_t>(100, 1)));
    struct lost_case {
        int failing_restores;
        int restore_calls;
        bool plays;
    };
    // Three failing restores take a fourth that works, while none or one failing both take two
    // calls. After ten failing calls play() gives up.
    const lost_case cases[] = {{0, 2, true}, {1, 2, true}, {3, 4, true}, {100, 10, false}};
    for (const lost_case& c : cases) {
        log_lines sound("sound");
        log_lines debug("debug");
        s->stop();
        const int before = dsound::null::restore_calls(s->buffer());
        dsound::null::lose(s->buffer(), c.failing_restores);
        s->play();
        EXPECT_EQ(dsound::null::restore_calls(s->buffer()) - before, c.restore_calls) << c.failing_restores;
        EXPECT_TRUE(sound.contains("Buffer lost, restoring\n"));
        EXPECT_EQ(debug.contains("static_sound::play: Failed\n"), !c.plays) << c.failing_restores;
        // All cases share one buffer, so it must be whole again before the next one.
        dsound::null::lose(s->buffer(), 0);
        s->buffer()->restore();
    }
}

}  // namespace
