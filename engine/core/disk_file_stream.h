#pragma once

// A disk file read whole into memory at construction, for open_stream(name, true).
// The bytes are copied with ordinary reads rather than mapped: a mapped file that
// another program cuts short while it is read kills the process with SIGBUS, and a
// copy cannot change under the reader.

#include "engine/core/read_stream.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vask {

class disk_file_stream final : public read_stream {
public:
    // Not open when the file is missing, is no regular file (a folder, a pipe: opened
    // without waiting, then refused), is empty, cannot be read whole, or is larger
    // than k_whole_file_limit (logged).
    explicit disk_file_stream(std::wstring name);

    bool is_open() const override { return m_open; }
    std::uint32_t size() const override { return static_cast<std::uint32_t>(m_bytes.size()); }
    std::span<const std::uint8_t> data() override { return m_bytes; }
    const std::wstring& name() const override { return m_name; }

private:
    std::wstring m_name;
    std::vector<std::uint8_t> m_bytes;
    bool m_open = false;
};

}  // namespace vask
