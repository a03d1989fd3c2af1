/*
 * Writes a short text report about the calling process to an open file. mini_dump_write_dump()
 * checks its arguments, formats the header through a dump_writer, then lets backtrace_symbols_fd()
 * write the frames to the same descriptor. Both append at the shared file position, so the
 * writer's buffer must be flushed before control passes to the other. The caller keeps ownership
 * of the file and closes it.
 */
#include "platform/dbghelp/minidump.h"

#include <cerrno>
#include <csignal>
#include <execinfo.h>
#include <unistd.h>

namespace dbghelp {

namespace {

constexpr int k_max_frames = 64;

// Text assembled in a fixed buffer and written with write(2).
class dump_writer {
public:
    explicit dump_writer(int fd) : m_fd(fd) {}

    dump_writer& text(const char* s)
    {
        while (*s)
            put(*s++);
        return *this;
    }

    dump_writer& decimal(std::uint64_t value)
    {
        // Twenty digits hold the largest 64-bit value, 18446744073709551615. They come out lowest
        // first and are put in reverse.
        char digits[20];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0)
            put(digits[--n]);
        return *this;
    }

    dump_writer& signed_decimal(std::int64_t value)
    {
        if (value < 0) {
            put('-');
            // Negating in unsigned arithmetic also gives the right magnitude for the lowest int64
            // value, whose negation does not fit in the signed type.
            return decimal(0 - static_cast<std::uint64_t>(value));
        }
        return decimal(static_cast<std::uint64_t>(value));
    }

    dump_writer& hex(std::uint64_t value)
    {
        text("0x");
        // Always sixteen digits, leading zeros included, so 0x1000 prints as 0x0000000000001000.
        for (int shift = 60; shift >= 0; shift -= 4)
            put("0123456789abcdef"[(value >> shift) & 0xF]);
        return *this;
    }

    // Writes out the buffer, going on after short writes and interrupted calls. A failure is
    // remembered, so later calls also return false even if their own writes succeed. No destructor
    // does this, so the last text needs an explicit call.
    bool flush()
    {
        std::size_t done = 0;
        while (done < m_used) {
            const ssize_t n = write(m_fd, m_buffer + done, m_used - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                m_failed = true;
                break;
            }
        }
        // Emptied even after a failure; put() relies on this to have room for its next character.
        m_used = 0;
        return !m_failed;
    }

private:
    void put(char c)
    {
        if (m_used == sizeof m_buffer)
            flush();
        m_buffer[m_used++] = c;
    }

    int m_fd;
    char m_buffer[512];
    std::size_t m_used = 0;
    bool m_failed = false;
};

const char* signal_name(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "other";
    }
}

}  // namespace

// Makes one throwaway call whose frame is discarded. set_unhandled_exception_filter() runs it
// before installing the signal handlers.
void preload_backtrace()
{
    void* frames[1];
    backtrace(frames, 1);
}

bool mini_dump_write_dump(std::uint32_t process_id, handle file, minidump_type type,
                          const minidump_exception_information* exception)
{
    if (process_id != get_current_process_id() || file == k_invalid_handle_value ||
        type != minidump_type::k_mini_dump_normal || (exception && exception->m_client_pointers))
        return false;
    const int fd = static_cast<int>(file);
    dump_writer out(fd);
    out.text("crash dump 1\n");
    out.text("process: ").decimal(process_id).text("\n");
    out.text("thread: ").decimal(exception ? exception->m_thread_id : get_current_thread_id()).text("\n");
    // Information without pointers or without a record is accepted and reported as `signal: none`.
    const exception_record* record =
        exception && exception->m_exception_pointers ? exception->m_exception_pointers->m_record : nullptr;
    if (record) {
        out.text("signal: ").signed_decimal(record->m_signal).text(" ").text(signal_name(record->m_signal)).text("\n");
        out.text("code: ").signed_decimal(record->m_code).text("\n");
        out.text("address: ").hex(reinterpret_cast<std::uintptr_t>(record->m_address)).text("\n");
    } else {
        out.text("signal: none\n");
    }
    out.text("backtrace:\n");
    // The header must reach the file before the frames, which bypass this buffer; otherwise it
    // would appear after them.
    if (!out.flush())
        return false;

    void* frames[k_max_frames];
    // At most k_max_frames entries are stored, starting with the innermost calls, so a deeper
    // stack loses its outermost ones.
    const int count = backtrace(frames, k_max_frames);
    backtrace_symbols_fd(frames, count, fd);
    out.text("end\n");
    return out.flush();
}

}  // namespace dbghelp
