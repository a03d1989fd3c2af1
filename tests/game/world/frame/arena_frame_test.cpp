// A level of the game's own data in play on the real back-end, offscreen: bricks
// standing and dying, two balls, a falling carrier, an active minigun with its shots
// and the HUD, drawn through the arena's three draw operations after a few frames of
// its update. The frame is kept as arena_frame.png beside the test binary.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/audio/sound_slot_map.h"
#include "engine/audio/static_sound.h"
#include "engine/render/camera.h"
#include "engine/render/resource_manager.h"
#include "game/ui/igui_context.h"
#include "game/ui/screen_layout.h"
#include "game/ui/ui_context.h"
#include "game/world/arena.h"
#include "game/world/ball.h"
#include "game/world/bat.h"
#include "game/world/bonus_modifiers.h"
#include "game/world/brick.h"
#include "game/world/level_scene.h"
#include "game/world/weapon_modifiers.h"
#include "tests/game/world/frame/world_frame.h"

namespace {

using namespace world_frame;

constexpr int k_width = 640;
constexpr int k_height = 480;

// The interface's sounds are not heard here: every entry is empty.
class silent_sounds final : public vask::resource_cache<vask::static_sound> {
public:
    silent_sounds() : resource_cache(m_loader) {}
    entry* get(const std::wstring& name, std::int32_t parameter) override
    {
        entry& e = m_entries[name];
        e.m_key = {parameter, name};
        return &e;
    }

private:
    struct no_loader final : vask::resource_loader<vask::static_sound> {
        vask::static_sound* load(const std::wstring&, std::int32_t) override { return nullptr; }
    };
    no_loader m_loader;
    std::map<std::wstring, entry> m_entries;
};

// Walls round the field, the meadow floor and a row of four red bricks and an
// animated one.
arena_desc small_level()
{
    arena_desc level = walled_meadow();
    for (float x : {-5.0f, -2.5f, 0.0f, 2.5f, 5.0f}) {
        const bool animated = x == 2.5f;
        level.m_bricks.push_back(brick_record(animated ? L"animated" : L"plain", x,
                                              animated ? L"animated" : L"standard",
                                              animated ? L"skin.brick" : L"brick.solid",
                                              animated ? L"brick/animated" : L"brick/red"));
    }
    return level;
}

class arena_frame_test : public world_frame_fixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open(k_width, k_height));
        ASSERT_NO_THROW(m_run->load_texts());
        vask::resource_manager& resources = m_run->resources();
        m_ui = std::make_unique<ui_context>(*m_device, *resources.m_texture_cache, *resources.m_skin_mesh_cache,
                                            m_sounds, resources.m_effect_cache->get(L"igui", 0), m_run->materials());
    }
    void TearDown() override
    {
        m_ui.reset();
        world_frame_fixture::TearDown();
    }

    silent_sounds m_sounds;
    std::unique_ptr<ui_context> m_ui;
};

