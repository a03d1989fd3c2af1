/*
 * Checks how a name becomes a readable stream by three routes: text held in memory, the disk, and
 * PhysicsFS mounts. open_stream given only a name asks the registered openers in turn, while a
 * second argument of true goes to the disk alone. The opener list is shared by the whole process,
 * so the fixtures that fill it clear it before and after each test. Relative names such as
 * fixtures/vfs_folder/loose.txt need the run to start in the directory that holds fixtures.
 */
#include "engine/core/disk_file_stream.h"
#include "engine/core/log_channels.h"
#include "engine/core/memory_stream.h"
#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"
#include "engine/core/virtual_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text)
{
    // The span only points into the text, so the characters must outlive it.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string text_of(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

struct folding_case {
    std::string_view m_in;
    std::string_view m_out;
};

// \r and \n in either order fold to one \n, paired off from the left; a \r without a partner
// stays.
TEST(text_stream, folds_line_ends)
{
    // In "\r\r\n" the first \r is followed by another \r and stays, then \r\n folds, which leaves
    // "\r\n". The row with a zero byte passes its length of 3, since a view made from the literal
    // alone would end after "a".
    const folding_case cases[] = {
        {"a\r\nb\n\rc\rd", "a\nb\nc\rd"},
        {"", ""},
        {"\n\r\n\r", "\n\n"},
        {"\r\r\n", "\r\n"},
        {"\n\n", "\n\n"},
        {"end\r", "end\r"},
        {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
    };
    for (const auto& c : cases) {
        vask::text_stream s(L"name.sp", bytes_of(c.m_in));
        EXPECT_TRUE(s.is_open());
        EXPECT_EQ(text_of(s.data()), c.m_out) << testing::PrintToString(std::string(c.m_in));
        EXPECT_EQ(s.size(), c.m_out.size());
        EXPECT_EQ(s.name(), L"name.sp");
    }
}

// Empties the opener list again before the fixture dies, because the recording openers hold a
// pointer to it.
class stream_registry : public testing::Test {
protected:
    void SetUp() override { vask::clear_stream_openers(); }
    void TearDown() override { vask::clear_stream_openers(); }

    // An opener that records its calls and opens only `accepted`.
    vask::stream_opener recording_opener(char id, std::wstring accepted)
    {
        return [this, id, accepted](const std::wstring& name) -> vask::read_stream_ptr {
            // Logged before the name is compared, so m_calls also shows the openers that declined.
            m_calls.push_back(id);
            if (name != accepted)
                return nullptr;
            // The stream's text is the opener's id, which tells a test who opened it.
            return std::make_unique<vask::text_stream>(name, bytes_of(std::string(1, id)));
        };
    }

    std::string m_calls;
};

// Both b and c accept "y", yet c must not be asked once b has opened it, so the log reads "ab".
// None accepts "z", so all three are asked and the result is null.
TEST_F(stream_registry, asks_openers_in_registration_order_until_one_opens)
{
    vask::register_stream_opener(recording_opener('a', L"x"));
    vask::register_stream_opener(recording_opener('b', L"y"));
    vask::register_stream_opener(recording_opener('c', L"y"));

    auto s = vask::open_stream(L"y");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(text_of(s->data()), "b");
    EXPECT_EQ(m_calls, "ab");

    m_calls.clear();
    EXPECT_EQ(vask::open_stream(L"z"), nullptr);
    EXPECT_EQ(m_calls, "abc");
}

// The name exists on the disk, so null here shows that a plain open does not fall back to it.
TEST_F(stream_registry, empty_registry_opens_nothing)
{
    EXPECT_EQ(vask::open_stream(L"fixtures/vfs_folder/loose.txt"), nullptr);
}

// "anything" has an opener that would accept it but no disk file, and must give null.
TEST_F(stream_registry, disk_open_never_asks_the_openers)
{
    vask::register_stream_opener(recording_opener('a', L"anything"));
    vask::register_stream_opener(recording_opener('b', L"fixtures/vfs_folder/loose.txt"));
    EXPECT_EQ(vask::open_stream(L"anything", true), nullptr);
    auto s = vask::open_stream(L"fixtures/vfs_folder/loose.txt", true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(text_of(s->data()), "loose file\n");  // the disk file, not the opener's "b"
    EXPECT_EQ(m_calls, "");
}

TEST(disk_file_stream, reads_a_disk_file_whole)
{
    const wchar_t* name = L"fixtures\\vfs_folder\\sub\\deep.txt";  // `\` is a separator too
    auto s = vask::open_stream(name, true);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->is_open());
    // Bytes count as stored: 4 + 2 + 4 + 1 = 11, with the \r\n unfolded.
    EXPECT_EQ(s->size(), 11u);
    EXPECT_EQ(text_of(s->data()), "deep\r\nline\n");
    EXPECT_EQ(s->data().data(), s->data().data());
    EXPECT_EQ(s->name(), name);
}

// An empty disk file counts as not open, just like a missing one or a folder. The PhysicsFS route
// differs: there it opens with size 0.
TEST(disk_file_stream, missing_empty_and_folder_names_open_nothing)
{
    for (const wchar_t* name : {L"fixtures/vfs_folder/nothing.txt", L"fixtures/vfs_folder/empty.txt",
                                L"fixtures/vfs_folder/sub", L""}) {
        EXPECT_EQ(vask::open_stream(name, true), nullptr) << vask::narrow(name);
        // open_stream shows only null, so the class is also built directly to check its state
        // after a failed open.
        vask::disk_file_stream direct(name);
        EXPECT_FALSE(direct.is_open());
        EXPECT_EQ(direct.size(), 0u);
        EXPECT_TRUE(direct.data().empty());
    }
}

// A fresh folder for files that the tests change under a reader.
class disk_files : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "quillent-disk-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        vask::flush_log_cache();
        // The appender gets its own share of the list and does not depend on the fixture's
        // lifetime.
        auto lines = m_errors;
        m_rule = vask::log_manager::instance().add_appender(
            "error", [lines](const std::string&, const std::string& message) { lines->push_back(message); }, "test",
            0);
    }
    void TearDown() override
    {
        vask::log_manager::instance().remove_rule(m_rule);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    // widen and narrow keep byte values, so a path with bytes above 0x7F survives the trip to wide
    // characters and back.
    std::wstring wide(const char* name) const { return vask::widen((m_root / name).string()); }

    std::filesystem::path m_root;
    std::shared_ptr<std::vector<std::string>> m_errors = std::make_shared<std::vector<std::string>>();
    vask::log_rule_id m_rule = 0;
};

// Mapped, the first read of a page past the new end raised SIGBUS.
TEST_F(disk_files, a_file_cut_short_while_open_keeps_the_bytes_read)
{
    const std::string contents(3 * 4096, 'q');
    // The unnamed ofstream dies at the end of the statement, which flushes and closes the file
    // before it is opened for reading.
    std::ofstream(m_root / "config.stream", std::ios::binary) << contents;
    auto s = vask::open_stream(wide("config.stream"), true);
    ASSERT_NE(s, nullptr);
    // The file shrinks before data() is first called, so all 12288 bytes must have been read by
    // the time open_stream returned.
    std::filesystem::resize_file(m_root / "config.stream", 0);
    EXPECT_EQ(text_of(s->data()), contents);
}

// Opening a FIFO for reading normally blocks until a writer appears. None does here, so a plain
// blocking open would hang the run instead of failing the test.
TEST_F(disk_files, a_pipe_is_refused_without_waiting_for_a_writer)
{
    ASSERT_EQ(::mkfifo((m_root / "lang.sp").c_str(), 0600), 0);
    EXPECT_EQ(vask::open_stream(wide("lang.sp"), true), nullptr);
}

TEST_F(disk_files, a_file_beyond_the_whole_file_limit_is_refused_with_a_log_line)
{
    std::ofstream(m_root / "huge.lev").close();
    std::filesystem::resize_file(m_root / "huge.lev", std::uintmax_t{vask::k_whole_file_limit} + 1);  // sparse
    EXPECT_EQ(vask::open_stream(wide("huge.lev"), true), nullptr);
    ASSERT_EQ(m_errors->size(), 1u);
    EXPECT_NE(m_errors->front().find("huge.lev' is too large to read whole"), std::string::npos) << m_errors->front();
}

// PhysicsFS over the folder fixture at "/", the ZIP fixture at "/pak" and the
// fixture folder at "/fixtures", where its names are the same as on the disk.
class physfs_streams : public testing::Test {
protected:
    // PhysicsFS state is global, so it is started and mounted once for the suite; the tests only
    // read from it.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(vask::vfs::init("engine_core_tests"));
        ASSERT_TRUE(vask::vfs::mount("fixtures/vfs_folder", "/"));
        ASSERT_TRUE(vask::vfs::mount("fixtures/vfs.zip", "/pak"));
        ASSERT_TRUE(vask::vfs::mount("fixtures", "/fixtures"));
    }
    static void TearDownTestSuite() { vask::vfs::deinit(); }

    // Leaves the PhysicsFS opener as the only one, so a stream opened without the disk flag must
    // come from the mounts.
    void SetUp() override
    {
        vask::clear_stream_openers();
        vask::vfs::register_opener();
    }
    void TearDown() override { vask::clear_stream_openers(); }
};

