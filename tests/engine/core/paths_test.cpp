/*
 * Checks the path helpers against a real file system: splitting of names, existence tests,
 * creation of folder chains and the folders the system reports. Most disk tests work in a
 * temporary folder that the fixture creates and removes, and a derived fixture also mounts that
 * folder as the root of the virtual file system. Helpers take wide strings, so paths are converted
 * from UTF-8 on the way in and compared after conversion. Working directory and environment belong
 * to the whole process, so tests that change them do so only around the call under test.
 */
#include "engine/core/paths.h"

#include "engine/core/compat.h"
#include "engine/core/virtual_file_system.h"
#include "platform/win32/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
class temp_folder_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quillent-paths-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters, so it needs the string's own
        // buffer, and m_root may be set only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override
    {
        // With an error code, remove_all does not throw when the folder cannot be removed, so
        // clean-up trouble does not fail the test.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    std::wstring wide(const std::string& relative) const
    {
        std::wstring out;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and is
        // allowed only in functions returning void.
        EXPECT_TRUE(vask::utf8_to_utf16((m_root / relative).string(), out));
        return out;
    }

    fs::path m_root;
};

class vfs_test : public temp_folder_test {
protected:
    void SetUp() override
    {
        // The base creates m_root, which everything below builds on.
        temp_folder_test::SetUp();
        fs::create_directories(m_root / "levels");
        std::ofstream(m_root / "levels" / "one.lev") << "x";
        ASSERT_TRUE(vask::vfs::init("engine_core_tests"));
        ASSERT_TRUE(vask::vfs::mount(m_root.string(), "/"));
    }
    void TearDown() override
    {
        // Undoes the set-up in reverse: the file system lets go of the folder before it is
        // deleted.
        vask::vfs::deinit();
        temp_folder_test::TearDown();
    }
};

}  // namespace

TEST(paths, folder_names)
{
    EXPECT_EQ(vask::data_folder, L"data/");
    EXPECT_EQ(vask::config_folder, L"config/");
    EXPECT_EQ(vask::app_data_subfolder, L"Tolvex/Quillent/");
    EXPECT_EQ(vask::exe_folder, L"?:*:?");
}

