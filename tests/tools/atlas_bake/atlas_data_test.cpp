// Checks the fonts and atlases the build made with tools/atlas_bake: every atlas the
// game opens parses and holds every image the game looks up, inside its page; every
// font loads on its atlas with a real glyph for each character players may type, and
// the committed font files are the ones the tool makes.

#include "engine/core/open_stream.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/device_resource_caches.h"
#include "engine/render/font_desc.h"
#include "engine/render/texture_atlas.h"
#include "engine/render/texture_loader.h"
#include "platform/d3d9/types.h"
#include "tests/engine/render/null_device_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

using namespace vask;

// Reads in binary so that line endings arrive untouched. A file that cannot be opened gives an
// empty string and no error, so a caller that needs the file must check for that itself.
std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Puts each name into the list twice, plain and then with the suffix: L"OK" with L"Pressed" gives
// L"OK" and L"OKPressed". An image drawn in two states therefore cannot be listed with one of them
// forgotten.
std::vector<std::wstring> with_pressed(std::initializer_list<const wchar_t*> names, const wchar_t* suffix)
{
    std::vector<std::wstring> out;
    for (const wchar_t* n : names) {
        out.emplace_back(n);
        out.push_back(std::wstring(n) + suffix);
    }
    return out;
}

std::vector<std::wstring> menu_names()
{
    // Twenty buttons give 40 names here; the eleven single images below and two names for each of
    // 80 levels bring the list to 211.
    std::vector<std::wstring> out =
        with_pressed({L"mmStart", L"mmScores", L"mmQuit", L"mmOptions", L"mmCredits", L"mmAwards", L"profSelect",
                      L"profAdd", L"profDelete", L"profCancel", L"minusArrow", L"plusArrow", L"back", L"next", L"ok",
                      L"yes", L"no", L"difficultyNormal", L"difficultyHard", L"difficultyInsane"},
                     L"Pressed");
    for (const wchar_t* n : {L"levSelectionBackground", L"mmBackground", L"profBackground", L"scores_background",
                             L"optionspopup", L"welcomePopup", L"enterField", L"mmCreditsBackground", L"achBackground",
                             L"tick", L"slider"})
        out.emplace_back(n);
    for (int n = 1; n <= 80; ++n) {
        // The count given to swprintf is in wide characters, not bytes. The longest name, such as
        // L"levSelection_lev07", takes 18 of them and the terminator, well within 40.
        wchar_t name[40];
        std::swprintf(name, 40, L"levSelection_lev%02d", n);
        out.emplace_back(name);
        // Level buttons mark their second state with L"_pressed", unlike the L"Pressed" of the
        // buttons above. The lookup goes by exact name, so the two spellings must not be mixed.
        out.push_back(std::wstring(name) + L"_pressed");
    }
    return out;
}

std::vector<std::wstring> ingame_names()
{
    std::vector<std::wstring> out = with_pressed({L"OK", L"YES", L"NO"}, L"Pressed");
    for (const wchar_t* n : {L"heart", L"cgui/black", L"level_icon", L"WelcomePopup", L"achBackground", L"loadingDot"})
        out.emplace_back(n);
    return out;
}

// Builds 415 codes from three closed ranges: 95 from 0x20, 224 from 0xA0 and 96 from 0x400. The
// gap from 0x7F to 0x9F holds control codes, which have no image to draw.
std::vector<std::uint16_t> typed_characters()
{
    std::vector<std::uint16_t> out;
    for (std::uint16_t c = 0x20; c <= 0x7E; ++c)
        out.push_back(c);
    for (std::uint16_t c = 0xA0; c <= 0x17F; ++c)
        out.push_back(c);
    for (std::uint16_t c = 0x400; c <= 0x45F; ++c)
        out.push_back(c);
    return out;
}

// Sets up the file system, the stream openers and the texture cache before each test, in that
// order, because the textures are read through the first two. TearDown undoes the steps backwards.
class atlas_data_test : public vask::testing::null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        ASSERT_TRUE(vfs::init("atlas_bake_tests"));
        ASSERT_TRUE(vfs::mount(QUILLENT_DATA_DIR, "/data"));
        ASSERT_TRUE(vfs::mount(QUILLENT_CONFIG_DIR, "/config"));
        // The openers are shared by the whole process, so those left by another test are dropped
        // before the virtual file system adds its own.
        clear_stream_openers();
        vfs::register_opener();
        dx9_device& device = make_device();
        m_loader = std::make_unique<texture_loader>(device, L"data/texture/", L".tga:.png:.dds");
        m_textures = std::make_unique<texture_cache<d3d9::texture>>(device, *m_loader);
    }
    void TearDown() override
    {
        // The cache was built on a reference to the loader, so it goes first. Both were made with
        // the fixture's device and must be gone before the base class tears down.
        m_textures.reset();
        m_loader.reset();
        clear_stream_openers();
        vfs::deinit();
        null_device_fixture::TearDown();
    }

    // Every entry inside its page, on a page that loads, and the page not the error texture.
    void expect_entries_on_their_pages(const atlas& a)
    {
        // Asking for a name without a file gives the texture that the cache uses for failed loads.
        // Each page is compared with it, since a non-null object alone would not prove that the
        // page was found.
        d3d9::texture* error = m_textures->get(L"no/such/texture", 0)->m_object;
        for (const atlas_entry& e : a.entries()) {
            SCOPED_TRACE(std::string(e.m_name.begin(), e.m_name.end()));
            EXPECT_GE(e.m_x, 0.0f);
            EXPECT_GE(e.m_y, 0.0f);
            EXPECT_GT(e.m_width, 0.0f);
            EXPECT_GT(e.m_height, 0.0f);
            // Positions and sizes are fractions of the page, and touching the far edge is allowed:
            // x 0.75 with width 0.25 ends at exactly 1 and passes, while width 0.5 would end at
            // 1.25 and fail.
            EXPECT_LE(e.m_x + e.m_width, 1.0f);
            EXPECT_LE(e.m_y + e.m_height, 1.0f);
            const auto* page = m_textures->get(e.m_texture, 0);
            // A failed ASSERT leaves this helper but not the test that called it, so the remaining
            // entries are skipped and the caller goes on.
            ASSERT_TRUE(page->m_object);
            EXPECT_NE(page->m_object, error);
        }
    }

    std::unique_ptr<texture_loader> m_loader;
    std::unique_ptr<texture_cache<d3d9::texture>> m_textures;
};

