#pragma once

// A read_stream over a copy of some bytes, for tests and fuzz targets that feed
// binary data to readers (text_stream would fold its line ends).

#include "engine/core/read_stream.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quillent_test {

class memory_read_stream final : public vask::read_stream {
public:
    memory_read_stream(std::wstring name, std::span<const std::uint8_t> bytes)
        : m_name(std::move(name)), m_bytes(bytes.begin(), bytes.end())
    {
    }
    bool is_open() const override { return true; }
    std::uint32_t size() const override { return static_cast<std::uint32_t>(m_bytes.size()); }
    std::span<const std::uint8_t> data() override { return m_bytes; }
    const std::wstring& name() const override { return m_name; }

private:
    std::wstring m_name;
    std::vector<std::uint8_t> m_bytes;
};

inline vask::read_stream_ptr make_memory_stream(std::span<const std::uint8_t> bytes, std::wstring name = L"memory")
{
    return std::make_unique<memory_read_stream>(std::move(name), bytes);
}

}  // namespace quillent_test
