/*
 * Tests the virtual file system on real files in a temporary directory and on a small PhysFS
 * archive type made of callbacks. The base fixture starts the file system and collects error log
 * lines; the derived one also registers the archive type and mounts a dummy file through it. With
 * the callbacks a test can serve a file whose length is unknown and count the reads that reach the
 * archive. Streams must be closed before their mount is removed, and mounts removed before the
 * archive type is deregistered.
 */
#include "engine/core/virtual_file_system.h"

#include "engine/core/log_channels.h"

#include <gtest/gtest.h>
#include <physfs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An archive type with two files: "file" cannot tell its length, as a stream over a
// pipe or a broken archive entry may not; "counted" holds k_counted_text and counts
// the reads made of it.
constexpr std::string_view k_counted_text = "counted text";
int g_counted_reads = 0;

PHYSFS_sint64 no_bytes(PHYSFS_Io*, void*, PHYSFS_uint64) { return 0; }
PHYSFS_sint64 read_counted(PHYSFS_Io* io, void* buffer, PHYSFS_uint64 length)
{
    ++g_counted_reads;
    auto& position = *static_cast<std::size_t*>(io->opaque);
    // Clamps to what is left, so a read at the end returns 0. With 12 bytes in all and the
    // position at 8, a request for 100 copies 4.
    const std::size_t n = std::min<std::size_t>(length, k_counted_text.size() - position);
    std::memcpy(buffer, k_counted_text.data() + position, n);
    position += n;
    return static_cast<PHYSFS_sint64>(n);
}
// Ignores its argument, which lets stat_file call it with a null pointer.
PHYSFS_sint64 counted_length(PHYSFS_Io*) { return static_cast<PHYSFS_sint64>(k_counted_text.size()); }
// The read position is a separate heap object owned by the stream, so both are freed here.
void delete_counted(PHYSFS_Io* io)
{
    delete static_cast<std::size_t*>(io->opaque);
    delete io;
}
PHYSFS_sint64 no_write(PHYSFS_Io*, const void*, PHYSFS_uint64) { return -1; }
// PhysFS takes 0 from a seek as failure, so these streams can be read forwards only.
int seek_nowhere(PHYSFS_Io*, PHYSFS_uint64) { return 0; }
PHYSFS_sint64 at_start(PHYSFS_Io*) { return 0; }
PHYSFS_sint64 unknown_length(PHYSFS_Io*) { return -1; }
PHYSFS_Io* no_duplicate(PHYSFS_Io*) { return nullptr; }
int flushed(PHYSFS_Io*) { return 1; }
void delete_io(PHYSFS_Io* io) { delete io; }

// Decides by the file name alone and never reads the contents. On success the archive keeps io as
// its own handle, and close_archive destroys it later; on refusal io stays with PhysFS.
void* open_unknown_length_archive(PHYSFS_Io* io, const char* name, int for_write, int* claimed)
{
    const std::string text = name;
    if (for_write || !io || !text.ends_with(".unknownlen"))
        return nullptr;
    *claimed = 1;
    return io;
}
PHYSFS_EnumerateCallbackResult enumerate_nothing(void*, const char*, PHYSFS_EnumerateCallback, const char*, void*)
{
    return PHYSFS_ENUM_OK;
}
PHYSFS_Io* open_file_of_unknown_length(void*, const char* name)
{
    // A new position object for each opening makes every stream start at byte 0.
    if (std::string(name) == "counted")
        return new PHYSFS_Io{0, new std::size_t(0), read_counted, no_write, seek_nowhere,
                             at_start, counted_length, no_duplicate, flushed, delete_counted};
    if (std::string(name) != "file")
        return nullptr;
    return new PHYSFS_Io{0, nullptr, no_bytes, no_write, seek_nowhere, at_start, unknown_length, no_duplicate, flushed,
                         delete_io};
}
PHYSFS_Io* open_nothing(void*, const char*) { return nullptr; }
int refuse(void*, const char*) { return 0; }
// Reports both files as existing regular files, but gives -1 as the size of "file". A lookup
// therefore succeeds where opening must fail.
int stat_file(void*, const char* name, PHYSFS_Stat* st)
{
    if (std::string(name) != "file" && std::string(name) != "counted")
        return 0;
    *st = PHYSFS_Stat{std::string(name) == "file" ? -1 : counted_length(nullptr), -1, -1, -1, PHYSFS_FILETYPE_REGULAR,
                      1};
    return 1;
}
void close_archive(void* opaque)
{
    auto* io = static_cast<PHYSFS_Io*>(opaque);
    io->destroy(io);
}

