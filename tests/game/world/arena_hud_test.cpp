/*
 * Checks what the arena draws over the playing field: value texts, floating texts, modifier rows
 * and the counter with its gem. Two tests call the formatting and look functions directly; the
 * others draw through a fixture whose font glyphs carry their character codes, so that the
 * recorded gui commands can be read back as text. No frame loop runs here, so the tests set the
 * clock or the modifiers' times themselves. Drawing twice in one test needs begin_frame in
 * between, or both sets of commands are read together.
 */
#include "game/world/arena_hud.h"

#include "engine/render/font_desc.h"
#include "game/ui/igui_context.h"
#include "game/world/arena.h"
#include "game/world/bonus.h"
#include "game/world/bat.h"
#include "game/world/bonus_modifiers.h"
#include "tests/game/ui/ui_context_fixture.h"
#include "game/world/weapon_modifiers.h"
#include "world_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using world_test::seconds;

TEST(hud_text, formats_one_value_through_the_checked_formatter_within_its_buffer)
{
    EXPECT_EQ(hud_text(L"%.1f s", 3.5, k_hud_text_capacity), L"3.5 s");
    // Exactly halfway between two results, -0.25 rounds to the even digit: -0.2, not -0.3.
    EXPECT_EQ(hud_text(L"%.1f", -0.25, k_hud_text_capacity), L"-0.2");  // the HUD shows time past the end
    EXPECT_EQ(hud_text(L"x%d", 12, k_guard_band_text_capacity), L"x12");
    // The 40 letters overfill the buffer, so the first 15 remain and the number is lost.
    EXPECT_EQ(hud_text(std::wstring(40, L'a') + L"%d", 7, k_guard_band_text_capacity), std::wstring(15, L'a'));
    EXPECT_EQ(hud_text(L"%d", 1, 0), L"");
    // A format of another conversion neither reads through the value nor writes.
    for (const wchar_t* hostile : {L"%s", L"%n%n", L"%d %d %s", L"%S", L"%p%x"}) {
        const std::wstring text = hud_text(hostile, 2.5, k_hud_text_capacity);
        EXPECT_LT(text.size(), k_hud_text_capacity) << vask::narrow(hostile);
        EXPECT_EQ(hud_text(hostile, 2.5, k_hud_text_capacity), text);
    }
}

TEST(floating_text, fades_after_0_96_seconds_and_rises_faster_for_a_score_blob)
{
    // Both heights grow with the square of the age: a blob stands at 1 + age * age, a bonus at 1
    // plus half of that, so 0.9 s gives 1.81 and 1.405. Alpha falls in a straight line from 0.8 at
    // 0.96 s to 0 at 1.2 s, which makes 0.4 at 1.08 s. The row at 3.0 s repeats the one at 1.2 s
    // because the age stops there.
    const struct {
        double m_age;
        float m_alpha;
        float m_blob_height;
        float m_bonus_height;
    } cases[] = {
        {0.0, 0.8f, 1.0f, 1.0f},     {0.5, 0.8f, 1.25f, 1.125f}, {0.9, 0.8f, 1.81f, 1.405f},
        {0.96, 0.8f, 1.9216f, 1.4608f}, {1.08, 0.4f, 2.1664f, 1.5832f}, {1.2, 0.0f, 2.44f, 1.72f},
        {3.0, 0.0f, 2.44f, 1.72f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.m_age);
        for (bool blob : {true, false}) {
            floating_text t{L"+5", seconds(2.0), 3.0f, 4.0f, blob};
            const floating_text_look look = look_of(t, seconds(2.0 + k.m_age));
            EXPECT_NEAR(look.m_colour[3], k.m_alpha, 1e-5f);
            EXPECT_EQ(look.m_colour[0], blob ? 1.0f : 0.8f);
            EXPECT_EQ(look.m_colour[1], 1.0f);
            EXPECT_EQ(look.m_colour[2], blob ? 1.0f : 0.8f);
            EXPECT_NEAR(look.m_point.y, blob ? k.m_blob_height : k.m_bonus_height, 1e-4f);
            EXPECT_EQ(look.m_point.z, 4.0f);
            // The wobble: 0.7 sin(phase + 4 age), the phase from the stamp.
            const double age = std::min(k.m_age, 1.2);
            // 4 pi is two whole turns of the sine, so taking the remainder does not change the
            // wobble. For the stamp of 2 s, 120 leaves about 6.90.
            const double phase = std::fmod(2.0 * 60.0, 4.0 * static_cast<double>(d3dx::k_pi));
            EXPECT_NEAR(look.m_point.x, 3.0 + 0.7 * std::sin(phase + 4.0 * age), 1e-5);
        }
    }
}

