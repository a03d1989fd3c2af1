#pragma once

// The system calls that the crash-dump filter makes from inside a fatal-signal
// handler: clock, process and thread ids, the program's path, the temporary folder
// and dump files. Every one is async-signal-safe: no allocation, no stdio, no lock.
// Wide strings are UTF-16 units, one per wchar_t, as everywhere in the program.

#include "platform/win32/system.h"

#include <cstddef>
#include <cstdint>

namespace dbghelp {

// SYSTEMTIME, the same record as the system calls' own.
using system_time = win32::system_time;

// GetSystemTime: the current UTC time.
void get_system_time(system_time& out);
// The UTC calendar time of seconds since 1970-01-01 00:00:00.
system_time system_time_from_unix(std::int64_t seconds, std::uint16_t milliseconds);

std::uint32_t get_current_process_id();
std::uint32_t get_current_thread_id();

// GetModuleFileNameW of the program: the executable's real path with its
// terminator; the count of units without the terminator, 0 when the path cannot be
// read or does not fit (no truncated path is ever given).
std::uint32_t get_module_file_name(wchar_t* buffer, std::uint32_t size);
// GetTempPathW: $TMPDIR when it is set to an absolute path, else "/tmp/", always with
// a trailing "/"; the count of units, 0 when it does not fit.
std::uint32_t get_temp_path(std::uint32_t size, wchar_t* buffer);

enum class handle : int {};
inline constexpr handle k_invalid_handle_value{-1};

inline constexpr std::uint32_t k_generic_write = 0x40000000u;
inline constexpr std::uint32_t k_file_share_write = 0x00000002u;
inline constexpr std::uint32_t k_create_always = 2;
inline constexpr std::uint32_t k_file_attribute_normal = 0x00000080u;

// CreateFileW for writing a dump: only GENERIC_WRITE with CREATE_ALWAYS (create or
// truncate) is offered; the name is turned into a UTF-8 path with `\` as `/`.
handle create_file(const wchar_t* name, std::uint32_t desired_access, std::uint32_t share_mode,
                   std::uint32_t creation_disposition, std::uint32_t flags_and_attributes);
bool close_handle(handle h);

}  // namespace dbghelp
