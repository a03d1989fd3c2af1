/*
 * Writes levels into memory word by word with level_builder, reads them back and compares the
 * result with the arena_desc they came from. record_versions changes single version words, and
 * further tests shorten the bytes or append words by hand to make damaged input. The first group
 * of tests calls load_arena_desc through read_level and sees the exceptions themselves. The
 * arena_desc_file_test group goes through load_arena_desc_file, where a failure shows as false and
 * a line in the error log.
 */
#include "game/world/arena_desc.h"

#include "engine/core/log_channels.h"
#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"
#include "tests/support/memory_read_stream.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

using bytes = std::vector<std::uint8_t>;

// Version words of every record, to write levels that differ from a valid one in
// exactly one place.
struct record_versions {
    // The defaults are the highest versions the reader takes: 3 for a level, 4 for a brick, 1 for
    // an object and 0 for the rest. The version test below shows that one more is refused in each
    // case.
    std::uint32_t m_level = 3;
    bool m_level_class_name = false;
    std::uint32_t m_brick_list = 0;
    std::uint32_t m_brick = 4;
    std::uint32_t m_wide = 0;
    std::uint32_t m_placement = 0;
    std::uint32_t m_bounds = 0;
    std::uint32_t m_outline_list = 0;
    std::uint32_t m_outline_a = 0;
    std::uint32_t m_outline_b = 0;
    std::uint32_t m_point_list = 0;
    std::uint32_t m_object_list = 0;
    std::uint32_t m_object = 1;
};

class level_builder {
public:
    explicit level_builder(const record_versions& v) : m_v(v)
    {
        // The archive takes over the output, so its address is kept first; build needs it to get
        // the bytes back. The pointer is good for as long as m_ar holds the archive.
        auto out = std::make_unique<tessarin::memory_output>();
        m_out = out.get();
        m_ar.emplace(std::move(out));
    }

    // Nothing empties the output between calls, so a builder serves for one level only.
    bytes build(const arena_desc& d, std::string_view magic = "tessarin")
    {
        tessarin::archive_header header;
        // The copy has no length check, so magic must fit into m_magic. Both values used here have
        // eight characters.
        std::copy(magic.begin(), magic.end(), header.m_magic.begin());
        header.m_kind = "oarchive";
        tessarin::write_header(ar(), header);
        if (m_v.m_level_class_name) {
            // The top bit of the version word announces a class name: version 3 is written as
            // 0x80000003, followed by the string "arena_desc".
            tessarin::save_u32(ar(), m_v.m_level | 0x80000000u);
            tessarin::save_string(ar(), "arena_desc");
        } else {
            tessarin::save_u32(ar(), m_v.m_level);
        }
        list(m_v.m_brick_list, d.m_bricks.size());
        // The data holds no field names, so the reader relies on this order alone. A field moved
        // here would be read as a different one.
        for (const auto& b : d.m_bricks) {
            tessarin::save_u32(ar(), m_v.m_brick);
            wide(b.m_class_name);
            place(b.m_placement);
            place(b.m_box_placement);
            tessarin::save_u32(ar(), m_v.m_bounds);
            vec(b.m_bounds.m_min);
            vec(b.m_bounds.m_max);
            wide(b.m_mesh_name);
            wide(b.m_material_name);
            wide(b.m_texture_name);
        }
        list(m_v.m_outline_list, d.m_outlines.size());
        for (const auto& o : d.m_outlines) {
            // An outline has two version words of its own, and its point list brings a third. With
            // default versions, an outline of one point is the words 0, 0, 0, 1 and then x and y.
            tessarin::save_u32(ar(), m_v.m_outline_a);
            tessarin::save_u32(ar(), m_v.m_outline_b);
            list(m_v.m_point_list, o.m_points.size());
            for (const auto& p : o.m_points) {
                tessarin::save_f32(ar(), p.x);
                tessarin::save_f32(ar(), p.y);
            }
        }
        list(m_v.m_object_list, d.m_objects.size());
        for (const auto& o : d.m_objects) {
            tessarin::save_u32(ar(), m_v.m_object);
            tessarin::save_i32(ar(), o.m_kind);
            place(o.m_placement);
            wide(o.m_mesh_name);
            wide(o.m_effect_name);
            wide(o.m_material_name);
            wide(o.m_texture_name);
        }
        return m_out->bytes();
    }

private:
    tessarin::out_archive& ar() { return *m_ar; }
    // Writes only the version word and the 32-bit element count; the caller has to write exactly n
    // elements after it.
    void list(std::uint32_t version, std::size_t n)
    {
        tessarin::save_u32(ar(), version);
        tessarin::save_u32(ar(), static_cast<std::uint32_t>(n));
    }
    // Each string carries its own version word, so m_wide changes all of them at once, beginning
    // with the first brick's class name.
    void wide(const std::wstring& s)
    {
        tessarin::save_u32(ar(), m_v.m_wide);
        tessarin::save_wstring(ar(), s);
    }
    void vec(const d3dx::vector3& v)
    {
        tessarin::save_f32(ar(), v.x);
        tessarin::save_f32(ar(), v.y);
        tessarin::save_f32(ar(), v.z);
    }
    // A version word and ten floats, 44 bytes in all: rotation as x, y, z, w, then translation,
    // then scale.
    void place(const placement& p)
    {
        tessarin::save_u32(ar(), m_v.m_placement);
        tessarin::save_f32(ar(), p.m_rotation.x);
        tessarin::save_f32(ar(), p.m_rotation.y);
        tessarin::save_f32(ar(), p.m_rotation.z);
        tessarin::save_f32(ar(), p.m_rotation.w);
        vec(p.m_translation);
        vec(p.m_scale);
    }

