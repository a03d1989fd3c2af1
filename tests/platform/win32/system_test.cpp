/*
 * Runs the Windows-style system calls against the POSIX host and checks both their results and the
 * error codes they leave behind. Tests that touch files work in a fresh temporary folder, held
 * once as a path for the standard library and once as wide text for the calls under test, so each
 * side can confirm what the other did. Tests that depend on the environment override variables for
 * one block and get the old values back when it ends. A failure is judged by the returned value
 * and then by the last-error value, which has to be read before another call can replace it.
 */
#include "platform/win32/system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cwchar>
#include <stdexcept>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Wide text from ASCII, for the tests' own paths.
std::wstring ascii(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class system_folder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the real name over the six X characters, so the pattern must be a
        // writable string and is only useful after the call. A failed assertion here keeps the
        // test body from running without a folder.
        std::string pattern = (fs::temp_directory_path() / "quillent-system-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        // Each byte becomes one wide unit, so both members name the same folder only while the
        // temporary path is plain ASCII.
        m_wide_root = ascii(pattern);
    }
    void TearDown() override
    {
        // The error_code overload reports a failed removal without throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    fs::path m_root;
    std::wstring m_wide_root;
};

// Sets an environment variable for the length of a scope.
class scoped_env {
public:
    // A null value removes the variable for the scope instead of setting it to empty text.
    scoped_env(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        // The text is copied before the environment changes, because the pointer from getenv may
        // not survive the setenv or unsetenv below.
        if (m_had)
            m_old = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // A variable that was unset before is unset again, which is not the same as leaving it empty.
    ~scoped_env()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

}  // namespace

TEST(system, errno_maps_to_windows_codes)
{
    struct row {
        int err;
        std::uint32_t code;
    };
    // The mapping is not one to one: EACCES and EPERM both give 5, so a code cannot be turned back
    // into its errno.
    const row rows[] = {
        {0, 0},         {ENOENT, 2},   {ENOTDIR, 3},     {EACCES, 5},       {EPERM, 5},    {ENOMEDIUM, 21},
        {EINVAL, 87},   {EILSEQ, 123}, {EEXIST, 183},    {ENAMETOOLONG, 206}, {ENOSPC, 112}, {EROFS, 19},
        {ENOTEMPTY, 145}, {ELOOP, 1921}, {EDOM, 31},
    };
    for (const row& r : rows)
        EXPECT_EQ(win32::error_code_from_errno(r.err), r.code) << r.err;
}

TEST(system, last_error_is_per_thread_value)
{
    win32::set_last_error(1234);
    EXPECT_EQ(win32::get_last_error(), 1234u);
    // Zero is stored like any other value, which lets other tests clear the error before a call.
    win32::set_last_error(0);
    EXPECT_EQ(win32::get_last_error(), 0u);
}

TEST_F(system_folder, file_attributes_and_their_failures)
{
    std::ofstream(m_root / "file.txt") << "x";
    std::ofstream(m_root / "locked.txt") << "x";
    // Taking away the write permission is what makes the file count as read-only. It can still be
    // deleted in TearDown, since that needs write access to the folder, not to the file.
    fs::permissions(m_root / "locked.txt", fs::perms::owner_read);

    EXPECT_EQ(win32::get_file_attributes(m_wide_root), win32::k_file_attribute_directory);
    EXPECT_EQ(win32::get_file_attributes(m_wide_root + L"\\file.txt"), win32::k_file_attribute_normal);
    EXPECT_EQ(win32::get_file_attributes(m_wide_root + L"/locked.txt"), win32::k_file_attribute_readonly);

    struct row {
        const wchar_t* relative;
        std::uint32_t error;
    };
    // The code depends on which part of the path fails. A missing last name is "file not found",
    // while a missing parent, or a file used as a parent, is "path not found". A trailing
    // separator does not count as a further level, so "\missing\" is still a missing last name.
    const row rows[] = {
        {L"/missing.txt", win32::k_error_file_not_found},
        {L"/missing/file.txt", win32::k_error_path_not_found},
        {L"\\missing\\", win32::k_error_file_not_found},
        {L"/file.txt/inner", win32::k_error_path_not_found},
    };
    for (const row& r : rows) {
        // Clearing first proves that the code comes from this row and is not left over from the
        // one before.
        win32::set_last_error(0);
        EXPECT_EQ(win32::get_file_attributes(m_wide_root + r.relative), win32::k_invalid_file_attributes);
        EXPECT_EQ(win32::get_last_error(), r.error) << std::string(r.relative, r.relative + wcslen(r.relative));
    }
}

TEST_F(system_folder, create_directory_like_windows)
{
    EXPECT_TRUE(win32::create_directory(m_wide_root + L"\\made"));
    EXPECT_TRUE(fs::is_directory(m_root / "made"));

    win32::set_last_error(0);
    EXPECT_FALSE(win32::create_directory(m_wide_root + L"/made"));
    EXPECT_EQ(win32::get_last_error(), win32::k_error_already_exists);
    EXPECT_FALSE(win32::create_directory(m_wide_root + L"/made/"));
    EXPECT_EQ(win32::get_last_error(), win32::k_error_already_exists);

    EXPECT_FALSE(win32::create_directory(m_wide_root + L"/none/child"));
    EXPECT_EQ(win32::get_last_error(), win32::k_error_path_not_found);

    EXPECT_TRUE(win32::create_directory(m_wide_root + L"/trailing/"));
    EXPECT_TRUE(fs::is_directory(m_root / "trailing"));
}

TEST_F(system_folder, names_reach_the_os_as_utf8_up_to_a_nul)
{
    // The single unit 0x00E9 must reach the disk as the two bytes C3 A9.
    EXPECT_TRUE(win32::create_directory(m_wide_root + L"/caf\x00E9"));
    EXPECT_TRUE(fs::is_directory(m_root / "caf\xC3\xA9"));
    // The pair is built from its halves because a wide literal would hold one value where wchar_t
    // has 32 bits. It stands for 0x10000 + (0x3D << 10) + 0x200 = U+1F600, in UTF-8 F0 9F 98 80.
    const std::wstring pair{wchar_t(0xD83D), wchar_t(0xDE00)};
    EXPECT_TRUE(win32::create_directory(m_wide_root + L"/" + pair));
    EXPECT_TRUE(fs::is_directory(m_root / "\xF0\x9F\x98\x80"));
    // The explicit length of 6 carries the NUL and the "cd" after it into the string; the name
    // must end at the NUL and give "ab".
    EXPECT_TRUE(win32::create_directory(m_wide_root + std::wstring(L"/ab\0cd", 6)));
    EXPECT_TRUE(fs::is_directory(m_root / "ab"));
    EXPECT_FALSE(fs::exists(m_root / "abcd"));

    // Names come back as UTF-16 units with '/'.
    const fs::path previous = fs::current_path();
    // The current folder belongs to the whole process, so it is put back before the comparison and
    // before TearDown deletes this folder.
    fs::current_path(m_root / "caf\xC3\xA9");
    const std::wstring here = win32::get_current_directory();
    fs::current_path(previous);
    EXPECT_EQ(here, m_wide_root + L"/caf\x00E9");
}

TEST(system, module_file_name_is_the_executable)
{
    const std::wstring path = win32::get_module_file_name();
    // front() on an empty string is undefined, so the test has to stop here.
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), L'/');
    EXPECT_EQ(path.substr(path.rfind(L'/') + 1), L"platform_win32_tests");
}

