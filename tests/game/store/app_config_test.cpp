/*
 * Exercises saving, loading and repairing of the game's stored settings, profiles and high scores,
 * plus the score insertion and name cutting rules that need no disk. Expected files are assembled
 * by hand through the byte builder, so the format is pinned independently of the writer, and a
 * round trip alone cannot hide a change made to both sides. File tests share a fixture that gives
 * them a private folder, and those about failures also collect log output, since load reports its
 * failures through the log. A recurring rule is that a failed load leaves the defaults in place
 * and a failed save leaves the previous file intact.
 */
#include "game/store/app_config.h"

#include "engine/core/archive.h"
#include "engine/core/archive_stream.h"
#include "engine/core/logging.h"
#include "engine/core/string_convert.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// Collects what the error and debug channels emit while the object is alive, as "channel: message"
// text run together in one string. It has to be constructed before the call whose output is
// wanted.
class log_capture {
public:
    log_capture()
    {
        for (const char* channel : {"error", "debug"})
            m_rules.push_back(vask::log_manager::instance().add_appender(
                channel, [this](const std::string& name, const std::string& m) { m_text += name + ": " + m; },
                "store_test", 0));
        vask::flush_log_cache();
    }
    // The appenders hold a pointer to this object, so the rules must be gone before m_text is
    // destroyed; a later log line would otherwise write into a dead string.
    ~log_capture()
    {
        for (auto rule : m_rules)
            vask::log_manager::instance().remove_rule(rule);
    }
    // A copy would receive no messages, because the appenders point at the original, and its
    // destructor would remove the same rules a second time.
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;
    const std::string& text() const { return m_text; }

private:
    std::vector<vask::log_rule_id> m_rules;
    std::string m_text;
};

