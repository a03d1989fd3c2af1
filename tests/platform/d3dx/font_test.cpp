/*
 * Exercises font creation, measuring and drawing against a null device that records draw calls
 * instead of showing pixels. The fixture creates one font through the public call and opens the
 * matching face directly, so expected extents are summed from the face's own advances and no pixel
 * widths are hard-coded. Measuring tests go through measure and width; drawing tests call
 * draw_text between begin_scene and end_scene and then read control().m_draws. Two tests change
 * state that outlives their font, an environment variable and the backend's list of texture
 * formats, and put it back before they end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/d3d9/null_backend.h"
#include "platform/d3dx/detail/font_face.h"
#include "platform/d3dx/font.h"
#include "tests/platform/d3dx/null_device_fixture.h"

namespace {

using namespace d3dx;

// A negative height asks for an em of that many pixels, while a positive one asks for a cell of
// that height. The one mip level suits text drawn texel for pixel.
font_desc_w bold_desc(const wchar_t* face, std::int32_t height)
{
    font_desc_w d;
    d.m_height = height;
    d.m_weight = k_fw_bold;
    d.m_mip_levels = 1;
    d.m_char_set = k_default_charset;
    d.m_quality = k_antialiased_quality;
    // The copy stops one short of the array, so the last element stays as the descriptor
    // initialised it.
    std::wcsncpy(d.m_face_name, face, k_lf_facesize - 1);
    return d;
}

// The format most tests draw with. DT_SINGLELINE is the required part: the refusal test shows that
// 0 or DT_EXPANDTABS alone gives a height of 0.
constexpr std::uint32_t k_line = k_dt_singleline | k_dt_expandtabs;

class font_test : public d3dx_test::null_device_fixture {
protected:
    // The base runs first because the font is created on its m_device.
    void SetUp() override
    {
        null_device_fixture::SetUp();
        ASSERT_EQ(create_font_indirect(m_device, bold_desc(L"Arial", -16), &m_font), d3d9::k_ok);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when the font is still null. A count of 0 shows
        // that the test left no reference behind.
        if (m_font) {
            EXPECT_EQ(m_font->release(), 0u);
        }
        null_device_fixture::TearDown();
    }

    // The extent DT_CALCRECT gives from (10, 20).
    d3d9::rect measure(const std::wstring& text, std::uint32_t format = k_line)
    {
        // The rectangle starts empty at a corner away from the origin, so a result that holds a
        // size where a coordinate belongs is caught.
        d3d9::rect r{10, 20, 10, 20};
        // The length is passed explicitly, so a NUL inside the text is measured and does not end
        // it. The line height is expected even for empty text.
        EXPECT_EQ(m_font->draw_text(text.c_str(), static_cast<std::int32_t>(text.size()), &r, format | k_dt_calcrect, 0),
                  line_height());
        return r;
    }
    std::int32_t width(const std::wstring& text) { return measure(text).m_right - 10; }
    std::int32_t line_height() const { return m_face->line_height(); }

    // The same face the font opens, to check its measures against.
    std::unique_ptr<font_face> m_face = font_face::open(L"Arial", -16, k_fw_bold, false);
    // Owned by the fixture, from SetUp to the release in TearDown.
    font* m_font = nullptr;
};

TEST_F(font_test, the_named_face_is_found_and_measures_one_line)
{
    // This has to hold before line_height is called, as that goes through m_face.
    ASSERT_NE(m_face, nullptr);
    font_desc_w desc;
    ASSERT_EQ(m_font->get_desc(desc), d3d9::k_ok);
    EXPECT_EQ(desc.m_height, -16);
    EXPECT_EQ(desc.m_weight, k_fw_bold);
    EXPECT_EQ(std::wstring(desc.m_face_name), L"Arial");
    // A 16-pixel em: the cell is taller, ascent plus descent.
    EXPECT_GT(line_height(), 16);
    EXPECT_LT(line_height(), 24);

    const d3d9::rect r = measure(L"Hello");
    EXPECT_EQ(r.m_left, 10);
    EXPECT_EQ(r.m_top, 20);
    EXPECT_EQ(r.m_bottom, 20 + line_height());
    // The right edge must be the plain sum of the advances, which leaves no room for kerning
    // between the letters.
    std::int32_t advances = 0;
    for (wchar_t c : std::wstring(L"Hello"))
        advances += m_face->render(c).m_advance;
    EXPECT_EQ(r.m_right, 10 + advances);
    EXPECT_EQ(width(L""), 0);
}

TEST_F(font_test, tabs_surrogates_and_control_characters_measure_as_the_drawn_line)
{
    const std::int32_t tab = width(L"\t");
    // The first row below depends on this. "a\t" ends at the first stop only while the letter is
    // narrower than one tab; a wider one would push it to the second.
    ASSERT_GT(tab, width(L"a"));
    struct row {
        std::wstring text;
        std::int32_t expected;
    };
    // Lone surrogates measure as U+FFFD, one for each stray unit. The last row gives its length,
    // since a string built from the literal alone would stop at the NUL and lose the "b".
    const row rows[] = {
        {L"a\t", tab},                       // to the next stop, not a tab further
        {L"\t\t", 2 * tab},
        {L"\tb", tab + width(L"b")},
        {L"\xD800", width(L"\xFFFD")},       // a lone high surrogate
        {L"x\xDC00y", width(L"x\xFFFD" L"y")},  // a lone low surrogate
        {L"\xD800\xD800", 2 * width(L"\xFFFD")},
        {std::wstring(L"a\0b", 3), width(L"a") + m_face->render(0).m_advance + width(L"b")},
    };
    for (const row& r : rows)
        EXPECT_EQ(width(r.text), r.expected) << r.text.size() << " units";
    // Without DT_EXPANDTABS a tab is a character like any other.
    const d3d9::rect plain = measure(L"\t", k_dt_singleline);
    EXPECT_EQ(plain.m_right - 10, m_face->render(U'\t').m_advance);
    // A count of -1 ends at the NUL.
    d3d9::rect r{0, 0, 0, 0};
    // With the left edge at 0, m_right is the width itself.
    m_font->draw_text(L"ab\0cd", -1, &r, k_line | k_dt_calcrect, 0);
    EXPECT_EQ(r.m_right, width(L"ab"));
}

TEST_F(font_test, a_character_the_face_lacks_is_logged_once_with_its_code_point)
{
    // Set before the first measurement, because measuring is what meets the missing glyph and
    // writes the message.
    setenv("QUILLENT_DEBUG_OUTPUT", "1", 1);
    ::testing::internal::CaptureStderr();
    // U+10FFFD (a private-use code point no face here has) as a surrogate pair, twice.
    const std::int32_t pair = width(L"\xDBFF\xDFFD");
    // The second call is made only for its output: a repeated message would break the exact
    // comparison below. The pair follows from 0x10FFFD - 0x10000 = 0xFFFFD, whose upper ten bits
    // 0x3FF give 0xDBFF and lower ten 0x3FD give 0xDFFD.
    width(L"\xDBFF\xDFFD");
    const std::string out = ::testing::internal::GetCapturedStderr();
    unsetenv("QUILLENT_DEBUG_OUTPUT");
    EXPECT_EQ(out, "D3DX: font '" + m_face->family() + "' has no glyph for U+10FFFD; its box is drawn\n");
    // The pair counts as one character with one advance, not two.
    EXPECT_EQ(pair, m_face->render(0x10FFFD).m_advance);
    EXPECT_TRUE(m_face->render(0x10FFFD).m_missing);
}

TEST_F(font_test, a_line_is_one_draw_of_its_inked_glyphs_clipped_to_the_area)
{
    ASSERT_EQ(m_device->begin_scene(), d3d9::k_ok);
    struct row {
        const wchar_t* text;
        d3d9::rect area;
        std::uint32_t triangles;  // no draw at all for 0
    };
    const std::int32_t h = line_height();
    // Each visible glyph is a quad of two triangles, so "a", "b" and "c" give 6. An area as wide
    // as "a" leaves one quad, and an empty area leaves none.
    const row rows[] = {
        {L"ab c", {0, 0, 200, h}, 6},  // the space has no ink
        {L"ab c", {0, 0, width(L"a"), h}, 2},
        {L"ab c", {0, 0, 0, h}, 0},
        {L"ab c", {0, h, 200, h}, 0},   // no height
        {L"", {0, 0, 200, h}, 0},
    };
    for (const row& r : rows) {
        // Records pile up on the device, so those of the previous row have to go before counting.
        control().m_draws.clear();
        d3d9::rect area = r.area;
        // The line height comes back even when clipping leaves nothing to draw.
        EXPECT_EQ(m_font->draw_text(r.text, -1, &area, k_line, 0xFFFFFFFF), h) << r.text;
        if (r.triangles == 0) {
            EXPECT_TRUE(control().m_draws.empty()) << r.text;
            continue;
        }
        ASSERT_EQ(control().m_draws.size(), 1u) << r.text;
        const d3d9::null::draw_record& d = control().m_draws[0];
        EXPECT_TRUE(d.m_user_memory);
        EXPECT_EQ(d.m_fvf, k_font_fvf);
        EXPECT_EQ(d.m_primitive_count, r.triangles) << r.text;
    }
    m_device->end_scene();
}

TEST_F(font_test, drawing_puts_back_the_states_it_changed)
{
    using d3d9::render_state;
    // These values are unlike what blended, unfiltered text needs, so a state left behind by the
    // font shows up below.
    m_device->set_render_state(render_state::k_alpha_blend_enable, 0);
    m_device->set_render_state(render_state::k_src_blend, static_cast<std::uint32_t>(d3d9::blend::k_one));
    m_device->set_render_state(render_state::k_z_enable, 1);
    m_device->set_sampler_state(0, d3d9::sampler_state::k_mag_filter,
                                static_cast<std::uint32_t>(d3d9::texture_filter::k_linear));
    m_device->set_fvf(d3d9::k_fvf_xyz);
    ASSERT_EQ(m_device->begin_scene(), d3d9::k_ok);
    d3d9::rect area{0, 0, 100, 30};
    // Text must really have been drawn, or the checks that follow would prove nothing.
    ASSERT_GT(m_font->draw_text(L"ok", -1, &area, k_line, 0xFF00FF00), 0);
    m_device->end_scene();

    std::uint32_t v = 0;
    m_device->get_render_state(render_state::k_alpha_blend_enable, v);
    EXPECT_EQ(v, 0u);
    m_device->get_render_state(render_state::k_src_blend, v);
    EXPECT_EQ(v, static_cast<std::uint32_t>(d3d9::blend::k_one));
    m_device->get_render_state(render_state::k_z_enable, v);
    EXPECT_EQ(v, 1u);
    m_device->get_sampler_state(0, d3d9::sampler_state::k_mag_filter, v);
    EXPECT_EQ(v, static_cast<std::uint32_t>(d3d9::texture_filter::k_linear));
    m_device->get_fvf(v);
    EXPECT_EQ(v, d3d9::k_fvf_xyz);
    // No texture was bound before the draw, so stage 0 must be empty again.
    d3d9::base_texture* t = nullptr;
    m_device->get_texture(0, &t);
    EXPECT_EQ(t, nullptr);
}

TEST_F(font_test, the_glyph_texture_goes_with_the_loss_and_comes_back_with_the_reset)
{
    ASSERT_EQ(m_device->begin_scene(), d3d9::k_ok);
    d3d9::rect area{0, 0, 100, 30};
    ASSERT_GT(m_font->draw_text(L"ok", -1, &area, k_line, 0xFFFFFFFF), 0);

    // The order matters: on_lost_device gives up the texture, then the device is reset, and
    // on_reset_device makes the font drawable again. In between, draw_text returns 0 and records
    // no draw.
    ASSERT_EQ(m_font->on_lost_device(), d3d9::k_ok);
    control().m_draws.clear();
    EXPECT_EQ(m_font->draw_text(L"ok", -1, &area, k_line, 0xFFFFFFFF), 0);
    EXPECT_TRUE(control().m_draws.empty());
    EXPECT_EQ(measure(L"ok").m_right, 10 + width(L"ok")) << "measuring needs no texture";
    m_device->end_scene();

    // Nothing of the font holds the device back from a Reset.
    d3d9::present_parameters p;
    p.m_windowed = true;
    p.m_swap_effect = d3d9::swap_effect::k_discard;
    ASSERT_EQ(m_device->reset(p), d3d9::k_ok);
    ASSERT_EQ(m_font->on_reset_device(), d3d9::k_ok);
    ASSERT_EQ(m_device->begin_scene(), d3d9::k_ok);
    EXPECT_GT(m_font->draw_text(L"ok", -1, &area, k_line, 0xFFFFFFFF), 0);
    // The list was emptied after the loss and stayed empty, so this one draw is the one after the
    // reset.
    EXPECT_EQ(control().m_draws.size(), 1u);
    m_device->end_scene();
}

TEST_F(font_test, more_glyphs_than_the_texture_holds_draw_in_turns)
{
    // Every glyph of a huge font fills a good part of the texture: the line is drawn
    // in several draws and all its inked glyphs are drawn.
    font* big = nullptr;
    ASSERT_EQ(create_font_indirect(m_device, bold_desc(L"Arial", -400), &big), d3d9::k_ok);
    ASSERT_EQ(m_device->begin_scene(), d3d9::k_ok);
    // Wide enough that no glyph is clipped: 62 characters at about one 400-pixel em each come to
    // some 24,800 pixels.
    d3d9::rect area{0, 0, 100000, 1000};
    const std::wstring text = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    EXPECT_GT(big->draw_text(text.c_str(), -1, &area, k_line, 0xFFFFFFFF), 0);
    m_device->end_scene();
    std::uint32_t triangles = 0;
    for (const d3d9::null::draw_record& d : control().m_draws)
        triangles += d.m_primitive_count;
    EXPECT_GT(control().m_draws.size(), 1u);
    // Two triangles for each of the 62 characters make 124. A glyph dropped or repeated when the
    // texture is refilled would change the sum.
    EXPECT_EQ(triangles, 2 * text.size());
    big->release();
}

TEST_F(font_test, refused_creations_and_formats)
{
    // A non-null value that is never dereferenced, so finding null afterwards proves that the
    // failed call wrote to it.
    font* f = reinterpret_cast<font*>(&m_device);
    EXPECT_EQ(create_font_indirect(nullptr, bold_desc(L"Arial", -16), &f), d3d9::k_err_invalid_call);
    EXPECT_EQ(f, nullptr);
    // Zero and one step past the limit on either side are refused.
    for (std::int32_t height : {0, k_max_font_height + 1, -k_max_font_height - 1})
        EXPECT_EQ(create_font_indirect(m_device, bold_desc(L"Arial", height), &f), d3d9::k_err_invalid_call) << height;
    // A device that cannot make the glyph texture.
    d3d9::null::current().m_texture_formats.erase(d3d9::format::k_a8r8g8b8);
    EXPECT_TRUE(d3d9::failed(create_font_indirect(m_device, bold_desc(L"Arial", -16), &f)));
    EXPECT_EQ(f, nullptr);
    // The format list belongs to the backend, not to this font, so it is restored before anything
    // else relies on it.
    d3d9::null::restore_default();

    // Multi-line text and the other DrawText bits are not offered.
    d3d9::rect r{0, 0, 100, 100};
    // DT_CALCRECT is added so that the format alone is the reason for the 0, as measuring needs no
    // scene.
    for (std::uint32_t format : {0u, k_dt_expandtabs, k_line | 0x1u /* DT_CENTER */, k_line | 0x100u /* DT_NOCLIP */})
        EXPECT_EQ(m_font->draw_text(L"a", -1, &r, format | k_dt_calcrect, 0), 0) << format;
    EXPECT_EQ(m_font->draw_text(nullptr, -1, &r, k_line, 0), 0);
    EXPECT_EQ(m_font->draw_text(L"a", -1, nullptr, k_line, 0), 0);
}

TEST(font_face_test, unknown_names_fall_to_a_face_that_opens)
{
    for (const wchar_t* name : {L"", L"No Such Face At All", L"Lucida"}) {
        const auto face = font_face::open(name, -10, k_fw_bold, false);
        ASSERT_NE(face, nullptr) << name;
        EXPECT_FALSE(face->family().empty());
        EXPECT_GT(face->render(U'A').m_advance, 0);
    }
    // A positive height is the cell.
    const auto cell = font_face::open(L"Arial", 20, k_fw_normal, false);
    ASSERT_NE(cell, nullptr);
    // The tolerance of one pixel leaves room for rounding the ascent and descent.
    EXPECT_NEAR(cell->line_height(), 20, 1);
}

}  // namespace
