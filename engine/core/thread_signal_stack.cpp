/*
 * Gives a thread its own mapped memory to run signal handlers on, and on destruction restores the
 * stack it had before.
 */
#include "engine/core/thread_signal_stack.h"

#include <csignal>
#include <sys/mman.h>

namespace vask {

thread_signal_stack::thread_signal_stack()
{
    void* stack = mmap(nullptr, k_thread_signal_stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED)
        return;
    stack_t alt{};
    alt.ss_sp = stack;
    alt.ss_size = k_thread_signal_stack_size;
    stack_t previous{};
    if (sigaltstack(&alt, &previous) != 0) {
        munmap(stack, k_thread_signal_stack_size);
        return;
    }
    m_stack = stack;
    m_previous_base = previous.ss_sp;
    m_previous_size = previous.ss_size;
    // SS_ONSTACK is a reported state, not a setting, so the disabled flag is the one kept for
    // restoring.
    m_previous_flags = previous.ss_flags & SS_DISABLE;
}

thread_signal_stack::~thread_signal_stack()
{
    if (!m_stack)
        return;
    stack_t previous{};
    previous.ss_sp = m_previous_base;
    previous.ss_size = m_previous_size;
    previous.ss_flags = m_previous_flags;
    // Must precede the unmapping, or the thread's alternate stack would still point at freed
    // memory.
    sigaltstack(&previous, nullptr);
    munmap(m_stack, k_thread_signal_stack_size);
}

}  // namespace vask
