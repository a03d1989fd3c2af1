/*
 * Answers Windows system calls about folders, users, files, time and errors with POSIX and
 * standard library calls. Paths come in as wide text, are turned into UTF-8 with forward slashes
 * for the system, and go back as wide text that keeps the forward slashes. On failure a function
 * returns an empty string, false or an invalid value and leaves a Windows error code for the
 * calling thread; success does not clear an older code. The performance counter can be replaced,
 * and its counter and frequency change together under one lock.
 */
#include "platform/win32/system.h"

#include "platform/win32/text_encoding.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace win32 {

namespace {

// Each thread has its own code, so a failure in one cannot overwrite what another is about to
// read.
thread_local std::uint32_t t_last_error = k_error_success;

}  // namespace

// The OS sees UTF-8 with '/'. The Windows call reads its argument up to the first
// NUL, so the path ends there here too.
std::string to_os_path(std::wstring_view path)
{
    std::string out = wide_char_to_multi_byte(path.substr(0, path.find(L'\0')));
    // A backslash byte is never part of a longer UTF-8 sequence.
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

namespace {

// Names from the OS are UTF-8 by convention, not by rule: every name must convert.
std::wstring from_os_text(std::string_view text) { return multi_byte_to_wide_char(text); }

// Records the code and returns the empty string that callers take as failure, so a function can
// fail in one statement.
std::wstring fail(std::uint32_t code)
{
    t_last_error = code;
    return {};
}

bool is_directory(const std::string& os_path)
{
    struct stat st {};
    return ::stat(os_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Windows tells a missing file in an existing folder from a missing folder.
std::uint32_t missing_code(const std::string& os_path)
{
    std::string trimmed = os_path;
    // Trailing slashes would hide the last name: /a/b/ must give the parent /a, not /a/b. A lone /
    // is kept.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    if (trimmed.empty())
        return k_error_path_not_found;
    const std::size_t slash = trimmed.rfind('/');
    // A bare name has the current folder as its parent, and /x has the root, for which one
    // character must be kept.
    const std::string parent = slash == std::string::npos ? std::string(".") : trimmed.substr(0, slash == 0 ? 1 : slash);
    return is_directory(parent) ? k_error_file_not_found : k_error_path_not_found;
}

// An absolute path from the environment, or empty: a relative value would put the
// player's data under whatever folder the program happened to start in.
std::string absolute_env(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return {};
    return value;
}

struct passwd_entry {
    std::string m_name;
    std::string m_home;
};

// Looks up the effective user. False means either an error or no entry; out is written only on
// success.
bool read_passwd_entry(passwd_entry& out)
{
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // The system's figure is only a hint and may be -1 for no limit known, hence the fallback
    // size.
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    for (;;) {
        struct passwd pw {};
        struct passwd* result = nullptr;
        const int rc = ::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &result);
        // ERANGE means that the buffer was too small. It doubles until it has reached 1 MiB, after
        // which the error counts as a failure: from 16384 that is six doublings.
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || result == nullptr)
            return false;
        // The fields point into the local buffer, so they are copied before it goes away.
        out.m_name = pw.pw_name != nullptr ? pw.pw_name : "";
        out.m_home = pw.pw_dir != nullptr ? pw.pw_dir : "";
        return true;
    }
}

// mkdir -p; new folders are 0700, so that other users cannot read the player's data.
bool make_folder_chain(const std::string& path, std::uint32_t& error)
{
    // Starts at 1 to skip the root slash: /a/b makes /a at position 2 and /a/b at the end.
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        const std::string prefix = path.substr(0, pos);
        // A folder that exists already is the normal case for the upper levels and is passed over.
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            error = error_code_from_errno(errno);
            return false;
        }
    }
    // EEXIST also comes for a plain file of that name, so the end result is checked.
    if (!is_directory(path)) {
        error = k_error_path_not_found;
        return false;
    }
    return true;
}