TEST_F(atlas_data_test, the_gui_atlases_hold_every_image_the_game_looks_up_inside_their_pages)
{
    const struct {
        const wchar_t* file;
        std::vector<std::wstring> names;
    } cases[] = {{L"data/atlas/menu_gui.tai", menu_names()}, {L"data/atlas/cgui_ingame.tai", ingame_names()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file, c.file + std::wcslen(c.file)));
        atlas a;
        // Without a loaded atlas the lookups mean nothing, so this stops the test. The lookups
        // themselves use EXPECT, and one run then lists every missing name.
        ASSERT_TRUE(a.load(c.file));
        for (const std::wstring& name : c.names)
            EXPECT_TRUE(a.find(name)) << std::string(name.begin(), name.end());
        expect_entries_on_their_pages(a);
    }
}

TEST_F(atlas_data_test, every_font_loads_on_its_atlas_with_a_real_glyph_for_each_typed_character)
{
    // The in-game font is held to these 95 codes, while the other two fonts must cover the full
    // typed set.
    std::vector<std::uint16_t> ascii;
    for (std::uint16_t c = 0x20; c <= 0x7E; ++c)
        ascii.push_back(c);
    const struct {
        const wchar_t* font;
        const wchar_t* atlas_file;
        std::vector<std::uint16_t> characters;
    } cases[] = {{L"config/font/quadrelle2.sp", L"data/atlas/quadrelle2.tai", typed_characters()},
                 {L"config/font/centurygothic.sp", L"data/atlas/centurygothic.tai", typed_characters()},
                 {L"config/font/ingame_font_desc.sp", L"data/atlas/cgui_ingame.tai", ascii}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.font, c.font + std::wcslen(c.font)));
        atlas a;
        ASSERT_TRUE(a.load(c.atlas_file));
        expect_entries_on_their_pages(a);
        const auto f = load_font_desc(c.font, *m_textures, &a);
        EXPECT_EQ(f->creation_width(), 1024);
        EXPECT_EQ(f->creation_height(), 768);
        EXPECT_GT(f->line_height(), 10);
        for (std::uint16_t code : c.characters) {
            // The code is traced as a number, so a missing 'A' shows up as 65.
            SCOPED_TRACE(code);
            const auto it = f->glyphs().find(code);
            // Searches the glyph map itself, so a character counts as present only with an entry
            // of its own. The ASSERT also guards the dereference of the iterator below.
            ASSERT_NE(it, f->glyphs().end());
            const font_glyph& g = it->second;
            ASSERT_TRUE(g.m_texture && g.m_texture->m_object);
            // The rectangle from 0 to 1 covers a whole page. A glyph with it would draw the entire
            // atlas instead of its own cut-out.
            EXPECT_NE(g.m_uv, (uv_rect{0, 0, 1, 1}));
            EXPECT_GE(g.m_width, 1);
            EXPECT_GT(g.m_advance, 0);
            // With a line height of 30 the advance must stay below 60, and the glyph's lower edge
            // may reach 45 at most.
            EXPECT_LT(g.m_advance, 2 * f->line_height());
            // The glyph sits in the line: from the top of the line to a little below it.
            EXPECT_GE(g.m_y_offset, 0);
            EXPECT_LE(g.m_y_offset + g.m_height, f->line_height() + f->line_height() / 2);
        }
        // Letters are their images' size; the question mark stands for what is missing.
        EXPECT_GT(f->glyph('W').m_width, f->glyph('i').m_width);
        EXPECT_EQ(f->default_glyph().m_uv, f->glyph('?').m_uv);
    }
}

TEST_F(atlas_data_test, the_committed_font_files_are_the_ones_the_tool_makes)
{
    for (const char* name : {"quadrelle2.sp", "centurygothic.sp", "ingame_font_desc.sp"}) {
        SCOPED_TRACE(name);
        // A missing file reads as empty. Without the check below, a baked file and a committed
        // file that are both missing would compare equal and pass.
        const std::string made = file_text(std::string(QUILLENT_BAKED_FONT_DIR "/") + name);
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(file_text(std::string(QUILLENT_CONFIG_DIR "/font/") + name), made)
            << "copy the files of " QUILLENT_BAKED_FONT_DIR " into config/font";
    }
}

}  // namespace
