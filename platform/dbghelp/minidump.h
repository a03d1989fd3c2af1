#pragma once

// MiniDumpWriteDump in the form this platform offers: a small text dump of the
// faulting thread (signal, code, address, backtrace), written with async-signal-safe
// calls only. The format is described in platform/README.md.

#include "platform/dbghelp/crash_io.h"
#include "platform/dbghelp/exception_filter.h"

#include <cstdint>

namespace dbghelp {

enum class minidump_type : std::uint32_t {
    k_mini_dump_normal = 0,
};

// MINIDUMP_EXCEPTION_INFORMATION
struct minidump_exception_information {
    std::uint32_t m_thread_id;
    const exception_pointers* m_exception_pointers;
    bool m_client_pointers;  // pointers of another process: not supported, must be false
};

// Only the calling process can be dumped, and the backtrace is the calling thread's.
// exception may be null (a dump without a fault). False when the process is another
// one, the pointers are a client's, or the file cannot be written.
bool mini_dump_write_dump(std::uint32_t process_id, handle file, minidump_type type,
                          const minidump_exception_information* exception);

// Loads the unwinder that backtrace() needs; a first call may allocate and open a
// library, which a signal handler must not.
void preload_backtrace();

}  // namespace dbghelp
