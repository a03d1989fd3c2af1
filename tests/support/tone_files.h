#pragma once

// Generated sound files for tests, fuzz seeds and benchmarks: tones as PCM
// samples, wrapped as RIFF WAVE bytes or encoded as Ogg Vorbis (libvorbisenc).

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quillent_test {

// Interleaved 16-bit samples of a sine of `amplitude` (the same on every channel).
inline std::vector<std::int16_t> sine(std::uint32_t rate, std::uint32_t frames, double frequency, double amplitude,
                                      int channels = 1)
{
    std::vector<std::int16_t> out;
    out.reserve(std::size_t{frames} * channels);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto s = static_cast<std::int16_t>(std::lround(amplitude * std::sin(6.283185307179586 * frequency * i / rate)));
        for (int c = 0; c < channels; ++c)
            out.push_back(s);
    }
    return out;
}

inline void put_u16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void put_u32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put_u16(b, v & 0xFFFF);
    put_u16(b, v >> 16);
}

inline void put_chunk(std::vector<std::uint8_t>& b, const char* id, const std::vector<std::uint8_t>& data)
{
    b.insert(b.end(), id, id + 4);
    put_u32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1)
        b.push_back(0);
}

// The 16 bytes of a PCM "fmt " chunk.
inline std::vector<std::uint8_t> pcm_format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                                            std::uint16_t bits)
{
    std::vector<std::uint8_t> f;
    const std::uint32_t align = channels * bits / 8;
    put_u16(f, tag);
    put_u16(f, channels);
    put_u32(f, rate);
    put_u32(f, rate * align);
    put_u16(f, align);
    put_u16(f, bits);
    return f;
}

// RIFF WAVE bytes from chunks that follow the form type.
inline std::vector<std::uint8_t> riff_wave(const std::vector<std::uint8_t>& chunks)
{
    std::vector<std::uint8_t> b{'R', 'I', 'F', 'F'};
    put_u32(b, static_cast<std::uint32_t>(chunks.size() + 4));
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

inline std::vector<std::uint8_t> pcm_bytes(const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> data(samples.size() * 2);
    std::memcpy(data.data(), samples.data(), data.size());
    return data;
}

// A 16-bit PCM WAV file of interleaved samples.
inline std::vector<std::uint8_t> make_wav(std::uint16_t channels, std::uint32_t rate,
                                          const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> chunks;
    put_chunk(chunks, "fmt ", pcm_format(1, channels, rate, 16));
    put_chunk(chunks, "data", pcm_bytes(samples));
    return riff_wave(chunks);
}

}  // namespace quillent_test