// The entries are positional and must keep the member order of PHYSFS_Archiver. Writing,
// appending, removing and making directories are all refused.
const PHYSFS_Archiver k_unknown_length_archiver{
    0,
    {"UNKNOWNLEN", "files of unknown length", "tests", "", 0},
    open_unknown_length_archive,
    enumerate_nothing,
    open_file_of_unknown_length,
    open_nothing,
    open_nothing,
    refuse,
    refuse,
    stat_file,
    close_archive,
};

class vfs_files : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quillent-vfs-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable string, and that
        // string then holds the real path.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        ASSERT_TRUE(vask::vfs::init("engine_core_tests"));
        vask::flush_log_cache();
        // The appender captures its own shared pointer to the list rather than the fixture, so the
        // list lives as long as the appender does.
        auto lines = m_errors;
        m_rule = vask::log_manager::instance().add_appender(
            "error", [lines](const std::string&, const std::string& message) { lines->push_back(message); }, "test",
            0);
    }
    void TearDown() override
    {
        vask::log_manager::instance().remove_rule(m_rule);
        vask::vfs::deinit();
        std::error_code ec;
        // The error code overload keeps a failed clean-up from throwing out of TearDown.
        fs::remove_all(m_root, ec);
    }

    fs::path m_root;
    std::shared_ptr<std::vector<std::string>> m_errors = std::make_shared<std::vector<std::string>>();
    vask::log_rule_id m_rule = 0;
};

class vfs_test_archive : public vfs_files {
protected:
    void SetUp() override
    {
        // The base set-up comes first because PhysFS must be initialised before an archiver can be
        // registered.
        vfs_files::SetUp();
        ASSERT_NE(PHYSFS_registerArchiver(&k_unknown_length_archiver), 0);
        std::ofstream(m_root / "a.unknownlen") << "x";
        ASSERT_TRUE(vask::vfs::mount((m_root / "a.unknownlen").string(), "/"));
    }
    void TearDown() override
    {
        // PhysFS will not deregister an archiver while an archive still uses it, so the unmount
        // goes first and the shutdown in the base class last.
        EXPECT_TRUE(vask::vfs::unmount((m_root / "a.unknownlen").string()));
        PHYSFS_deregisterArchiver("UNKNOWNLEN");
        vfs_files::TearDown();
    }
};

TEST_F(vfs_test_archive, a_file_of_unknown_length_is_not_open)
{
    ASSERT_TRUE(vask::vfs::exists(L"file"));
    // Both ways of opening are covered: the constructor leaves a closed stream of size 0, and open
    // returns null.
    const vask::vfs::file_stream direct(L"file");
    EXPECT_FALSE(direct.is_open());
    EXPECT_EQ(direct.size(), 0u);
    EXPECT_EQ(vask::vfs::open(L"file"), nullptr);
}

TEST_F(vfs_test_archive, data_asked_twice_reads_the_file_once)
{
    auto s = vask::vfs::open(L"counted");
    ASSERT_NE(s, nullptr);
    // Cleared after opening, so that only the reads made by data() are counted.
    g_counted_reads = 0;
    const auto first = s->data();
    const std::string first_text(first.begin(), first.end());
    const int reads = g_counted_reads;
    const auto second = s->data();
    EXPECT_EQ(first_text, k_counted_text);
    EXPECT_EQ(std::string(second.begin(), second.end()), k_counted_text);
    EXPECT_GE(reads, 1);
    EXPECT_EQ(g_counted_reads, reads) << "the second call reads nothing";
}