struct counter_source {
    std::mutex m_lock;
    // Lets readers skip the lock while no replacement is set.
    std::atomic<bool> m_replaced{false};
    std::function<std::int64_t()> m_counter;
    std::int64_t m_frequency = 0;
};

counter_source& source()
{
    static counter_source s;
    return s;
}

// Nanoseconds per second, matching the unit that query_performance_counter returns by default.
constexpr std::int64_t k_steady_frequency = 1'000'000'000;

}  // namespace

std::uint32_t get_last_error() { return t_last_error; }

void set_last_error(std::uint32_t code) { t_last_error = code; }

std::uint32_t error_code_from_errno(int err)
{
    switch (err) {
    case 0: return k_error_success;
    case ENOENT: return k_error_file_not_found;
    case ENOTDIR: return k_error_path_not_found;
    case EMFILE:
    case ENFILE: return k_error_too_many_open_files;
    case EACCES:
    case EPERM: return k_error_access_denied;
    case ENOMEM: return k_error_not_enough_memory;
    case EXDEV: return k_error_not_same_device;
    case EROFS: return k_error_write_protect;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return k_error_not_ready;
    case EHOSTDOWN:
    case EHOSTUNREACH: return k_error_bad_netpath;
    case EINVAL: return k_error_invalid_parameter;
    case ENOSPC: return k_error_disk_full;
    case ERANGE: return k_error_insufficient_buffer;
    case EILSEQ: return k_error_invalid_name;
    case ENOTEMPTY: return k_error_dir_not_empty;
    case EBUSY: return k_error_busy;
    case EEXIST: return k_error_already_exists;
    case ENAMETOOLONG: return k_error_filename_exced_range;
    case EIO: return k_error_io_device;
    case ELOOP: return k_error_cant_resolve_filename;
    // Any other errno becomes a general failure, so an error is never reported as success.
    default: return k_error_gen_failure;
    }
}

std::wstring get_current_directory()
{
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::current_path(ec);
    if (ec)
        return fail(error_code_from_errno(ec.value()));
    return from_os_text(path.native());
}

std::wstring get_module_file_name()
{
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fail(error_code_from_errno(ec.value()));
    return from_os_text(path.native());
}

