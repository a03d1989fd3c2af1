/*
 * Implements Windows-style file mappings by tying handle numbers and view addresses to POSIX
 * descriptors and mmap ranges. create_file_mapping checks the file and stores a duplicated
 * descriptor with the mapping's size; map_view_of_file finds that entry, maps a range of it and
 * records the length under the base address. unmap_view_of_file and close_handle remove the
 * entries, in either order. These calls share one table and hold its mutex while they use it.
 */
#include "platform/win32/file_mapping.h"

#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {

namespace {

struct mapping_state {
    int m_fd;
    std::uint64_t m_size;
};

// Mappings and views by handle and base address; munmap needs the length that
// UnmapViewOfFile does not pass.
struct mapping_table {
    std::mutex m_mutex;
    std::map<std::intptr_t, mapping_state> m_mappings;
    std::map<const void*, std::size_t> m_views;
    std::intptr_t m_next = 1;
};

mapping_table& table()
{
    static mapping_table t;
    return t;
}

int descriptor(file_handle h) { return static_cast<int>(static_cast<std::intptr_t>(h)); }

}  // namespace

std::uint32_t get_file_size(file_handle file, std::uint32_t* high)
{
    struct stat st {};
    // On failure high is left unwritten.
    if (file == k_invalid_file_handle || fstat(descriptor(file), &st) != 0)
        return k_invalid_file_size;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (high)
        *high = static_cast<std::uint32_t>(size >> 32);
    return static_cast<std::uint32_t>(size);
}

mapping_handle create_file_mapping(file_handle file, std::uint32_t protect, std::uint32_t maximum_size_high,
                                   std::uint32_t maximum_size_low)
{
    if (file == k_invalid_file_handle || protect != k_page_readonly)
        return k_null_mapping_handle;
    const int fd = descriptor(file);
    struct stat st {};
    const int mode = fcntl(fd, F_GETFL);
    // A descriptor open for writing only is refused because mmap with PROT_READ needs read access.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || mode < 0 || (mode & O_ACCMODE) == O_WRONLY)
        return k_null_mapping_handle;
    const auto file_size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t maximum = (std::uint64_t{maximum_size_high} << 32) | maximum_size_low;
    const std::uint64_t size = maximum == 0 ? file_size : maximum;
    // A read-only mapping cannot grow the file, and an empty one cannot exist.
    if (size == 0 || size > file_size)
        return k_null_mapping_handle;
    // Numbers start at 3 so that the duplicate cannot land on stdin, stdout or stderr.
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (own < 0)
        return k_null_mapping_handle;

    auto& t = table();
    const std::lock_guard lock(t.m_mutex);
    // Ids count up from 1, so none equals the null handle 0 and a closed one is not given out
    // again.
    const std::intptr_t id = t.m_next++;
    t.m_mappings.emplace(id, mapping_state{own, size});
    return mapping_handle{id};
}

const void* map_view_of_file(mapping_handle mapping, std::uint32_t desired_access, std::uint32_t offset_high,
                             std::uint32_t offset_low, std::size_t bytes)
{
    if (desired_access != k_file_map_read)
        return nullptr;
    auto& t = table();
    const std::lock_guard lock(t.m_mutex);
    const auto it = t.m_mappings.find(static_cast<std::intptr_t>(mapping));
    if (it == t.m_mappings.end())
        return nullptr;
    const std::uint64_t offset = (std::uint64_t{offset_high} << 32) | offset_low;
    const std::uint64_t size = it->second.m_size;
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    // Refusing offset >= size also keeps size - offset below from wrapping.
    if (offset % page != 0 || offset >= size)
        return nullptr;
    // With 4096-byte pages, a 10000-byte mapping and offset 8192, bytes 0 gives a length of 1808,
    // and 1809 bytes are refused.
    const std::uint64_t length = bytes == 0 ? size - offset : bytes;
    if (length > size - offset)
        return nullptr;
    void* base = mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED, it->second.m_fd,
                      static_cast<off_t>(offset));
    if (base == MAP_FAILED)
        return nullptr;
    t.m_views.emplace(base, static_cast<std::size_t>(length));
    return base;
}

bool unmap_view_of_file(const void* base)
{
    auto& t = table();
    const std::lock_guard lock(t.m_mutex);
    const auto it = t.m_views.find(base);
    if (it == t.m_views.end())
        return false;
    // Unmapping and erasing share one lock: a freed address can come back from the next mmap, and
    // emplace would then keep the old entry with its old length.
    munmap(const_cast<void*>(base), it->second);
    t.m_views.erase(it);
    return true;
}

bool close_handle(mapping_handle mapping)
{
    auto& t = table();
    const std::lock_guard lock(t.m_mutex);
    const auto it = t.m_mappings.find(static_cast<std::intptr_t>(mapping));
    if (it == t.m_mappings.end())
        return false;
    // Closes only the duplicate; an existing mmap range keeps its own reference to the file.
    close(it->second.m_fd);
    t.m_mappings.erase(it);
    return true;
}

}  // namespace win32
