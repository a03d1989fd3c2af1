/*
 * Pins down what the crash dump code needs from the system: a UTC calendar, the program's own
 * path, a temporary folder and a new file to write. Expected values come from hand-made tables,
 * from gmtime_r and /proc, or from reading the folder back through std::filesystem. The temp_path
 * fixture puts TMPDIR back after each of its tests. The dump_file fixture depends on that, because
 * temp_directory_path reads the same variable when it picks the parent of the test folder.
 */
#include "platform/dbghelp/crash_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(system_time, converts_unix_seconds_to_the_utc_calendar)
{
    // Rows follow the field order of system_time, where the weekday (0 is Sunday) comes before the
    // day. The row for -1 shows that negative seconds borrow from the day before: 1969-12-31
    // 23:59:59, a Wednesday. The last two rows are one second apart and step from 28 February
    // straight to 1 March.
    const struct {
        std::int64_t m_seconds;
        dbghelp::system_time m_expected;
    } cases[] = {
        {0, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {-1, {1969, 12, 3, 31, 23, 59, 59, 0}},
        {951782400, {2000, 2, 2, 29, 0, 0, 0, 0}},  // leap day of a 400-year leap year
        {1174157456, {2007, 3, 6, 17, 18, 50, 56, 0}},
        {4107542399, {2100, 2, 0, 28, 23, 59, 59, 0}},  // 2100 is no leap year
        {4107542400, {2100, 3, 1, 1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const dbghelp::system_time t = dbghelp::system_time_from_unix(c.m_seconds, 0);
        EXPECT_EQ(t.m_year, c.m_expected.m_year) << c.m_seconds;
        EXPECT_EQ(t.m_month, c.m_expected.m_month) << c.m_seconds;
        EXPECT_EQ(t.m_day_of_week, c.m_expected.m_day_of_week) << c.m_seconds;
        EXPECT_EQ(t.m_day, c.m_expected.m_day) << c.m_seconds;
        EXPECT_EQ(t.m_hour, c.m_expected.m_hour) << c.m_seconds;
        EXPECT_EQ(t.m_minute, c.m_expected.m_minute) << c.m_seconds;
        EXPECT_EQ(t.m_second, c.m_expected.m_second) << c.m_seconds;
    }
}

TEST(system_time, agrees_with_the_c_library)
{
    // Starts 800 days before 1970 and runs into 2169, so it covers negative times and the century
    // year 2100. The step of 37 days, 1 hour, 1 minute and 11 seconds moves the weekday and the
    // time of day along with the date.
    for (std::int64_t s = -86400LL * 800; s < 86400LL * 365 * 200; s += 86400LL * 37 + 3671) {
        const std::time_t t = static_cast<std::time_t>(s);
        std::tm tm{};
        gmtime_r(&t, &tm);
        const dbghelp::system_time st = dbghelp::system_time_from_unix(s, 0);
        // tm_year counts from 1900 and tm_mon from 0, while system_time holds the plain year and a
        // month from 1. An ASSERT ends the walk at the first mismatch, which the printed seconds
        // identify.
        ASSERT_EQ(st.m_year, tm.tm_year + 1900) << s;
        ASSERT_EQ(st.m_month, tm.tm_mon + 1) << s;
        ASSERT_EQ(st.m_day, tm.tm_mday) << s;
        ASSERT_EQ(st.m_day_of_week, tm.tm_wday) << s;
        ASSERT_EQ(st.m_hour * 3600 + st.m_minute * 60 + st.m_second, tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec)
            << s;
    }
}

TEST(module_file_name, is_the_executable_path_or_nothing)
{
    wchar_t path[1024];
    const std::uint32_t n = dbghelp::get_module_file_name(path, 1024);
    const std::string expected = fs::read_symlink("/proc/self/exe").string();
    ASSERT_EQ(n, expected.size());  // the build folder's path is ASCII
    // Widening char by char is right only for ASCII, where each byte is one character.
    EXPECT_EQ(std::wstring(path), std::wstring(expected.begin(), expected.end()));
    // Too small a buffer gives no truncated path.
    EXPECT_EQ(dbghelp::get_module_file_name(path, n), 0u);
    // The returned count leaves out the terminating null, so n + 1 is the smallest buffer that
    // works.
    EXPECT_EQ(dbghelp::get_module_file_name(path, n + 1), n);
}

// The environment belongs to the whole process, so a changed TMPDIR would leak into later tests
// unless it is saved first and put back afterwards.
class temp_path : public testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("TMPDIR"))
            m_old = old;
    }
    void TearDown() override
    {
        if (m_old)
            setenv("TMPDIR", m_old->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    // Empty means that the variable was not set at all, which differs from being set to an empty
    // string, so TearDown then unsets it.
    std::optional<std::string> m_old;
};

TEST_F(temp_path, follows_tmpdir_with_a_trailing_separator)
{
    // An absolute folder is kept and gets a slash only if it lacks one. An unset, empty or
    // relative value falls back to /tmp/.
    const struct {
        const char* m_tmpdir;  // null: unset
        const wchar_t* m_expected;
    } cases[] = {
        {nullptr, L"/tmp/"},
        {"/var/scratch", L"/var/scratch/"},
        {"/var/scratch/", L"/var/scratch/"},
        {"relative/dir", L"/tmp/"},
        {"", L"/tmp/"},
    };
    for (const auto& c : cases) {
        if (c.m_tmpdir)
            setenv("TMPDIR", c.m_tmpdir, 1);
        else
            unsetenv("TMPDIR");
        wchar_t out[64];
        const std::uint32_t n = dbghelp::get_temp_path(64, out);
        // Building the string from n units checks the returned count together with the text; the
        // terminator must then sit right behind it.
        EXPECT_EQ(std::wstring(out, n), c.m_expected) << (c.m_tmpdir ? c.m_tmpdir : "(unset)");
        EXPECT_EQ(out[n], L'\0');
    }
    setenv("TMPDIR", "/var/scratch", 1);
    wchar_t small[13];
    EXPECT_EQ(dbghelp::get_temp_path(13, small), 0u);  // "/var/scratch/" needs 14 units
}

// The process id in the folder name keeps test programs that run at the same time out of each
// other's files.
class dump_file : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("crash_io_test_" + std::to_string(getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // A missing file reads as an empty string, just like an empty one, so existence has to be
    // checked separately where it matters.
    std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path m_folder;
};

TEST_F(dump_file, create_always_replaces_an_older_dump)
{
    const fs::path file = m_folder / "same-second.dmp";
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // create_file runs. It is longer than "new", so a file that was not truncated would show its
    // leftover tail.
    std::ofstream(file) << "an older and much longer dump";
    const std::wstring name = m_folder.wstring() + L"\\same-second.dmp";  // `\` is a separator too
    const dbghelp::handle h = dbghelp::create_file(name.c_str(), dbghelp::k_generic_write, dbghelp::k_file_share_write,
                                                   dbghelp::k_create_always, dbghelp::k_file_attribute_normal);
    ASSERT_NE(h, dbghelp::k_invalid_handle_value);
    // The handle's value is a POSIX file descriptor, which is why a cast is enough to write
    // through it.
    ASSERT_EQ(write(static_cast<int>(h), "new", 3), 3);
    EXPECT_TRUE(dbghelp::close_handle(h));
    EXPECT_EQ(read(file), "new");
}

TEST_F(dump_file, non_ascii_names_become_utf8_paths)
{
    // The emoji is given as a UTF-16 surrogate pair although wchar_t is wider here. The pair has
    // to be joined before encoding: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which becomes the
    // four bytes F0 9F 98 80.
    const std::wstring name = m_folder.wstring() + L"/\x00E9\xD83D\xDE00.dmp";  // é and U+1F600
    const dbghelp::handle h = dbghelp::create_file(name.c_str(), dbghelp::k_generic_write, 0, dbghelp::k_create_always,
                                                   dbghelp::k_file_attribute_normal);
    ASSERT_NE(h, dbghelp::k_invalid_handle_value);
    dbghelp::close_handle(h);
    EXPECT_TRUE(fs::exists(m_folder / "\xC3\xA9\xF0\x9F\x98\x80.dmp"));
}

TEST_F(dump_file, refuses_what_a_dump_does_not_need)
{
    const std::wstring name = m_folder.wstring() + L"/x.dmp";
    const std::wstring missing = m_folder.wstring() + L"/no/such/folder/x.dmp";
    // Each row has one thing wrong: the access, the disposition, a parent folder that does not
    // exist, an empty name or a null name. The table holds bare pointers into name and missing, so
    // both strings must outlive it.
    const struct {
        const wchar_t* m_name;
        std::uint32_t m_access;
        std::uint32_t m_disposition;
    } cases[] = {
        {name.c_str(), 0x80000000u, dbghelp::k_create_always},  // GENERIC_READ
        {name.c_str(), dbghelp::k_generic_write, 3},  // OPEN_EXISTING
        {missing.c_str(), dbghelp::k_generic_write, dbghelp::k_create_always},
        {L"", dbghelp::k_generic_write, dbghelp::k_create_always},
        {nullptr, dbghelp::k_generic_write, dbghelp::k_create_always},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dbghelp::create_file(c.m_name, c.m_access, 0, c.m_disposition, 0), dbghelp::k_invalid_handle_value);
    EXPECT_FALSE(dbghelp::close_handle(dbghelp::k_invalid_handle_value));
}

}  // namespace
