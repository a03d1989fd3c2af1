#pragma once

// A RIFF WAVE file held whole in memory: its format chunk and reads limited to
// its "data" chunk.

#include "engine/core/read_stream.h"
#include "platform/mmio/riff_reader.h"
#include "platform/mmio/wave_format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vask {

class wave_file {
public:
    // Reads the header: the first chunk must be "RIFF" of form "WAVE" with a
    // "fmt " chunk of at least 16 bytes and a "data" chunk. PCM keeps 16 bytes
    // and a cbSize of 0, any other tag also its cbSize extra bytes. False, with
    // the reason in error, when a chunk is missing or cut short.
    bool open(read_stream_ptr stream, std::string& error);
    // Back to the start of the "data" chunk.
    bool reset();
    // Up to bytes of the "data" chunk; -1 when the file ends before them.
    std::int32_t read(void* out, std::uint32_t bytes);

    // The 18-byte record followed by the extra bytes.
    const mmio::wave_format_ex& format() const { return m_format; }
    const std::vector<std::uint8_t>& extra_format_bytes() const { return m_extra; }
    // The "data" chunk's size as the file states it.
    std::uint32_t data_size() const { return m_data_size; }

private:
    bool read_header(std::string& error);

    read_stream_ptr m_stream;
    std::optional<mmio::riff_reader> m_reader;
    mmio::chunk_info m_riff;
    mmio::chunk_info m_data;
    mmio::wave_format_ex m_format;
    std::vector<std::uint8_t> m_extra;
    std::uint32_t m_data_size = 0;
    std::uint32_t m_data_left = 0;
};

}  // namespace vask
