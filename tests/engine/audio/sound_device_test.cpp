/*
 * Pins down how volumes turn into DirectSound attenuations, and how devices and buffers are made.
 * The volume tests are pure arithmetic; the device tests use the shared fixture, except the
 * fallback test, which switches to the real back-end and has to restore the environment itself.
 */
#include "audio_fixture.h"

#include "engine/audio/sound_device.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using quillent_test::audio_fixture;

TEST(volume_to_attenuation, follows_the_fifth_root_curve)
{
    struct volume_case {
        float v;
        std::int32_t attenuation;
    };
    // The results fit (v^(1/5) - 1) * 10000: for 0.5 the root is 0.87055, which gives -1294.
    // Volumes above 1 count as 1; negative ones and NaN count as silence.
    const volume_case cases[] = {
        {1.0f, 0},     {0.0f, -10000}, {0.5f, -1294}, {0.25f, -2421}, {0.75f, -559},
        {2.0f, 0},     {-1.0f, -10000}, {std::numeric_limits<float>::quiet_NaN(), -10000},
    };
    for (const volume_case& c : cases)
        EXPECT_EQ(vask::volume_to_attenuation(c.v), c.attenuation) << c.v;
}

TEST(summed_attenuation, stays_within_what_direct_sound_takes)
{
    EXPECT_EQ(vask::summed_attenuation(-1000, -559), -1559);
    EXPECT_EQ(vask::summed_attenuation(-1000, -9500), -10000);
    EXPECT_EQ(vask::summed_attenuation(500, 0), 0);
    // The plain 32-bit sum would overflow here, so the result has to be limited without wrapping
    // round to a positive number.
    EXPECT_EQ(vask::summed_attenuation(std::numeric_limits<std::int32_t>::min(), -1), -10000);
}

class sound_device : public audio_fixture {};

TEST_F(sound_device, opens_the_primary_driver_once)
{
    ASSERT_EQ(m_list->drivers().size(), 1u);
    EXPECT_TRUE(m_list->drivers()[0].m_primary);
    // Opening the default device again hands back the same object, not a second one.
    EXPECT_EQ(m_list->open(nullptr), m_device);
    EXPECT_EQ(m_device->m_sound_attenuation, 0);
    EXPECT_EQ(m_device->m_music_attenuation, 0);
    EXPECT_EQ(m_device->m_caps.size, 96u);
    EXPECT_TRUE(m_device->direct_sound()->is_null_device());
}

TEST_F(sound_device, creates_pcm_buffers_and_refuses_empty_ones)
{
    dsound::direct_sound_buffer8* b = vask::create_sound_buffer(2, 22050, 0x80, 4096, 16, m_device->direct_sound());
    ASSERT_NE(b, nullptr);
    mmio::wave_format_ex f;
    b->get_format(&f, 18, nullptr);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.samples_per_sec, 22050u);
    EXPECT_EQ(f.block_align, 4);
    // A count of 0 shows that the caller held the only reference.
    EXPECT_EQ(b->release(), 0u);
    EXPECT_EQ(vask::create_sound_buffer(2, 22050, 0x80, 0, 16, m_device->direct_sound()), nullptr);
}

// Without audio under the real back-end the device still exists: the null device.
TEST(sound_device_fallback, a_machine_without_audio_gets_the_null_device)
{
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // The value is copied because the pointer from getenv may no longer be valid after setenv.
    const std::string kept = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    win32::select_backend(win32::backend::k_real);
    {
        vask::sound_device_list list;
        vask::sound_device* device = list.open(nullptr);
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(device->direct_sound()->is_null_device());
    }
    win32::select_backend(win32::backend::k_null);
    if (before)
        setenv("SDL_AUDIODRIVER", kept.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
