#pragma once

// Files of the virtual file system (PhysicsFS over "data.pak" and the mounted
// folders), read whole and lazily: the contents are read at the first data() call.

#include "engine/core/read_stream.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct PHYSFS_File;

namespace vask {

class physfs_stream final : public read_stream {
public:
    // The name goes to PhysicsFS with each UTF-16 unit cut to 8 bits. A folder, and a
    // file whose length PhysicsFS cannot tell, are not open.
    explicit physfs_stream(const std::wstring& name);
    ~physfs_stream() override;
    physfs_stream(const physfs_stream&) = delete;
    physfs_stream& operator=(const physfs_stream&) = delete;

    bool is_open() const override { return m_file != nullptr; }
    // The file's length; once data() has been read, the number of bytes it holds.
    std::uint32_t size() const override { return static_cast<std::uint32_t>(m_length); }
    // Reads once; later calls give the same range. A failed read gives an empty range.
    std::span<const std::uint8_t> data() override;
    const std::wstring& name() const override { return m_name; }

private:
    std::unique_ptr<std::uint8_t[]> m_contents;
    bool m_read = false;
    std::int64_t m_bytes_read = 0;
    std::wstring m_name;
    std::string m_narrow_name;
    PHYSFS_File* m_file = nullptr;
    std::int64_t m_length = 0;
};

// The opener of the virtual file system: the stream when it is open, else null.
read_stream_ptr open_physfs_stream(const std::wstring& name);
// Appends open_physfs_stream to the stream openers (once, at start-up).
void register_physfs_opener();

}  // namespace vask
