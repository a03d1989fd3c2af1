#pragma once

// Streams over bytes held in memory: a copy of some bytes as they are, for readers of
// binary data and for tests, and a text copy with its line ends folded, for the
// parsers of text files.

#include "engine/core/read_stream.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vask {

class memory_stream : public read_stream {
public:
    memory_stream(std::wstring name, std::vector<std::uint8_t> bytes);
    memory_stream(std::wstring name, std::span<const std::uint8_t> bytes);

    bool is_open() const override { return true; }
    std::uint32_t size() const override { return static_cast<std::uint32_t>(m_bytes.size()); }
    std::span<const std::uint8_t> data() override { return m_bytes; }
    const std::wstring& name() const override { return m_name; }

private:
    std::wstring m_name;
    std::vector<std::uint8_t> m_bytes;
};

// A copy of a byte range with its line ends folded (LF CR and CR LF become LF).
class text_stream final : public memory_stream {
public:
    text_stream(std::wstring name, std::span<const std::uint8_t> bytes);
};

}  // namespace vask
