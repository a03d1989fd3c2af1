// A level of the game's own data in play on the real back-end, offscreen: bricks
// standing and dying, two balls, a falling carrier, an active minigun with its shots
// and the HUD, drawn through the arena's three draw operations after a few frames of
// its update. The frame is kept as arena_frame.png beside the test binary.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include <unistd.h>

#include "engine/audio/sound_slot_map.h"
#include "engine/audio/static_sound.h"
#include "engine/core/props_parser.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/resource_manager.h"
#include "engine/render/skin_model.h"
#include "game/ui/igui_context.h"
#include "game/ui/screen_layout.h"
#include "game/ui/ui_context.h"
#include "game/world/arena.h"
#include "game/world/ball.h"
#include "game/world/bat.h"
#include "game/world/bonus_modifiers.h"
#include "game/world/brick.h"
#include "game/world/engine_services.h"
#include "game/world/level_scene.h"
#include "game/world/weapon_modifiers.h"
#include "tests/engine/render/real_device_fixture.h"
#include "tests/support/run_folder_resources.h"
#include "tools/level_writer/level_writer.h"

namespace {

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

placement at(float x, float y, float z)
{
    placement p;
    p.m_translation = {x, y, z};
    return p;
}

// Walls round the field, the meadow floor and a row of four red bricks and an
// animated one.
arena_desc small_level()
{
    arena_desc level;
    level.m_outlines.push_back({{{-8, -6}, {-8, 8}, {8, 8}, {8, -6}}});
    object_desc floor;
    floor.m_kind = 2;
    floor.m_mesh_name = L"surround/floor";
    floor.m_material_name = L"surrounding.solid";
    floor.m_texture_name = L"surround/meadow_floor";
    level.m_objects.push_back(floor);
    for (float x : {-5.0f, -2.5f, 0.0f, 2.5f, 5.0f}) {
        const bool animated = x == 2.5f;
        brick_desc b;
        b.m_class_name = animated ? L"animated" : L"plain";
        b.m_placement = at(x, 0.3f, 4.0f);
        b.m_bounds = {{-1.0f, -0.3f, -0.5f}, {1.0f, 0.3f, 0.5f}};
        b.m_mesh_name = animated ? L"animated" : L"standard";
        b.m_material_name = animated ? L"skin.brick" : L"brick.solid";
        b.m_texture_name = animated ? L"brick/animated" : L"brick/red";
        level.m_bricks.push_back(b);
    }
    return level;
}

class arena_frame_test : public vask::testing::real_device_fixture {
protected:
    void SetUp() override
    {
        make(k_width, k_height);
        ASSERT_NO_THROW(m_run = std::make_unique<test_support::run_folder_resources>(*m_device, QUILLENT_RUN_DIR,
                                                                                   "game_world_frame_tests"));
        const auto bricks = vask::props::load_stream(L"config/brick_config.sp");
        ASSERT_NE(bricks, nullptr);
        load_brick_config(*bricks, m_types);
        ASSERT_NO_THROW(m_run->load_texts());
        m_services = std::make_unique<engine_services>(m_run->resources(), m_run->materials(), nullptr);
        vask::resource_manager& resources = m_run->resources();
        m_ui = std::make_unique<ui_context>(*m_device, *resources.m_texture_cache, *resources.m_skin_mesh_cache,
                                            m_sounds, resources.m_effect_cache->get(L"igui", 0), m_run->materials());
    }
    void TearDown() override
    {
        m_ui.reset();
        m_services.reset();
        m_run.reset();
        real_device_fixture::TearDown();
    }

