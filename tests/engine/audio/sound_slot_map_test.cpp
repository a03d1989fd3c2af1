/*
 * Checks the map that gives each numbered slot one sound at a time. A request only notes an entry
 * as pending; update then stops what the slot played and starts the pending entry from the
 * beginning. Tests step the clock between updates and read the buffers' play cursors to see which
 * sounds ran on and which were rewound.
 */
#include "audio_fixture.h"

#include "engine/audio/sound_slot_map.h"
#include "engine/audio/wav_sound_source.h"
#include "tests/support/tone_files.h"

namespace {

using namespace quillent_test;

class sound_slot_map : public audio_fixture {
protected:
    using entry = vask::sound_slot_map::entry;

    void SetUp() override
    {
        audio_fixture::SetUp();
        m_files[L"tone.wav"] = make_wav(1, 44100, sine(44100, 44100, 440, 8000));
        for (int i = 0; i < 3; ++i) {
            m_sounds.push_back(std::make_unique<vask::static_sound>(m_device, std::make_unique<vask::wav_sound_source>(L"tone.wav")));
            m_sounds.back()->fill();
            // The map keeps pointers to these entries, so the vector must not grow once a test has
            // made a request.
            m_entries.push_back(entry{{0, L"tone" + std::to_wstring(i)}, m_sounds.back().get()});
        }
    }
    void TearDown() override
    {
        // The sounds hold buffers of the device, so they go before the base class destroys it and
        // counts live buffers. The map's entries then point to dead sounds, and it must not be
        // updated again.
        m_sounds.clear();
        audio_fixture::TearDown();
    }

    bool playing(int i)
    {
        std::uint32_t status = 0;
        m_sounds[i]->buffer()->get_status(&status);
        return (status & dsound::k_dsbstatus_playing) != 0;
    }
    // The play position in bytes; these mono 16-bit tones move 2 bytes a tick.
    std::uint32_t cursor(int i)
    {
        std::uint32_t c = 0;
        m_sounds[i]->buffer()->get_current_position(&c, nullptr);
        return c;
    }

    std::vector<std::unique_ptr<vask::static_sound>> m_sounds;
    std::vector<entry> m_entries;
    vask::sound_slot_map m_map;
};

TEST_F(sound_slot_map, starts_each_slot_once_a_frame_with_the_last_request)
{
    m_map.request(3, &m_entries[0]);
    m_map.request(3, &m_entries[1]);
    m_map.request(1, &m_entries[2]);
    EXPECT_FALSE(playing(1));
    m_map.update();
    EXPECT_FALSE(playing(0));
    EXPECT_TRUE(playing(1));
    EXPECT_TRUE(playing(2));
    EXPECT_EQ(m_map.slots().at(3).m_playing, &m_entries[1]);
    EXPECT_EQ(m_map.slots().at(3).m_pending, nullptr);

    // A new request replaces the slot's sound; other slots are left alone.
    m_now += 1000;
    m_map.request(3, &m_entries[0]);
    m_map.update();
    EXPECT_TRUE(playing(0));
    EXPECT_FALSE(playing(1));
    EXPECT_EQ(cursor(1), 0u);
    // Untouched by the other slot's change, this sound ran on for 1000 ticks, or 2000 bytes.
    EXPECT_EQ(cursor(2), 2000u);
}

TEST_F(sound_slot_map, a_sound_requested_while_it_plays_restarts_and_ends_at_the_device_volume)
{
    m_device->m_sound_attenuation = -700;
    m_map.request(5, &m_entries[0]);
    m_map.update();
    m_now += 4410;
    EXPECT_EQ(cursor(0), 8820u);
    m_sounds[0]->set_volume(-2000);
    m_map.request(5, &m_entries[0]);
    m_map.update();
    EXPECT_EQ(cursor(0), 0u);
    EXPECT_TRUE(playing(0));
    // Starting through the map sets the volume from the device again, so the -2000 set by hand is
    // lost.
    EXPECT_EQ(m_sounds[0]->get_volume(), -700);

    // Finished, it stays in its slot until replaced.
    m_now += 44100;
    EXPECT_FALSE(playing(0));
    m_map.update();
    EXPECT_EQ(m_map.slots().at(5).m_playing, &m_entries[0]);
}

TEST_F(sound_slot_map, a_sound_without_a_buffer_is_harmless)
{
    m_files[L"bad.wav"] = {1, 2, 3};
    vask::static_sound silent(m_device, std::make_unique<vask::wav_sound_source>(L"bad.wav"));
    silent.fill();
    entry e{{0, L"bad"}, &silent};
    m_map.request(0, &e);
    m_map.update();
    // Replacing the entry makes the map stop a sound that has no buffer. It also takes the local
    // entry out of the slot before it goes out of scope.
    m_map.request(0, &m_entries[0]);
    m_map.update();
    EXPECT_TRUE(playing(0));
}

}  // namespace
