/*
 * Maps small files read-only and checks how long each object lives and what is refused. The path
 * is always file handle, then mapping, then view, and each step needs only the one before it to be
 * open at that moment. Refusals give a null mapping or a null view, so the tests can go on with
 * the same file handle after a failed attempt.
 */
#include "platform/win32/file_mapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class file_mapping : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps runs at the same time apart; tests in one process can reuse the
        // folder name because TearDown removes it.
        m_folder = fs::temp_directory_path() / ("file_mapping_test_" + std::to_string(getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // The stream is a temporary, closed before the path is returned, so the file is complete when
    // a test opens it.
    std::wstring make_file(const std::string& name, const std::string& contents)
    {
        std::ofstream(m_folder / name, std::ios::binary) << contents;
        return (m_folder / name).wstring();
    }

    static win32::file_handle open_read(const std::wstring& path)
    {
        return win32::create_file(path, win32::k_generic_read, win32::k_file_share_read, win32::k_open_existing,
                                  win32::k_file_flag_sequential_scan);
    }

    fs::path m_folder;
};

TEST_F(file_mapping, whole_file_view_outlives_its_handles)
{
    const auto file = open_read(make_file("a.bin", "mapped bytes"));
    ASSERT_NE(file, win32::k_invalid_file_handle);
    // The 7 must be overwritten: a file of 12 bytes has a high size word of 0.
    std::uint32_t high = 7;
    EXPECT_EQ(win32::get_file_size(file, &high), 12u);
    EXPECT_EQ(high, 0u);

    // Two zeros for the size mean the whole file.
    const auto mapping = win32::create_file_mapping(file, win32::k_page_readonly, 0, 0);
    ASSERT_NE(mapping, win32::k_null_mapping_handle);
    EXPECT_TRUE(win32::close_handle(file));  // the mapping keeps the file
    const void* view = win32::map_view_of_file(mapping, win32::k_file_map_read, 0, 0, 12);
    ASSERT_NE(view, nullptr);
    // From here the view alone keeps the bytes readable, which the comparison below relies on.
    EXPECT_TRUE(win32::close_handle(mapping));
    EXPECT_EQ(std::memcmp(view, "mapped bytes", 12), 0);
    EXPECT_TRUE(win32::unmap_view_of_file(view));
    // An address stops being a view with its first unmap, and a closed mapping handle fails in the
    // same way.
    EXPECT_FALSE(win32::unmap_view_of_file(view));
    EXPECT_FALSE(win32::close_handle(mapping));
}

TEST_F(file_mapping, refuses_what_cannot_be_mapped)
{
    const auto empty = open_read(make_file("empty.bin", ""));
    ASSERT_NE(empty, win32::k_invalid_file_handle);
    EXPECT_EQ(win32::get_file_size(empty, nullptr), 0u);
    // An empty file opens and reports size 0, but there is nothing to map, so even the whole-file
    // request is refused.
    EXPECT_EQ(win32::create_file_mapping(empty, win32::k_page_readonly, 0, 0), win32::k_null_mapping_handle);
    win32::close_handle(empty);

    const auto file = open_read(make_file("b.bin", "four"));
    // A read-only mapping cannot make the file grow: 5 bytes are asked of a file of 4.
    EXPECT_EQ(win32::create_file_mapping(file, win32::k_page_readonly, 0, 5), win32::k_null_mapping_handle);
    EXPECT_EQ(win32::create_file_mapping(file, 0x04 /* PAGE_READWRITE */, 0, 0), win32::k_null_mapping_handle);
    EXPECT_EQ(win32::create_file_mapping(win32::k_invalid_file_handle, win32::k_page_readonly, 0, 0),
              win32::k_null_mapping_handle);
    // This value is also the size call's way to report failure, so it must not be taken as a
    // length.
    EXPECT_EQ(win32::get_file_size(win32::k_invalid_file_handle, nullptr), win32::k_invalid_file_size);

    const auto mapping = win32::create_file_mapping(file, win32::k_page_readonly, 0, 4);
    ASSERT_NE(mapping, win32::k_null_mapping_handle);
    // The view may not reach past the mapping, which was made with 4 bytes.
    EXPECT_EQ(win32::map_view_of_file(mapping, win32::k_file_map_read, 0, 0, 5), nullptr);
    EXPECT_EQ(win32::map_view_of_file(mapping, 0x0002 /* FILE_MAP_WRITE */, 0, 0, 4), nullptr);
    EXPECT_EQ(win32::map_view_of_file(mapping, win32::k_file_map_read, 0, 1, 1), nullptr);  // not page-aligned
    EXPECT_EQ(win32::map_view_of_file(win32::mapping_handle{12345}, win32::k_file_map_read, 0, 0, 1), nullptr);
    // A length of 0 maps everything from the offset to the end, here all 4 bytes.
    const void* all = win32::map_view_of_file(mapping, win32::k_file_map_read, 0, 0, 0);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(std::memcmp(all, "four", 4), 0);
    win32::unmap_view_of_file(all);
    win32::close_handle(mapping);
    win32::close_handle(file);
}

TEST_F(file_mapping, a_folder_is_no_file_to_map)
{
    fs::create_directories(m_folder / "sub");
    const auto folder = open_read((m_folder / "sub").wstring());
    // Opening a folder may succeed or fail, and both are accepted; if it succeeds, the mapping
    // must be refused.
    if (folder != win32::k_invalid_file_handle) {
        EXPECT_EQ(win32::create_file_mapping(folder, win32::k_page_readonly, 0, 0), win32::k_null_mapping_handle);
        win32::close_handle(folder);
    }
}

}  // namespace
