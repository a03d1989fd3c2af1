/*
 * Gives a crash handler its clock, ids, paths and files through direct system calls and fixed
 * stack buffers. Paths coming from the system are UTF-8 and pass through decode_utf8() and
 * utf8_to_wide() on their way to the caller; a file name going to the system takes the reverse way
 * through native_path() and put_utf8(). The converters refuse a result that does not fit together
 * with its terminator instead of cutting it short, and the public functions pass that on as 0 or
 * an invalid handle.
 */
#include "platform/dbghelp/crash_io.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace dbghelp {

namespace {

// Longest UTF-8 path handled; longer names fail like a full buffer.
constexpr std::size_t k_max_native_path = 4096;

// One code point of UTF-8 at i, advancing i; a malformed or overlong sequence gives
// U+FFFD and skips one byte.
std::uint32_t decode_utf8(const unsigned char* bytes, std::size_t count, std::size_t& i)
{
    const unsigned char lead = bytes[i];
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    // The smallest code point that needs this many bytes. `C0 80` decodes to 0, which is below
    // 0x80, and so gives U+FFFD.
    std::uint32_t least = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        least = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        // The bound is tested before the read, so a sequence cut off at the end reads nothing past
        // count. Skipping only the lead lets the byte that broke the sequence be decoded by
        // itself: `E2 41` gives U+FFFD and then `A`.
        if (i + k >= count || (bytes[i + k] & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (bytes[i + k] & 0x3F);
    }
    i += extra + 1;
    return cp < least ? 0xFFFD : cp;
}

// UTF-8 to UTF-16 units with a terminator; the count, or 0 when it does not fit.
std::uint32_t utf8_to_wide(const char* text, std::size_t count, wchar_t* out, std::uint32_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < count;) {
        std::uint32_t cp = decode_utf8(bytes, count, i);
        // Four bytes can encode values above the Unicode range, and three can encode surrogates;
        // neither may reach the UTF-16 output as a character.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
            cp = 0xFFFD;
        const std::uint32_t units = cp >= 0x10000 ? 2 : 1;
        // The `>=` keeps one unit free for the terminator. On failure the buffer may hold a
        // partial, unterminated result, so callers must look at the count first.
        if (n + units >= size)
            return 0;
        if (units == 2) {
            // U+1F600 leaves 0xF600 here; its upper ten bits, 0x3D, give 0xD83D and its lower ten,
            // 0x200, give 0xDE00.
            cp -= 0x10000;
            out[n++] = static_cast<wchar_t>(0xD800 + (cp >> 10));
            out[n++] = static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out[n++] = static_cast<wchar_t>(cp);
        }
    }
    // Catches a size of 0 when the text is empty and the loop has made no check.
    if (n >= size)
        return 0;
    out[n] = L'\0';
    return n;
}

// Appends one code point as one to four bytes, or returns false with out and n untouched. It
// leaves room for a terminator but does not write it; native_path() does that at the end. U+20AC
// becomes `E2 82 AC`.
bool put_utf8(char* out, std::size_t size, std::size_t& n, std::uint32_t cp)
{
    unsigned char bytes[4];
    std::size_t count = 0;
    if (cp < 0x80) {
        bytes[count++] = static_cast<unsigned char>(cp);
    } else if (cp < 0x800) {
        bytes[count++] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        bytes[count++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        bytes[count++] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[count++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else {
        bytes[count++] = static_cast<unsigned char>(0xF0 | (cp >> 18));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[count++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
    if (n + count >= size)
        return false;
    for (std::size_t k = 0; k < count; ++k)
        out[n++] = static_cast<char>(bytes[k]);
    return true;
}

// A wide name as a terminated UTF-8 path with `\` as `/`; false when it does not fit.
// A lone surrogate keeps its 3-byte form so that distinct names stay distinct.
bool native_path(const wchar_t* name, char* out, std::size_t size)
{
    std::size_t n = 0;
    for (std::size_t i = 0; name[i] != L'\0'; ++i) {
        std::uint32_t unit = static_cast<std::uint32_t>(name[i]) & 0xFFFF;
        if (unit == '\\') {
            unit = '/';
        } else if (unit >= 0xD800 && unit < 0xDC00 && (static_cast<std::uint32_t>(name[i + 1]) & 0xFC00) == 0xDC00) {
            // Reading name[i + 1] stays within the string, since name[i] is not the terminator.
            // The pair D83D DE00 joins to 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra step
            // keeps its second half from being written again.
            unit = 0x10000 + ((unit - 0xD800) << 10) + ((static_cast<std::uint32_t>(name[i + 1]) & 0x3FF));
            ++i;
        }
        if (!put_utf8(out, size, n, unit))
            return false;
    }
    out[n] = '\0';
    // An empty name counts as a failure, so no file is opened for it.
    return n != 0;
}

}  // namespace

system_time system_time_from_unix(std::int64_t seconds, std::uint16_t milliseconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division truncates towards zero, so times before 1970 are moved to the day below: -1 second
    // becomes day -1 with 86399 seconds left, 23:59:59 on 31 December 1969.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days to the proleptic Gregorian calendar, in 400-year eras starting on 1 March.
    const std::int64_t z = days + 719468;
    // The subtraction makes the division round down for negative z, which keeps doe within 0 to
    // 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March, so the leap day falls at the end of the year. Day 0 gives doy 306
    // and mp 10, hence day 1, month 1, and the year is raised by one to 1970.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    const std::int64_t weekday = ((days % 7) + 11) % 7;  // 1970-01-01 was a Thursday

    system_time t{};
    t.m_year = static_cast<std::uint16_t>(year);
    t.m_month = static_cast<std::uint16_t>(month);
    t.m_day_of_week = static_cast<std::uint16_t>(weekday);
    t.m_day = static_cast<std::uint16_t>(day);
    t.m_hour = static_cast<std::uint16_t>(rest / 3600);
    t.m_minute = static_cast<std::uint16_t>(rest / 60 % 60);
    t.m_second = static_cast<std::uint16_t>(rest % 60);
    t.m_milliseconds = milliseconds;
    return t;
}

void get_system_time(system_time& out)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    out = system_time_from_unix(now.tv_sec, static_cast<std::uint16_t>(now.tv_nsec / 1000000));
}

std::uint32_t get_current_process_id() { return static_cast<std::uint32_t>(getpid()); }

std::uint32_t get_current_thread_id() { return static_cast<std::uint32_t>(syscall(SYS_gettid)); }

std::uint32_t get_module_file_name(wchar_t* buffer, std::uint32_t size)
{
    char path[k_max_native_path];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    // readlink adds no terminator and cuts a long path silently, so a completely filled buffer is
    // taken as possibly cut and refused.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path)
        return 0;
    return utf8_to_wide(path, static_cast<std::size_t>(n), buffer, size);
}

std::uint32_t get_temp_path(std::uint32_t size, wchar_t* buffer)
{
    // getenv is not among the async-signal-safe calls; reading environ is.
    const char* folder = "/tmp/";
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* e = *entry;
        // The comparison stops at the first mismatch, so an entry shorter than the prefix is not
        // read past its terminator.
        if (e[0] == 'T' && e[1] == 'M' && e[2] == 'P' && e[3] == 'D' && e[4] == 'I' && e[5] == 'R' && e[6] == '=') {
            if (e[7] == '/')
                folder = e + 7;
            // The first TMPDIR entry settles the search; an empty or relative value leaves the
            // default in place.
            break;
        }
    }
    std::size_t length = 0;
    while (folder[length] != '\0')
        ++length;
    const std::uint32_t n = utf8_to_wide(folder, length, buffer, size);
    if (n == 0)
        return 0;
    if (buffer[n - 1] == L'/')
        return n;
    // The slash and the terminator need two units after n. `/var/tmp` has 8 units, so a size of 10
    // is enough and 9 is not.
    if (n + 1 >= size)
        return 0;
    buffer[n] = L'/';
    buffer[n + 1] = L'\0';
    return n + 1;
}

handle create_file(const wchar_t* name, std::uint32_t desired_access, std::uint32_t /*share_mode*/,
                   std::uint32_t creation_disposition, std::uint32_t /*flags_and_attributes*/)
{
    // Other access or disposition values are refused rather than approximated; share mode and
    // attributes are ignored.
    if (!name || desired_access != k_generic_write || creation_disposition != k_create_always)
        return k_invalid_handle_value;
    char path[k_max_native_path];
    if (!native_path(name, path, sizeof path))
        return k_invalid_handle_value;
    // The handle is the descriptor itself, which the caller must give to close_handle(). The
    // process umask may narrow the 0644 mode.
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd < 0 ? k_invalid_handle_value : handle{fd};
}

bool close_handle(handle h)
{
    if (h == k_invalid_handle_value)
        return false;
    return close(static_cast<int>(h)) == 0;
}

}  // namespace dbghelp