TEST_F(physfs_streams, reads_files_of_folders_and_archives)
{
    const struct {
        const wchar_t* m_name;
        std::string_view m_contents;
    } cases[] = {
        {L"loose.txt", "loose file\n"},
        {L"sub/deep.txt", "deep\r\nline\n"},  // bytes as stored: no folding here
        {L"pak/packed.txt", "packed in the archive\n"},
        {L"pak/dir/nested.txt", "nested\n"},
    };
    for (const auto& c : cases) {
        auto s = vask::open_stream(c.m_name);
        ASSERT_NE(s, nullptr) << vask::narrow(c.m_name);
        EXPECT_TRUE(s->is_open());
        EXPECT_EQ(s->size(), c.m_contents.size());
        EXPECT_EQ(text_of(s->data()), c.m_contents);
        EXPECT_EQ(s->name(), c.m_name);
    }
}

TEST_F(physfs_streams, missing_names_open_nothing)
{
    // "sub" does exist in the mounted tree, but as a folder, and is refused like a missing name.
    for (const wchar_t* name : {L"nothing.txt", L"pak/nothing.txt", L"sub", L""})
        EXPECT_EQ(vask::open_stream(name), nullptr) << vask::narrow(name);
    vask::vfs::file_stream direct(L"nothing.txt");
    EXPECT_FALSE(direct.is_open());
    EXPECT_EQ(direct.size(), 0u);
    EXPECT_TRUE(direct.data().empty());
}

