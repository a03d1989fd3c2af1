/*
 * Checks that levels survive being written and read again, in memory and on disk. arena_desc_bytes
 * turns a level into archive bytes or throws, and save_arena_desc_file puts them into a file by
 * way of a temporary named after the target with ".tmp" added, returning false on failure. The
 * reading side is the game's own loader, fed from memory or through a registered stream opener.
 * The file tests hold to one rule: a save either replaces the old level completely or leaves it as
 * it was.
 */
#include "tools/level_writer/level_writer.h"

#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"
#include "tests/support/memory_read_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace {

using bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Takes the same path as a level file: a memory stream, the block input, then the two archive
// layers built on each other. The outer ones must outlive the load.
arena_desc read_bytes(const bytes& data)
{
    tessarin::in_archive ar(std::make_unique<tessarin::block_input>(quillent_test::make_memory_stream(data)));
    tessarin::iarchive ia(ar);
    arena_desc d;
    load_arena_desc(ia, d);
    return d;
}

// Builds a level meant to strain the format: repeated and distinct names, a long outline, an empty
// one and one with a single point, and kinds from -1 to the largest 32-bit value.
arena_desc many_bricks_level()
{
    arena_desc d;
    for (int i = 0; i < 40; ++i) {
        brick_desc b;
        b.m_class_name = L"type" + std::to_wstring(i % 7);
        // Eight bricks to a row: brick 10 is in row 1 at column 2, which gives x -4, height 0.25
        // and z 7.
        b.m_placement.m_translation = {float(i % 8) * 2.5f - 9.0f, 0.25f * float(i / 8), 6.0f + float(i / 8)};
        b.m_placement.m_scale = {1.0f + 0.1f * float(i % 3), 1.0f, 0.5f};
        b.m_box_placement = b.m_placement;
        b.m_bounds = {{-1.0f, -0.25f, -0.5f}, {1.0f, 0.25f, 0.5f}};
        b.m_mesh_name = L"box.x";
        b.m_material_name = L"brick.default";
        b.m_texture_name = L"brick" + std::to_wstring(i) + L".png";
        d.m_bricks.push_back(b);
    }
    wall_outline ring;
    for (int i = 0; i < 64; ++i)
        ring.m_points.push_back({float(i), float(i * i) * 0.01f});
    d.m_outlines = {ring, wall_outline{}, wall_outline{{{5.0f, 5.0f}}}};
    for (std::int32_t kind : {-1, 0, 2, 4, 5, 7, std::numeric_limits<std::int32_t>::max()}) {
        object_desc o;
        o.m_kind = kind;
        o.m_placement.m_rotation = {0.5f, 0.5f, 0.5f, 0.5f};
        o.m_mesh_name = L"m";
        // A unit that is no valid character, half of a surrogate pair and an embedded zero must
        // come back unchanged, so names have to be stored by length and without conversion. The
        // braces keep the zero as part of the string.
        o.m_effect_name = std::wstring{wchar_t(0xFFFF), wchar_t(0xD800), wchar_t(0)};
        d.m_objects.push_back(o);
    }
    return d;
}

TEST(level_writer, what_is_written_reads_back_equal)
{
    // Two default objects, one with its kind changed, cover a level whose other lists are empty.
    arena_desc only_objects;
    only_objects.m_objects.resize(2);
    only_objects.m_objects[1].m_kind = 7;
    const arena_desc levels[] = {arena_desc{}, only_objects, many_bricks_level()};
    for (const auto& level : levels)
        EXPECT_EQ(read_bytes(arena_desc_bytes(level)), level);
}