TEST_F(system_folder, app_data_folder_from_the_environment)
{
    // Neither "xdg" nor "data" exists yet, so creating the folder has to make the parent as well.
    const std::string xdg = (m_root / "xdg" / "data").string();
    {
        // The value ends in a slash and the expected result does not: the call trims it.
        scoped_env env("XDG_DATA_HOME", (xdg + "/").c_str());
        EXPECT_EQ(win32::sh_get_special_folder_path(win32::k_csidl_appdata, false), ascii(xdg));
        EXPECT_FALSE(fs::exists(xdg));
        EXPECT_EQ(win32::sh_get_special_folder_path(win32::k_csidl_appdata, true), ascii(xdg));
        EXPECT_TRUE(fs::is_directory(xdg));
    }
    {
        // A relative value is not a data home: the home folder's default is used.
        scoped_env env("XDG_DATA_HOME", "relative/data");
        scoped_env home("HOME", (m_root.string() + "/home/").c_str());
        EXPECT_EQ(win32::sh_get_special_folder_path(win32::k_csidl_appdata, true),
                  m_wide_root + L"/home/.local/share");
        EXPECT_TRUE(fs::is_directory(m_root / "home" / ".local" / "share"));
    }
    {
        // A plain file stands where a parent folder is needed, so creation fails and the result is
        // empty text.
        std::ofstream(m_root / "blocker") << "x";
        scoped_env env("XDG_DATA_HOME", (m_root / "blocker" / "data").c_str());
        EXPECT_EQ(win32::sh_get_special_folder_path(win32::k_csidl_appdata, true), L"");
        EXPECT_EQ(win32::get_last_error(), win32::k_error_path_not_found);
    }
    EXPECT_EQ(win32::sh_get_special_folder_path(5, false), L"");
    EXPECT_EQ(win32::get_last_error(), win32::k_error_invalid_parameter);
}