    std::unique_ptr<test_support::run_folder_resources> m_run;
    std::unique_ptr<engine_services> m_services;
    silent_sounds m_sounds;
    std::unique_ptr<ui_context> m_ui;
    brick_type_map m_types;
};

TEST_F(arena_frame_test, a_level_in_play_draws_its_objects_and_the_hud)
{
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("arena_frame_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(save_arena_desc_file(small_level(), folder / "small.lev"));
    ASSERT_TRUE(vask::vfs::mount(folder.string(), "/level"));
    arena_desc level;
    const bool loaded = load_arena_desc_file(level, L"level/small.lev");
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(loaded);

    vask::sound_slot_map sounds;
    play_counters play{3, 0};
    arena a(*m_services, 0, &sounds, &play);
    build_level_scene({m_services.get(), &level, &sounds}, m_types, a);
    a.set_modifier_maker(make_bonus_modifier);
    ASSERT_EQ(a.m_bricks.size(), 5u);

    bat_model model;
    model.m_skin_material = m_services->material(L"skin.skin_tex0");
    model.m_skin_model = m_services->skin_model(L"bat/simple_bat", 0);
    model.m_texture = m_services->texture(L"bat");
    a.m_bat = std::make_shared<bat>(*m_services, model, d3dx::vector3{-6.0f, 0.0f, -4.0f},
                                    d3dx::vector3{6.0f, 0.0f, -4.0f});
    a.m_bat->m_control = 0.5f;

    const vask::time_stamp t0 = vask::k_one_second;
    a.start(t0);
    ball_config_desc look;
    look.m_material = L"ball.standard";
    look.m_mesh = L"ball/ball";
    look.m_texture = L"white";
    look.m_explosive_tex_0 = L"white";
    look.m_acid_tex_0 = L"white";
    look.m_acid_expl_tex_0 = L"white";
    const auto ball_look = resolve_ball_config(look, *m_services);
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

    const d3dx::vector3 eye{0.0f, 9.0f, -13.0f};
    const d3dx::matrix view = d3dx::matrix_look_at_lh(eye, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    vask::camera_matrices camera;
    camera.set(d3dx::matrix_perspective_fov_lh(0.8f, float(k_width) / k_height, 0.5f, 80.0f),
               *d3dx::matrix_inverse(view), view);
    const vask::screen_layout layout = vask::make_screen_layout(k_width, k_height);

    ASSERT_EQ(m_d3d_device->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, 0xFF203040u, 1.0f, 0),
              d3d9::k_ok);
    ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    a.draw_surroundings(camera);
    a.draw(camera);
    vask::igui::context& gui = m_ui->gui();
    vask::igui::begin_frame(gui, a.m_now);
    vask::igui::run(gui, {}, [&](vask::igui::context&) { a.draw_hud(*m_ui, layout, m_ui->hud_font(), camera); });
    vask::igui::render(gui, true);
    ASSERT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
    const frame f = read_back_buffer();
    save_png(f, "arena_frame.png");

    const d3dx::matrix& view_projection = camera.m_view_projection;
    const auto pixel_of = [&](d3dx::vector3 p) {
        const d3dx::vector3 s = d3dx::vec3_transform_coord(p, view_projection);
        return std::pair{static_cast<int>((s.x + 1.0f) * 0.5f * k_width),
                         static_cast<int>((1.0f - s.y) * 0.5f * k_height)};
    };
    const auto red = [](std::uint32_t c) { return int(c >> 16 & 0xFF); };
    const auto green = [](std::uint32_t c) { return int(c >> 8 & 0xFF); };
    const auto blue = [](std::uint32_t c) { return int(c & 0xFF); };
    const auto at_pixel = [&](int x, int y) { return f.m_argb[std::size_t(y) * k_width + std::size_t(x)]; };
    const auto count_in = [&](int x0, int y0, int x1, int y1, auto&& test) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += test(at_pixel(x, y)) ? 1 : 0;
        return n;
    };
    const auto window_is = [&](d3dx::vector3 p, auto&& test, int r = 2) {
        const auto [cx, cy] = pixel_of(p);
        if (cx - r < 0 || cx + r >= k_width || cy - r < 0 || cy + r >= k_height)
            return testing::AssertionFailure() << "off the frame at " << cx << ", " << cy;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if (const std::uint32_t c = at_pixel(x, y); !test(c))
                    return testing::AssertionFailure() << "at " << x << ", " << y << ": 0x" << std::hex << c;
        return testing::AssertionSuccess();
    };
    const auto reddish = [&](std::uint32_t c) { return red(c) > green(c) + 100 && red(c) > blue(c) + 100; };
    const auto bluish = [&](std::uint32_t c) { return blue(c) > red(c) + 60 && blue(c) > green(c) + 60; };
    const auto grass = [&](std::uint32_t c) { return green(c) > red(c) + 30 && green(c) > blue(c) + 30; };
    const auto light = [&](std::uint32_t c) { return red(c) > 180 && green(c) > 180; };

    // The standing bricks red and the animated one its blue; where the dying ones
    // stood they have shrunk away from their ends, so the floor shows.
    for (const auto& b : a.m_bricks) {
        const d3dx::vector3 front{b->m_box.m_centre.x, 0.3f, b->m_box.m_centre.y - 0.5f};
        EXPECT_TRUE(b->type().m_animated ? window_is(front, bluish) : window_is(front, reddish))
            << b->m_box.m_centre.x;
    }
    for (float x : {-5.8f, 5.8f})
        EXPECT_TRUE(window_is({x, 0.0f, 3.5f}, grass, 1)) << x;
    // The balls are white.
    for (const auto& b : a.m_balls)
        EXPECT_TRUE(window_is({b->m_x, b->m_radius, b->m_y}, light, 1)) << b->m_x;
    // The HUD: the counter "0/0" at the top left and the minigun's row at the top
    // right draw light text over the dark field.
    const vask::pixel_rect counter = vask::screen_layout::scale_xywh(layout, 98, 82, 220, 30);
    EXPECT_GT(count_in(counter.m_x, counter.m_y, counter.m_x + counter.m_width, counter.m_y + counter.m_height, light),
              10);
    const vask::pixel_rect row = vask::screen_layout::scale_xywh(layout, 884, 130, 140, 20);
    EXPECT_GT(count_in(row.m_x, row.m_y, k_width, row.m_y + row.m_height, light), 10);
    // Nothing drew with the error effect.
    int errors = 0;
    for (std::uint32_t c : f.m_argb)
        errors += (c | 0xFF000000u) == 0xFFC03030u || (red(c) > 200 && blue(c) > 200 && green(c) < 60);
    EXPECT_EQ(errors, 0);
}

}  // namespace