// The UI context on the null back-end (800 x 600), a font whose glyphs carry their
// character in the UV rectangle, and an arena of the test configuration.
class arena_hud_test : public vask::testing::ui_context_fixture {
protected:
    // The arena's constructor loads configuration files, so the file server has to stand before
    // it, and gui() needs the context that make_context provides.
    void SetUp() override
    {
        ui_context_fixture::SetUp();
        make_context();
        m_files = std::make_unique<world_test::file_server>();
        m_arena = std::make_unique<arena>(m_services, 0, nullptr, &m_play);
        m_font = std::make_unique<vask::font_desc>(1024, 768, 20);
        // The left UV edge of each glyph is its character code, which texts() casts back. A format
        // that uses other characters needs them added to this string.
        for (wchar_t c : std::wstring(L"0123456789/.-+ sx"))
            m_font->add_glyph(static_cast<std::uint16_t>(c),
                              {&m_page, {static_cast<float>(c), 0.0f, 1.0f, 1.0f}, 8, 16, 0, 0, 10});
        m_layout = vask::make_screen_layout(800, 600);
        vask::igui::begin_frame(gui(), 0);
    }
    void TearDown() override
    {
        m_arena.reset();
        m_files.reset();
        ui_context_fixture::TearDown();
    }

    vask::igui::context& gui() { return m_context->gui(); }

    // The texts drawn, one per run of glyph sprites in one colour (shadows left out).
    std::vector<std::wstring> texts() const
    {
        std::vector<std::wstring> out;
        std::uint32_t colour = 0;
        for (const auto& c : m_context->gui().m_commands) {
            // An item or a black shadow glyph ends the current run. Two texts of one colour are
            // told apart only by such a command between them, and the coloured glyphs of one text
            // must follow each other without a break.
            if (c.m_item || (c.m_colour & 0xFFFFFF) == 0) {
                colour = 0;
                continue;
            }
            if (c.m_colour != colour || out.empty())
                out.emplace_back();
            colour = c.m_colour;
            out.back() += static_cast<wchar_t>(c.m_uv.m_u0);
        }
        return out;
    }
    // Glyph commands carry no item, and dynamic_cast of null gives null, so they drop out. Drawing
    // order is kept.
    template <class Item>
    std::vector<const Item*> items() const
    {
        std::vector<const Item*> out;
        for (const auto& c : m_context->gui().m_commands)
            if (const auto* i = dynamic_cast<const Item*>(c.m_item))
                out.push_back(i);
        return out;
    }
    std::shared_ptr<bonus_carrier_visual> visual(const wchar_t* format)
    {
        auto v = std::make_shared<bonus_carrier_visual>();
        v->m_hud_text = format;
        v->m_attached_skin_model = m_services.skin_model(L"hud/model", 2);
        v->m_attached_material = m_services.material(L"hud.material");
        return v;
    }

    world_test::services m_services;
    std::unique_ptr<world_test::file_server> m_files;
    play_counters m_play;
    std::unique_ptr<arena> m_arena;
    std::unique_ptr<vask::font_desc> m_font;
    texture_entry m_page;
    vask::screen_layout m_layout;
    vask::camera_matrices m_camera;
};

