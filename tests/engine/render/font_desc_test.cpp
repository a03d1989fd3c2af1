/*
 * Exercises font descriptions from both ends: text is parsed into a font, and a font built by hand
 * is measured and laid out. The parsing tests put file text into an in-memory map, which a
 * registered stream opener serves to the loader, while glyph images come from a cache of blank
 * textures with known sizes. The measuring tests skip files and the device, so their widths follow
 * from three glyphs and one kerning pair.
 */
#include <gtest/gtest.h>

#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/logging.h"
#include "engine/core/memory_stream.h"
#include "engine/core/open_stream.h"
#include "engine/render/font_desc.h"
#include "engine/render/texture_atlas.h"
#include "tests/engine/render/gui_fixture.h"
#include "tests/engine/render/null_device_fixture.h"

namespace vask {
namespace {

class channel_log {
public:
    explicit channel_log(const char* channel)
    {
        // The flush runs before the rule exists, so nothing it writes out lands in this object's
        // lines.
        flush_log_cache();
        m_rule = log_manager::instance().add_appender(
            channel, [this](const std::string&, const std::string& m) { m_lines.push_back(m); }, "capture", 0);
    }
    ~channel_log() { log_manager::instance().remove_rule(m_rule); }
    // The registered callback holds this object's address and the destructor removes the rule, so
    // a copy would remove the same rule a second time.
    channel_log(const channel_log&) = delete;
    channel_log& operator=(const channel_log&) = delete;

    std::vector<std::string> m_lines;

private:
    log_rule_id m_rule = 0;
};

class font_desc_test : public testing::null_device_fixture {
protected:
    void SetUp() override
    {
        // The order matters: the loader takes the device pointer by value, so the device must
        // exist first, and the cache needs the loader.
        null_device_fixture::SetUp();
        make_device();
        m_loader = std::make_unique<testing::blank_texture_loader>(m_d3d_device);
        m_textures = std::make_unique<testing::blank_texture_cache>(*m_loader);
        // Glyph images: "font/" + name, 16 x 32 unless named here.
        m_loader->set_size(L"font/wide", 40, 20);
        m_loader->set_size(L"sheet", 512, 256);
        // The callback looks in m_files at the moment a stream is opened, so a test can add files
        // after SetUp. A name that is not in the map gives null.
        register_stream_opener([this](const std::wstring& name) -> read_stream_ptr {
            const auto it = m_files.find(name);
            if (it == m_files.end())
                return nullptr;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(it->second.data());
            return std::make_unique<text_stream>(name, std::span(bytes, it->second.size()));
        });
        m_loader->set_size(L"font/a", 16, 32);
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it is removed before the fixture goes. The cache
        // then releases its textures while the device still exists.
        clear_stream_openers();
        m_textures.reset();
        null_device_fixture::TearDown();
    }

    // Each call overwrites the same file entry, so one test can load several texts. Glyphs of the
    // returned font point at entries of m_textures and must not be used after that cache is reset.
    std::unique_ptr<font_desc> load(const std::string& text, const atlas* images = nullptr)
    {
        m_files[L"font/test.sp"] = text;
        return load_font_desc(L"font/test.sp", *m_textures, images);
    }