    record_versions m_v;
    tessarin::memory_output* m_out = nullptr;
    std::optional<tessarin::out_archive> m_ar;
};

bytes build_level(const arena_desc& d, const record_versions& v = {}) { return level_builder(v).build(d); }

arena_desc sample_level()
{
    arena_desc d;
    brick_desc a;
    a.m_class_name = L"stone";
    // The rotation is a quarter turn about y. The two placements differ in all three parts, so a
    // reader that swapped them would fail the comparison.
    a.m_placement = {{0.0f, 0.7071068f, 0.0f, 0.7071068f}, {3.0f, 0.0f, 4.0f}, {2.0f, 1.0f, 1.0f}};
    a.m_box_placement = {{0.0f, 0.0f, 0.0f, 1.0f}, {3.0f, 0.25f, 4.0f}, {1.0f, 1.0f, 1.0f}};
    a.m_bounds = {{-1.0f, -0.5f, -1.0f}, {1.0f, 0.5f, 1.0f}};
    a.m_mesh_name = L"stone.x";
    a.m_material_name = L"brick.default";
    a.m_texture_name = L"stone.png";
    brick_desc b = a;
    // 0xD800 is half of a surrogate pair and no character by itself. It checks that names come
    // back unit for unit, without being validated or converted.
    b.m_class_name = std::wstring{L'g', L'l', wchar_t(0xE4), L's', wchar_t(0xD800)};
    b.m_placement.m_translation = {-5.5f, 1.0f, 12.0f};
    // Covers an empty string in the middle of the data, with more records after it.
    b.m_texture_name.clear();
    d.m_bricks = {a, b};
    d.m_outlines = {wall_outline{{{0.0f, 0.0f}}}, wall_outline{{{-10.0f, 0.0f}, {10.0f, 0.0f}, {0.0f, 20.0f}}}};
    object_desc floor;
    floor.m_kind = 2;
    floor.m_placement.m_translation = {0.0f, -1.0f, 0.0f};
    floor.m_mesh_name = L"floor.x";
    floor.m_material_name = L"surrounding.alpha";
    floor.m_texture_name = L"floor.png";
    // Written last, so tests that drop the final ten bytes damage this object and leave the floor
    // before it whole.
    object_desc fire;
    fire.m_kind = 4;
    fire.m_effect_name = L"torch";
    d.m_objects = {floor, fire};
    return d;
}

tessarin::in_archive reader(const bytes& data)
{
    return tessarin::in_archive(std::make_unique<tessarin::block_input>(quillent_test::make_memory_stream(data)));
}

// Exceptions pass through, so callers can check their type. What had been read by then stays in d.
void read_level(const bytes& data, arena_desc& d)
{
    auto ar = reader(data);
    tessarin::iarchive ia(ar);
    load_arena_desc(ia, d);
}

TEST(load_arena_desc, reads_every_field_in_file_order)
{
    const arena_desc expected = sample_level();
    arena_desc d;
    read_level(build_level(expected), d);
    EXPECT_EQ(d, expected);
    ASSERT_EQ(d.m_outlines.size(), 2u);
    EXPECT_EQ(d.m_outlines[0].m_points.size(), 1u) << "a one-point outline stays one point";
    EXPECT_EQ(d.m_bricks[1].m_class_name.back(), wchar_t(0xD800));
}