// Little-endian bytes in the file's order.
struct bytes {
    std::vector<std::uint8_t> m_data;
    bytes& u8(std::uint8_t v)
    {
        m_data.push_back(v);
        return *this;
    }
    // Shifting fixes the byte order whatever the host uses: 0x80000004 becomes 04 00 00 80. Signed
    // arguments convert modulo 2^32, so an active index of -1 is stored as FF FF FF FF.
    bytes& u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    // Stores the bit pattern rather than a converted number: 0.25f is 0x3E800000 and is written as
    // 00 00 80 3E.
    bytes& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
    bytes& text(const std::string& s)
    {
        u32(static_cast<std::uint32_t>(s.size()));
        m_data.insert(m_data.end(), s.begin(), s.end());
        return *this;
    }
    // The length counts 16-bit units, not bytes, and two bytes follow for each unit. L"Ada" gives
    // 03 00 00 00 and then six bytes. Bits above the low 16 are dropped, so names given here must
    // fit in one unit per wchar_t.
    bytes& wide(const std::wstring& s)
    {
        u32(static_cast<std::uint32_t>(s.size()));
        for (wchar_t c : s) {
            m_data.push_back(static_cast<std::uint8_t>(c));
            m_data.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        return *this;
    }
    // Takes 28 bytes: 8 for the raw word, 8 for the two zero integers, then 4 for a length and 8
    // for the second word. The version table test relies on this size.
    bytes& header()
    {
        for (char c : std::string("tessarin"))
            m_data.push_back(static_cast<std::uint8_t>(c));
        return u32(0).u32(0).text("oarchive");
    }
    // The prefix is the record's version. Its top bit announces a class name between the prefix
    // and the fields, so class_name must be passed exactly when that bit is set. Field order here
    // is the stored order; the two difficulty values sit far apart, with the saved one last.
    bytes& profile_record(const profile& p, std::uint32_t prefix = 4, const char* class_name = nullptr)
    {
        u32(prefix);
        if (class_name)
            text(class_name);
        wide(p.m_name).u32(p.m_score).u32(p.m_lives).u32(p.m_difficulty).u32(p.m_current_level);
        for (auto level : p.m_max_level)
            u32(level);
        return u32(p.m_game_complete)
            .u32(p.m_achievements)
            .u8(p.m_game_interrupted)
            .u32(p.m_last_ball_lost_level)
            .u32(p.m_last_brick_level)
            .u32(p.m_saved_difficulty);
    }
};

// Spreads values so that swapped fields show up. Seed 1 gives score 1000, lives 4, saved
// difficulty 1, difficulty 2, level 11 and highest levels 21, 6 and 2. The two difficulties differ
// for each seed used, and both stay within 0 to 2, so loading does not clamp them.
profile make_profile(std::wstring name, std::int32_t seed)
{
    profile p;
    p.m_name = std::move(name);
    p.m_score = 1000 * seed;
    p.m_lives = 3 + seed;
    p.m_saved_difficulty = seed % 3;
    p.m_difficulty = (seed + 1) % 3;
    p.m_current_level = 10 + seed;
    p.m_max_level = {20 + seed, 5 + seed, 1 + seed};
    p.m_achievements = 0x2A5u + static_cast<std::uint32_t>(seed);
    p.m_last_ball_lost_level = 7 + seed;
    p.m_last_brick_level = 6 + seed;
    p.m_game_complete = 1u + static_cast<std::uint32_t>(seed % 2);
    p.m_game_interrupted = seed % 2 == 1;
    return p;
}

// Differs from the defaults in the fields that the load tests compare, so a value that was not
// read cannot pass as one that was. Index 1 is valid for the two profiles and therefore comes back
// unchanged.
app_config two_profile_config()
{
    app_config c;
    c.m_profiles = {make_profile(L"Ada", 1), make_profile(L"Bo\xD800z", 2)};  // a lone surrogate survives
    c.m_active_profile = 1;
    c.m_width = 1280;
    c.m_height = 720;
    c.m_fullscreen = false;
    c.m_fixed_camera = true;
    c.m_sound_volume = 0.25f;
    c.m_music_volume = 0.75f;
    c.m_hiscores[3].m_name = L"Maren";
    return c;
}

// Mirrors the whole stored layout in order: header, version, volumes, high scores, profiles, then
// the active index and display settings. Both lists carry a zero prefix before their count. The
// camera flag exists from version 6 on, so a version 5 file is one byte shorter.
bytes expected_contents(const app_config& c, std::uint32_t version = 6)
{
    bytes b;
    b.header().u32(version).f32(c.m_sound_volume).f32(c.m_music_volume);
    b.u32(0).u32(static_cast<std::uint32_t>(c.m_hiscores.size()));
    for (const auto& row : c.m_hiscores)
        b.u32(0).wide(row.m_name).u32(row.m_score);
    b.u32(0).u32(static_cast<std::uint32_t>(c.m_profiles.size()));
    for (const auto& p : c.m_profiles)
        b.profile_record(p);
    b.u32(c.m_active_profile).u8(c.m_fullscreen).u32(c.m_width).u32(c.m_height);
    if (version >= 6)
        b.u8(c.m_fixed_camera);
    return b;
}

std::vector<std::uint8_t> read_all(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_all(const fs::path& path, const std::vector<std::uint8_t>& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Gives each test its own folder. The process id and test name keep parallel runs apart, and
// removing the folder first clears leftovers from an earlier process that had the same id.
class store_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() /
                   ("quillent_store_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_path = m_folder / "config.stream";
    }
    void TearDown() override
    {
        // Removing the contents needs write permission on the folder, which a test may have taken
        // away and not restored if it ended early.
        fs::permissions(m_folder, fs::perms::owner_all);
        fs::remove_all(m_folder);
    }
    std::wstring wpath() const { return vask::widen(m_path.string()); }

    fs::path m_folder;
    fs::path m_path;
};

// The table falls in steps of 1000, from 10000 in row 0 to 1000 in row 9, with the same name
// throughout. Other tests compare against these values to recognise a load that changed nothing.
TEST(app_config_defaults, match_the_first_run)
{
    const app_config c;
    ASSERT_EQ(c.m_hiscores.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(c.m_hiscores[i], (hiscore_entry{L"Copper Willow", static_cast<std::int32_t>(10000 - 1000 * i)}));
    EXPECT_TRUE(c.m_profiles.empty());
    EXPECT_EQ(c.m_active_profile, -1);
    EXPECT_EQ(c.m_width, 1024);
    EXPECT_EQ(c.m_height, 768);
    EXPECT_TRUE(c.m_fullscreen);
    EXPECT_FALSE(c.m_fixed_camera);
    EXPECT_EQ(c.m_sound_volume, 1.0f);
    EXPECT_EQ(c.m_music_volume, 1.0f);
    const profile p;
    EXPECT_EQ(p.m_current_level, 1);
    EXPECT_EQ(p.m_max_level, (std::array<std::int32_t, 3>{1, 1, 1}));
}

TEST(app_config_active, throws_without_a_valid_index)
{
    app_config c;
    // With no profiles, -1, 0 and 3 are all invalid. The message is compared as well as the type,
    // because std::out_of_range also derives from std::logic_error and would be caught here.
    for (std::int32_t index : {-1, 0, 3}) {
        c.m_active_profile = index;
        try {
            c.active_profile();
            ADD_FAILURE() << index;
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "No profile created/set-as-active yet");
        }
    }
    c.m_profiles.resize(2);
    c.m_profiles[1].m_name = L"x";
    c.m_active_profile = 1;
    EXPECT_EQ(c.active_profile().m_name, L"x");
}

TEST_F(store_test, writes_the_golden_layout_and_reads_it_back)
{
    const app_config written = two_profile_config();
    ASSERT_TRUE(written.save(wpath()));
    // Comparing bytes before reading back catches a format change that the reader and writer agree
    // on, which would still break files already saved.
    EXPECT_EQ(read_all(m_path), expected_contents(written).m_data);
    EXPECT_FALSE(fs::exists(m_folder / "config.stream.tmp"));

    app_config read;
    read.load(wpath());
    EXPECT_EQ(read.m_hiscores, written.m_hiscores);
    EXPECT_EQ(read.m_profiles, written.m_profiles);
    EXPECT_EQ(read.m_active_profile, 1);
    EXPECT_EQ(read.m_width, 1280);
    EXPECT_EQ(read.m_height, 720);
    EXPECT_FALSE(read.m_fullscreen);
    EXPECT_TRUE(read.m_fixed_camera);
    EXPECT_EQ(read.m_sound_volume, 0.25f);
    EXPECT_EQ(read.m_music_volume, 0.75f);
}

// Version 7 is refused, while 5 and 6 are accepted with or without the top bit. That bit is a
// flag, not part of the number: 0x80000005 is version 5 followed by a class name.
TEST_F(store_test, version_table)
{
    const app_config stored = two_profile_config();
    struct row {
        std::uint32_t version;
        bool read;
    };
    for (const row r : {row{7, false}, row{6, true}, row{5, true}, row{0x80000005u, true}, row{0x80000007u, false}}) {
        SCOPED_TRACE(r.version);
        bytes b;
        b.header().u32(r.version);
        if (r.version & 0x80000000u)
            b.text("app_config");
        const bytes body = expected_contents(stored, r.version & 0x7FFFFFFFu);
        // The generated contents begin with their own 28-byte header and 4-byte version. Those 32
        // bytes are cut off because b already holds a header and the version form under test,
        // possibly with a class name.
        const std::size_t header_and_version = 8 + 8 + 4 + 8 + 4;
        b.m_data.insert(b.m_data.end(), body.m_data.begin() + header_and_version, body.m_data.end());
        write_all(m_path, b.m_data);

        log_capture log;
        app_config c;
        c.load(wpath());
        if (r.read) {
            EXPECT_EQ(c.m_profiles, stored.m_profiles);
            EXPECT_EQ(c.m_width, 1280);
            // The stored flag is true, but a version 5 file has no byte for it, so the default
            // false must remain.
            EXPECT_EQ(c.m_fixed_camera, (r.version & 0x7FFFFFFFu) >= 6);
            EXPECT_EQ(log.text().find("error: "), std::string::npos) << log.text();
        } else {
            // A refused version must leave the defaults untouched and log twice: once with the
            // archive's cause, once naming the game state file.
            EXPECT_TRUE(c.m_profiles.empty());
            EXPECT_EQ(c.m_width, 1024);
            EXPECT_EQ(c.m_hiscores, app_config().m_hiscores);
            const std::string path = m_path.string();
            EXPECT_NE(log.text().find("error: failed to read archive '" + path +
                                      "': version_error: unsupported version\n"),
                      std::string::npos)
                << log.text();
            EXPECT_NE(log.text().find("error: Failed to read game state: " + path + "\n"), std::string::npos);
        }
    }
}

// The class name appears on the first profile only, and the second has the plain prefix 4. If the
// name were not skipped, the following fields would shift and neither profile would match. The
// high score list carries a name too, with a count of zero.
TEST_F(store_test, profile_record_class_names_are_skipped)
{
    const profile p = make_profile(L"Cy", 3);
    bytes b;
    b.header().u32(6).f32(1).f32(1).u32(0x80000000u).text("list").u32(0);
    b.u32(0).u32(2).profile_record(p, 0x80000004u, "profile").profile_record(p);
    b.u32(0).u8(1).u32(800).u32(600).u8(0);
    write_all(m_path, b.m_data);
    app_config c;
    ASSERT_TRUE(c.read_file(wpath()));
    ASSERT_EQ(c.m_profiles.size(), 2u);
    EXPECT_EQ(c.m_profiles[0], p);
    EXPECT_EQ(c.m_profiles[1], p);
    EXPECT_EQ(c.m_width, 800);
}

// An index outside the list moves to the nearest valid one: with three profiles 5 becomes 2 and -7
// becomes 0. Without profiles the result is -1 whatever was stored. A three-row table comes back
// with ten rows, the added ones being empty entries.
TEST_F(store_test, active_index_and_table_are_brought_into_range)
{
    struct row {
        std::size_t profiles;
        std::int32_t stored;
        std::int32_t expected;
    };
    for (const row r : {row{3, 5, 2}, row{3, -7, 0}, row{3, 1, 1}, row{0, 4, -1}, row{0, -1, -1}}) {
        app_config c;
        c.m_profiles.resize(r.profiles);
        c.m_active_profile = r.stored;
        c.m_hiscores.resize(3);
        ASSERT_TRUE(c.save(wpath()));
        app_config read;
        read.load(wpath());
        EXPECT_EQ(read.m_active_profile, r.expected) << r.profiles << " " << r.stored;
        ASSERT_EQ(read.m_hiscores.size(), 10u);
        EXPECT_EQ(read.m_hiscores[3], hiscore_entry{});
    }
}

// Two profiles are needed to reach both ends of each range: difficulties stay within 0 to 2 and
// the current level within 1 to 80. The 2 in the second profile shows that a value on the limit is
// kept.
TEST_F(store_test, out_of_range_profile_values_are_clamped)
{
    app_config c;
    profile p;
    p.m_difficulty = 7;
    p.m_saved_difficulty = -3;
    p.m_current_level = 81;
    profile q;
    q.m_difficulty = -1;
    q.m_saved_difficulty = 2;
    q.m_current_level = -5;
    c.m_profiles = {p, q};
    ASSERT_TRUE(c.save(wpath()));
    app_config read;
    read.load(wpath());
    EXPECT_EQ(read.m_profiles[0].m_difficulty, 2);
    EXPECT_EQ(read.m_profiles[0].m_saved_difficulty, 0);
    EXPECT_EQ(read.m_profiles[0].m_current_level, 80);
    EXPECT_EQ(read.m_profiles[1].m_difficulty, 0);
    EXPECT_EQ(read.m_profiles[1].m_saved_difficulty, 2);
    EXPECT_EQ(read.m_profiles[1].m_current_level, 1);
}

TEST_F(store_test, an_empty_stored_table_keeps_the_defaults)
{
    app_config c;
    c.m_hiscores.clear();
    // A width other than the default proves that the file was really read, so the default table is
    // not just the result of a failed load.
    c.m_width = 640;
    ASSERT_TRUE(c.save(wpath()));
    app_config read;
    read.load(wpath());
    EXPECT_EQ(read.m_hiscores, app_config().m_hiscores);
    EXPECT_EQ(read.m_width, 640);
}

// Cuts the file at each length short of the full one, down to losing just the final camera byte.
// The sound volume is stored right after the version, so finding it still at 1.0 shows that values
// already read are not applied when a later one fails.
TEST_F(store_test, truncation_at_every_offset_keeps_the_record)
{
    const app_config written = two_profile_config();
    ASSERT_TRUE(written.save(wpath()));
    const std::vector<std::uint8_t> full = read_all(m_path);
    for (std::size_t length = 0; length < full.size(); ++length) {
        write_all(m_path, {full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)});
        log_capture log;
        app_config c;
        c.load(wpath());
        EXPECT_TRUE(c.m_profiles.empty()) << length;
        EXPECT_EQ(c.m_hiscores, app_config().m_hiscores) << length;
        EXPECT_EQ(c.m_sound_volume, 1.0f) << length;
        EXPECT_EQ(c.m_width, 1024) << length;
        // An empty file does not even open.
        const std::string cause = length == 0 ? "cannot open block input" : "tessarin::error";
        EXPECT_NE(log.text().find("error: failed to read archive '" + m_path.string() + "': " + cause + "\n"),
                  std::string::npos)
            << length << log.text();
    }
}

// Each file claims more items than its bytes can hold, in the high score count, the profile count
// or a name's length. The count of 3 covers the small case: a name of three units needs 6 bytes
// where 4 remain. A reader that sized its storage from the larger counts first would request
// gigabytes.
TEST_F(store_test, huge_counts_are_refused_before_sizing)
{
    for (std::uint32_t count : {0xFFFFFFFFu, 0x40000000u, 3u}) {
        bytes hiscores;
        hiscores.header().u32(6).f32(1).f32(1).u32(0).u32(count).u32(0).wide(L"a").u32(1);
        bytes profiles;
        profiles.header().u32(6).f32(1).f32(1).u32(0).u32(0).u32(0).u32(count).profile_record(profile{});
        bytes name;
        name.header().u32(6).f32(1).f32(1).u32(0).u32(1).u32(0).u32(count).u32(1);
        for (const bytes* b : {&hiscores, &profiles, &name}) {
            write_all(m_path, b->m_data);
            app_config c;
            EXPECT_FALSE(c.read_file(wpath())) << count;
            EXPECT_EQ(c.m_hiscores, app_config().m_hiscores);
        }
    }
}

// With nothing at the path, the logged cause is the same as for an empty file, and the defaults
// stay in use.
TEST_F(store_test, a_missing_file_is_logged)
{
    log_capture log;
    app_config c;
    c.load(wpath());
    EXPECT_NE(log.text().find("': cannot open block input\n"), std::string::npos) << log.text();
    EXPECT_EQ(c.m_hiscores, app_config().m_hiscores);
}

TEST_F(store_test, an_unwritable_folder_keeps_the_old_file)
{
    const std::vector<std::uint8_t> old_bytes{'o', 'l', 'd'};
    write_all(m_path, old_bytes);
    // Permission bits do not bind root, so the folder is also made a place where no
    // file can be created at all.
    const fs::path missing = m_folder / "missing" / "config.stream";
    const fs::path in_proc = "/proc/config.stream";
    fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec);
    // For root the permission bits would not stop the save, so the m_path case is skipped and the
    // other two targets carry the check.
    const bool bits_bind = ::geteuid() != 0;
    for (const fs::path& target : {m_path, missing, in_proc}) {
        if (target == m_path && !bits_bind)
            continue;
        log_capture log;
        EXPECT_FALSE(two_profile_config().save(vask::widen(target.string()))) << target;
        EXPECT_NE(log.text().find("error: Failed to write game state: cannot create the file, file: " +
                                  target.string() + "\n"),
                  std::string::npos)
            << log.text();
    }
    fs::permissions(m_folder, fs::perms::owner_all);
    // The refused save must not have truncated or replaced the file that was there.
    EXPECT_EQ(read_all(m_path), old_bytes);
}

