#pragma once

// The process-wide filter for faults that nothing handles. Here a fault is a fatal
// signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT); the filter runs inside its
// handler, on an alternate signal stack for the installing thread, so it must only
// make async-signal-safe calls (those of crash_io.h and minidump.h).

#include <cstdint>

namespace dbghelp {

// EXCEPTION_RECORD, as far as a signal tells it.
struct exception_record {
    int m_signal;
    int m_code;  // si_code
    const void* m_address;  // si_addr: the faulting address or instruction
};

// EXCEPTION_POINTERS
struct exception_pointers {
    const exception_record* m_record;
    const void* m_context;  // the handler's ucontext_t
};

// Filter results. Either way the signal's default action follows, so the process
// still ends by the signal; the result only tells whether a dump was written.
inline constexpr long k_exception_continue_search = 0;
inline constexpr long k_exception_execute_handler = 1;

using top_level_exception_filter = long (*)(const exception_pointers* pointers);

// SetUnhandledExceptionFilter: installs the handlers on first use and makes the
// filter current (null: only the default action); returns the previous filter. Also
// loads the unwinder once, so that the crash path loads no library.
top_level_exception_filter set_unhandled_exception_filter(top_level_exception_filter filter);

}  // namespace dbghelp
