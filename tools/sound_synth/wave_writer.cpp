/*
 * Builds a complete WAVE file in memory, a 44-byte header followed by 16-bit samples, and writes
 * it at once. The sizes in the header come from the sample count, so nothing needs patching
 * afterwards.
 */
#include "tools/sound_synth/wave_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // RIFF numbers are little-endian; shifting gives that order on any host.
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void put_tag(std::vector<std::uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

}  // namespace

bool write_wave_file(const std::filesystem::path& path, const std::vector<float>& samples, int channels, int rate)
{
    const std::uint32_t data_bytes = std::uint32_t(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + data_bytes);
    put_tag(out, "RIFF");
    // The RIFF size leaves out the first 8 bytes, its own tag and size field, so 44 becomes 36.
    put_u32(out, 36 + data_bytes);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_u32(out, 16);
    put_u16(out, 1);
    put_u16(out, std::uint16_t(channels));
    put_u32(out, std::uint32_t(rate));
    put_u32(out, std::uint32_t(rate * channels * 2));
    put_u16(out, std::uint16_t(channels * 2));
    put_u16(out, 16);
    put_tag(out, "data");
    put_u32(out, data_bytes);
    for (float s : samples) {
        // Clamping first keeps the value within 16 bits: 1.5 becomes 32767 and -1 becomes -32767.
        const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        put_u16(out, std::uint16_t(std::int16_t(v)));
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(file.flush());
}