TEST_F(arena_hud_test, the_counter_gem_and_depth_reset_at_the_start_of_a_level)
{
    m_arena->start(seconds(5));
    // The gem's time is the arena's clock less the start of the level: 7.5 - 5 = 2.5 s.
    m_arena->m_now = seconds(7.5);
    m_arena->draw_hud(*m_context, m_layout, *m_font, m_camera);
    EXPECT_EQ(texts(), std::vector<std::wstring>{L"0/0"});
    const auto customs = items<vask::igui::custom_item>();
    ASSERT_EQ(customs.size(), 1u);
    EXPECT_EQ(customs[0]->m_rect, (vask::pixel_rect{37, 68, 28, 28}));
    EXPECT_EQ(customs[0]->m_effect, &m_gui_effect);
    const auto meshes = items<vask::igui::mesh_item>();
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->m_position, (vask::screen_point{50, 93}));
    EXPECT_EQ(meshes[0]->m_model, m_arena->m_gem_mesh);
    EXPECT_EQ(meshes[0]->m_scale, 1.6f);
    EXPECT_FLOAT_EQ(meshes[0]->m_time, 2.5f);

    vask::igui::begin_frame(gui(), 0);
    m_arena->m_blobs_caught = 3;
    m_arena->m_blobs_spawned = 12;
    m_arena->draw_hud(*m_context, m_layout, *m_font, m_camera);
    EXPECT_EQ(texts(), std::vector<std::wstring>{L"3/12"});
}

TEST_F(arena_hud_test, modifier_rows_stack_downward_before_the_rest_of_the_hud)
{
    // Started at 1 s and updated at 3.25 s, the modifier is 2.25 s old. That age is the model's
    // time, while the text counts down from 10 s: 7.75 is shown as 7.8.
    auto crazy = std::make_shared<crazy_balls_modifier>(m_arena.get(), visual(L"%.1f s"));
    crazy->start(seconds(1));
    crazy->update(m_camera, seconds(3.25));
    m_arena->m_modifiers.push_back(crazy);
    // The band modifier is neither started nor updated; its x2 comes from the arena's own count.
    m_arena->guard_band_change(2);
    auto band = std::make_shared<guard_band_modifier>(m_arena.get(), visual(L"x%d"));
    m_arena->m_modifiers.push_back(band);
    m_arena->draw_hud(*m_context, m_layout, *m_font, m_camera);

    EXPECT_EQ(texts(), (std::vector<std::wstring>{L"7.8 s", L"x2", L"0/0"}));
    const auto customs = items<vask::igui::custom_item>();
    ASSERT_EQ(customs.size(), 3u);
    // The second row lies 94 pixels below the first, for the boxes (46, 140) as for the models
    // (93, 187).
    EXPECT_EQ(customs[0]->m_rect, (vask::pixel_rect{690, 46, 89, 93}));
    EXPECT_EQ(customs[1]->m_rect, (vask::pixel_rect{690, 140, 89, 93}));
    const auto meshes = items<vask::igui::mesh_item>();
    ASSERT_EQ(meshes.size(), 3u);
    EXPECT_EQ(meshes[0]->m_position, (vask::screen_point{735, 93}));
    EXPECT_EQ(meshes[1]->m_position, (vask::screen_point{735, 187}));
    EXPECT_EQ(world_test::entry_name(meshes[0]->m_model), L"hud/model");
    EXPECT_FLOAT_EQ(meshes[0]->m_time, 2.25f);
    EXPECT_EQ(m_services.material_name(meshes[0]->m_material), L"hud.material");
    // The row texts in the cream of the HUD, centred under their models.
    for (const auto& c : gui().m_commands) {
        // Among the expected texts only the first row has a 7. The loop alone would pass if no
        // such glyph were drawn; the comparison of texts above rules that out.
        if (!c.m_item && static_cast<wchar_t>(c.m_uv.m_u0) == L'7' && (c.m_colour & 0xFFFFFF) != 0) {
            EXPECT_EQ(c.m_colour, 0xFFFFF0C0u);
        }
    }
}

