#pragma once

// Writing a file so that a failure never damages the one already there: the bytes go
// to a new temporary file beside the target, reach the disk, and only then take the
// target's name in one rename. A crash, a full disk or an error that shows only at
// close leaves the old file whole.

#include <cstddef>
#include <string>

namespace vask {

class file_replacement {
public:
    // Creates path + ".tmp" new and exclusive, never through a symbolic link: a link
    // standing at that name would otherwise have its target overwritten and the
    // target path become a link. A file left there by an earlier run is removed
    // (a link itself, not what it points to) and the creation tried once more.
    explicit file_replacement(std::wstring path);
    // Removes the temporary file unless commit succeeded.
    ~file_replacement();
    file_replacement(const file_replacement&) = delete;
    file_replacement& operator=(const file_replacement&) = delete;

    bool is_open() const { return m_fd >= 0; }
    // Writes all n bytes; false once any write has failed.
    bool write(const void* buffer, std::size_t n);
    // Flushes the file to the disk, closes it (checked) and renames it over the
    // target. False, with the target untouched and the temporary removed, when any
    // step or an earlier write failed. Call once.
    bool commit();

private:
    void discard();

    std::string m_path;
    std::string m_temporary;
    int m_fd = -1;
    bool m_failed = false;
};

}  // namespace vask
