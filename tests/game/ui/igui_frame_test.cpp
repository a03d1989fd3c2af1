#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <functional>
#include <utility>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/quad_batch.h"
#include "engine/render/resource_manager.h"
#include "game/ui/igui_context.h"
#include "game/ui/igui_text.h"
#include "game/ui/igui_widgets.h"
#include "tests/engine/render/gui_fixture.h"
#include "tests/engine/render/real_device_fixture.h"
#include "tests/game/ui/igui_frame_helpers.h"
#include "tests/support/reference_frame.h"
#include "tests/support/run_folder_resources.h"

namespace vask {
namespace {

namespace fs = std::filesystem;

constexpr int k_width = 320;
constexpr int k_height = 240;
const fs::path k_references = "fixtures/igui/reference";

// The interface effect of the 2-D drawing fixtures, as the effect cache would hold it.
class gui_effect {
public:
    explicit gui_effect(d3d9::device* device)
    {
        m_entry.m_key = {1, L"igui"};
        m_entry.m_object = testing::load_fixture_effect(device, "../../engine/render/fixtures/gui/igui.fx");
    }
    ~gui_effect()
    {
        if (m_entry.m_object)
            m_entry.m_object->release();
    }
    gui_effect(const gui_effect&) = delete;
    gui_effect& operator=(const gui_effect&) = delete;

    effect_entry* entry() { return &m_entry; }

private:
    effect_entry m_entry;
};

// Interface frames on the real back-end, offscreen, drawn as a screen draws them:
// begin_frame, run over the frame's events, render.
class igui_frame_test : public testing::real_device_fixture {
protected:
    void SetUp() override
    {
        make(k_width, k_height);
        m_effect = std::make_unique<gui_effect>(m_d3d_device);
        m_batch = std::make_unique<quad_batch>(*m_device, m_effect->entry());
        m_ui = std::make_unique<igui::context>(*m_batch, *m_device);
        m_font = std::make_unique<testing::baked_font>(m_d3d_device, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                                       13, k_width, k_height);
        for (auto [entry, colour] : {std::pair{&m_normal, 0xFF4060A0u}, {&m_hot, 0xFF70A0E0u},
                                     {&m_pressed, 0xFF203050u}, {&m_white, 0xFFFFFFFFu}, {&m_frame, 0xFF606060u}})
            entry->m_object = testing::make_solid_texture(m_d3d_device, colour);
        m_ui->m_caret_sprite = {&m_white, {}};
    }

    void TearDown() override
    {
        m_ui.reset();
        m_batch.reset();
        m_font.reset();
        for (texture_entry* e : {&m_normal, &m_hot, &m_pressed, &m_white, &m_frame})
            if (e->m_object)
                e->m_object->release();
        m_effect.reset();
        real_device_fixture::TearDown();
    }

    // depth: what the z-buffer is cleared to.
    frame draw(const std::vector<igui::event>& events, const std::function<void(igui::context&)>& ui,
               float depth = 1.0f)
    {
        EXPECT_EQ(m_d3d_device->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, 0xFF202830u, depth, 0),
                  d3d9::k_ok);
        EXPECT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
        igui::begin_frame(*m_ui, m_now);
        igui::run(*m_ui, events, ui);
        igui::render(*m_ui, true);
        EXPECT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
        m_now += k_one_second / 60;
        return read_back_buffer();
    }

    void expect_matches_reference(const frame& actual, const std::string& name)
    {
        test_support::expect_matches_reference(
            {static_cast<int>(actual.m_width), static_cast<int>(actual.m_height), actual.m_argb}, k_references,
            QUILLENT_TEST_OUTPUT_DIR, name);
    }

    void label(const pixel_rect& r, const wchar_t* text, std::uint32_t colour = 0xFFFFFFFFu)
    {
        igui::draw_text(*m_ui, *m_font->m_font, {r.m_x + 6, r.m_y + 4, r.m_width, r.m_height}, text,
                        std::wcslen(text), colour);
    }

    std::uint32_t at(const frame& f, int x, int y) const
    {
        return f.m_argb[static_cast<std::size_t>(y) * f.m_width + x] | 0xFF000000u;
    }

