// "data.pak": mounted alone, as the game mounts it at "/", it holds every file of the
// run folder's data, config and shader folders under the same names with the same
// bytes, and nothing else.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/open_stream.h"
#include "engine/core/read_stream.h"
#include "engine/core/string_convert.h"
#include "engine/core/virtual_file_system.h"

namespace vask {
namespace {

namespace fs = std::filesystem;

// Every file below folder of the pack, by its full name.
void walk(const std::wstring& folder, std::vector<std::wstring>& out)
{
    for (const std::wstring& name : vfs::enumerate(folder)) {
        const std::wstring path = folder + L"/" + name;
        if (vfs::is_directory(path))
            walk(path, out);
        else
            out.push_back(path);
    }
}

TEST(data_pak, the_pack_holds_the_run_folders_file_for_file)
{
    ASSERT_TRUE(vfs::init("data_check_tests"));
    ASSERT_TRUE(vfs::mount(QUILLENT_PAK, "/"));
    vfs::register_opener();

    const fs::path run = QUILLENT_RUN_DIR;
    std::size_t loose = 0;
    for (const char* folder : {"data", "config", "shader"}) {
        for (const fs::directory_entry& f :
             fs::recursive_directory_iterator(run / folder, fs::directory_options::follow_directory_symlink)) {
            if (!f.is_regular_file())
                continue;
            ++loose;
            const std::wstring name = (fs::path(folder) / fs::relative(f.path(), run / folder)).generic_wstring();
            SCOPED_TRACE(narrow(name));
            const read_stream_ptr packed = open_stream(name);
            ASSERT_NE(packed, nullptr);
            std::ifstream in(f.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const std::span<const std::uint8_t> data = packed->data();
            EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes.begin(), bytes.end()));
        }
    }
    std::vector<std::wstring> in_pack;
    for (const wchar_t* folder : {L"data", L"config", L"shader"})
        walk(folder, in_pack);
    EXPECT_EQ(in_pack.size(), loose);
    EXPECT_GT(loose, 300u);

    clear_stream_openers();
    vfs::deinit();
}

}  // namespace
}  // namespace vask
