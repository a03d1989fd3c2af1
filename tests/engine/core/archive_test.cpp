/*
 * Checks the byte format of archives and how they report trouble. The writing tests save values
 * through an out_archive into memory, a file or a scripted stream, and the reading tests mostly
 * give bytes built with word(), text() and cat() to reader(). The two sides treat failure
 * differently: a failed write sets a flag that stays and stops later writes, while a load that
 * cannot get its value throws. Values carry no type tags, so loads must follow the order of the
 * saves, with the header first where one is used.
 */
#include "engine/core/archive.h"

#include "tests/support/memory_read_stream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

// Least significant byte first, the archive's order: word(0x01020304) is 4, 3, 2, 1.
bytes word(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// Characters alone, with no count or terminator; a stored string needs word(size) before it.
bytes text(std::string_view s) { return bytes(s.begin(), s.end()); }

bytes cat(std::initializer_list<bytes> parts)
{
    bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

tessarin::in_archive reader(const bytes& data)
{
    return tessarin::in_archive(std::make_unique<tessarin::block_input>(quillent_test::make_memory_stream(data)));
}

// An out_archive over memory whose bytes stay reachable.
struct memory_writer {
    memory_writer()
    {
        auto out = std::make_unique<tessarin::memory_output>();
        // The raw pointer is taken before the archive takes ownership of the stream, and is valid
        // only while the archive keeps that stream.
        m_out = out.get();
        m_archive.emplace(std::move(out));
    }
    tessarin::out_archive& archive() { return *m_archive; }
    const bytes& written() const { return m_out->bytes(); }

    tessarin::memory_output* m_out = nullptr;
    std::optional<tessarin::out_archive> m_archive;
};

// Hands out fewer bytes than asked, or throws, and counts its calls.
class scripted_output final : public tessarin::output_stream {
public:
    enum mode { k_short, k_throw, k_throw_other };
    scripted_output(mode m, int* calls) : m_mode(m), m_calls(calls) {}
    std::size_t write(const void*, std::size_t n) override
    {
        ++*m_calls;
        if (m_mode == k_throw)
            throw std::runtime_error("disk gone");
        // An int is no std::exception, so a handler for that type alone would let it through.
        if (m_mode == k_throw_other)
            throw 5;
        return n / 2;
    }

private:
    mode m_mode;
    // The counter belongs to the test, because the archive owns the stream and the test keeps no
    // pointer to it.
    int* m_calls;
};

// Takes every write; its close gives the scripted result and is counted.
class closing_output final : public tessarin::output_stream {
public:
    closing_output(bool close_result, int* closes) : m_result(close_result), m_closes(closes) {}
    std::size_t write(const void*, std::size_t n) override { return n; }
    bool close() override
    {
        ++*m_closes;
        return m_result;
    }

private:
    bool m_result;
    int* m_closes;
};

class throwing_input final : public tessarin::input_stream {
public:
    std::size_t read(void*, std::size_t) override { throw std::runtime_error("device error"); }
    // Nonzero, so that a check of the bytes left does not stop the archive before read() gets to
    // throw.
    std::uint64_t remaining() const override { return 100; }
};

TEST(archive_header, oarchive_writes_exactly_28_bytes)
{
    memory_writer w;
    tessarin::oarchive oa(w.archive());
    EXPECT_FALSE(oa.failed());
    // 8 magic bytes, two words, the count 8 and 8 letters: 8 + 4 + 4 + 4 + 8 = 28. The magic has a
    // fixed length and so no count.
    EXPECT_EQ(w.written(), cat({text("tessarin"), word(0), word(0), word(8), text("oarchive")}));
    EXPECT_EQ(oa.header().m_kind, "oarchive");
}

TEST(archive_header, any_magic_and_kind_are_read_and_kept_without_comparing)
{
    auto ar = reader(cat({text("NOTMAGIC"), word(7), word(9), word(3), text("abc"), word(42)}));
    tessarin::iarchive ia(ar);
    EXPECT_EQ(std::string(ia.header().m_magic.begin(), ia.header().m_magic.end()), "NOTMAGIC");
    EXPECT_EQ(ia.header().m_word1, 7u);
    EXPECT_EQ(ia.header().m_word2, 9u);
    EXPECT_EQ(ia.header().m_kind, "abc");
    std::uint32_t v = 0;
    // The 42 comes out right only if the header took exactly 3 letters for its kind, not the 8
    // that oarchive writes.
    tessarin::load_u32(ia.archive(), v);
    EXPECT_EQ(v, 42u);
}

TEST(archive_header, a_truncated_header_is_an_error)
{
    const bytes full = cat({text("tessarin"), word(0), word(0), word(8), text("oarchive")});
    // The cuts fall before the header, inside the magic, after the first word, after the count and
    // one byte before the end.
    for (std::size_t n : {std::size_t{0}, std::size_t{5}, std::size_t{12}, std::size_t{20}, std::size_t{27}}) {
        auto ar = reader(bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
        EXPECT_THROW(tessarin::iarchive{ar}, tessarin::error) << n << " bytes";
    }
}

TEST(archive_values, every_kind_round_trips_bit_for_bit)
{
    const std::vector<std::uint8_t> u8s = {0, 1, 0x7F, 0xFF};
    const std::vector<std::uint32_t> u32s = {0, 1, 0x01020304, 0x80000000u, 0xFFFFFFFFu};
    const std::vector<std::int32_t> i32s = {0, -1, std::numeric_limits<std::int32_t>::min(),
                                            std::numeric_limits<std::int32_t>::max()};
    // -0.0 equals 0.0 and a NaN equals nothing, not even itself, so these are compared as bit
    // patterns below.
    const std::vector<float> f32s = {0.0f, -0.0f, 1.5f, -3.25e-30f, std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::denorm_min(),
                                     std::bit_cast<float>(0x7FC01234u)};
    std::string all_bytes;
    for (int c = 0; c < 256; ++c)
        all_bytes.push_back(static_cast<char>(c));
    const std::vector<std::string> strings = {"", "a", std::string("x\0y", 3), all_bytes};
    // These units must pass as they are: the surrogates are neither joined nor replaced, and the
    // zero does not end the string.
    const std::vector<std::wstring> wstrings = {
        L"", L"level", std::wstring{wchar_t(0), wchar_t(0xE9), wchar_t(0xD800), wchar_t(0xDFFF), wchar_t(0xFFFF)}};
    // The top bit of a prefix announces a class name, which leaves 31 bits for the version.
    const std::vector<std::uint32_t> versions = {0, 3, 0x7FFFFFFFu};

    memory_writer w;
    for (auto v : u8s) tessarin::save_u8(w.archive(), v);
    for (auto v : u32s) tessarin::save_u32(w.archive(), v);
    for (auto v : i32s) tessarin::save_i32(w.archive(), v);
    for (auto v : f32s) tessarin::save_f32(w.archive(), v);
    for (const auto& v : strings) tessarin::save_string(w.archive(), v);
    for (const auto& v : wstrings) tessarin::save_wstring(w.archive(), v);
    for (auto v : versions) tessarin::save_object_prefix(w.archive(), v);
    ASSERT_FALSE(w.archive().failed());

    auto ar = reader(w.written());
    for (auto v : u8s) {
        std::uint8_t got = 0;
        tessarin::load_u8(ar, got);
        EXPECT_EQ(got, v);
    }
    for (auto v : u32s) {
        std::uint32_t got = 0;
        tessarin::load_u32(ar, got);
        EXPECT_EQ(got, v);
    }
    for (auto v : i32s) {
        std::int32_t got = 0;
        tessarin::load_i32(ar, got);
        EXPECT_EQ(got, v);
    }
    for (auto v : f32s) {
        float got = 0;
        tessarin::load_f32(ar, got);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(v));
    }
    for (const auto& v : strings) {
        std::string got = "preset";
        tessarin::load_string(ar, got);
        EXPECT_EQ(got, v);
    }
    for (const auto& v : wstrings) {
        std::wstring got = L"preset";
        tessarin::load_wstring(ar, got);
        EXPECT_EQ(got, v);
    }
    for (auto v : versions)
        EXPECT_EQ(tessarin::load_object_prefix(ar, 0x7FFFFFFFu), v);
    EXPECT_EQ(ar.remaining(), 0u);
    // Reading the last byte does not set the end flag; that takes a read that comes up short.
    EXPECT_FALSE(ar.at_end());
}

TEST(archive_values, encoding_is_little_endian_with_16_bit_units)
{
    memory_writer w;
    tessarin::save_u32(w.archive(), 0x01020304);
    tessarin::save_f32(w.archive(), 1.0f);
    tessarin::save_wstring(w.archive(), std::wstring{L'A', wchar_t(0xE9)});
    tessarin::save_string(w.archive(), "");
    // 1.0f is 0x3F800000. The wide string's count is 2 units, not 4 bytes, and an empty string is
    // its count alone.
    EXPECT_EQ(w.written(), cat({bytes{4, 3, 2, 1}, bytes{0, 0, 0x80, 0x3F}, word(2), bytes{'A', 0, 0xE9, 0}, word(0)}));
}

struct prefix_case {
    const char* m_what;
    bytes m_data;
    std::uint32_t m_limit;
    std::optional<std::uint32_t> m_version;  // none: version_error
};

TEST(archive_object_prefix, versions_and_class_names)
{
    // 0x80000002 is the top bit, for a class name, plus version 2; the name's length and letters
    // follow. 0xFFFFFFFF leaves version 0x7FFFFFFF.
    const std::vector<prefix_case> cases = {
        {"plain 0", word(0), 0, 0},
        {"plain above limit", word(1), 0, std::nullopt},
        {"class name, version 2", cat({word(0x80000002u), word(5), text("brick")}), 2, 2},
        {"class name, version 2 above limit 1", cat({word(0x80000002u), word(5), text("brick")}), 1, std::nullopt},
        {"empty class name", cat({word(0x80000000u), word(0)}), 0, 0},
        {"largest version", cat({word(0xFFFFFFFFu), word(1), text("x")}), 0x7FFFFFFFu, 0x7FFFFFFFu},
    };
    for (const auto& c : cases) {
        auto ar = reader(cat({c.m_data, word(0xCAFE)}));
        if (c.m_version) {
            EXPECT_EQ(tessarin::load_object_prefix(ar, c.m_limit), *c.m_version) << c.m_what;
            std::uint32_t next = 0;
            tessarin::load_u32(ar, next);
            EXPECT_EQ(next, 0xCAFEu) << c.m_what << ": the class name is skipped whole";
        } else {
            EXPECT_THROW(tessarin::load_object_prefix(ar, c.m_limit), tessarin::version_error) << c.m_what;
        }
    }
}

TEST(archive_object_prefix, a_truncated_class_name_is_an_error)
{
    // Version 1 is within the limit of 5, so the cause of the error is the name: 10 letters
    // promised, 3 present.
    auto ar = reader(cat({word(0x80000001u), word(10), text("abc")}));
    EXPECT_THROW(tessarin::load_object_prefix(ar, 5), tessarin::error);
}

TEST(archive_errors, texts_and_number)
{
    EXPECT_STREQ(tessarin::error().what(), "tessarin::error");
    EXPECT_EQ(tessarin::error().code(), 0u);
    EXPECT_STREQ(tessarin::version_error().what(), "version_error: unsupported version");
    const tessarin::error copy = tessarin::error();
    EXPECT_STREQ(copy.what(), "tessarin::error");
}

TEST(archive_truncation, values_cut_short_raise_an_error_and_keep_their_targets)
{
    {
        auto ar = reader(bytes{1, 2});
        std::uint32_t v = 77;
        EXPECT_THROW(tessarin::load_u32(ar, v), tessarin::error);
        // The two bytes that were there do not reach v; the target changes only when its value is
        // complete.
        EXPECT_EQ(v, 77u);
        EXPECT_TRUE(ar.at_end());
    }
    {
        auto ar = reader(cat({word(3), text("a")}));
        std::string s = "kept";
        EXPECT_THROW(tessarin::load_string(ar, s), tessarin::error);
        EXPECT_EQ(s, "kept");
    }
    {
        auto ar = reader(cat({word(2), bytes{'a', 0, 'b'}}));
        std::wstring s = L"kept";
        EXPECT_THROW(tessarin::load_wstring(ar, s), tessarin::error);
        EXPECT_EQ(s, L"kept");
    }
    {
        auto ar = reader(bytes{});
        float f = 2.0f;
        std::uint8_t b = 9;
        EXPECT_THROW(tessarin::load_f32(ar, f), tessarin::error);
        EXPECT_THROW(tessarin::load_u8(ar, b), tessarin::error);
        EXPECT_EQ(f, 2.0f);
        EXPECT_EQ(b, 9);
    }
}

TEST(archive_truncation, huge_counts_are_refused_before_anything_is_sized_or_read)
{
    {
        auto ar = reader(cat({word(0xFFFFFFFFu), text("abcd")}));
        std::string s;
        EXPECT_THROW(tessarin::load_string(ar, s), tessarin::error);
        // 64 leaves room for the capacity an empty string has built in, while a resize to the
        // count would go far beyond it.
        EXPECT_LT(s.capacity(), 64u);
        EXPECT_EQ(ar.remaining(), 4u) << "nothing after the count is consumed";
    }
    {
        // 0x80000000 units are 2^32 bytes: the check must not wrap at 32 bits.
        auto ar = reader(cat({word(0x80000000u), text("ab")}));
        // Cut to 32 bits, 2^32 is 0, which would pass as no more than the 2 bytes left.
        std::wstring s;
        EXPECT_THROW(tessarin::load_wstring(ar, s), tessarin::error);
        EXPECT_LT(s.capacity(), 64u);
    }
}

TEST(archive_truncation, check_count_compares_the_list_size_with_the_bytes_left)
{
    struct row {
        std::uint32_t m_count, m_element_bytes;
        std::size_t m_left;
        bool m_ok;
    };
    // 11 x 8 is 88, over 80. In 32 bits 0xFFFFFFFF squared would wrap to 1 and 0x20000000 x 8 to
    // 0, and both would seem to fit; 64 bits hold both products.
    const row rows[] = {
        {0, 152, 0, true},      {1, 152, 152, true},      {1, 152, 151, false},
        {10, 8, 80, true},      {11, 8, 80, false},       {0xFFFFFFFFu, 0xFFFFFFFFu, 16, false},
        {0x20000000u, 8, 0, false},
    };
    for (const auto& r : rows) {
        auto ar = reader(bytes(r.m_left, 0));
        if (r.m_ok)
            EXPECT_NO_THROW(tessarin::check_count(ar, r.m_count, r.m_element_bytes)) << r.m_count;
        else
            EXPECT_THROW(tessarin::check_count(ar, r.m_count, r.m_element_bytes), tessarin::error) << r.m_count;
    }
}

TEST(in_archive, a_short_read_sets_the_end_flag_and_reading_goes_on)
{
    auto ar = reader(bytes(10, 0xAB));
    std::uint8_t buffer[16] = {};
    EXPECT_EQ(ar.read(buffer, 16), 10u);
    EXPECT_TRUE(ar.at_end());
    EXPECT_FALSE(ar.failed());
    EXPECT_EQ(buffer[9], 0xAB);
    EXPECT_EQ(buffer[10], 0);
    // At the end a read gives 0 and does not throw, so a caller of read() must look at the count.
    EXPECT_EQ(ar.read(buffer, 4), 0u);
}

TEST(in_archive, a_throwing_stream_fails_the_archive_and_the_next_read_throws)
{
    tessarin::in_archive ar(std::make_unique<throwing_input>());
    std::uint8_t buffer[4];
    // The stream's own exception does not come out: the first read turns it into 0 bytes and the
    // fail flag, and the next one throws tessarin::error.
    EXPECT_EQ(ar.read(buffer, 4), 0u);
    EXPECT_TRUE(ar.failed());
    EXPECT_THROW(ar.read(buffer, 4), tessarin::error);
}

TEST(in_archive, reading_without_a_stream_throws)
{
    tessarin::in_archive ar(nullptr);
    std::uint8_t b;
    EXPECT_THROW(ar.read(&b, 1), tessarin::error);
    EXPECT_EQ(ar.remaining(), 0u);
}

TEST(out_archive, a_failed_write_sets_the_fail_flag_and_stops_all_writing)
{
    for (auto mode : {scripted_output::k_short, scripted_output::k_throw, scripted_output::k_throw_other}) {
        int calls = 0;
        tessarin::out_archive ar(std::make_unique<scripted_output>(mode, &calls));
        tessarin::oarchive oa(ar);
        EXPECT_TRUE(oa.failed());
        EXPECT_EQ(calls, 1) << "the header stops at its first failed write";
        tessarin::save_u32(ar, 1);
        tessarin::save_wstring(ar, L"more");
        EXPECT_EQ(ar.write("x", 1), 0u);
        // The rest of the header, save_u32, save_wstring and write() all leave the stream alone
        // once the flag is set, so the count stays 1.
        EXPECT_EQ(calls, 1);
    }
}

// A write error that shows only at close must fail the archive, or a writer that
// keeps its file "only when nothing failed" keeps a bad one.
TEST(out_archive, close_fails_the_archive_when_the_stream_close_fails)
{
    const struct {
        bool m_close_result;
        bool m_fail_first;
        int m_closes;
        bool m_failed;
    } cases[] = {
        {true, false, 1, false},
        {false, false, 1, true},
        {true, true, 0, true},  // a failed archive's stream is never finished
    };
    for (const auto& c : cases) {
        int closes = 0;
        tessarin::out_archive ar(std::make_unique<closing_output>(c.m_close_result, &closes));
        tessarin::save_u32(ar, 7);
        if (c.m_fail_first)
            ar.set_failed();
        // close() returns true only for an archive that had not failed before and whose stream
        // closed well.
        EXPECT_EQ(ar.close(), !c.m_failed);
        EXPECT_EQ(ar.failed(), c.m_failed);
        EXPECT_EQ(closes, c.m_closes);
        EXPECT_EQ(ar.write("x", 1), 0u) << "nothing is written after close";
        // The write after close sets the flag even where close went well, so the outcome has to be
        // taken from close() or before such a write.
        EXPECT_TRUE(ar.failed());
    }
}

TEST(out_archive, writing_without_a_stream_fails)
{
    tessarin::out_archive ar(nullptr);
    // A missing stream is no failure yet; the first write makes it one.
    EXPECT_FALSE(ar.failed());
    tessarin::save_u32(ar, 1);
    EXPECT_TRUE(ar.failed());
}

TEST(out_archive, values_without_an_encoding_fail_the_archive_and_write_nothing)
{
    {
        memory_writer w;
        // A version with the top bit set would read back as version 1 with a class name.
        tessarin::save_object_prefix(w.archive(), 0x80000001u);
        EXPECT_TRUE(w.archive().failed());
        EXPECT_TRUE(w.written().empty());
    }
    {
        memory_writer w;
        // 0x1F600 does not fit a 16-bit unit. The 'a' before it fits, yet not even the count is
        // written, so the string has to be checked whole before writing starts.
        tessarin::save_wstring(w.archive(), std::wstring{L'a', static_cast<wchar_t>(0x1F600)});
        EXPECT_TRUE(w.archive().failed());
        EXPECT_TRUE(w.written().empty());
    }
}

// Gives each test its own directory, named after the test, so that tests with different names do
// not share files.
class file_output_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("quillent_archive_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    // Turns each byte into one wide character, so it holds for ASCII paths.
    static std::wstring wide(const std::filesystem::path& p)
    {
        const std::string s = p.string();
        return std::wstring(s.begin(), s.end());
    }
    std::filesystem::path m_dir;
};

TEST_F(file_output_test, an_archive_written_to_disk_reads_back)
{
    const auto path = m_dir / "out.stream";
    {
        // The archive is destroyed at the end of this block, which must finish the file before the
        // stream below reads it; close() is not called.
        tessarin::out_archive ar(tessarin::make_file_output(wide(path)));
        tessarin::oarchive oa(ar);
        tessarin::save_wstring(ar, L"profile");
        tessarin::save_i32(ar, -5);
        EXPECT_FALSE(oa.failed());
    }
    std::ifstream in(path, std::ios::binary);
    const bytes data{std::istreambuf_iterator<char>(in), {}};
    // 28 for the header, 4 for the count, 7 letters of 2 bytes each, and 4 for the number.
    EXPECT_EQ(data.size(), 28u + 4u + 14u + 4u);
    auto ar = reader(data);
    tessarin::iarchive ia(ar);
    std::wstring name;
    std::int32_t n = 0;
    tessarin::load_wstring(ar, name);
    tessarin::load_i32(ar, n);
    EXPECT_EQ(name, L"profile");
    EXPECT_EQ(n, -5);
}

TEST_F(file_output_test, a_file_that_cannot_be_created_fails_at_the_header)
{
    auto out = tessarin::make_file_output(wide(m_dir / "missing" / "out.stream"));
    // The output object exists even when its file does not; it takes no bytes, and the missing
    // directory is not created.
    EXPECT_FALSE(out->is_open());
    EXPECT_EQ(out->write("abc", 3), 0u);
    tessarin::out_archive ar(std::move(out));
    tessarin::oarchive oa(ar);
    EXPECT_TRUE(oa.failed());
    EXPECT_FALSE(std::filesystem::exists(m_dir / "missing"));
}

TEST_F(file_output_test, close_reports_once_and_only_for_an_open_file)
{
    auto out = tessarin::make_file_output(wide(m_dir / "out.stream"));
    ASSERT_TRUE(out->is_open());
    EXPECT_TRUE(out->close());
    EXPECT_FALSE(out->is_open());
    // Closed already, so there is nothing to report; a file that never opened gives the same
    // false.
    EXPECT_FALSE(out->close());
    EXPECT_FALSE(tessarin::make_file_output(wide(m_dir / "missing" / "out.stream"))->close());
}

TEST_F(file_output_test, a_full_disk_sets_the_fail_flag)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // CREATE_ALWAYS on a device opens it; every write then fails with no space.
    tessarin::out_archive ar(tessarin::make_file_output(L"/dev/full"));
    // The header alone must show the error, so its bytes have to reach the device at once and not
    // wait for close.
    tessarin::oarchive oa(ar);
    EXPECT_TRUE(oa.failed());
}

}  // namespace