    std::unique_ptr<gui_effect> m_effect;
    std::unique_ptr<quad_batch> m_batch;
    std::unique_ptr<igui::context> m_ui;
    std::unique_ptr<testing::baked_font> m_font;
    texture_entry m_normal;
    texture_entry m_hot;
    texture_entry m_pressed;
    texture_entry m_white;
    texture_entry m_frame;
    time_stamp m_now = k_one_second;
};

constexpr pixel_rect k_buttons[] = {{10, 10, 70, 24}, {90, 10, 70, 24}, {170, 10, 70, 24}, {250, 10, 64, 24}};
constexpr pixel_rect k_toggle_on = {14, 50, 12, 12};
constexpr pixel_rect k_toggle_off = {84, 50, 12, 12};
constexpr pixel_rect k_field = {10, 80, 150, 20};
constexpr pixel_rect k_wrapped = {10, 112, 150, 120};

// Every widget state in one frame: the pressed button was pressed in the frame
// before and is still held, the mouse now hovers the next one, the last one is
// disabled (input locked while it runs); a toggle on and off, the focused text
// field with its caret, and word-wrapped text.
TEST_F(igui_frame_test, widgets_in_every_state_draw_readable_text)
{
    std::wstring name = L"Quillent";
    bool on = true;
    bool off = false;
    const auto page = [&](igui::context& ui) {
        const texture_ref normal{&m_normal, {}};
        const texture_ref hot{&m_hot, {}};
        const texture_ref pressed{&m_pressed, {}};
        const wchar_t* labels[] = {L"Normal", L"Hover", L"Pressed", L"Off"};
        for (int i = 0; i < 4; ++i) {
            ui.m_input_locked = i == 3;
            igui::button(ui, i + 1, k_buttons[i], normal, hot, pressed, 0xFFFFFFFFu);
            ui.m_input_locked = false;
            if (ui.m_drawing)
                label(k_buttons[i], labels[i], i == 3 ? 0xFF909090u : 0xFFFFFFFFu);
        }
        for (const pixel_rect& r : {k_toggle_on, k_toggle_off})
            if (ui.m_drawing)
                igui::image(ui, {&m_frame, {}}, {r.m_x - 2, r.m_y - 2, r.m_width + 4, r.m_height + 4}, 0xFFFFFFFFu);
        igui::toggle(ui, 5, k_toggle_on, on, {&m_white, {}});
        igui::toggle(ui, 6, k_toggle_off, off, {&m_white, {}});
        if (ui.m_drawing) {
            label({k_toggle_on.m_x + 14, k_toggle_on.m_y - 4, 60, 20}, L"On");
            label({k_toggle_off.m_x + 14, k_toggle_off.m_y - 4, 60, 20}, L"Off");
            igui::image(ui, {&m_frame, {}}, k_field, 0xFF303030u);
        }
        igui::text_edit(ui, 7, {k_field.m_x + 4, k_field.m_y + 2, k_field.m_width - 8, 16}, name, *m_font->m_font);
        if (ui.m_drawing) {
            const std::wstring text = L"The quick brown fox jumps over the lazy dog; pack my box with five dozen "
                                      L"liquor jugs. Sphinx of black quartz, judge my well-being.";
            igui::draw_wrapped_text(ui, text.data(), text.size(), k_wrapped,
                                    igui::make_text_scale(ui, *m_font->m_font), *m_font->m_font);
        }
    };
    const auto centre = [](const pixel_rect& r) { return std::pair{r.m_x + r.m_width / 2, r.m_y + r.m_height / 2}; };
    const auto move_to = [this](std::pair<int, int> p) {
        return igui::event{igui::event::k_move, p.first - m_ui->m_mouse_x, p.second - m_ui->m_mouse_y, 0};
    };

    draw({move_to(centre(k_buttons[2])), {igui::event::k_button, 0, 1, 0}}, page);
    ASSERT_EQ(m_ui->m_active, 3);
    m_ui->m_focus = 7;
    m_ui->m_caret = 4;
    m_ui->m_caret_restart = true;
    const frame f = draw({move_to(centre(k_buttons[1]))}, page);
    EXPECT_EQ(m_ui->m_active, 3);
    EXPECT_EQ(m_ui->m_hot, 2);

    // Each state's colour fills its button away from the label.
    EXPECT_EQ(at(f, 12, 30), 0xFF4060A0u);
    EXPECT_EQ(at(f, 92, 30), 0xFF70A0E0u);
    EXPECT_EQ(at(f, 172, 30), 0xFF203050u);
    EXPECT_EQ(at(f, 252, 30), 0xFF4060A0u);
    EXPECT_EQ(at(f, k_toggle_on.m_x + 6, k_toggle_on.m_y + 6), 0xFFFFFFFFu);
    EXPECT_EQ(at(f, k_toggle_off.m_x + 6, k_toggle_off.m_y + 6), 0xFF606060u);
    // Text is drawn 1:1 from the font page: crisp stems are near white, where a
    // half-pixel error would blur every one to grey.
    int white = 0;
    for (int y = k_wrapped.m_y; y < k_wrapped.m_y + 40; ++y)
        for (int x = k_wrapped.m_x; x < k_wrapped.m_x + k_wrapped.m_width; ++x)
            white += (at(f, x, y) & 0xFF) >= 0xE0;
    EXPECT_GT(white, 100);
    expect_matches_reference(f, "igui_widgets");
}

// The game's trophy model, its gold texture and its material, through a
// resource manager over the run folder as the program has them.
class igui_trophy_frame_test : public igui_frame_test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(igui_frame_test::SetUp());
        ASSERT_NO_THROW(m_run = std::make_unique<test_support::run_folder_resources>(*m_device, QUILLENT_RUN_DIR,
                                                                                   "game_ui_frame_tests"));
        resource_manager& resources = m_run->resources();
        // As the UI context asks for trophies: software skinning allowed.
        m_trophy = resources.m_skin_mesh_cache->get(L"trophy/trophy01", 2);
        m_gold = resources.m_texture_cache->get(L"trophy/gold", 0);
        m_skin = m_run->materials().get(L"trophy");
        ASSERT_NE(m_skin, m_run->materials().get(L"__default"));
    }
    void TearDown() override
    {
        m_run.reset();
        igui_frame_test::TearDown();
    }

    std::unique_ptr<test_support::run_folder_resources> m_run;
    igui::model_entry* m_trophy = nullptr;
    texture_entry* m_gold = nullptr;
    material* m_skin = nullptr;
};