// The old contents survive only if the new data is completed elsewhere before it takes the old
// file's place. The leftover temporary file must be gone as well.
TEST_F(store_test, a_save_failing_mid_write_keeps_the_old_file)
{
    const app_config old_config = two_profile_config();
    ASSERT_TRUE(old_config.save(wpath()));
    const std::vector<std::uint8_t> old_bytes = read_all(m_path);

    // A file size limit makes the write fail part way, as a full disk does.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. Sixty bytes
    // lets the 32-byte header and version through and stops the write in the data after them. With
    // SIGXFSZ ignored, the write returns an error instead of the signal ending the process.
    small.rlim_cur = 60;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    app_config changed = old_config;
    changed.m_profiles.push_back(make_profile(L"Dee", 4));
    log_capture log;
    // The result is kept and checked after the limit is lifted, because the limit covers the whole
    // process, including test output redirected to a file.
    const bool saved_ok = changed.save(wpath());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(saved_ok);
    EXPECT_NE(log.text().find("error: Failed to write game state: the file could not be written completely, file: " +
                              m_path.string() + "\n"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(read_all(m_path), old_bytes);
    EXPECT_FALSE(fs::exists(m_folder / "config.stream.tmp"));
}

// 0x1F600 does not fit in one 16-bit unit, so the name cannot be stored and the save must fail
// without touching the old file. A lone surrogate such as 0xD800 does fit, and is accepted
// elsewhere.
TEST_F(store_test, an_unencodable_name_fails_the_save)
{
    const std::vector<std::uint8_t> old_bytes{'o', 'k'};
    write_all(m_path, old_bytes);
    app_config c;
    c.m_profiles.push_back(profile{});
    c.m_profiles[0].m_name = std::wstring(1, static_cast<wchar_t>(0x1F600));
    log_capture log;
    EXPECT_FALSE(c.save(wpath()));
    EXPECT_NE(log.text().find("error: Failed to write game state: "), std::string::npos);
    EXPECT_EQ(read_all(m_path), old_bytes);
}

// The table is sorted downwards and brought to ten rows, whatever its order and length before. A
// returned position of 10 means the score was not placed: 1000 ties with the last default row,
// goes behind it and falls off. In the unsorted case 300, 100, 200, the score 150 lands at
// position 2, after 300 and 200.
TEST(app_config_hiscores, insert_cases)
{
    struct row {
        std::vector<std::int32_t> table;
        std::int32_t score;
        std::size_t position;
        std::vector<std::int32_t> after;
    };
    const std::vector<std::int32_t> defaults{10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000};
    const std::vector<row> rows{
        {defaults, 9500, 1, {10000, 9500, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000}},
        {defaults, 1000, 10, defaults},
        {defaults, 10000, 1, {10000, 10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000}},
        {defaults, 20000, 0, {20000, 10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000}},
        {{}, 50, 0, {50, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{300, 100, 200}, 150, 2, {300, 200, 150, 100, 0, 0, 0, 0, 0, 0}},
        {{5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3}, 2, 10, {9, 8, 7, 6, 5, 5, 4, 4, 3, 3}},
    };
    for (const row& r : rows) {
        app_config c;
        c.m_hiscores.clear();
        for (auto s : r.table)
            c.m_hiscores.push_back({L"t", s});
        EXPECT_EQ(c.insert_hiscore(L"new", r.score), r.position) << r.score;
        ASSERT_EQ(c.m_hiscores.size(), 10u);
        for (std::size_t i = 0; i < 10; ++i)
            EXPECT_EQ(c.m_hiscores[i].m_score, r.after[i]) << r.score << " row " << i;
        // Position 10 lies past the last row, so there is no entry whose name could be checked.
        if (r.position < 10) {
            EXPECT_EQ(c.m_hiscores[r.position].m_name, L"new");
        }
    }
}

// Sorting must be stable: a and c both have 5 and keep their order after b with 7 moves to the
// front. The score 6 then goes between b and a.
TEST(app_config_hiscores, equal_scores_keep_their_order)
{
    app_config c;
    c.m_hiscores = {{L"a", 5}, {L"b", 7}, {L"c", 5}};
    EXPECT_EQ(c.insert_hiscore(L"d", 5), 10u);  // an equal score stays behind, and the table is full
    EXPECT_EQ(c.insert_hiscore(L"e", 6), 1u);
    const std::vector<std::wstring> names{L"b", L"e", L"a", L"c", L""};
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(c.m_hiscores[i].m_name, names[i]) << i;
}

// The limit counts 16-bit units, but a surrogate pair is not split. Fourteen letters and a pair
// make 16 units; cutting at 15 would leave half a pair, so 14 are kept. With thirteen letters the
// pair ends exactly at 15 and stays. Unpaired low surrogates are cut like ordinary units.
TEST(profile_name, is_cut_to_fifteen_units)
{
    const std::wstring pair = L"\xD83D\xDE00";
    struct row {
        std::wstring proposed;
        std::wstring kept;
    };
    const std::vector<row> rows{
        {L"", L""},
        {L"Short", L"Short"},
        {std::wstring(15, L'a'), std::wstring(15, L'a')},
        {std::wstring(16, L'a'), std::wstring(15, L'a')},
        {std::wstring(5000, L'z'), std::wstring(15, L'z')},
        {std::wstring(14, L'a') + pair, std::wstring(14, L'a')},
        {std::wstring(13, L'a') + pair + L"b", std::wstring(13, L'a') + pair},
        {std::wstring(20, L'\xDC00'), std::wstring(15, L'\xDC00')},
    };
    for (const row& r : rows)
        EXPECT_EQ(cut_profile_name(r.proposed), r.kept) << r.proposed.size();
}

}  // namespace
