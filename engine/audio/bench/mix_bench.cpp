// CPU time of the software mix: 32 static voices (half mono 22,050 Hz, resampled;
// half stereo 44,100 Hz) and one looping stream, mixed into 10 s of 44.1 kHz
// stereo output in the 512-frame steps of the audio callback. Prints
//     figure mix_cpu_ms_per_audio_s = VALUE ms
#include "engine/audio/sound_device.h"
#include "engine/audio/static_sound.h"
#include "engine/audio/streaming_sound.h"
#include "engine/audio/wav_sound_source.h"
#include "engine/core/open_stream.h"
#include "engine/core/read_stream.h"
#include "platform/dsound/null_sound.h"
#include "platform/mmio/periodic_timer.h"
#include "platform/win32/backend.h"
#include "platform/win32/system.h"
#include "tests/support/memory_read_stream.h"
#include "tests/support/tone_files.h"

#include <time.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

double thread_cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

}  // namespace

int main()
{
    constexpr std::uint32_t k_rate = 44100;
    constexpr std::uint32_t k_seconds = 10;
    constexpr std::uint32_t k_step = 512;

    // The null device on a clock that stands still: only the mix moves the cursors.
    win32::select_backend(win32::backend::k_null);
    win32::set_performance_counter_source([] { return std::int64_t{0}; }, k_rate);
    mmio::null_timers::hold(true);

    std::map<std::wstring, std::vector<std::uint8_t>> files;
    files[L"mono.wav"] = quillent_test::make_wav(1, 22050, quillent_test::sine(22050, 22050, 330, 6000));
    files[L"stereo.wav"] = quillent_test::make_wav(2, 44100, quillent_test::sine(44100, 44100, 550, 6000, 2));
    files[L"music.wav"] = quillent_test::make_wav(2, 44100, quillent_test::sine(44100, 5 * 44100, 220, 6000, 2));
    vask::register_stream_opener([&files](const std::wstring& name) -> vask::read_stream_ptr {
        auto it = files.find(name);
        return it == files.end() ? nullptr : quillent_test::make_memory_stream(it->second, name);
    });

    vask::sound_device_list list;
    vask::sound_device* device = list.open(nullptr);
    device->m_sound_attenuation = -2000;
    std::vector<std::unique_ptr<vask::static_sound>> voices;
    for (int i = 0; i < 32; ++i) {
        voices.push_back(std::make_unique<vask::static_sound>(
            device, std::make_unique<vask::wav_sound_source>(i % 2 ? L"stereo.wav" : L"mono.wav")));
        voices.back()->fill();
    }
    vask::streaming_sound music(device, std::make_unique<vask::wav_sound_source>(L"music.wav"));
    music.set_loop(true);
    music.play();

    std::vector<std::int16_t> out(k_step * 2);
    double cpu = 0;
    std::uint32_t since_refill = 0;
    for (std::uint32_t second = 0; second < k_seconds; ++second) {
        // Each static voice lasts one second: restarted, all 32 play throughout.
        for (auto& v : voices) {
            v->stop();
            v->play();
        }
        for (std::uint32_t done = 0; done < k_rate; done += k_step) {
            const double start = thread_cpu_ms();
            dsound::null::render(device->direct_sound(), out.data(), std::min(k_step, k_rate - done));
            cpu += thread_cpu_ms() - start;
            since_refill += k_step;
            if (since_refill >= k_rate / 10) {
                music.refill();
                since_refill = 0;
            }
        }
    }
    music.stop();
    voices.clear();
    std::printf("figure mix_cpu_ms_per_audio_s = %.3f ms\n", cpu / k_seconds);
    return 0;
}