    // Gives the message of the exception as text, so a table of bad inputs can be compared row by
    // row. A load that succeeds gives "no exception", which matches no expected message;
    // exceptions of other types pass through to the test framework.
    std::string load_error(const std::string& text)
    {
        try {
            load(text);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no exception";
    }

    std::map<std::wstring, std::string> m_files;
    std::unique_ptr<testing::blank_texture_loader> m_loader;
    std::unique_ptr<testing::blank_texture_cache> m_textures;
};

TEST_F(font_desc_test, glyphs_take_their_sizes_from_the_image_and_defaults_from_the_part_that_is_missing)
{
    channel_log debug("debug");
    // Five entries give three glyphs. "67abc" is read by its leading digits as 67, while "abc" and
    // "0" both come out as code zero and are refused.
    const auto f = load("glyphs { 65 (\"a\") 66 (\"a\", 12, -1, 3) 67abc (\"wide\", -1, 2) abc (\"a\") 0 (\"a\") }");
    EXPECT_EQ(f->line_height(), 32);
    EXPECT_EQ(f->creation_width(), 1024);
    EXPECT_EQ(f->creation_height(), 768);
    ASSERT_EQ(f->glyphs().size(), 3u);

    const font_glyph& a = f->glyph(65);
    EXPECT_EQ(a.m_texture, m_textures->get(L"font/a", 0));
    EXPECT_EQ(a.m_uv, (uv_rect{0, 0, 1, 1}));
    EXPECT_EQ(a.m_width, 16);
    EXPECT_EQ(a.m_height, 32);
    EXPECT_EQ(a.m_advance, 16);
    EXPECT_EQ(a.m_x_offset, 0);
    EXPECT_EQ(a.m_y_offset, 0);
    const font_glyph& b = f->glyph(66);
    EXPECT_EQ(b.m_advance, 12);
    EXPECT_EQ(b.m_x_offset, -1);
    EXPECT_EQ(b.m_y_offset, 3);
    // An advance of -1 means none was given, so the image width of 40 is used, and the x offset
    // after it still counts.
    const font_glyph& c = f->glyph(67);
    EXPECT_EQ(c.m_width, 40);
    EXPECT_EQ(c.m_advance, 40);
    EXPECT_EQ(c.m_x_offset, 2);
    // Entries are read in name order, so "abc" is the last one refused and "0" the first. That is
    // why one message is looked for at the end and the other anywhere.
    EXPECT_EQ(debug.m_lines.back(), "Invalid code: abc\n");
    EXPECT_NE(std::find(debug.m_lines.begin(), debug.m_lines.end(), "Invalid code: 0\n"), debug.m_lines.end());
}

TEST_F(font_desc_test, atlas_images_and_the_question_mark_as_default)
{
    // The last four numbers that matter here are a left and top of 0.25 and 0.5, and a width and
    // height of 0.25 each. Adding them gives the right and bottom edges 0.5 and 0.75 expected
    // below.
    m_files[L"atlas/f.tai"] = "q\tsheet, 0, 2D, 0.25, 0.5, 0.0, 0.25, 0.25\n";
    atlas images;
    ASSERT_TRUE(images.load(L"atlas/f.tai"));
    const auto f = load("height 20 creation_resolution (800, 600) glyphs { 63 (\"q.png\", 9) 065 (\"a\") 65 (\"wide\") }",
                        &images);
    EXPECT_EQ(f->line_height(), 20);
    EXPECT_EQ(f->creation_width(), 800);
    EXPECT_EQ(f->creation_height(), 600);
    // The file asks for "q.png" and the atlas row is named "q", so the extension does not stop the
    // match. The glyph's size is its share of the 512 x 256 sheet: 0.25 x 512 = 128 and 0.25 x 256
    // = 64.
    const font_glyph& q = f->glyph(63);
    EXPECT_EQ(q.m_texture, m_textures->get(L"sheet", 0));
    EXPECT_EQ(q.m_uv, (uv_rect{0.25f, 0.5f, 0.5f, 0.75f}));
    EXPECT_EQ(q.m_width, 128);
    EXPECT_EQ(q.m_height, 64);
    EXPECT_EQ(q.m_advance, 9);
    // "065" comes first in name order and keeps the code.
    EXPECT_EQ(f->glyph(65).m_width, 16);

    channel_log warnings("warning");
    const font_glyph& missing = f->glyph(0xD83D);  // half a surrogate pair
    EXPECT_EQ(missing.m_texture, q.m_texture);
    EXPECT_EQ(missing.m_advance, 9);
    // A second lookup of the same character must add no line, as the log below holds exactly one.
    f->glyph(0xD83D);
    EXPECT_EQ(warnings.m_lines,
              std::vector<std::string>{"Font has no glyph for character 55357; the default glyph stands for it\n"});
}

TEST_F(font_desc_test, kerning_pairs_and_the_file_shapes_that_throw)
{
    // Only two entries take effect. The first "AV" wins over the second, the bare 7 and the pair
    // that starts with a number are passed over, "VA" has no amount and stays at 0, and 2.9 is
    // truncated to 2.
    const auto f = load("glyphs { 65 (\"a\") } kerning ((\"AV\", -2), (\"AV\", 5), 7, (\"VA\"), (3, 1), (\"Ab\", 2.9))");
    EXPECT_EQ(f->kerning(65, 86), -2);
    EXPECT_EQ(f->kerning(86, 65), 0);
    EXPECT_EQ(f->kerning(65, 98), 2);

    struct row {
        std::string text;
        std::string error;
    };
    // A glyph whose value is not an array makes the whole load throw, unlike an array with wrong
    // contents, which only loses that glyph. The kerning rows have an empty glyph block, which is
    // accepted, so the error comes from the kerning.
    const row rows[] = {
        {"height 3", "'glyphs' property not found or is not composite"},
        {"glyphs (1, 2)", "'glyphs' property not found or is not composite"},
        {"glyphs { 65 \"a\" }", "value of '65' required to be an array"},
        {"glyphs { } kerning 3", "'kerning' property must be an array of arrays"},
        {"glyphs { } kerning ((\"A\", 1))", "expecting string of two chars for kerning pair, got: A"},
        {"glyphs { } kerning ((\"ABC\", 1))", "expecting string of two chars for kerning pair, got: ABC"},
        {"glyphs { 65 (\"a\") } }", "Error loading 'font/test.sp'"},
    };
    // Only as many characters as the expected text has are compared, so a message may carry more
    // detail after it.
    for (const row& r : rows)
        EXPECT_EQ(load_error(r.text).substr(0, r.error.size()), r.error) << r.text;
    m_files.clear();
    try {
        load_font_desc(L"font/none.sp", *m_textures, nullptr);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to load font info");
    }
}

TEST_F(font_desc_test, malformed_glyphs_and_sizes_are_skipped_or_replaced_with_a_line)
{
    channel_log warnings("warning");
    // A width of 0 gives way to 1024, the value used when no resolution is given. Entry 66 lacks
    // an image name and 67 has text for its advance, so both are dropped, while the advance 1.5 is
    // truncated to 1.
    const auto f = load("creation_resolution (0, 768) glyphs { 66 (7) 67 (\"a\", \"x\") 68 (\"a\", 1.5) "
                        "99999999999 (\"a\") 65536 (\"wide\") }");
    EXPECT_EQ(f->creation_width(), 1024);
    EXPECT_EQ(f->creation_height(), 768);
    EXPECT_EQ(f->glyphs().count(66), 0u);
    EXPECT_EQ(f->glyphs().count(67), 0u);
    EXPECT_EQ(f->glyph(68).m_advance, 1);
    EXPECT_EQ(f->glyphs().count(0xFFFF), 1u) << "past the range reads as INT_MAX";
    EXPECT_EQ(f->glyphs().count(0), 1u) << "65536 wraps to 0 after the zero test";
    EXPECT_EQ(warnings.m_lines.size(), 3u);
}

TEST_F(font_desc_test, a_file_with_lone_cr_line_ends_reads_like_one_with_lf)
{
    // If a lone carriage return did not end a comment, the first one would swallow the rest of the
    // text and the load would throw for want of glyphs.
    const auto f = load("// a font\rheight 24 // the line\rglyphs { 65 (\"a\", 5) }\r");
    EXPECT_EQ(f->line_height(), 24);
    EXPECT_EQ(f->glyph(65).m_advance, 5);
}

class font_measure_test : public ::testing::Test {
protected:
    // There is no glyph for the question mark here, so unknown characters fall to a built-in
    // default that is 8 wide and has no texture.
    font_measure_test() : m_font(1024, 768, 20)
    {
        add(L'A', 10);
        add(L'V', 7);
        add(L' ', 4);
        m_font.add_kerning(L'A', L'V', -2);
    }
    // Width and advance are the same, so without kerning each sprite begins where the one before
    // it ends.
    void add(wchar_t c, std::int32_t advance)
    {
        font_glyph g;
        g.m_texture = &m_texture;
        g.m_width = advance;
        g.m_height = 20;
        g.m_advance = advance;
        m_font.add_glyph(static_cast<std::uint16_t>(c), g);
    }
    // Glyphs keep a pointer to this entry, so it is declared before the font and outlives it.
    texture_entry m_texture;
    font_desc m_font;
};

TEST_F(font_measure_test, widths_sum_kerned_advances_truncating_each_scaled_term)
{
    // Kerning belongs to the second character of a pair: "AV" is 10 + (7 - 2) = 15, while "VA" has
    // no pair and is 7 + 10 = 17.
    EXPECT_EQ(m_font.text_width(L"", 0), 0);
    EXPECT_EQ(m_font.text_width(L"V", 1), 7);
    EXPECT_EQ(m_font.text_width(L"AV", 2), 10 + 5);
    EXPECT_EQ(m_font.text_width(L"VA", 2), 17);
    EXPECT_EQ(m_font.text_width(L"x", 1), 8) << "the default glyph";

    const text_scale doubled{1024, 768, 2048, 1536};
    const text_scale small{1024, 768, 800, 600};
    EXPECT_EQ(m_font.scaled_text_width(L"V", doubled, 1), 14);
    EXPECT_EQ(m_font.scaled_text_width(L"V", small, 1), 5);      // 800 x 7 / 1024 = 5.47
    EXPECT_EQ(m_font.scaled_text_width(L"VV", small, 2), 10);    // per term, not 10.9
    // Kerning is added before scaling: 10 x 800 / 1024 = 7.8 gives 7, and (7 - 2) x 800 / 1024 =
    // 3.9 gives 3.
    EXPECT_EQ(m_font.scaled_text_width(L"AV", small, 2), 7 + 3);
    EXPECT_EQ(m_font.scaled_text_width_f(L"V", small, 1, 1.5f), 7);  // trunc(10.5) = 10, x 800 / 1024
    EXPECT_EQ(m_font.scaled_text_width_f(L"V", doubled, 1, 0.5f), 6);  // trunc(3.5) = 3, doubled
}

TEST_F(font_measure_test, fit_count_is_the_first_character_that_reaches_the_limit)
{
    const text_scale same{1024, 768, 1024, 768};
    struct row {
        const wchar_t* text;
        std::int32_t limit;
        std::size_t expected;
    };
    // Reaching the limit exactly already counts, so one A of 10 fits a limit of 11 but not of 10.
    // With 25 the sums run 10, 20, 30 and the third A, index 2, is the answer; with 31 nothing
    // reaches it and the full length comes back.
    const row rows[] = {
        {L"AAA", 0, 0}, {L"", 5, 0}, {L"AAA", 10, 0}, {L"AAA", 11, 1}, {L"AAA", 25, 2}, {L"AAA", 31, 3},
    };
    for (const row& r : rows)
        EXPECT_EQ(m_font.fit_count(r.text, same, std::wcslen(r.text), r.limit), r.expected) << r.text << " " << r.limit;
}

TEST_F(font_measure_test, layout_kerns_breaks_at_line_feeds_and_the_right_edge_and_stops_at_the_bottom)
{
    const text_scale same{1024, 768, 1024, 768};
    // Keeps just the top left corner of each sprite, which shows the pen position at which it was
    // placed.
    auto xs = [&](const wchar_t* text, pixel_rect area) {
        std::vector<std::pair<std::int32_t, std::int32_t>> out;
        for (const glyph_sprite& s : lay_out_text(m_font, area, text, std::wcslen(text), same))
            out.push_back({s.m_dest.m_x, s.m_dest.m_y});
        return out;
    };
    using points = std::vector<std::pair<std::int32_t, std::int32_t>>;
    // A V after an A moves back by the kerning.
    EXPECT_EQ(xs(L"AVA", {100, 50, 500, 100}), (points{{100, 50}, {108, 50}, {115, 50}}));
    // The line feed makes no sprite. It takes the pen back to x = 100 and down by the line height,
    // 50 + 20 = 70.
    EXPECT_EQ(xs(L"A\nV", {100, 50, 500, 100}), (points{{100, 50}, {100, 70}}));
    // The glyph that crosses the edge is drawn whole, then the line breaks.
    EXPECT_EQ(xs(L"AAA", {0, 0, 15, 100}), (points{{0, 0}, {10, 0}, {0, 20}}));
    // Below the bottom nothing more is drawn.
    EXPECT_EQ(xs(L"A\nA\nA", {0, 0, 100, 40}), (points{{0, 0}, {0, 20}}));
    // Glyphs of a doubled scale are twice as large and as far apart.
    const auto sprites = lay_out_text(m_font, {0, 0, 500, 100}, L"AA", 2, {1024, 768, 2048, 1536});
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[1].m_dest, (pixel_rect{20, 0, 20, 40}));
    // The textureless default glyph moves the pen but is no sprite.
    EXPECT_EQ(xs(L"xA", {0, 0, 500, 100}), (points{{8, 0}}));
}

}  // namespace
}  // namespace vask
