#pragma once

// Read-only file mappings over POSIX mmap: GetFileSize, CreateFileMappingW,
// MapViewOfFile, UnmapViewOfFile and CloseHandle of a mapping, for files opened with
// create_file (file_io.h). Both back-ends use the real file system.

#include "platform/win32/file_io.h"

#include <cstdint>

namespace win32 {

// A mapping keeps its file open after the file handle is closed, as on Windows.
enum class mapping_handle : std::intptr_t {};
inline constexpr mapping_handle k_null_mapping_handle{0};

inline constexpr std::uint32_t k_invalid_file_size = 0xFFFFFFFFu;
// flProtect
inline constexpr std::uint32_t k_page_readonly = 0x02;
// dwDesiredAccess of a view
inline constexpr std::uint32_t k_file_map_read = 0x0004;

// GetFileSize: the low 32 bits of the size; the high ones go to high when it is
// given. k_invalid_file_size for an invalid handle.
std::uint32_t get_file_size(file_handle file, std::uint32_t* high);

// CreateFileMappingW without security attributes or name, read-only only: a maximum
// size of 0 maps the whole file. Fails (k_null_mapping_handle) for an empty file with
// a maximum of 0, a maximum beyond the file's size, other protections, or a handle
// that is not a readable file.
mapping_handle create_file_mapping(file_handle file, std::uint32_t protect, std::uint32_t maximum_size_high,
                                   std::uint32_t maximum_size_low);

// MapViewOfFile, FILE_MAP_READ only: bytes 0 maps from the offset to the end of the
// mapping. Null when the range lies beyond the mapping or the offset is not a
// multiple of the page size. The view stays valid after the mapping is closed.
const void* map_view_of_file(mapping_handle mapping, std::uint32_t desired_access, std::uint32_t offset_high,
                             std::uint32_t offset_low, std::size_t bytes);
// False for an address that is not the base of a view.
bool unmap_view_of_file(const void* base);

bool close_handle(mapping_handle mapping);

}  // namespace win32
