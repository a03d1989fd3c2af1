#pragma once

// The Windows system calls the engine makes for folders, files, the user, the clock
// and the calendar, over POSIX. Paths come in as UTF-16 units with '\' or '/' as
// separators and reach the OS as UTF-8 with '/'; paths handed back are UTF-16 units
// with '/'. Every call that fails sets the thread's last error to the Windows code
// of the failure.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace win32 {

// The error codes the engine tests or prints (GetLastError values).
constexpr std::uint32_t k_error_success = 0;
constexpr std::uint32_t k_error_file_not_found = 2;
constexpr std::uint32_t k_error_path_not_found = 3;
constexpr std::uint32_t k_error_too_many_open_files = 4;
constexpr std::uint32_t k_error_access_denied = 5;
constexpr std::uint32_t k_error_not_enough_memory = 8;
constexpr std::uint32_t k_error_not_same_device = 17;
constexpr std::uint32_t k_error_write_protect = 19;
constexpr std::uint32_t k_error_not_ready = 21;
constexpr std::uint32_t k_error_gen_failure = 31;
constexpr std::uint32_t k_error_bad_netpath = 53;
constexpr std::uint32_t k_error_invalid_parameter = 87;
constexpr std::uint32_t k_error_disk_full = 112;
constexpr std::uint32_t k_error_insufficient_buffer = 122;
constexpr std::uint32_t k_error_invalid_name = 123;
constexpr std::uint32_t k_error_dir_not_empty = 145;
constexpr std::uint32_t k_error_busy = 170;
constexpr std::uint32_t k_error_already_exists = 183;
constexpr std::uint32_t k_error_filename_exced_range = 206;
constexpr std::uint32_t k_error_io_device = 1117;
constexpr std::uint32_t k_error_cant_resolve_filename = 1921;

// GetLastError / SetLastError: one value per thread.
std::uint32_t get_last_error();
void set_last_error(std::uint32_t code);

// The Windows code that stands for a POSIX errno value (ENOENT gives
// k_error_file_not_found; unknown values give k_error_gen_failure).
std::uint32_t error_code_from_errno(int err);

// A path as the OS takes it: UTF-8 with '/', ending at the first NUL; a lone
// surrogate, or a value above one unit, becomes U+FFFD. For the other stand-ins that hand paths to the OS.
std::string to_os_path(std::wstring_view path);

// GetCurrentDirectoryW. Empty when it fails.
std::wstring get_current_directory();

// GetModuleFileNameW of the program: the executable's real path. Empty when it fails.
std::wstring get_module_file_name();

// SHGetSpecialFolderPathW. Only the per-user application-data folder is known
// ($XDG_DATA_HOME when it is an absolute path, else ~/.local/share), returned
// without a trailing separator; create makes it (mode 0700) when missing. Empty
// when it fails or the folder is unknown.
constexpr int k_csidl_appdata = 26;
std::wstring sh_get_special_folder_path(int csidl, bool create);

// GetUserNameW: the effective user's login name. Empty when it fails.
std::wstring get_user_name();

// GetTempPathW: $TMPDIR when it is an absolute path, else "/tmp", always with a
// trailing separator. The folder is not checked: a missing one shows as the
// caller's own failure to create a file there.
std::wstring get_temp_path();

// GetFileAttributesW. A missing path fails with k_error_file_not_found when its
// folder exists and k_error_path_not_found when it does not.
constexpr std::uint32_t k_invalid_file_attributes = 0xFFFFFFFFu;
constexpr std::uint32_t k_file_attribute_readonly = 0x01u;
constexpr std::uint32_t k_file_attribute_directory = 0x10u;
constexpr std::uint32_t k_file_attribute_normal = 0x80u;
std::uint32_t get_file_attributes(std::wstring_view path);

// CreateDirectoryW: k_error_already_exists when the path exists,
// k_error_path_not_found when its parent is missing.
bool create_directory(std::wstring_view path);

// GetSystemTime: the calendar time in UTC, field for field as SYSTEMTIME.
struct system_time {
    std::uint16_t m_year;
    std::uint16_t m_month;        // 1..12
    std::uint16_t m_day_of_week;  // 0 = Sunday
    std::uint16_t m_day;          // 1..31
    std::uint16_t m_hour;
    std::uint16_t m_minute;
    std::uint16_t m_second;
    std::uint16_t m_milliseconds;
};
system_time get_system_time();

// Sleep: 0 gives up the rest of the time slice.
void sleep(std::uint32_t milliseconds);

// QueryPerformanceCounter / QueryPerformanceFrequency over the steady clock
// (nanoseconds, frequency 1e9). The frequency is never 0 on this platform.
std::int64_t query_performance_counter();
std::int64_t query_performance_frequency();

// Replaces the clock behind the performance counter (tests). The frequency must be
// positive; anything else throws std::invalid_argument and keeps the current clock.
void set_performance_counter_source(std::function<std::int64_t()> counter, std::int64_t frequency);
// Back to the steady clock.
void reset_performance_counter_source();

}  // namespace win32