TEST_F(physfs_streams, data_asked_twice_gives_the_same_range)
{
    auto s = vask::open_stream(L"pak/packed.txt");
    ASSERT_NE(s, nullptr);
    const auto first = s->data();
    // Copied before the second call, so a call that changed the buffer would show in the
    // comparison.
    const std::string first_text = text_of(first);
    const auto second = s->data();
    EXPECT_EQ(first.data(), second.data());
    EXPECT_EQ(first.size(), second.size());
    EXPECT_EQ(text_of(second), first_text);
    EXPECT_EQ(text_of(second), "packed in the archive\n");
}

TEST_F(physfs_streams, empty_file_is_open_with_nothing_in_it)
{
    for (const wchar_t* name : {L"empty.txt", L"pak/empty.bin"}) {
        auto s = vask::open_stream(name);
        ASSERT_NE(s, nullptr) << vask::narrow(name);
        EXPECT_EQ(s->size(), 0u);
        EXPECT_TRUE(s->data().empty());
    }
}

TEST_F(physfs_streams, archive_only_names_are_not_on_the_disk)
{
    EXPECT_NE(vask::open_stream(L"pak/packed.txt"), nullptr);
    // "pak" is only a mount point, so the disk has nothing under that name.
    EXPECT_EQ(vask::open_stream(L"pak/packed.txt", true), nullptr);
    // A name that is a disk path as well opens both ways.
    EXPECT_NE(vask::open_stream(L"fixtures/vfs_folder/loose.txt"), nullptr);
    EXPECT_NE(vask::open_stream(L"fixtures/vfs_folder/loose.txt", true), nullptr);
}

// The lookup uses the narrowed name, while name() still returns the wide one that was asked for.
TEST_F(physfs_streams, wide_names_are_narrowed_per_unit)
{
    // U+016C cut to 8 bits is 'l'.
    auto s = vask::open_stream(L"\x016Coose.txt");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(text_of(s->data()), "loose file\n");
    EXPECT_EQ(s->name(), L"\x016Coose.txt");
}

}  // namespace
