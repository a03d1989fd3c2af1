#pragma once

// Windows file handles over POSIX descriptors: CreateFileW, WriteFile and CloseHandle
// with the arguments and results the code passes and tests. Both back-ends use the
// real file system; files are not part of what the null back-end fakes. Paths reach
// the OS as system.h describes; every failure sets the thread's last error.

#include "platform/win32/system.h"

#include <cstdint>
#include <string_view>

namespace win32 {

// Its own type, apart from the console handles, so that the two never mix.
enum class file_handle : std::intptr_t {};
inline constexpr file_handle k_invalid_file_handle{-1};

// dwDesiredAccess
inline constexpr std::uint32_t k_generic_read = 0x80000000u;
inline constexpr std::uint32_t k_generic_write = 0x40000000u;
// dwShareMode (POSIX has no mandatory sharing; accepted and not enforced)
inline constexpr std::uint32_t k_file_share_read = 0x00000001u;
inline constexpr std::uint32_t k_file_share_write = 0x00000002u;
// dwCreationDisposition
inline constexpr std::uint32_t k_create_new = 1;
inline constexpr std::uint32_t k_create_always = 2;
inline constexpr std::uint32_t k_open_existing = 3;
inline constexpr std::uint32_t k_open_always = 4;
inline constexpr std::uint32_t k_truncate_existing = 5;
// dwFlagsAndAttributes: k_file_attribute_normal (system.h) and the hints, not
// enforced here.
inline constexpr std::uint32_t k_file_flag_sequential_scan = 0x08000000u;

// CreateFileW without security attributes or template: k_invalid_file_handle on
// failure (missing folder, no permission, an unknown disposition, no access bit).
file_handle create_file(std::wstring_view path, std::uint32_t desired_access, std::uint32_t share_mode,
                        std::uint32_t creation_disposition, std::uint32_t flags_and_attributes);

// WriteFile, synchronous: false on failure; written receives the bytes that reached
// the file, also when it fails part-way.
bool write_file(file_handle h, const void* buffer, std::uint32_t count, std::uint32_t* written);

bool close_handle(file_handle h);

}  // namespace win32
