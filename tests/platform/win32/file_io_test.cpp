/*
 * Runs the win32 file calls on real files in a scratch folder of their own. Each test opens a path
 * through create_file, uses the handle with write_file and close_handle, and then checks the disk
 * with the standard library rather than through the code under test. Failures are checked in two
 * places: in the returned handle or flag, and in several cases also in get_last_error.
 */
#include "platform/win32/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class file_io_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name in the path keeps the tests of this fixture apart; the removal below
        // clears what an interrupted run left behind.
        m_dir = fs::temp_directory_path() /
                ("quillent_file_io_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::wstring wide(const fs::path& p) const
    {
        const std::string s = p.string();
        // Each byte becomes one wide character, which is right only while the path is plain ASCII.
        return std::wstring(s.begin(), s.end());
    }
    static std::string contents(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_dir;
};

TEST_F(file_io_test, create_always_makes_and_truncates_then_writes_every_byte)
{
    const fs::path file = m_dir / "out.bin";
    {
        // The temporary stream closes at the end of this statement, so the old text is on disk
        // before create_file has to truncate it.
        std::ofstream(file) << "old contents that must go";
    }
    const win32::file_handle h = win32::create_file(wide(file), win32::k_generic_write, win32::k_file_share_read,
                                               win32::k_create_always, win32::k_file_attribute_normal);
    ASSERT_NE(h, win32::k_invalid_file_handle);
    // Starting from 99 shows that write_file itself sets the count.
    std::uint32_t written = 99;
    EXPECT_TRUE(win32::write_file(h, "abc", 3, &written));
    EXPECT_EQ(written, 3u);
    // An empty write may pass a null buffer; it succeeds and sets the count to 0.
    EXPECT_TRUE(win32::write_file(h, nullptr, 0, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(win32::close_handle(h));
    EXPECT_EQ(contents(file), "abc");
}

TEST_F(file_io_test, backslashes_in_a_path_are_folder_separators)
{
    fs::create_directory(m_dir / "sub");
    const win32::file_handle h = win32::create_file(wide(m_dir) + L"\\sub\\x.lev", win32::k_generic_write, 0,
                                                    win32::k_create_always, win32::k_file_attribute_normal);
    ASSERT_NE(h, win32::k_invalid_file_handle);
    win32::close_handle(h);
    // Looking for the file inside the folder matters: on POSIX a backslash is an ordinary
    // character and could end up in a file name.
    EXPECT_TRUE(fs::exists(m_dir / "sub" / "x.lev"));
}

TEST_F(file_io_test, dispositions_follow_windows_rules)
{
    const fs::path missing = m_dir / "missing.bin";
    EXPECT_EQ(win32::create_file(wide(missing), win32::k_generic_read, 0, win32::k_open_existing, 0),
              win32::k_invalid_file_handle);
    EXPECT_EQ(win32::get_last_error(), win32::k_error_file_not_found);
    // Truncating needs an existing file, just as opening does, and must not create one.
    EXPECT_EQ(win32::create_file(wide(missing), win32::k_generic_write, 0, win32::k_truncate_existing, 0),
              win32::k_invalid_file_handle);

    // Success here also proves that the two refused calls above left no file behind.
    const win32::file_handle made = win32::create_file(wide(missing), win32::k_generic_write, 0, win32::k_create_new, 0);
    ASSERT_NE(made, win32::k_invalid_file_handle);
    win32::close_handle(made);
    EXPECT_EQ(win32::create_file(wide(missing), win32::k_generic_write, 0, win32::k_create_new, 0),
              win32::k_invalid_file_handle);
    EXPECT_EQ(win32::get_last_error(), win32::k_error_already_exists);
    // The file exists by now, so the refusal comes from asking for no access at all; on the next
    // line it comes from the unknown disposition 77.
    EXPECT_EQ(win32::create_file(wide(missing), 0, 0, win32::k_open_existing, 0), win32::k_invalid_file_handle);
    EXPECT_EQ(win32::create_file(wide(missing), win32::k_generic_read, 0, 77, 0), win32::k_invalid_file_handle);
}

TEST_F(file_io_test, a_missing_folder_gives_an_invalid_handle_whose_writes_fail)
{
    const win32::file_handle h = win32::create_file(wide(m_dir / "no_such_folder" / "x.bin"), win32::k_generic_write,
                                               win32::k_file_share_read, win32::k_create_always, 0);
    EXPECT_EQ(h, win32::k_invalid_file_handle);
    // A missing folder is reported differently from a missing file, which gives
    // k_error_file_not_found.
    EXPECT_EQ(win32::get_last_error(), win32::k_error_path_not_found);
    std::uint32_t written = 5;
    // A caller that overlooked the invalid handle gets a failed write and a count of 0 instead of
    // the old 5.
    EXPECT_FALSE(win32::write_file(h, "abc", 3, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(win32::close_handle(h));
}

TEST_F(file_io_test, a_full_device_makes_write_file_fail)
{
    // On Linux this device accepts an open but fails every write for lack of space; systems
    // without it skip the test.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const win32::file_handle h =
        win32::create_file(L"/dev/full", win32::k_generic_write, 0, win32::k_open_existing, 0);
    ASSERT_NE(h, win32::k_invalid_file_handle);
    std::uint32_t written = 5;
    // The error has to appear in this call, so the bytes cannot wait in a buffer until the handle
    // is closed.
    EXPECT_FALSE(win32::write_file(h, "abc", 3, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(win32::get_last_error(), win32::k_error_disk_full);
    win32::close_handle(h);
}

}  // namespace