TEST(level_writer, writes_the_oarchive_header_and_the_newest_plain_versions)
{
    const bytes data = arena_desc_bytes(arena_desc{});
    const std::string header(data.begin(), data.begin() + 28);
    // The length 28 must be given, because the text contains zero bytes and would otherwise end at
    // the first of them.
    EXPECT_EQ(header, std::string("tessarin\0\0\0\0\0\0\0\0\x08\0\0\0oarchive", 28));
    // level 3, then three empty lists: prefix 0, count 0.
    const bytes body(data.begin() + 28, data.end());
    EXPECT_EQ(body, (bytes{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

template <class Record>
std::size_t smallest_encoding()
{
    auto out = std::make_unique<tessarin::memory_output>();
    // The reference is taken before the pointer moves into the archive. The output object itself
    // stays where it is, so its bytes can still be read for as long as the archive lives.
    const tessarin::memory_output& written = *out;
    tessarin::out_archive ar(std::move(out));
    transfer(ar, static_cast<const Record&>(Record{}));
    // A failed archive could have stopped early, and its length would then be too small to
    // compare.
    EXPECT_FALSE(ar.failed());
    return written.bytes().size();
}

// The reader refuses counts by these sizes; one larger than the record would refuse
// good levels, one smaller would let a hostile count size a list.
TEST(level_writer, each_record_saves_in_its_stated_smallest_size)
{
    EXPECT_EQ(smallest_encoding<d3dx::vector2>(), k_point_bytes);
    EXPECT_EQ(smallest_encoding<placement>(), k_placement_bytes);
    EXPECT_EQ(smallest_encoding<bounds_desc>(), k_bounds_bytes);
    EXPECT_EQ(smallest_encoding<brick_desc>(), k_brick_bytes);
    EXPECT_EQ(smallest_encoding<wall_outline>(), k_outline_bytes);
    EXPECT_EQ(smallest_encoding<object_desc>(), k_object_bytes);
}

// A cut-off archive would read as a damaged level much later, far from its cause.
TEST(level_writer, a_level_that_cannot_be_stored_gives_no_bytes)
{
    arena_desc d;
    d.m_bricks.resize(1);
    // The value needs more than 16 bits. The format keeps 16-bit units, as the round trip with
    // 0xFFFF shows, so writing must throw rather than cut it down.
    d.m_bricks[0].m_class_name = std::wstring{L'a', static_cast<wchar_t>(0x1F600)};
    EXPECT_THROW(arena_desc_bytes(d), std::runtime_error);
}

class level_file_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the folder, so the tests of this class do not touch each
        // other's files.
        m_dir = fs::temp_directory_path() /
                ("quillent_level_writer_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // An earlier run that broke off may have left its folder behind, and old files would spoil
        // the checks on what exists.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // The files of the test folder, read whole, as the virtual file system would.
        vask::register_stream_opener([](const std::wstring& name) -> vask::read_stream_ptr {
            std::ifstream in(fs::path(vask::narrow(name)), std::ios::binary);
            if (!in)
                return nullptr;
            const bytes data{std::istreambuf_iterator<char>(in), {}};
            return quillent_test::make_memory_stream(data, name);
        });
    }
    void TearDown() override
    {
        // The opener is shared by the whole process and must not answer for tests that run later.
        vask::clear_stream_openers();
        fs::remove_all(m_dir);
    }
    static std::wstring wide(const fs::path& p) { return vask::widen(p.string()); }
    static bytes contents(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return bytes{std::istreambuf_iterator<char>(in), {}};
    }

    fs::path m_dir;
};

TEST_F(level_file_test, a_saved_level_loads_through_the_stream_openers)
{
    const fs::path path = m_dir / "Level01.lev";
    ASSERT_TRUE(save_arena_desc_file(many_bricks_level(), path));
    // The temporary must have become the level or been removed; a leftover would show that the
    // save did not finish its work.
    EXPECT_FALSE(fs::exists(m_dir / "Level01.lev.tmp"));
    arena_desc d;
    EXPECT_TRUE(load_arena_desc_file(d, wide(path)));
    EXPECT_EQ(d, many_bricks_level());
}

TEST_F(level_file_test, a_failed_save_leaves_the_good_level_in_place)
{
    const fs::path path = m_dir / "Level02.lev";
    ASSERT_TRUE(save_arena_desc_file(many_bricks_level(), path));
    const bytes good = contents(path);

    // The temporary cannot be created where a folder of its name stands.
    fs::create_directory(m_dir / "Level02.lev.tmp");
    // The new level is empty and the old one is not, so a save that touched the target would show
    // in the byte comparison.
    EXPECT_FALSE(save_arena_desc_file(arena_desc{}, path));
    EXPECT_EQ(contents(path), good);
    // The save must not clear away a folder that it did not make.
    EXPECT_TRUE(fs::is_directory(m_dir / "Level02.lev.tmp"));

    // A missing folder is not created, and the failure comes back as false, not as an exception.
    EXPECT_FALSE(save_arena_desc_file(arena_desc{}, m_dir / "missing" / "Level03.lev"));
}

}  // namespace

namespace {

TEST_F(level_file_test, a_link_at_the_temporary_name_is_not_followed)
{
    const fs::path path = m_dir / "Level04.lev";
    const fs::path victim = m_dir / "victim.txt";
    // The unnamed stream closes at the end of the statement, so the text is in the file before the
    // save starts.
    std::ofstream(victim) << "keep me";
    // Opening the temporary name for writing in the ordinary way would follow the link and
    // overwrite the file behind it.
    fs::create_symlink(victim, m_dir / "Level04.lev.tmp");

    ASSERT_TRUE(save_arena_desc_file(many_bricks_level(), path));
    EXPECT_EQ(contents(victim), (bytes{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    // Checks the target too: renaming the link into place would leave a level that is really a
    // pointer to the other file.
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_TRUE(fs::is_regular_file(path));
    // symlink_status looks at the link itself. A plain exists would follow it and report nothing
    // for a link whose target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_dir / "Level04.lev.tmp")));
    arena_desc d;
    EXPECT_TRUE(load_arena_desc_file(d, wide(path)));
    EXPECT_EQ(d, many_bricks_level());
}

TEST_F(level_file_test, a_temporary_left_by_an_earlier_run_does_not_block_the_save)
{
    const fs::path path = m_dir / "Level05.lev";
    std::ofstream(m_dir / "Level05.lev.tmp") << "half a level";
    ASSERT_TRUE(save_arena_desc_file(arena_desc{}, path));
    // Comparing all bytes shows that nothing of the old temporary was kept or appended to.
    EXPECT_EQ(contents(path), arena_desc_bytes(arena_desc{}));
    EXPECT_FALSE(fs::exists(m_dir / "Level05.lev.tmp"));
}

TEST_F(level_file_test, an_unstorable_level_leaves_the_good_one_and_no_temporary)
{
    const fs::path path = m_dir / "Level06.lev";
    ASSERT_TRUE(save_arena_desc_file(many_bricks_level(), path));
    const bytes good = contents(path);
    arena_desc bad;
    bad.m_objects.resize(1);
    // 0x10000 is the first value past the 16-bit range, directly above the 0xFFFF that the round
    // trip accepts.
    bad.m_objects[0].m_mesh_name = std::wstring{static_cast<wchar_t>(0x10000)};
    // arena_desc_bytes throws for such a level, while the file function reports it as false and
    // leaves neither a changed target nor a temporary.
    EXPECT_FALSE(save_arena_desc_file(bad, path));
    EXPECT_EQ(contents(path), good);
    EXPECT_FALSE(fs::exists(m_dir / "Level06.lev.tmp"));
}

}  // namespace
