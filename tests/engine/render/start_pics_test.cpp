/*
 * Checks the start-up picture sequence from configuration text to draw calls: the text becomes a
 * list of stages, updates with simulated times walk through the list, and a null device records
 * clears and draws for comparison. The fixture's make builds window, device, effect, texture cache
 * and sequence, and has to run before a test touches m_pics. The usual order after that is
 * read_config, start, updates with rising times, then draw. No test waits for a real clock, so
 * levels and stage numbers can be checked at chosen moments.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/props_parser.h"
#include "engine/render/d3d_helpers.h"
#include "engine/render/packed_colour.h"
#include "engine/render/start_pics.h"
#include "gui_fixture.h"
#include "log_capture.h"
#include "null_device_fixture.h"

namespace vask {
namespace {

using testing::blank_texture_cache;
using testing::blank_texture_loader;
using testing::gui_effect;
using testing::log_capture;

// A parse error fails the calling test but does not stop it; the caller still gets whatever was
// read into root.
props::composite parse_sp(const std::string& text)
{
    props::composite root;
    std::wstring errors;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_TRUE(props::append_from_range(bytes, bytes + text.size(), root, errors, L"start_pics.sp"));
    return root;
}

// One second is 2^32 units, so 0.25 becomes 1073741824. Quarter seconds convert without rounding,
// which lets the tests name exact moments.
time_stamp at(double seconds) { return static_cast<time_stamp>(seconds * 4294967296.0); }

class start_pics_test : public testing::null_device_fixture {
protected:
    // The client size is set before the device is made, and the scene is opened last because draw
    // is called inside it. A failing ASSERT_EQ here only leaves this helper; the test body goes
    // on.
    void make(std::uint32_t width = 800, std::uint32_t height = 600)
    {
        m_window->set_client_size(static_cast<int>(width), static_cast<int>(height));
        make_device();
        m_effect = std::make_unique<gui_effect>(m_d3d_device);
        m_loader = std::make_unique<blank_texture_loader>(m_d3d_device);
        m_textures = std::make_unique<blank_texture_cache>(*m_loader);
        m_pics = std::make_unique<start_pics>(*m_device, m_effect->entry());
        ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    }

    // The sequence goes first, since it was built on the effect's entry and took its textures from
    // the cache. The base teardown has to come after these users of the device.
    void TearDown() override
    {
        m_pics.reset();
        m_textures.reset();
        m_effect.reset();
        null_device_fixture::TearDown();
    }

    std::unique_ptr<gui_effect> m_effect;
    std::unique_ptr<blank_texture_loader> m_loader;
    std::unique_ptr<blank_texture_cache> m_textures;
    std::unique_ptr<start_pics> m_pics;
};

TEST_F(start_pics_test, stages_come_from_composite_members_in_key_order_with_defaults)
{
    make();
    log_capture debug("debug");
    // The text names b before a, yet a must become stage 0. _template is a composite too but is
    // left out, and not_a_stage holds a plain number, so four members give two stages.
    m_pics->read_config(parse_sp("b { show_len 2.5 type 3 texture \"logo_b\" background_color 0x80FF0000\n"
                                 "    fade_color (0.0, 0.5, 1.0, 1.0) position (112, 84) size (800, 600) }\n"
                                 "a { }\n"
                                 "_template { show_len 9.0 }\n"
                                 "not_a_stage 5\n"),
                        *m_textures);
    const auto& stages = m_pics->stages();
    ASSERT_EQ(stages.size(), 2u);
    const pic_stage& a = stages[0];
    EXPECT_EQ(a.m_show, 1.0f);
    EXPECT_EQ(a.m_fade_in, 1.0f);
    EXPECT_EQ(a.m_fade_out, 1.0f);
    EXPECT_EQ(pack_colour(a.m_background_colour), 0u);
    EXPECT_EQ(a.m_position, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(a.m_size, (std::array<int, 2>{1024, 768}));
    EXPECT_EQ(a.m_texture, m_textures->get(L"", 0));
    const pic_stage& b = stages[1];
    EXPECT_EQ(b.m_show, 2.5f);
    EXPECT_EQ(pack_colour(b.m_background_colour), 0x80FF0000u);
    // The text gives red, green, blue, alpha, while the packed form starts with alpha: 0.5 * 255 =
    // 127.5 rounds up to 0x80, which gives FF 00 80 FF.
    EXPECT_EQ(pack_colour(b.m_fade_colour), 0xFF0080FFu);
    EXPECT_EQ(b.m_position, (std::array<int, 2>{112, 84}));
    EXPECT_EQ(b.m_size, (std::array<int, 2>{800, 600}));
    EXPECT_EQ(b.m_texture, m_textures->get(L"logo_b", 0));
    EXPECT_EQ(debug.m_lines,
              (std::vector<std::string>{"Added pic stage: len:1; type: 0\n", "Added pic stage: len:2.5; type: 3\n"}));
}

// Updates every quarter second, exact in binary. The fader's tests see the time of
// its previous update, so each transition comes one update late.
TEST_F(start_pics_test, stages_fade_in_show_fade_out_and_hand_over_on_time)
{
    make();
    // show_len is not added to fadein_len: s1 is fully visible at 1.0 and fades out from 1.25, not
    // from 1.5. One second later, at 2.25, it is dark, and the update at 2.5 enters s2.
    m_pics->read_config(parse_sp("s1 { fadein_len 1.0 show_len 0.5 fadeout_len 1.0 }\n"
                                 "s2 { fadein_len 0.5 show_len 0.25 fadeout_len 0.25 }\n"),
                        *m_textures);
    m_pics->start(at(0));
    struct step {
        double m_time;
        std::size_t m_stage;
        bool m_fading_out;
        float m_level;
    };
    // Stage 2 is one past the last stage and means the end. The fader then stays as it was, fading
    // out at level 0, while seconds_since_start runs on to 10.
    const step steps[] = {
        {0.25, 0, false, 0.25f}, {1.0, 0, false, 1.0f},  {1.25, 0, true, 1.0f},  {2.0, 0, true, 0.25f},
        {2.25, 0, true, 0.0f},   {2.5, 1, false, 0.0f},  {2.75, 1, false, 0.5f}, {3.0, 1, false, 1.0f},
        {3.25, 1, true, 1.0f},   {3.5, 1, true, 0.0f},   {3.75, 2, true, 0.0f},  {10.0, 2, true, 0.0f},
    };
    double t = 0.0;
    for (const step& s : steps) {
        // Rows may skip quarters but updates may not: between the rows 0.25 and 1.0 this calls
        // update for 0.5, 0.75 and 1.0.
        for (; t < s.m_time; t += 0.25)
            m_pics->update(at(t + 0.25));
        SCOPED_TRACE(s.m_time);
        EXPECT_EQ(m_pics->current(), s.m_stage);
        EXPECT_EQ(m_pics->fader().fading_out(), s.m_fading_out);
        EXPECT_FLOAT_EQ(m_pics->fader().level(), s.m_level);
        EXPECT_FLOAT_EQ(m_pics->seconds_since_start(), static_cast<float>(s.m_time));
    }
    EXPECT_TRUE(m_pics->finished());
}

TEST_F(start_pics_test, a_show_shorter_than_the_fade_in_fades_out_once_faded_in_and_an_empty_list_ends_at_once)
{
    make();
    // Nothing has been configured yet, so update and draw must cope with having no current stage.
    m_pics->start(at(0));
    EXPECT_TRUE(m_pics->finished());
    m_pics->update(at(1));
    EXPECT_TRUE(m_pics->finished());
    m_pics->draw();
    EXPECT_TRUE(control().m_draws.empty());

    m_pics->read_config(parse_sp("s { fadein_len 1.0 show_len 0.25 }"), *m_textures);
    m_pics->start(at(0));
    // show_len has passed by 0.5, but the picture is not fully in before 1.0, and that update
    // still judges by the time 0.5. The fade-out therefore waits for the next update.
    for (double t : {0.5, 1.0}) {
        m_pics->update(at(t));
        EXPECT_FALSE(m_pics->fader().fading_out()) << t;
    }
    m_pics->update(at(1.5));
    EXPECT_TRUE(m_pics->fader().fading_out());
}

TEST_F(start_pics_test, draw_clears_scales_the_picture_and_covers_it_unless_faded_in)
{
    make(1280, 1024);
    m_pics->read_config(parse_sp("s { texture \"logo\" position (112, 84) size (800, 600) background_color 0xFF102030 "
                                 "fade_color (1.0, 0.0, 0.0, 0.5) fadein_len 1.0 show_len 1.0 fadeout_len 1.0 }"),
                        *m_textures);
    // Kept to check after each frame that draw puts back the technique it found.
    const d3dx::handle gui = (*m_effect)->get_current_technique();
    texture_entry* logo = m_textures->get(L"logo", 0);
    m_pics->start(at(0));

    // The cover's alpha is 1 minus the fader's level: level 0.25 at 2.0 gives 0.75. The 0.5 in
    // fade_color plays no part. At 1.25 the fade-out has just begun, so a cover is drawn although
    // its alpha is 0; only the fully faded-in frame at 1.0 has none.
    const struct {
        double m_time;
        bool m_overlay;
        float m_alpha;
    } frames[] = {{0.5, true, 0.5f}, {1.0, false, 0.0f}, {1.25, true, 0.0f}, {2.0, true, 0.75f}, {2.25, true, 1.0f}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.m_time);
        m_pics->update(at(f.m_time));
        // The records are emptied so that the counts below belong to this frame alone.
        control().m_draws.clear();
        control().m_clears.clear();
        m_pics->draw();

        ASSERT_EQ(control().m_clears.size(), 1u);
        EXPECT_EQ(control().m_clears[0].m_color, 0xFF102030u);
        EXPECT_EQ(control().m_clears[0].m_flags, get_clear_flags(*m_device));
        EXPECT_EQ(control().m_clears[0].m_z, 1.0f);
        const auto& draws = control().m_draws;
        ASSERT_EQ(draws.size(), f.m_overlay ? 2u : 1u);
        std::vector<float> picture(20);
        std::memcpy(picture.data(), draws[0].m_user_vertex_data.data(), 80);
        // Positions are laid out on a 1024 x 768 screen and scaled by 1280 / 1024 = 1.25 and 1024
        // / 768 = 4/3. Left is 112 * 1.25 = 140, top 84 * 4/3 = 112, right 912 * 1.25 = 1140,
        // bottom 684 * 4/3 = 912. Each of the four corners holds x, y, z, u, v, hence 20 floats or
        // 80 bytes.
        EXPECT_EQ(picture, (std::vector<float>{140, 112, 0, 0, 0, 1140, 112, 0, 1, 0, 1140, 912, 0, 1, 1, 140, 912,
                                               0, 0, 1}));
        EXPECT_EQ(draws[0].m_texture0, logo->m_object);
        if (f.m_overlay) {
            std::vector<float> cover(12);
            std::memcpy(cover.data(), draws[1].m_user_vertex_data.data(), 48);
            // The cover spans the whole client area, not just the picture, and has no texture
            // coordinates: four corners of three floats, 48 bytes.
            EXPECT_EQ(cover, (std::vector<float>{0, 0, 0, 1280, 0, 0, 1280, 1024, 0, 0, 1024, 0}));
            d3dx::vector4 colour;
            (*m_effect)->get_vector("g_color0", &colour);
            EXPECT_EQ(colour.x, 1.0f);
            EXPECT_EQ(colour.y, 0.0f);
            EXPECT_FLOAT_EQ(colour.w, f.m_alpha);
        }
        EXPECT_EQ((*m_effect)->get_current_technique(), gui);
    }
}

}  // namespace
}  // namespace vask