TEST_F(arena_hud_test, each_hud_row_shows_its_value_in_its_format)
{
    m_arena->m_bat = std::make_shared<bat>(m_services, bat_model{}, d3dx::vector3{-5, 0, -4}, d3dx::vector3{5, 0, -4});
    const auto fmt = visual(L"%.1f s");
    std::shared_ptr<modifier> freeze = std::make_shared<bat_freeze_modifier>(m_arena->m_bat, m_services, fmt);
    std::shared_ptr<modifier> magnet = std::make_shared<magnet_modifier>(m_services, m_arena->m_bat, fmt);
    std::shared_ptr<modifier> blobs =
        std::make_shared<score_magnet_modifier>(m_services, m_arena->m_bat, fmt, m_arena.get());
    std::shared_ptr<modifier> laser = std::make_shared<weapon_modifier>(
        m_services, m_arena->m_bat, m_arena.get(), visual(L"%d"), 0, 1, m_arena->m_projectile_kinds[2]);
    std::shared_ptr<modifier> lightning =
        std::make_shared<lightning_modifier>(lightning_strike{}, m_arena.get(), m_services);
    // Each is updated 1.5 s after its start, so 0.5, 14.5 and 13.5 s left mean lifetimes of 2, 16
    // and 15 s. The laser shows a whole number instead of seconds.
    const struct {
        std::shared_ptr<modifier> m_modifier;
        const wchar_t* m_text;  // none: no row
    } cases[] = {{freeze, L"0.5 s"}, {magnet, L"14.5 s"}, {blobs, L"13.5 s"}, {laser, L"1"}, {lightning, nullptr}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.m_text ? vask::narrow(k.m_text) : "none");
        vask::igui::begin_frame(gui(), 0);
        k.m_modifier->start(seconds(1));
        k.m_modifier->update(m_camera, seconds(2.5));
        // Fresh rows for each case, so m_row ends as the number of rows this one modifier took.
        modifier_hud_rows rows;
        rows.m_layout = &m_layout;
        rows.m_gui = &gui();
        rows.m_font = m_font.get();
        k.m_modifier->draw_hud(gui(), rows);
        EXPECT_EQ(rows.m_row, k.m_text ? 1 : 0);
        EXPECT_EQ(texts(), k.m_text ? std::vector<std::wstring>{k.m_text} : std::vector<std::wstring>{});
    }
}

TEST_F(arena_hud_test, floating_texts_are_drawn_where_they_stand_in_front_of_the_camera)
{
    // The eye stands at (0, 10, -10) and looks at the origin. For the point at z = -40 the
    // perspective division would mirror it back into view, so its text has to be left out.
    const d3dx::matrix view = d3dx::matrix_look_at_lh({0.0f, 10.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    m_camera.set(d3dx::matrix_perspective_fov_lh(0.8f, 4.0f / 3.0f, 1.0f, 100.0f), *d3dx::matrix_inverse(view), view);
    m_arena->m_now = seconds(1);
    m_arena->m_floating_texts.push_back({L"+50", seconds(1), 0.0f, 0.0f, true});
    m_arena->m_floating_texts.push_back({L"-", seconds(1), 0.0f, -40.0f, false});  // behind the eye
    m_arena->draw_hud(*m_context, m_layout, *m_font, m_camera);
    EXPECT_EQ(texts(), (std::vector<std::wstring>{L"+50", L"0/0"}));
    // Centred on the projected point with its alpha of 0.8.
    const d3dx::matrix& vp = m_camera.m_view_projection;
    // The wobble moves the text even at age 0: the stamp of 1 s gives a phase of about 9.73 and an
    // x of about -0.21, not the stored 0.
    const floating_text_look look = look_of(m_arena->m_floating_texts.front(), seconds(1));
    const d3dx::vector3 s = d3dx::vec3_transform_coord(look.m_point, vp);
    // The point is cut to whole pixels of a 1024 x 768 screen, then scaled to 800 x 600 and cut
    // again. Scaling in one step could land a pixel away.
    const int x = static_cast<int>((s.x + 1.0f) * 512.0f) * 800 / 1024;
    const int y = static_cast<int>((1.0f - s.y) * 384.0f) * 600 / 768;
    const vask::igui::draw_command* first = nullptr;
    for (const auto& c : gui().m_commands)
        if (!c.m_item && (c.m_colour & 0xFFFFFF) != 0) {
            first = &c;
            break;
        }
    ASSERT_NE(first, nullptr);
    // In whole numbers 10 * 800 / 1024 is 7, so the width is 3 * 7 + 10 = 31 and the text starts
    // 15 pixels left of the point. The height of 20 becomes 15, and its half 7.
    const int width = 3 * (10 * 800 / 1024) + 10;  // the scaled text and 10
    EXPECT_EQ(first->m_dest.m_x, x - width / 2);
    EXPECT_EQ(first->m_dest.m_y, y - 20 * 600 / 768 / 2);
    // 0.8 * 255 = 204.
    EXPECT_EQ(first->m_colour >> 24, 204u);
}

}  // namespace