// Finds the per-user data folder: XDG_DATA_HOME if absolute, else .local/share under HOME, else
// under the home folder of the password entry. Without create, the path is returned whether or not
// it exists.
std::wstring sh_get_special_folder_path(int csidl, bool create)
{
    if (csidl != k_csidl_appdata)
        return fail(k_error_invalid_parameter);
    std::string folder = absolute_env("XDG_DATA_HOME");
    if (folder.empty()) {
        std::string home = absolute_env("HOME");
        passwd_entry entry;
        if (home.empty() && read_passwd_entry(entry) && !entry.m_home.empty() && entry.m_home[0] == '/')
            home = entry.m_home;
        if (home.empty())
            return fail(k_error_path_not_found);
        while (home.size() > 1 && home.back() == '/')
            home.pop_back();
        // A home of / is dropped here, since keeping it would give //.local/share.
        folder = (home == "/" ? std::string() : home) + "/.local/share";
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (create) {
        std::uint32_t error = k_error_success;
        if (!make_folder_chain(folder, error))
            return fail(error);
    }
    return from_os_text(folder);
}

std::wstring get_user_name()
{
    passwd_entry entry;
    if (read_passwd_entry(entry) && !entry.m_name.empty())
        return from_os_text(entry.m_name);
    // A user without a password-file entry (containers) may still be named.
    const char* user = std::getenv("USER");
    if (user != nullptr && user[0] != '\0')
        return from_os_text(user);
    return fail(k_error_gen_failure);
}

std::wstring get_temp_path()
{
    std::string folder = absolute_env("TMPDIR");
    if (folder.empty())
        folder = "/tmp";
    // The result ends in exactly the separator callers need to append a file name directly.
    if (folder.back() != '/')
        folder.push_back('/');
    return from_os_text(folder);
}

std::uint32_t get_file_attributes(std::wstring_view path)
{
    const std::string os_path = to_os_path(path);
    struct stat st {};
    if (::stat(os_path.c_str(), &st) != 0) {
        // ENOENT alone does not say which part is missing, so the parent folder is looked at.
        t_last_error = errno == ENOENT ? missing_code(os_path) : error_code_from_errno(errno);
        return k_invalid_file_attributes;
    }
    if (S_ISDIR(st.st_mode))
        return k_file_attribute_directory;
    // Read-only is judged by the owner's write bit alone, whoever runs the program.
    return (st.st_mode & S_IWUSR) != 0 ? k_file_attribute_normal : k_file_attribute_readonly;
}

bool create_directory(std::wstring_view path)
{
    const std::string os_path = to_os_path(path);
    if (::mkdir(os_path.c_str(), 0777) != 0) {
        // For mkdir, ENOENT points at the path above the new folder, because only the last level
        // is created here.
        t_last_error = errno == ENOENT ? k_error_path_not_found : error_code_from_errno(errno);
        return false;
    }
    return true;
}

system_time get_system_time()
{
    const auto now = std::chrono::system_clock::now();
    const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    // Rounding down, not towards zero, keeps the milliseconds in 0 to 999 even before 1970: -1 ms
    // is second -1 plus 999 ms.
    const auto whole = std::chrono::floor<std::chrono::seconds>(since_epoch);
    const std::time_t seconds = static_cast<std::time_t>(whole.count());
    std::tm utc {};
    ::gmtime_r(&seconds, &utc);
    system_time out {};
    // The C library counts years from 1900 and months from 0; the weekday needs no shift, as both
    // sides start with Sunday at 0.
    out.m_year = static_cast<std::uint16_t>(utc.tm_year + 1900);
    out.m_month = static_cast<std::uint16_t>(utc.tm_mon + 1);
    out.m_day_of_week = static_cast<std::uint16_t>(utc.tm_wday);
    out.m_day = static_cast<std::uint16_t>(utc.tm_mday);
    out.m_hour = static_cast<std::uint16_t>(utc.tm_hour);
    out.m_minute = static_cast<std::uint16_t>(utc.tm_min);
    out.m_second = static_cast<std::uint16_t>(utc.tm_sec);
    out.m_milliseconds = static_cast<std::uint16_t>((since_epoch - whole).count());
    return out;
}

void sleep(std::uint32_t milliseconds)
{
    // Zero gives up the rest of the time slice instead of sleeping.
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int64_t query_performance_counter()
{
    counter_source& s = source();
    if (s.m_replaced.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(s.m_lock);
        // Checked again under the lock, because a reset may have come after the flag was read; the
        // steady clock then answers. The counter runs with the lock held, so it must not call back
        // into these counter functions.
        if (s.m_counter)
            return s.m_counter();
    }
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}

std::int64_t query_performance_frequency()
{
    counter_source& s = source();
    if (s.m_replaced.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(s.m_lock);
        if (s.m_counter)
            return s.m_frequency;
    }
    return k_steady_frequency;
}

void set_performance_counter_source(std::function<std::int64_t()> counter, std::int64_t frequency)
{
    // Checked before anything changes, so a refused call leaves the present source in place. A
    // zero frequency would make callers divide by zero.
    if (!counter || frequency <= 0)
        throw std::invalid_argument("performance counter source needs a counter and a positive frequency");
    counter_source& s = source();
    std::lock_guard<std::mutex> lock(s.m_lock);
    s.m_counter = std::move(counter);
    s.m_frequency = frequency;
    // Set last, once counter and frequency are both in place. Readings taken before and after a
    // change of source cannot be compared.
    s.m_replaced.store(true, std::memory_order_release);
}

void reset_performance_counter_source()
{
    counter_source& s = source();
    std::lock_guard<std::mutex> lock(s.m_lock);
    s.m_replaced.store(false, std::memory_order_release);
    s.m_counter = nullptr;
    s.m_frequency = 0;
}

}  // namespace win32
