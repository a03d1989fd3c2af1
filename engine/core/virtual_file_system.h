#pragma once

// The virtual file system: "data.pak" and the folders mounted over it, through
// PhysicsFS. This unit is the only one that talks to PhysicsFS; start-up mounts,
// the path helpers test names, and the stream opener reads files through it.
// Names reach PhysicsFS with each UTF-16 unit cut to 8 bits.

#include "engine/core/read_stream.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct PHYSFS_File;

namespace vask::vfs {

// Starts the file system for the program at program_path (UTF-8, as the OS takes
// it); false when it cannot start, with the reason in last_error().
bool init(const std::string& program_path);
// Ends it and unmounts everything; false when it cannot end.
bool deinit();
// The text of the last failure of this thread, empty when there is none.
std::string last_error();

struct archive_type {
    std::string m_extension;
    std::string m_description;
};
std::vector<archive_type> supported_archive_types();

// Adds an archive or folder of the disk at mount_point, after those mounted before
// (earlier mounts win for a name that several hold).
bool mount(const std::string& path, const std::string& mount_point);
bool unmount(const std::string& path);

bool exists(std::wstring_view name);
// False for a name that does not exist.
bool is_directory(std::wstring_view name);
// The names (no folder part) in a folder, merged over every mount and sorted by
// byte; empty for a folder that does not exist.
std::vector<std::wstring> enumerate(std::wstring_view folder);

// A file of the file system, read whole and lazily: the contents are read at the
// first data() call.
class file_stream final : public read_stream {
public:
    // A folder, a file whose length cannot be told and one larger than
    // k_whole_file_limit (logged) are not open.
    explicit file_stream(const std::wstring& name);
    ~file_stream() override;
    file_stream(const file_stream&) = delete;
    file_stream& operator=(const file_stream&) = delete;

    bool is_open() const override { return m_file != nullptr; }
    std::uint32_t size() const override { return static_cast<std::uint32_t>(m_length); }
    // Reads once; later calls give the same range. Throws std::runtime_error when the
    // file's bytes cannot be had (no memory, a read error, a file cut short), also
    // on later calls.
    std::span<const std::uint8_t> data() override;
    const std::wstring& name() const override { return m_name; }

private:
    std::unique_ptr<std::uint8_t[]> m_contents;
    bool m_read = false;
    bool m_failed = false;
    std::wstring m_name;
    std::string m_narrow_name;
    PHYSFS_File* m_file = nullptr;
    std::int64_t m_length = 0;
};

// The stream opener of the file system: the stream when it is open, else null.
read_stream_ptr open(const std::wstring& name);
// Appends open to the stream openers (once, at start-up).
void register_opener();

}  // namespace vask::vfs