TEST(load_arena_desc, another_magic_a_class_name_and_trailing_bytes_change_nothing)
{
    const arena_desc expected = sample_level();
    record_versions named;
    named.m_level_class_name = true;
    bytes data = level_builder(named).build(expected, "XXXXXXXX");
    // Reading ends with the last object, so bytes after it are not an error.
    data.insert(data.end(), {1, 2, 3, 4, 5});
    arena_desc d;
    read_level(data, d);
    EXPECT_EQ(d, expected);
}

TEST(load_arena_desc, an_empty_brick_list_still_reads_outlines_and_objects)
{
    arena_desc expected = sample_level();
    expected.m_bricks.clear();
    // Starts out full, so the test also shows that an empty list clears the old bricks, and that
    // outlines and objects are replaced and not appended to.
    arena_desc d = sample_level();
    read_level(build_level(expected), d);
    EXPECT_TRUE(d.m_bricks.empty());
    EXPECT_EQ(d.m_outlines, expected.m_outlines);
    EXPECT_EQ(d.m_objects, expected.m_objects);
}

struct version_case {
    const char* m_what;
    // Selects the one version word a case changes; the others keep their defaults, so a refusal
    // can only come from that record.
    std::uint32_t record_versions::*m_field;
    std::uint32_t m_version;
    bool m_accepted;
};

TEST(load_arena_desc, each_record_has_its_own_version_limit)
{
    const version_case cases[] = {
        {"level 0", &record_versions::m_level, 0, true},
        {"level 3", &record_versions::m_level, 3, true},
        {"level 4", &record_versions::m_level, 4, false},
        {"brick 0", &record_versions::m_brick, 0, true},
        {"brick 5", &record_versions::m_brick, 5, false},
        {"object 0", &record_versions::m_object, 0, true},
        {"object 2", &record_versions::m_object, 2, false},
        {"brick list 1", &record_versions::m_brick_list, 1, false},
        {"wide string 1", &record_versions::m_wide, 1, false},
        {"placement 1", &record_versions::m_placement, 1, false},
        {"bounds 1", &record_versions::m_bounds, 1, false},
        {"outline list 1", &record_versions::m_outline_list, 1, false},
        {"outline first prefix 1", &record_versions::m_outline_a, 1, false},
        {"outline second prefix 1", &record_versions::m_outline_b, 1, false},
        {"point list 1", &record_versions::m_point_list, 1, false},
        {"object list 1", &record_versions::m_object_list, 1, false},
    };
    const arena_desc level = sample_level();
    for (const auto& c : cases) {
        record_versions v;
        v.*c.m_field = c.m_version;
        arena_desc d;
        // An older version word doesn't change the layout: the builder writes the same fields for
        // version 0, and the reader has to return all of them.
        if (c.m_accepted) {
            EXPECT_NO_THROW(read_level(build_level(level, v), d)) << c.m_what;
            EXPECT_EQ(d, level) << c.m_what;
        } else {
            EXPECT_THROW(read_level(build_level(level, v), d), tessarin::version_error) << c.m_what;
        }
    }
}

TEST(load_arena_desc, a_level_cut_at_any_byte_is_an_error)
{
    const bytes full = build_level(sample_level());
    // Runs from empty input to one byte short. The full length is left out because that is the
    // valid level.
    for (std::size_t n = 0; n < full.size(); ++n) {
        arena_desc d;
        EXPECT_THROW(read_level(bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)), d),
                     tessarin::error)
            << "cut at " << n << " of " << full.size();
    }
}

// A valid header and level prefix, then whatever the case adds.
bytes level_start()
{
    arena_desc empty;
    bytes b = build_level(empty);
    // An empty level is the 28-byte header, the 4-byte level version, and a version and count for
    // each of three lists. Keeping 32 bytes drops those six words, so the next word appended is
    // the brick list's version.
    b.resize(28 + 4);
    return b;
}

