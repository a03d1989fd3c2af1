#pragma once

// A fatal signal is handled on the thread that faults. The crash-dump filter gives
// only the thread that installs it an alternate signal stack; on any other thread a
// stack overflow leaves the handler no stack to run on, and the process dies
// without a dump. So every thread the engine starts makes one of these first, and
// keeps it until it returns:
//
//     void reader()
//     {
//         const vask::thread_signal_stack signal_stack;
//         ...
//     }

#include <cstddef>

namespace vask {

inline constexpr std::size_t k_thread_signal_stack_size = 256 * 1024;

class thread_signal_stack {
public:
    // Maps a stack of k_thread_signal_stack_size bytes and makes it the calling
    // thread's alternate signal stack. When that fails the thread keeps what it had.
    thread_signal_stack();
    // Puts the thread's previous alternate stack back, then unmaps this one. Must
    // run on the thread that made it.
    ~thread_signal_stack();
    thread_signal_stack(const thread_signal_stack&) = delete;
    thread_signal_stack& operator=(const thread_signal_stack&) = delete;

    bool installed() const { return m_stack != nullptr; }

private:
    void* m_stack = nullptr;
    // The previous stack, put back at the end: a sanitizer runtime unmaps the stack
    // that is current when the thread ends, which must then be its own again.
    void* m_previous_base = nullptr;
    std::size_t m_previous_size = 0;
    int m_previous_flags = 0;
};

}  // namespace vask