TEST(paths, splitting_table)
{
    struct row {
        std::wstring path, directory, stem, extension;
    };
    // Either slash ends the directory part, and the last dot splits stem from extension. The dot
    // search ignores slashes, so "dir.d/file" yields the stem "dir" and the extension "d/file".
    // Without a dot both functions return the whole path, as "name" shows, so a caller cannot take
    // a non-empty extension as proof that there is one.
    const row rows[] = {
        {L"C:\\Games\\X\\game.exe", L"C:\\Games\\X\\", L"C:\\Games\\X\\game", L"exe"},
        {L"name", L"", L"name", L"name"},
        {L"a/b\\c", L"a/b\\", L"a/b\\c", L"a/b\\c"},
        {L"effect.sp", L"", L"effect", L"sp"},
        {L"archive.tar.gz", L"", L"archive.tar", L"gz"},
        {L"dir.d/file", L"dir.d/", L"dir", L"d/file"},
        {L"folder/", L"folder/", L"folder/", L"folder/"},
        {L"", L"", L"", L""},
        {L".hidden", L"", L"", L"hidden"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(vask::directory_of(r.path), r.directory) << vask::utf16_to_utf8(r.path);
        EXPECT_EQ(vask::strip_extension(r.path), r.stem) << vask::utf16_to_utf8(r.path);
        EXPECT_EQ(vask::extension_of(r.path), r.extension) << vask::utf16_to_utf8(r.path);
    }
    EXPECT_EQ(vask::to_backslashes(L"shots/a/b.png"), L"shots\\a\\b.png");
    EXPECT_EQ(vask::to_backslashes(L"c:\\x/y"), L"c:\\x\\y");
}

TEST(paths, last_error_codes_that_mean_missing)
{
    struct row {
        std::uint32_t code;
        bool not_missing;
    };
    const row rows[] = {{2, false}, {3, false}, {21, false}, {53, false}, {87, false}, {123, false},
                        {0, true},  {5, true},  {32, true},  {183, true}, {206, true}};
    for (const row& r : rows) {
        // The function reads the stored error code, so nothing that might change it may come
        // between this line and the call. It answers false for codes that count as missing.
        win32::set_last_error(r.code);
        EXPECT_EQ(vask::last_error_not_missing(), r.not_missing) << r.code;
    }
}

TEST_F(temp_folder_test, disk_exists)
{
    std::ofstream(m_root / "file.txt") << "x";
    EXPECT_TRUE(vask::disk_exists(wide("file.txt")));
    EXPECT_TRUE(vask::disk_exists(wide("")));
    EXPECT_FALSE(vask::disk_exists(wide("missing.txt")));
    EXPECT_FALSE(vask::disk_exists(wide("missing/file.txt")));
    // A path that goes on below a regular file counts as absent.
    EXPECT_FALSE(vask::disk_exists(wide("file.txt/inner")));
}

TEST_F(temp_folder_test, create_directories_makes_the_chain)
{
    EXPECT_TRUE(vask::create_directories(wide("a/b\\c")));
    EXPECT_TRUE(fs::is_directory(m_root / "a" / "b" / "c"));
    // Repeating the call succeeds: a folder that is already there counts as made, and so does one
    // of its parents.
    EXPECT_TRUE(vask::create_directories(wide("a/b\\c")));
    EXPECT_TRUE(vask::create_directories(wide("a")));
}

// The walk up must stop at the root rather than test the empty name before it.
TEST(paths, create_directories_of_a_chain_that_starts_under_the_root)
{
    // Ordinary accounts usually may not write to the root folder, so the test is skipped for them
    // instead of failing.
    if (::access("/", W_OK) != 0)
        GTEST_SKIP() << "the root folder is not writable here";
    const fs::path top = "/quillent-paths-" + std::to_string(::getpid());
    fs::remove_all(top);
    std::wstring path;
    ASSERT_TRUE(vask::utf8_to_utf16((top / "a").string(), path));
    EXPECT_TRUE(vask::create_directories(path));
    EXPECT_TRUE(fs::is_directory(top / "a"));
    fs::remove_all(top);
}

// A fixed buffer of 260 units, as Windows' MAX_PATH, would cut these short.
TEST_F(temp_folder_test, a_path_longer_than_260_units_is_returned_whole)
{
    fs::path deep = m_root;
    // Six names of 60 characters with their separators add 366 units to the root, well past 260,
    // while each name stays short enough for common file systems.
    for (int i = 0; i < 6; ++i)
        deep /= std::string(60, static_cast<char>('a' + i));
    fs::create_directories(deep);
    std::wstring expected;
    ASSERT_TRUE(vask::utf8_to_utf16(deep.string(), expected));
    ASSERT_GT(expected.size(), 260u);

    const fs::path before = fs::current_path();
    fs::current_path(deep);
    const std::wstring current = vask::current_directory();
    // Restored before the comparison, so a failed check cannot leave later tests in a folder that
    // is about to be deleted.
    fs::current_path(before);
    EXPECT_EQ(current, expected);

    const char* saved = std::getenv("TMPDIR");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string saved_value = saved ? saved : "";
    ::setenv("TMPDIR", deep.c_str(), 1);
    const std::wstring temp = vask::temp_folder();
    if (saved)
        ::setenv("TMPDIR", saved_value.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(temp, expected + L"/");
}

TEST_F(temp_folder_test, create_directories_with_trailing_separator_reports_false_once)
{
    // Has the same form as app_data_subfolder. The first call returns false although the folder is
    // there afterwards, so false alone does not mean that it is missing; the second finds it and
    // returns true.
    const std::wstring path = wide("Tolvex/Quillent/");
    // The chain is made, then the last step makes the same folder again and fails.
    EXPECT_FALSE(vask::create_directories(path));
    EXPECT_TRUE(fs::is_directory(m_root / "Tolvex" / "Quillent"));
    EXPECT_TRUE(vask::create_directories(path));
}

TEST_F(temp_folder_test, create_directories_fails_below_a_file)
{
    std::ofstream(m_root / "file") << "x";
    EXPECT_FALSE(vask::create_directories(wide("file/sub/deeper")));
    EXPECT_FALSE(fs::exists(m_root / "file" / "sub"));
}

TEST_F(temp_folder_test, create_directories_of_a_relative_name)
{
    const fs::path previous = fs::current_path();
    fs::current_path(m_root);
    EXPECT_TRUE(vask::create_directories(L"single"));
    // The leading dot has to pass as an existing folder while the chain is made, and backslashes
    // must separate names here too.
    EXPECT_TRUE(vask::create_directories(L".\\screenshots\\today"));
    fs::current_path(previous);
    EXPECT_TRUE(fs::is_directory(m_root / "single"));
    EXPECT_TRUE(fs::is_directory(m_root / "screenshots" / "today"));
}

TEST_F(temp_folder_test, app_data_folder_has_no_trailing_separator_and_is_created)
{
    // Neither of the two levels exists yet, so the call has to create the whole chain as well as
    // return its name.
    const std::string folder = (m_root / "xdg" / "share").string();
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    const std::wstring got = vask::app_data_folder();
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(vask::utf16_to_utf8(got), folder);
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST(paths, system_reads)
{
    const std::wstring module = vask::module_file_name();
    // Tied to the name of the built test program; renaming that program means changing this line.
    EXPECT_EQ(fs::path(vask::utf16_to_utf8(module)).filename(), "engine_core_tests");
    EXPECT_EQ(vask::directory_of(module).back(), L'/');
    EXPECT_EQ(vask::utf16_to_utf8(vask::current_directory()), fs::current_path().string());
    EXPECT_EQ(vask::temp_folder().back(), L'/');
}

TEST_F(vfs_test, existence_in_the_virtual_file_system)
{
    EXPECT_TRUE(vask::vfs_exists(L"levels/one.lev"));
    EXPECT_TRUE(vask::vfs_exists(L"levels"));
    EXPECT_FALSE(vask::vfs_exists(L"levels/two.lev"));
    EXPECT_TRUE(vask::vfs_not_directory(L"levels/one.lev"));
    EXPECT_FALSE(vask::vfs_not_directory(L"levels"));
    // True means only that the path is no directory, and a path that does not exist qualifies.
    // Pair it with vfs_exists to be sure of a file.
    EXPECT_TRUE(vask::vfs_not_directory(L"no/such/path"));
}