// Lowest byte first: 0x10000000 is appended as 0, 0, 0, 0x10.
void append_word(bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

TEST(load_arena_desc, counts_beyond_the_data_are_refused_before_any_list_is_sized)
{
    {
        bytes b = level_start();
        append_word(b, 0);
        append_word(b, 0xFFFFFFFFu);
        // Gives the reader bytes to go on with, so the count is refused for being larger than the
        // data and not because the input has ended.
        b.resize(b.size() + 500, 0);
        arena_desc d;
        EXPECT_THROW(read_level(b, d), tessarin::error);
        // Checks capacity and not size, since a reserve made before the failure would leave the
        // size at 0.
        EXPECT_EQ(d.m_bricks.capacity(), 0u);
    }
    {
        bytes b = level_start();
        // In pairs: an empty brick list, an outline list with one element, that outline's two
        // version words, and a point list claiming 0x10000000 points. At eight bytes a point that
        // is 2 GiB, against 64 bytes of data.
        for (std::uint32_t w : {0u, 0u, 0u, 1u, 0u, 0u, 0u, 0x10000000u})
            append_word(b, w);
        b.resize(b.size() + 64, 0);
        arena_desc d;
        EXPECT_THROW(read_level(b, d), tessarin::error);
        // The outline count itself was fine, but an outline whose points can't be read isn't left
        // in the list.
        EXPECT_TRUE(d.m_outlines.empty());
    }
}

class arena_desc_file_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& logs = vask::log_manager::instance();
        for (const char* channel : {"debug", "error"}) {
            // Both channels append to one string with the channel name in front, so a single
            // comparison checks the text, number and order of all messages.
            m_rules.push_back(logs.add_appender(
                channel,
                [this](const std::string& name, const std::string& message) { m_log += name + ": " + message; },
                "arena_desc_test", 0));
        }
        vask::flush_log_cache();
        vask::register_stream_opener([this](const std::wstring& name) -> vask::read_stream_ptr {
            const auto it = m_files.find(name);
            if (it == m_files.end())
                return nullptr;
            return quillent_test::make_memory_stream(it->second, name);
        });
    }
    void TearDown() override
    {
        // The opener and the appenders capture this and sit in global registries, so they have to
        // go before the fixture is destroyed.
        vask::clear_stream_openers();
        for (auto rule : m_rules)
            vask::log_manager::instance().remove_rule(rule);
    }

    std::map<std::wstring, bytes> m_files;
    std::vector<vask::log_rule_id> m_rules;
    std::string m_log;
};

TEST_F(arena_desc_file_test, a_level_in_the_file_system_loads)
{
    m_files[L"level/Level01.lev"] = build_level(sample_level());
    arena_desc d;
    EXPECT_TRUE(load_arena_desc_file(d, L"level/Level01.lev"));
    EXPECT_EQ(d, sample_level());
    EXPECT_EQ(m_log, "debug: reading archive 'level/Level01.lev'\n");
}

TEST_F(arena_desc_file_test, missing_too_new_and_damaged_levels_give_false)
{
    record_versions too_new;
    too_new.m_level = 4;
    m_files[L"new.lev"] = build_level(sample_level(), too_new);
    bytes cut = build_level(sample_level());
    cut.resize(cut.size() - 10);
    m_files[L"cut.lev"] = cut;

    const struct {
        const wchar_t* m_name;
        // The return value is false for each of the three, so the cause can be told only from this
        // part of the log line.
        const char* m_reason;
    } cases[] = {
        {L"missing.lev", "cannot open block input"},
        {L"new.lev", "version_error: unsupported version"},
        {L"cut.lev", "tessarin::error"},
    };
    for (const auto& c : cases) {
        // The log accumulates, and the comparison below expects the messages of one load only.
        m_log.clear();
        arena_desc d;
        EXPECT_FALSE(load_arena_desc_file(d, c.m_name)) << vask::narrow(c.m_name);
        const std::string name = vask::narrow(c.m_name);
        EXPECT_EQ(m_log, "debug: reading archive '" + name + "'\nerror: failed to read archive '" + name +
                             "': " + c.m_reason + "\n");
    }
}

TEST_F(arena_desc_file_test, what_was_read_before_a_failure_stays)
{
    bytes cut = build_level(sample_level());
    cut.resize(cut.size() - 10);
    m_files[L"cut.lev"] = cut;
    arena_desc d;
    EXPECT_FALSE(load_arena_desc_file(d, L"cut.lev"));
    EXPECT_EQ(d.m_bricks, sample_level().m_bricks);
    EXPECT_EQ(d.m_outlines, sample_level().m_outlines);
    // The ten missing bytes belong to the second object. It isn't added half read, while the floor
    // before it stays.
    ASSERT_EQ(d.m_objects.size(), 1u);
    EXPECT_EQ(d.m_objects[0], sample_level().m_objects[0]);
}

}  // namespace
