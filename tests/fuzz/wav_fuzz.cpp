// WAV files from data meet the RIFF reader and the WAV source: any bytes give a
// format or none, reads stay inside the data chunk and the file, never a crash,
// hang or read past the bytes.
#include "engine/audio/wav_sound_source.h"
#include "tests/support/memory_read_stream.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vask::wav_sound_source source(L"fuzz.wav", quillent_test::make_memory_stream(std::span(data, size)));
    const mmio::wave_format_ex* format = source.format();
    const std::int32_t frames = source.length(vask::sound_source::k_frames);
    if (!format && frames != 0)
        __builtin_trap();
    std::uint8_t buffer[997];
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t total = 0;
        for (;;) {
            const std::int32_t n = source.read(buffer, sizeof buffer);
            if (n <= 0)
                break;
            total += static_cast<std::size_t>(n);
            if (total > size)
                __builtin_trap();
        }
        source.seek(0, vask::sound_source::k_milliseconds);
    }
    return 0;
}
