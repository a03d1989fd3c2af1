// Ogg files from data meet libvorbisfile through the source's callbacks over a
// read_stream: any bytes give a format or none and decode to an end, never a
// crash, a read past the bytes or a second free of the stream.
#include "engine/audio/ogg_sound_source.h"
#include "tests/support/memory_read_stream.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vask::ogg_sound_source source(L"fuzz.ogg", quillent_test::make_memory_stream(std::span(data, size)));
    if (!source.format()) {
        std::uint8_t out[16];
        if (source.read(out, sizeof out) != 0)
            __builtin_trap();
        return 0;
    }
    (void)source.length(vask::sound_source::k_frames);
    (void)source.length(vask::sound_source::k_milliseconds);
    std::uint8_t buffer[4096];
    // Damaged pages may decode to a lot of sound; a bounded amount shows the reads work.
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t total = 0;
        while (total < (1u << 20)) {
            const std::int32_t n = source.read(buffer, sizeof buffer);
            if (n <= 0)
                break;
            total += static_cast<std::size_t>(n);
        }
        source.seek(0, vask::sound_source::k_milliseconds);
    }
    return 0;
}
