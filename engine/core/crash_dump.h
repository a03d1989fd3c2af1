#pragma once

// The crash-dump writer: the last-chance fault filter that leaves a dump file next
// to the program, named after the UTC time of the crash.

#include "platform/dbghelp/crash_io.h"
#include "platform/dbghelp/exception_filter.h"

#include <cstddef>
#include <span>

namespace vask {

inline constexpr std::size_t k_crash_dump_prefix_size = 128;
inline constexpr std::size_t k_crash_dump_name_size = 516;

// Put in front of every dump file name; start-up copies "quillent" in. Read up to its
// first terminator or its full size.
extern wchar_t crash_dump_prefix[k_crash_dump_prefix_size];

// The unhandled-exception filter (install it with
// dbghelp::set_unhandled_exception_filter): writes folder + prefix +
// "-crash-yy_mm_dd-hh_mi-ss.dmp" in the program's folder, or in the temporary folder
// when the program's path cannot be read. Returns k_exception_execute_handler when
// the dump was written, else k_exception_continue_search. Async-signal-safe.
long write_crash_dump(const dbghelp::exception_pointers* pointers);

// folder + prefix (at most k_crash_dump_prefix_size units) + the time suffix +
// ".dmp", terminated, into out; false when it does not fit. Async-signal-safe.
bool format_crash_dump_name(const wchar_t* folder, const wchar_t* prefix, const dbghelp::system_time& time,
                            std::span<wchar_t> out);

}  // namespace vask