constexpr pixel_rect k_depth_rect = {0, 0, 160, 240};
constexpr pixel_rect k_backdrop = {10, 40, 140, 160};

// As the achievement panel draws: the depth item over the left half, then trophies
// queued after a backdrop sprite. The z-buffer starts at 0, so a model shows only
// where the depth item wrote 1: an opaque trophy and a half-faded one on the left,
// none of the third on the right.
TEST_F(igui_trophy_frame_test, trophies_draw_over_the_depth_rectangle_and_the_sprites_before_them)
{
    look_at_camera camera(0.2f, 200.0f, 4.0f / 3.0f, d3dx::k_pi / 2);
    camera.set_eye({0.0f, 8.0f, -20.0f});
    const camera_matrices matrices = camera.get_matrices();
    const auto page = [&](igui::context& ui) {
        igui::draw_custom(ui, k_depth_rect, m_effect->entry());
        if (ui.m_drawing)
            igui::image(ui, {&m_frame, {}}, k_backdrop, 0xFFFFFFFFu);
        igui::draw_mesh(ui, {50, 180}, matrices, 5.0f, m_skin, m_gold, m_trophy, 1.0f, false, 1.0f);
        igui::draw_mesh(ui, {110, 180}, matrices, 5.0f, m_skin, m_gold, m_trophy, 1.0f, true, 0.5f);
        igui::draw_mesh(ui, {240, 180}, matrices, 5.0f, m_skin, m_gold, m_trophy, 1.0f, false, 1.0f);
    };
    const frame f = draw({}, page, 0.0f);

    // Pixels of each half that are neither the background nor the backdrop.
    const auto model_pixels = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < k_height; ++y)
            for (int x = x0; x < x1; ++x)
                n += at(f, x, y) != 0xFF202830u && at(f, x, y) != 0xFF606060u;
        return n;
    };
    EXPECT_GT(model_pixels(0, 80), 300) << "the opaque trophy";
    EXPECT_GT(model_pixels(80, 160), 300) << "the faded trophy";
    EXPECT_EQ(model_pixels(160, k_width), 0) << "no depth written there";
    // The backdrop was flushed before the models: it shows round them, not over them.
    EXPECT_EQ(at(f, k_backdrop.m_x + 2, k_backdrop.m_y + 2), 0xFF606060u);
    expect_matches_reference(f, "igui_trophies");
}

}  // namespace
}  // namespace vask
