#include "platform/dbghelp/exception_filter.h"

#include "platform/dbghelp/minidump.h"

#include <atomic>
#include <csignal>
#include <sys/mman.h>
#include <time.h>

namespace dbghelp {

namespace {

constexpr int k_fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t k_alt_stack_size = 256 * 1024;

std::atomic<top_level_exception_filter> g_filter{nullptr};
std::atomic<bool> g_in_filter{false};

void on_fatal_signal(int signal, siginfo_t* info, void* context)
{
    // One thread runs the filter; any other thread that faults meanwhile waits for the
    // process to end by the first signal.
    if (g_in_filter.exchange(true)) {
        for (;;) {
            const timespec pause{1, 0};
            nanosleep(&pause, nullptr);
        }
    }
    const exception_record record{signal, info ? info->si_code : 0, info ? info->si_addr : nullptr};
    const exception_pointers pointers{&record, context};
    if (const auto filter = g_filter.load())
        filter(&pointers);

    // The default action: the signal stays blocked until the handler returns, then
    // ends the process.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

void install_handlers()
{
    // The alternate stack lets a stack overflow of this thread still reach the filter.
    // It is mapped, not static, because a sanitizer runtime unmaps the current one
    // when the thread ends.
    void* stack = mmap(nullptr, k_alt_stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack != MAP_FAILED) {
        stack_t alt{};
        alt.ss_sp = stack;
        alt.ss_size = k_alt_stack_size;
        if (sigaltstack(&alt, nullptr) != 0)
            munmap(stack, k_alt_stack_size);
    }

    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // A second fault inside the filter is then fatal at once instead of recursing.
    for (const int s : k_fatal_signals)
        sigaddset(&action.sa_mask, s);
    for (const int s : k_fatal_signals)
        sigaction(s, &action, nullptr);
}

}  // namespace

top_level_exception_filter set_unhandled_exception_filter(top_level_exception_filter filter)
{
    static const bool installed = [] {
        preload_backtrace();
        install_handlers();
        return true;
    }();
    (void)installed;
    return g_filter.exchange(filter);
}

}  // namespace dbghelp
