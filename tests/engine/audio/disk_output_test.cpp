/*
 * Checks what is really heard, by playing sounds in real time and measuring the samples that reach
 * a file. Each test puts encoded tones in the file map, and record opens a device, runs the test's
 * playback, closes the device and returns the left channel. measure then reduces that to a length
 * and a peak, which are compared with values worked out from the tone. The tolerances allow for
 * mixing, resampling and lossy coding.
 */
#include "audio_fixture.h"

#include "engine/audio/ogg_sound_source.h"
#include "engine/audio/static_sound.h"
#include "engine/audio/streaming_sound.h"
#include "engine/audio/wav_sound_source.h"
#include "tests/support/ogg_encoder.h"
#include "tests/support/tone_files.h"

#include <chrono>
#include <cstring>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using namespace quillent_test;
namespace fs = std::filesystem;

// The real back-end on SDL's disk driver: the mix, 44.1 kHz stereo 16-bit, goes to
// a file, paced like a sound card.
class disk_output : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep runs side by side from writing to the same file.
        m_path = fs::temp_directory_path() /
                 ("quillent-mix-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw");
        // SDL takes the output path from the environment, so it has to be set before a device is
        // opened. This names only the file; record fails the test if the null device is what
        // opens.
        setenv("SDL_DISKAUDIOFILE", m_path.c_str(), 1);
        win32::select_backend(win32::backend::k_real);
        vask::clear_stream_openers();
        vask::register_stream_opener([this](const std::wstring& name) -> vask::read_stream_ptr {
            auto it = m_files.find(name);
            return it == m_files.end() ? nullptr : make_memory_stream(it->second, name);
        });
    }
    void TearDown() override
    {
        vask::clear_stream_openers();
        win32::select_backend(win32::backend::k_null);
        fs::remove(m_path);
    }

    // Runs play with a device open on the disk output, then closes it and reads
    // back the left channel.
    std::vector<std::int16_t> record(const std::function<void(vask::sound_device*)>& play)
    {
        {
            // The list lives in an inner block so that the device is closed, and its output
            // finished, before the file is read.
            vask::sound_device_list list;
            vask::sound_device* device = list.open(nullptr);
            EXPECT_FALSE(device->direct_sound()->is_null_device()) << "SDL's disk driver did not open";
            if (device->direct_sound()->is_null_device())
                return {};
            play(device);
        }
        std::ifstream in(m_path, std::ios::binary);
        std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A frame is 4 bytes, left sample first, so copying 2 bytes at every fourth offset picks
        // the left channel. The division drops an incomplete last frame: 10 bytes give 2 samples.
        std::vector<std::int16_t> left(raw.size() / 4);
        for (std::size_t i = 0; i < left.size(); ++i)
            std::memcpy(&left[i], raw.data() + 4 * i, 2);
        return left;
    }

    static void wait_until(const std::function<bool()>& done)
    {
        // The limit keeps a sound that never ends from hanging the run. The condition is asked
        // once more after the loop, so it must stay true once it has become true.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(done());
        // The sound's end can be reported before its last mixed samples are in the file, so the
        // device stays open a little longer.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    struct heard {
        std::size_t frames = 0;  // from the first to the last frame that is not silent
        int peak = 0;
    };
    static heard measure(const std::vector<std::int16_t>& left)
    {
        heard h;
        // Starting at the size marks that nothing loud was found, which gives a length of 0 for an
        // empty or silent recording.
        std::size_t first = left.size();
        std::size_t last = 0;
        for (std::size_t i = 0; i < left.size(); ++i) {
            // Samples of 64 or less count as silence for the length, though not for the peak. Both
            // ends are included: first 100 and last 149 make 50 frames.
            if (std::abs(left[i]) > 64) {
                first = std::min(first, i);
                last = i;
            }
            h.peak = std::max(h.peak, std::abs(static_cast<int>(left[i])));
        }
        h.frames = first < left.size() ? last - first + 1 : 0;
        return h;
    }

    fs::path m_path;
    std::map<std::wstring, std::vector<std::uint8_t>> m_files;
};

bool playing(dsound::direct_sound_buffer* b)
{
    std::uint32_t status = 0;
    b->get_status(&status);
    return (status & dsound::k_dsbstatus_playing) != 0;
}

TEST_F(disk_output, a_static_wav_plays_its_length_at_the_volume_set)
{
    m_files[L"tone.wav"] = make_wav(1, 44100, sine(44100, 22050, 1000, 20000));
    const heard h = measure(record([&](vask::sound_device* device) {
        // The unit is a hundredth of a decibel, so -600 is -6 dB, a factor of 10^(-6/20) = 0.501.
        // The peak of 20000 should come out near 10020.
        device->m_sound_attenuation = -600;  // about half the amplitude
        vask::static_sound s(device, std::make_unique<vask::wav_sound_source>(L"tone.wav"));
        s.fill();
        s.play();
        wait_until([&] { return !playing(s.buffer()); });
    }));
    EXPECT_NEAR(static_cast<double>(h.frames), 22050, 512);
    EXPECT_NEAR(h.peak, 20000 * 0.501, 150);
}

TEST_F(disk_output, two_sounds_at_once_add_up_without_clipping)
{
    m_files[L"a.wav"] = make_wav(1, 44100, sine(44100, 13230, 440, 12000));
    // At half the output rate, 6615 frames last 0.3 seconds, as long as the other tone's 13230 at
    // 44,100. After resampling both should end together.
    m_files[L"b.wav"] = make_wav(1, 22050, sine(22050, 6615, 660, 12000));
    const heard h = measure(record([&](vask::sound_device* device) {
        vask::static_sound a(device, std::make_unique<vask::wav_sound_source>(L"a.wav"));
        vask::static_sound b(device, std::make_unique<vask::wav_sound_source>(L"b.wav"));
        a.fill();
        b.fill();
        a.play();
        b.play();
        wait_until([&] { return !playing(a.buffer()) && !playing(b.buffer()); });
    }));
    EXPECT_NEAR(static_cast<double>(h.frames), 13230, 1024);
    // One tone alone peaks at 12000, so more than 16000 needs both. Their sum can't pass 24000,
    // and the other bound adds 100 for rounding.
    EXPECT_GT(h.peak, 16000);  // both are heard together
    EXPECT_LE(h.peak, 24100);
}

TEST_F(disk_output, a_streamed_ogg_plays_to_its_end)
{
    m_files[L"music.ogg"] = make_ogg(2, 44100, sine(44100, 44100, 550, 16000, 2));
    const heard h = measure(record([&](vask::sound_device* device) {
        device->m_music_attenuation = -600;
        vask::streaming_sound music(device, std::make_unique<vask::ogg_sound_source>(L"music.ogg"));
        music.play();
        ASSERT_TRUE(music.thread_running());
        // The streaming thread ends by itself when the music is over, so its state, not the
        // buffer's, marks the end here.
        wait_until([&] { return !music.thread_running(); });
        music.stop();
    }));
    EXPECT_NEAR(static_cast<double>(h.frames), 44100, 1024);
    EXPECT_NEAR(h.peak, 16000 * 0.501, 400);
}

}  // namespace
