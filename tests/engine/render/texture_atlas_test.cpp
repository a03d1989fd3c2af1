/*
 * Checks the text format of texture atlases and the lookups built on it, from single strings up to
 * finished texture references. The grammar tests hand strings straight to parse_atlas_text. The
 * fixture tests put file texts into a map that a registered stream opener serves, so atlas::load
 * runs its normal path without a disk. The last test joins atlas, texture cache and a loader with
 * known texture sizes to check coordinates and pixel sizes.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/memory_stream.h"
#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"
#include "engine/render/texture_atlas.h"
#include "engine/render/texture_ref.h"
#include "gui_fixture.h"
#include "log_capture.h"
#include "null_device_fixture.h"

namespace vask {
namespace {

using testing::blank_texture_cache;
using testing::blank_texture_loader;
using testing::log_capture;

struct parsed {
    bool m_ok = false;
    std::vector<atlas_entry> m_entries;
};

// The list starts empty here, so m_entries holds exactly what this one text added.
parsed parse(std::string_view text)
{
    parsed p;
    p.m_ok = parse_atlas_text(text, p.m_entries);
    return p;
}

TEST(atlas_grammar, accepts_whole_files_of_entries_comments_and_blank_lines)
{
    // After the name and its tabs come the texture, an integer, 2D and five reals. The first two
    // reals are x and y and the last two are width and height; the third ends up in none of these.
    const std::string example = "ok\t\tpage_a, 0, 2D, 0.000000, 0.500000, 0.000000, 0.250000, 0.125000";
    const struct {
        const char* m_name;
        std::string m_text;
        std::size_t m_count;
    } cases[] = {
        {"the example line without a line end", example, 1},
        {"with LF", example + "\n", 1},
        {"CR LF lines", example + "\r\n" + example + "\r\n", 2},
        {"LF CR lines", example + "\n\r" + example + "\n\r", 2},
        {"lone CR ends lines and comments", "# packed\r" + example + "\r" + example + "\r# end", 2},
        {"comments and blank lines only", "# one\n\n \t \n#two\n\v\f", 0},
        {"comment at the end without a line end", example + "\n# last", 1},
        {"blanks before the line end", example + " \t\n", 1},
        {"blanks around every token", "a\t \tt ,\t0 , 2D,0 ,.5\t, 3, .5 ,.5", 1},
        {"reals in every form", "a\tt,-7,2D,.5,0.,-2.5E+1,5.E-1,+25e-2", 1},
        {"leading white space", "  \t\n\n" + example, 1},
    };
    // Only acceptance and the number of entries are checked for the variants; the field values are
    // checked once, on the plain example.
    for (const auto& c : cases) {
        const parsed p = parse(c.m_text);
        EXPECT_TRUE(p.m_ok) << c.m_name;
        EXPECT_EQ(p.m_entries.size(), c.m_count) << c.m_name;
    }

    const parsed p = parse(example);
    ASSERT_EQ(p.m_entries.size(), 1u);
    EXPECT_EQ(p.m_entries[0].m_name, L"ok");
    EXPECT_EQ(p.m_entries[0].m_texture, L"page_a");
    EXPECT_EQ(p.m_entries[0].m_x, 0.0f);
    EXPECT_EQ(p.m_entries[0].m_y, 0.5f);
    EXPECT_EQ(p.m_entries[0].m_width, 0.25f);
    EXPECT_EQ(p.m_entries[0].m_height, 0.125f);
}

TEST(atlas_grammar, names_keep_their_spaces_and_bytes)
{
    // Only the tab ends a name, so the two spaces before it belong to the name. The byte E9
    // becomes the character with the same number instead of being decoded as UTF-8. The second
    // line starts with # and is a comment in spite of its tab.
    const parsed p = parse("big button  \tpage\xE9,0,2D,0,0,0,1,1\n#x\tnot a comment? no\n");
    ASSERT_TRUE(p.m_ok);
    ASSERT_EQ(p.m_entries.size(), 1u);
    EXPECT_EQ(p.m_entries[0].m_name, L"big button  ");
    EXPECT_EQ(p.m_entries[0].m_texture, std::wstring(L"page") + wchar_t(0xE9));

    // A # counts as a comment only at the start of a line, and a comma inside the name does not
    // end it.
    const parsed q = parse("a # b, c\tt,0,2D,0,0,0,1,1");
    ASSERT_EQ(q.m_entries.size(), 1u);
    EXPECT_EQ(q.m_entries[0].m_name, L"a # b, c");
}

TEST(atlas_grammar, one_bad_line_rejects_the_file_and_adds_nothing)
{
    const std::string good = "a\tt,0,2D,0,0,0,1,1\n";
    // A correct line comes before each broken one, so a parser that stored entries as it went
    // would be caught. The broken lines include one real too few, one too many, a lower-case 2d
    // and a space in place of the tab. The last case passes its length, 19, because the string
    // would otherwise end before its final NUL, which must be rejected as well.
    const std::string cases[] = {
        "",
        good + "b\tt,0,3D,0,0,0,1,1\n",
        good + "b\tt,0,2D,0,0,1,1\n",
        good + "b\tt,0,2d,0,0,0,1,1\n",
        good + "b t,0,2D,0,0,0,1,1\n",
        good + "b\tt,x,2D,0,0,0,1,1\n",
        good + "b\tt,0,2D,0,0,0,1,1,1\n",
        good + "b\tt,0,2D,0,0,0,1,1 trailing\n",
        good + "b\tt,0,2D,0,0,0,1,\n",
        good + "b\tt,0,2D,1e,0,0,1,1\n",
        good + "b\tt,0,2D,nan,0,0,1,1\n",
        good + "\tt,0,2D,0,0,0,1,1\n",
        good + std::string("b\tt,0,2D,0,0,0,1,1\0", 19),
    };
    for (const std::string& text : cases) {
        // One entry is already in the list, so the size check notices a list that was cleared as
        // well as one that grew.
        std::vector<atlas_entry> out(1);
        EXPECT_FALSE(parse_atlas_text(text, out)) << text;
        EXPECT_EQ(out.size(), 1u) << text;
    }
}

TEST(atlas_grammar, rectangles_outside_the_texture_are_cut_and_empty_ones_dropped)
{
    log_capture warnings("warning");
    // A rectangle that leaves the texture is not a syntax error, so the file as a whole still
    // parses and the entry after the dropped ones is kept. 1e39 is too large for a float, and its
    // entry is dropped rather than cut to width 1.
    const parsed p = parse(
        "inside\tt,0,2D,0.75,0,0,0.25,1.000001\n"
        "wide\tt,0,2D,0.75,-0.5,0,0.5,1\n"
        "zero\tt,0,2D,0,0,0,0,1\n"
        "negative\tt,0,2D,0.5,0.5,0,0.25,-0.25\n"
        "beyond\tt,0,2D,1.5,0,0,0.5,0.5\n"
        "huge\tt,0,2D,0,0,0,1e39,1\n"
        "last\tt,0,2D,0,0,0,1,1\n");
    ASSERT_TRUE(p.m_ok);
    ASSERT_EQ(p.m_entries.size(), 3u);
    EXPECT_EQ(p.m_entries[0].m_name, L"inside");
    // The height 1.000001 is brought down to 1 without a warning, as the list of warnings shows:
    // an overshoot this small passes for rounding.
    EXPECT_EQ(p.m_entries[0].m_height, 1.0f);
    EXPECT_EQ(p.m_entries[1].m_name, L"wide");
    // Across, 0.75 + 0.5 = 1.25 is cut at 1, which leaves a width of 0.25. Down, the span from
    // -0.5 to 0.5 is cut at 0, so y moves to 0 and the height shrinks from 1 to 0.5.
    EXPECT_EQ(p.m_entries[1].m_x, 0.75f);
    EXPECT_EQ(p.m_entries[1].m_y, 0.0f);
    EXPECT_EQ(p.m_entries[1].m_width, 0.25f);
    EXPECT_EQ(p.m_entries[1].m_height, 0.5f);
    EXPECT_EQ(p.m_entries[2].m_name, L"last");
    EXPECT_EQ(warnings.m_lines, (std::vector<std::string>{
                                    "Atlas image wide reaches outside its texture; cut to it\n",
                                    "Atlas image zero has no area inside its texture; dropped\n",
                                    "Atlas image negative has no area inside its texture; dropped\n",
                                    "Atlas image beyond has no area inside its texture; dropped\n",
                                    "Atlas image huge has no area inside its texture; dropped\n",
                                }));
}

// Files served from memory through the stream registry, as the virtual file system
// would serve them.
class atlas_test : public testing::null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        // The map is searched when a file is opened, not now, so tests can fill m_files after
        // SetUp.
        register_stream_opener([this](const std::wstring& name) -> read_stream_ptr {
            auto found = m_files.find(name);
            // A null stream reports the name as missing, which is how atlas/missing.tai makes load
            // fail.
            if (found == m_files.end())
                return nullptr;
            // This has to be a reference: the span below would dangle after the return if it
            // pointed into a local copy.
            const std::string& text = found->second;
            return std::make_unique<memory_stream>(
                name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        });
    }
    void TearDown() override
    {
        // The opener captured this fixture and must be gone before the fixture is.
        clear_stream_openers();
        null_device_fixture::TearDown();
    }

    std::map<std::wstring, std::string> m_files;
};

TEST_F(atlas_test, load_appends_whole_files_and_logs_their_count)
{
    m_files[L"atlas/one.tai"] = "a\tp1,0,2D,0,0,0,0.5,0.5\nb\tp1,0,2D,0.5,0,0,0.5,0.5\n";
    m_files[L"atlas/two.tai"] = "# nothing yet\n";
    // The first line is valid but the second says 3D, so neither entry may be added. The total
    // stays at the two from one.tai, and a failed load writes no count to the log.
    m_files[L"atlas/bad.tai"] = "c\tp2,0,2D,0,0,0,1,1\nc\tp2,0,3D,0,0,0,1,1\n";
    log_capture debug("debug");
    atlas images;
    EXPECT_TRUE(images.load(L"atlas/one.tai"));
    EXPECT_TRUE(images.load(L"atlas/two.tai"));
    EXPECT_FALSE(images.load(L"atlas/bad.tai"));
    EXPECT_FALSE(images.load(L"atlas/missing.tai"));
    EXPECT_EQ(images.entries().size(), 2u);
    EXPECT_EQ(debug.m_lines, (std::vector<std::string>{"Atlas: 2 textures\n", "Atlas: 0 textures\n"}));
}

TEST_F(atlas_test, find_strips_short_extensions_and_ignores_ascii_case)
{
    atlas images;
    // Of the two entries named ok the first wins. The entry ok.png is never returned by the
    // lookups below, since the extension comes off the requested name and p1 is found.
    m_files[L"a.tai"] =
        "ok\tp1,0,2D,0,0,0,1,1\nok\tp2,0,2D,0,0,0,1,1\nok.png\tp3,0,2D,0,0,0,1,1\n"
        "a.b\tp4,0,2D,0,0,0,1,1\nname.jpeg\tp5,0,2D,0,0,0,1,1\n\xC9t\xE9\tp6,0,2D,0,0,0,1,1\n";
    ASSERT_TRUE(images.load(L"a.tai"));
    const struct {
        std::wstring m_name;
        const wchar_t* m_texture;  // null: no entry
    } cases[] = {
        {L"ok", L"p1"},        {L"OK.PNG", L"p1"},         {L"ok.png", L"p1"},     {L"Ok", L"p1"},
        {L"ok.fx", L"p1"},     {L"a.b", L"p4"},            {L"A.B", L"p4"},        {L"name.jpeg", L"p5"},
        {L"name", nullptr},    {L"okay", nullptr},         {L"ok.", nullptr},      {L"", nullptr},
        {L".png", nullptr},    {std::wstring{wchar_t(0xC9), L't', wchar_t(0xE9)}, L"p6"},
        {std::wstring{wchar_t(0xE9), L't', wchar_t(0xE9)}, nullptr},
    };
    for (const auto& c : cases) {
        const atlas_entry* e = images.find(c.m_name);
        if (!c.m_texture) {
            EXPECT_EQ(e, nullptr) << narrow(c.m_name);
            continue;
        }
        ASSERT_NE(e, nullptr) << narrow(c.m_name);
        EXPECT_EQ(e->m_texture, c.m_texture) << narrow(c.m_name);
    }
}

TEST_F(atlas_test, texture_refs_take_the_atlas_image_or_the_whole_texture)
{
    make_device();
    blank_texture_loader loader(m_d3d_device);
    // A texture that is not square shows up any mix-up of width and height in the pixel sizes
    // below.
    loader.set_size(L"page", 512, 256);
    blank_texture_cache textures(loader);
    m_files[L"a.tai"] = "ok\t\tpage, 0, 2D, 0.000000, 0.500000, 0.000000, 0.250000, 0.125000\n";
    atlas images;
    ASSERT_TRUE(images.load(L"a.tai"));

    // The request OK.tga reaches the entry ok, whose rectangle becomes corner coordinates: 0 +
    // 0.25 = 0.25 and 0.5 + 0.125 = 0.625. In pixels that is 0.25 * 512 = 128 by 0.125 * 256 = 32.
    const texture_ref ok = make_atlas_texture_ref(textures, L"OK.tga", images);
    EXPECT_EQ(ok.m_texture, textures.get(L"page", 0));
    EXPECT_EQ(ok.m_uv, (uv_rect{0.0f, 0.5f, 0.25f, 0.625f}));
    EXPECT_EQ(texture_ref_pixel_size(ok.m_texture, ok.m_uv), (pixel_size{128, 32}));

    // A name the atlas does not know goes to the cache unchanged, extension included.
    const texture_ref other = make_atlas_texture_ref(textures, L"other.tga", images);
    EXPECT_EQ(other.m_texture, textures.get(L"other.tga", 0));
    EXPECT_EQ(other.m_uv, (uv_rect{0.0f, 0.0f, 1.0f, 1.0f}));
    const texture_ref whole = make_texture_ref(textures, L"page");
    EXPECT_EQ(whole.m_texture, ok.m_texture);
    EXPECT_EQ(whole.m_uv, uv_rect{});

    // Swapped corners, as for a mirrored image, give the same positive size. Huge spans stop at
    // the largest int and NaN gives 0, because converting such floats to int directly is undefined
    // in C++.
    const struct {
        uv_rect m_uv;
        pixel_size m_size;
    } sizes[] = {
        {{0.25f, 0.5f, 0.5f, 0.75f}, {128, 64}},
        {{0.5f, 0.75f, 0.25f, 0.5f}, {128, 64}},
        {{0.0f, 0.0f, 1e30f, -1e30f}, {2147483647, 2147483647}},
        {{0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f}, {0, 0}},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(texture_ref_pixel_size(ok.m_texture, s.m_uv), s.m_size) << s.m_uv.m_u1;

    // A lost device leaves the entry without a texture.
    texture_entry lost{{0, L"page"}, nullptr};
    EXPECT_EQ(texture_ref_pixel_size(&lost, ok.m_uv), pixel_size{});
    EXPECT_EQ(texture_ref_pixel_size(nullptr, ok.m_uv), pixel_size{});
}

}  // namespace
}  // namespace vask