// A huge file must neither be read for minutes nor, when the memory runs out, pass
// for an empty one.
TEST_F(vfs_files, a_file_beyond_the_whole_file_limit_is_refused_with_a_log_line)
{
    const std::uintmax_t limit = vask::k_whole_file_limit;
    // The limit is 64 x 1024 x 1024 = 67108864 bytes. A file of exactly that size opens; one byte
    // more is refused with one error line.
    for (const std::uintmax_t size : {limit, limit + 1}) {
        std::ofstream(m_root / "lang.sp").close();
        fs::resize_file(m_root / "lang.sp", size);  // sparse: nothing is written
        ASSERT_TRUE(vask::vfs::mount(m_root.string(), "/"));
        m_errors->clear();
        auto stream = vask::vfs::open(L"lang.sp");
        if (size == vask::k_whole_file_limit) {
            ASSERT_NE(stream, nullptr);
            EXPECT_EQ(stream->size(), vask::k_whole_file_limit);
            EXPECT_TRUE(m_errors->empty());
        } else {
            EXPECT_EQ(stream, nullptr);
            ASSERT_EQ(m_errors->size(), 1u);
            EXPECT_NE(m_errors->front().find("'lang.sp' is too large to read whole (67108865 bytes, the limit is "
                                             "67108864)"),
                      std::string::npos)
                << m_errors->front();
        }
        stream.reset();  // an open file keeps its archive mounted
        ASSERT_TRUE(vask::vfs::unmount(m_root.string()));
    }
}

TEST_F(vfs_files, a_file_cut_short_after_opening_is_an_error_not_fewer_bytes)
{
    std::ofstream(m_root / "cut.txt") << "twelve bytes";
    ASSERT_TRUE(vask::vfs::mount(m_root.string(), "/"));
    auto stream = vask::vfs::open(L"cut.txt");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->size(), 12u);
    // The stream still expects the 12 bytes it saw on opening, but only 5 can be read now. The
    // second call must throw too, so the failed read may not be kept as if it were the content.
    fs::resize_file(m_root / "cut.txt", 5);
    EXPECT_THROW(stream->data(), std::runtime_error);
    EXPECT_THROW(stream->data(), std::runtime_error) << "and on every later call";
    stream.reset();
    ASSERT_TRUE(vask::vfs::unmount(m_root.string()));
}

TEST_F(vfs_files, enumerate_merges_the_mounts_in_byte_order)
{
    fs::create_directories(m_root / "a/effect");
    fs::create_directories(m_root / "b/effect");
    // Both mounts hold b.sp, which must be listed once. In byte order 'B' (0x42) comes before 'a'
    // (0x61). The directory must be on a file system that tells upper from lower case, or B.sp and
    // b.sp would be one file.
    std::ofstream(m_root / "a/effect/b.sp").close();
    std::ofstream(m_root / "a/effect/B.sp").close();
    std::ofstream(m_root / "b/effect/a.sp").close();
    std::ofstream(m_root / "b/effect/b.sp").close();
    ASSERT_TRUE(vask::vfs::mount((m_root / "a").string(), "/"));
    ASSERT_TRUE(vask::vfs::mount((m_root / "b").string(), "/"));
    EXPECT_EQ(vask::vfs::enumerate(L"effect"), (std::vector<std::wstring>{L"B.sp", L"a.sp", L"b.sp"}));
    EXPECT_TRUE(vask::vfs::enumerate(L"missing").empty());
}

TEST_F(vfs_files, last_error_tells_why_a_mount_failed)
{
    EXPECT_FALSE(vask::vfs::mount((m_root / "missing.pak").string(), "/"));
    EXPECT_FALSE(vask::vfs::last_error().empty());
    EXPECT_FALSE(vask::vfs::is_directory(L"missing"));
}

}  // namespace