TEST(system, temp_path_always_ends_with_a_separator)
{
    {
        scoped_env env("TMPDIR", "/var/scratch");
        EXPECT_EQ(win32::get_temp_path(), L"/var/scratch/");
    }
    {
        // A relative value is ignored just like an unset one, and both fall back to "/tmp/".
        scoped_env env("TMPDIR", "scratch");
        EXPECT_EQ(win32::get_temp_path(), L"/tmp/");
    }
    {
        scoped_env env("TMPDIR", nullptr);
        EXPECT_EQ(win32::get_temp_path(), L"/tmp/");
    }
}

TEST(system, user_name_is_the_login_name)
{
    const struct passwd* pw = ::getpwuid(::geteuid());
    const std::wstring name = win32::get_user_name();
    // An account without a password entry, as can happen in a container, falls back to USER and
    // then to empty text.
    if (pw != nullptr)
        EXPECT_EQ(name, ascii(pw->pw_name));
    else
        EXPECT_EQ(name, ascii(std::getenv("USER") != nullptr ? std::getenv("USER") : ""));
}

TEST(system, system_time_is_a_consistent_utc_date)
{
    const win32::system_time t = win32::get_system_time();
    EXPECT_GE(t.m_year, 2024);
    EXPECT_GE(t.m_month, 1);
    EXPECT_LE(t.m_month, 12);
    EXPECT_LE(t.m_hour, 23);
    EXPECT_LE(t.m_minute, 59);
    // 60 leaves room for a leap second.
    EXPECT_LE(t.m_second, 60);
    EXPECT_LE(t.m_milliseconds, 999);
    // The calendar type checks the day against its month, so 30 February would fail although both
    // numbers are in range.
    const std::chrono::year_month_day date{std::chrono::year(t.m_year), std::chrono::month(t.m_month),
                                           std::chrono::day(t.m_day)};
    ASSERT_TRUE(date.ok());
    // c_encoding counts from Sunday as 0 to Saturday as 6, the numbering the day-of-week field
    // must follow.
    EXPECT_EQ(std::chrono::weekday(std::chrono::sys_days(date)).c_encoding(), t.m_day_of_week);
}

TEST(system, performance_counter_source)
{
    EXPECT_EQ(win32::query_performance_frequency(), 1'000'000'000);
    const std::int64_t first = win32::query_performance_counter();
    EXPECT_GE(win32::query_performance_counter(), first);

    std::int64_t ticks = 42;
    // The source reads the local variable by reference, so it must be replaced before the test
    // returns; the reset below does that.
    win32::set_performance_counter_source([&ticks] { return ticks; }, 3'579'545);
    EXPECT_EQ(win32::query_performance_frequency(), 3'579'545);
    EXPECT_EQ(win32::query_performance_counter(), 42);
    ticks = 43;
    EXPECT_EQ(win32::query_performance_counter(), 43);

    EXPECT_THROW(win32::set_performance_counter_source(nullptr, 10), std::invalid_argument);
    EXPECT_THROW(win32::set_performance_counter_source([] { return std::int64_t(0); }, 0), std::invalid_argument);
    // Both refused calls must leave the earlier source in place, not half replaced.
    EXPECT_EQ(win32::query_performance_frequency(), 3'579'545);

    win32::reset_performance_counter_source();
    EXPECT_EQ(win32::query_performance_frequency(), 1'000'000'000);
    // After the reset the counter goes on from the same clock as the first reading instead of
    // starting again at zero.
    EXPECT_GE(win32::query_performance_counter(), first);
}