TEST_F(arena_frame_test, a_level_in_play_draws_its_objects_and_the_hud)
{
    arena_desc level;
    ASSERT_TRUE(write_and_read(small_level(), "arena_frame_test", level));

    vask::sound_slot_map sounds;
    play_counters play{3, 0};
    arena a(*m_services, 0, &sounds, &play);
    build_level_scene({m_services.get(), &level, &sounds}, m_types, a);
    a.set_modifier_maker(make_bonus_modifier);
    ASSERT_EQ(a.m_bricks.size(), 5u);

    a.m_bat = std::make_shared<bat>(*m_services, simple_bat(*m_services), d3dx::vector3{-6.0f, 0.0f, -4.0f},
                                    d3dx::vector3{6.0f, 0.0f, -4.0f});
    a.m_bat->m_control = 0.5f;

    const vask::time_stamp t0 = vask::k_one_second;
    a.start(t0);
    const auto ball_look = white_ball(*m_services);
    for (auto [x, y, dx] : {std::tuple{-4.0f, -1.0f, 0.3f}, std::tuple{3.5f, 1.0f, -0.2f}}) {
        auto b = std::make_shared<ball>(d3dx::vector2(x, y), d3dx::vector2(dx, 1.0f), 6.0f, ball_look, *m_services);
        b->start(t0);
        a.add_ball(b);
    }
    // The outer bricks are dying.
    for (auto it = a.m_bricks.begin(); it != a.m_bricks.end();) {
        const auto next = std::next(it);
        if (std::fabs((*it)->m_box.m_centre.x) > 4.0f) {
            (*it)->start_destruction(t0);
            a.retire_brick(it);
        }
        it = next;
    }
    // A magnet dropped half a second ago falls toward the bat; the minigun fires once.
    auto carrier = a.create_bonus(bonus::k_magnet, t0, a.m_bricks.front()->m_box);
    ASSERT_NE(carrier, nullptr);
    carrier->m_creation = carrier->m_last_update = t0 - vask::k_one_second / 2;
    a.add_bonus_carrier(carrier);
    const vask::camera_matrices none{};
    const auto gun = make_bonus_modifier(
        {bonus::k_minigun, &bonus_modifier_specs[bonus::k_minigun], &a, a.create_bonus(bonus::k_minigun, t0, {})->m_visual,
         nullptr});
    pick_up_modifier(a.m_modifiers, gun, none, t0);
    a.on_button(t0, true);
    a.on_button(t0, false);
    for (int frame = 1; frame <= 6; ++frame)
        a.update(none, t0 + frame * vask::k_one_second / 60);
    ASSERT_EQ(a.m_balls.size(), 2u);
    ASSERT_EQ(a.m_dying_bricks.size(), 2u);
    ASSERT_EQ(a.m_projectiles.size(), 1u);
    ASSERT_EQ(a.m_carriers.size(), 1u);
    ASSERT_EQ(a.m_modifiers.size(), 1u);

    const vask::camera_matrices camera = field_camera(k_width, k_height);
    const vask::screen_layout layout = vask::make_screen_layout(k_width, k_height);

    ASSERT_NO_FATAL_FAILURE(begin_frame());
    a.draw_surroundings(camera);
    a.draw(camera);
    vask::igui::context& gui = m_ui->gui();
    vask::igui::begin_frame(gui, a.m_now);
    vask::igui::run(gui, {}, [&](vask::igui::context&) { a.draw_hud(*m_ui, layout, m_ui->hud_font(), camera); });
    vask::igui::render(gui, true);
    ASSERT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
    const frame f = read_back_buffer();
    save_png(f, "arena_frame.png");

    const frame_reader reader{f.m_argb, k_width, k_height, camera.m_view_projection, 2};
    const auto count_in = [&](int x0, int y0, int x1, int y1, auto&& test) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += test(reader.at(x, y)) ? 1 : 0;
        return n;
    };
    const auto light = [](std::uint32_t c) { return red(c) > 180 && green(c) > 180; };

    // The standing bricks red and the animated one its blue; where the dying ones
    // stood they have shrunk away from their ends, so the floor shows.
    for (const auto& b : a.m_bricks) {
        const d3dx::vector3 front{b->m_box.m_centre.x, 0.3f, b->m_box.m_centre.y - 0.5f};
        EXPECT_TRUE(b->type().m_animated ? reader.window_is(front, bluish) : reader.window_is(front, reddish))
            << b->m_box.m_centre.x;
    }
    for (float x : {-5.8f, 5.8f})
        EXPECT_TRUE(reader.window_is({x, 0.0f, 3.5f}, grass, 1)) << x;
    // The balls are white.
    for (const auto& b : a.m_balls)
        EXPECT_TRUE(reader.window_is({b->m_x, b->m_radius, b->m_y}, light, 1)) << b->m_x;
    // The HUD: the counter "0/0" at the top left and the minigun's row at the top
    // right draw light text over the dark field.
    const vask::pixel_rect counter = vask::screen_layout::scale_xywh(layout, 98, 82, 220, 30);
    EXPECT_GT(count_in(counter.m_x, counter.m_y, counter.m_x + counter.m_width, counter.m_y + counter.m_height, light),
              10);
    const vask::pixel_rect row = vask::screen_layout::scale_xywh(layout, 884, 130, 140, 20);
    EXPECT_GT(count_in(row.m_x, row.m_y, k_width, row.m_y + row.m_height, light), 10);
    // Nothing drew with the error effect.
    EXPECT_EQ(reader.error_pixels(), 0);
}

}  // namespace
