// Frames of the game's own data on the real back-end, offscreen: three levels of
// different chapters seen from the game camera of camera_config.sp, the bat with two
// falling carriers, the particle effects of play, a sheet of every image of the menu's
// atlas and the menu's two scenes from their camera paths. Each frame is written
// beside the test binary; the copies kept in reference/ are what they looked like
// when the data was made.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/sound_slot_map.h"
#include "engine/core/props_parser.h"
#include "engine/core/props_reader.h"
#include "engine/core/string_convert.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/camera.h"
#include "engine/render/effect_scopes.h"
#include "engine/render/material.h"
#include "engine/render/particle_effect_manager.h"
#include "engine/render/quad_batch.h"
#include "engine/render/resource_list.h"
#include "engine/render/resource_manager.h"
#include "engine/render/screen_quads.h"
#include "engine/render/texture_atlas.h"
#include "engine/render/texture_ref.h"
#include "game/world/arena.h"
#include "game/world/bat.h"
#include "game/world/bonus.h"
#include "game/world/brick.h"
#include "game/world/engine_services.h"
#include "game/world/game_config.h"
#include "game/world/level_scene.h"
#include "game/world/surrounding.h"
#include "game/world/world_drawing.h"
#include "platform/d3dx/effect.h"
#include "platform/d3dx/maths.h"
#include "tests/engine/render/real_device_fixture.h"
#include "tests/support/draw_surrounding.h"
#include "tests/support/run_folder_resources.h"

namespace {

using vask::time_stamp;

// One simulation step, a fiftieth of a second. The loops below count from 0 to their end
// inclusive, so one second takes 51 updates, not 50.
constexpr time_stamp k_frame = vask::k_one_second / 50;

// Counts pixels of the error effect's colours: its fixed red and the magenta and
// black of the missing texture.
int error_pixels(const std::vector<std::uint32_t>& argb)
{
    int errors = 0;
    for (std::uint32_t c : argb) {
        const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
        // OR-ing in the alpha bits makes the comparison ignore the alpha that the back buffer
        // holds: 0x00C03030 and 0xFFC03030 both count. The second half accepts a range round
        // magenta, so 0xFFFF00FF counts with red 255, green 0 and blue 255, while a white pixel
        // fails on its green.
        errors += (c | 0xFF000000u) == 0xFFC03030u || (r > 200 && b > 200 && g < 60);
    }
    return errors;
}

// Shared set-up for the frame tests. A test calls open() first, since SetUp() makes nothing; after
// that the device, resources, particles, brick types and services are there until TearDown().
class data_frame_test : public vask::testing::real_device_fixture {
protected:
    // Each test opens the device at the size of its frame.
    void SetUp() override {}
    // Builds the members in the order in which they lean on each other: the resources need the
    // device, the particle manager takes the resources' caches, and the services take both. An
    // exception while the resources are built is reported as a test failure.
    void open(int width, int height)
    {
        make(width, height);
        ASSERT_NO_THROW(m_run = std::make_unique<test_support::run_folder_resources>(*m_device, QUILLENT_RUN_DIR,
                                                                                   "data_frame_tests"));
        vask::resource_manager& resources = m_run->resources();
        // The particle files and effects as the application registers them.
        m_particles = std::make_unique<vask::particle_effect_manager>(
            *m_device, *resources.m_effect_cache, *resources.m_texture_cache, &m_run->materials());
        vask::resource_list preload;
        preload.load(L"config/preload.txt");
        for (const vask::resource_list_entry& e : preload.entries()) {
            // Only the 'p' entries name particle files. The systems are registered under the path
            // without its extension, so an entry "fire.sp" is loaded from config/particle/fire.sp
            // under the key "fire".
            if (e.m_id == 'p')
                m_particles->load_particle_systems(e.m_path.substr(0, e.m_path.rfind(L'.')),
                                                   L"config/particle/" + e.m_path);
        }
        m_particles->load_effects(L"config/effect/*.sp");
        const std::unique_ptr<vask::props::composite> bricks = vask::props::load_stream(L"config/brick_config.sp");
        ASSERT_NE(bricks, nullptr);
        load_brick_config(*bricks, m_types);
        m_services = std::make_unique<engine_services>(resources, m_run->materials(), m_particles.get());
    }
    void TearDown() override
    {
        // Released in the reverse of open(): the services were given a plain pointer to the
        // particle manager, and the manager was given references to the caches inside m_run. The
        // base class goes last, because all three were built on its device.
        m_services.reset();
        m_particles.reset();
        m_run.reset();
        real_device_fixture::TearDown();
    }

    // The game camera of camera_config.sp with the bat at the middle of its track,
    // built as the session's camera rig builds its view.
    vask::camera_matrices game_camera(float aspect)
    {
        const std::unique_ptr<vask::props::composite> root = vask::props::load_stream(L"config/camera_config.sp");
        EXPECT_NE(root, nullptr);
        const auto member = vask::props::find_child(*root, L"game_camera");
        EXPECT_NE(member, root->end());
        vask::props::reader r(*member->second.composite_value());
        float fov = 70;
        std::array<float, 2> z{0.5f, 500};
        std::array<float, 3> c0{}, c1{}, t0{}, t1{};
        r.read_float(L"fov", fov, 70).read_vec2(L"zdist", z, {0.5f, 500})
            .read_vec3(L"c0", c0, {0, 10, -10}).read_vec3(L"c1", c1, {0, 10, -10})
            .read_vec3(L"t0", t0, {0, 0, 0}).read_vec3(L"t1", t1, {0, 0, 0});
        // A factor of 0.5 gives the midpoint of each pair: c0 (-4, 10, -10) and c1 (4, 10, -10)
        // would put the eye at (0, 10, -10).
        const d3dx::vector3 eye = d3dx::vec3_lerp({c0[0], c0[1], c0[2]}, {c1[0], c1[1], c1[2]}, 0.5f);
        const d3dx::vector3 target = d3dx::vec3_lerp({t0[0], t0[1], t0[2]}, {t1[0], t1[1], t1[2]}, 0.5f);
        const d3dx::vector3 forward = d3dx::vec3_normalize(target - eye);
        // Crossing world up with forward gives a level axis to the right, and the second product
        // completes the frame. Both are used at the length they come out with: for an eye at (0,
        // 10, -10) and a target at the origin, forward is (0, -0.707, 0.707), right (0.707, 0, 0)
        // and up (0, 0.5, 0.5). The eye must not stand straight above or below its target, as
        // right would be zero and the matrix would have no inverse.
        const d3dx::vector3 right = d3dx::vec3_cross({0, 1, 0}, forward);
        const d3dx::vector3 up = d3dx::vec3_cross(forward, right);
        d3dx::matrix camera = d3dx::matrix::identity();
        const d3dx::vector3 rows[4] = {right, up, forward, eye};
        for (int i = 0; i < 4; ++i) {
            camera.m[i][0] = rows[i].x;
            camera.m[i][1] = rows[i].y;
            camera.m[i][2] = rows[i].z;
        }
        vask::camera_matrices out;
        // set() takes the projection, the camera's place in the world and the view, which is the
        // inverse of that place. The file gives the field of view in degrees, and the factor pi /
        // 180 turns 70 into about 1.222 radians.
        out.set(d3dx::matrix_perspective_fov_lh(fov * 0.017453292f, aspect, z[0], z[1]), camera,
                *d3dx::matrix_inverse(camera));
        return out;
    }

    std::unique_ptr<test_support::run_folder_resources> m_run;
    std::unique_ptr<vask::particle_effect_manager> m_particles;
    std::unique_ptr<engine_services> m_services;
    brick_type_map m_types;
};

// For each level this loads the description, builds the arena, ages the effects, draws and reads
// the pixels back. The arena and its inputs are new in each pass, while the particle manager stays
// and is updated from time zero again.
TEST_F(data_frame_test, three_levels_stand_lit_in_their_surroundings_under_the_game_camera)
{
    constexpr int w = 512, h = 384;
    open(w, h);
    const vask::camera_matrices camera = game_camera(float(w) / h);
    for (const char* name : {"Level01", "Level35", "Level72"}) {
        SCOPED_TRACE(name);
        arena_desc level;
        ASSERT_TRUE(load_arena_desc_file(level, L"data/level/" + vask::widen(name) + L".lev"));
        vask::sound_slot_map sounds;
        play_counters play;
        // The arena gets pointers to the sounds and counters, so it is declared after them and
        // destroyed first.
        arena a(*m_services, 0, &sounds, &play);
        build_level_scene({m_services.get(), &level, &sounds}, m_types, a);
        ASSERT_FALSE(a.m_bricks.empty());
        // Three seconds of the level's effects, so that they are in full swing.
        const time_stamp now = 3 * vask::k_one_second;
        for (time_stamp t = 0; t <= now; t += k_frame)
            m_particles->update(t);
        for (const auto& brick : a.m_bricks)
            brick->update(now);

        // This clear colour is also the marker for empty pixels in the check below, so the two
        // constants have to change together.
        ASSERT_EQ(m_d3d_device->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, 0xFF102030u, 1.0f, 0),
                  d3d9::k_ok);
        ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
        for (const auto& s : a.m_surroundings)
            test_support::draw_surrounding(*s, camera);
        // Particles of layer 1 are drawn before the bricks and those of layer 0 after them, which
        // is why the manager is called twice.
        m_particles->draw(camera, 1);
        for (const auto& brick : a.m_bricks)
            brick->draw(camera);
        m_particles->draw(camera, 0);
        ASSERT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
        const frame f = read_back_buffer();
        save_png(f, std::string("data_") + name + ".png");

        EXPECT_EQ(error_pixels(f.m_argb), 0);
        // The field fills the middle of the frame: none of the clear colour there.
        int background = 0;
        // The window is the middle half each way: x 128 to 383 and y 96 to 287, 49152 pixels. A
        // single one left at the clear colour fails the test.
        for (int y = h / 4; y < h * 3 / 4; ++y)
            for (int x = w / 4; x < w * 3 / 4; ++x)
                background += (f.m_argb[std::size_t(y) * w + x] | 0xFF000000u) == 0xFF102030u;
        EXPECT_EQ(background, 0);
    }
}

TEST_F(data_frame_test, the_bat_holds_the_middle_between_two_falling_carriers)
{
    constexpr int w = 400, h = 300;
    open(w, h);
    bat_model model;
    model.m_skin_material = m_services->material(L"skin.skin_tex0");
    model.m_skin_model = m_services->skin_model(L"bat/simple_bat", 2);
    model.m_texture = m_services->texture(L"bat");
    bat paddle(*m_services, model, {-6.0f, 0.0f, -1.0f}, {6.0f, 0.0f, -1.0f});
    paddle.m_control = 0.5f;
    const time_stamp now = vask::k_one_second;
    paddle.update(now);

    const bonus_carrier_configs configs = load_bonus_carrier_configs();
    std::vector<std::unique_ptr<bonus_carrier>> carriers;
    const std::pair<int, float> kinds[] = {{bonus::k_freeze, -3.5f}, {bonus::k_extra_life, 3.5f}};
    for (const auto& [kind, x] : kinds) {
        vask::oriented_box box;
        box.m_centre = {x, 2.5f};
        auto carrier = std::make_unique<bonus_carrier>(
            build_carrier_visual(configs[std::size_t(kind)], 0, 0, *m_services), *m_services, nullptr, nullptr,
            kind, box);
        // Zero velocity keeps the carrier where its box was put, and a last update one frame back
        // gives update() a step of one frame.
        carrier->m_velocity = {0.0f, 0.0f};
        carrier->m_last_update = now - k_frame;
        carrier->update(now, {});
        carriers.push_back(std::move(carrier));
    }
    for (time_stamp t = 0; t <= now; t += k_frame)
        m_particles->update(t);

    const d3dx::vector3 eye{0.0f, 9.0f, -6.0f};
    const d3dx::matrix view = d3dx::matrix_look_at_lh(eye, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    vask::camera_matrices camera;
    // Here the look-at view comes first and the camera's place is its inverse; game_camera() goes
    // the other way round.
    camera.set(d3dx::matrix_perspective_fov_lh(0.8f, float(w) / h, 0.5f, 80.0f), *d3dx::matrix_inverse(view), view);
    ASSERT_EQ(m_d3d_device->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, 0xFF202428u, 1.0f, 0),
              d3d9::k_ok);
    ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    paddle.draw(camera);
    for (const auto& c : carriers)
        c->draw(camera);
    m_particles->draw(camera, 0);
    ASSERT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
    const frame f = read_back_buffer();
    save_png(f, "data_bat_and_carriers.png");

    EXPECT_EQ(error_pixels(f.m_argb), 0);
    const d3dx::matrix view_projection = d3dx::matrix_multiply(camera.m_view, camera.m_projection);
    // Something other than the clear colour round where each model stands.
    const auto drawn_at = [&](d3dx::vector3 p) {
        // vec3_transform_coord divides by w, so points on screen have s.x and s.y from -1 to 1. In
        // this 400 by 300 frame (0.5, 0.5) lands at pixel (300, 75): x grows to the right in both,
        // but y is turned over because pixel rows count downwards.
        const d3dx::vector3 s = d3dx::vec3_transform_coord(p, view_projection);
        const int cx = int((s.x + 1.0f) * 0.5f * w), cy = int((1.0f - s.y) * 0.5f * h);
        int drawn = 0;
        // At most 9 by 9 pixels, 81 in all, cut at the frame's edges. A point well outside gives
        // an empty range and a count of 0, so the check fails instead of reading beyond the frame.
        for (int y = std::max(cy - 4, 0); y <= std::min(cy + 4, h - 1); ++y)
            for (int x = std::max(cx - 4, 0); x <= std::min(cx + 4, w - 1); ++x)
                drawn += (f.m_argb[std::size_t(y) * w + x] | 0xFF000000u) != 0xFF202428u;
        return drawn;
    };
    // The fourth row of the matrix holds the position. The bat is sampled one unit towards
    // negative x from its origin, and more than 60 of the 81 pixels have to be covered.
    const d3dx::matrix bat_at = paddle.model_matrix();
    EXPECT_GT(drawn_at({bat_at.m[3][0] - 1.0f, bat_at.m[3][1], bat_at.m[3][2]}), 60);
    for (const auto& c : carriers) {
        const d3dx::matrix at = c->world_matrix();
        EXPECT_GT(drawn_at({at.m[3][0], at.m[3][1], at.m[3][2]}), 60);
    }
}

TEST_F(data_frame_test, every_image_of_the_menu_atlas_draws_on_one_sheet)
{
    constexpr int w = 1024, h = 768;
    open(w, h);
    vask::atlas images;
    ASSERT_TRUE(images.load(L"data/atlas/menu_gui.tai"));
    ASSERT_GT(images.entries().size(), 160u);
    vask::effect_entry* igui = m_run->resources().m_effect_cache->get(L"igui", 1);
    ASSERT_NE(igui->m_object, nullptr);
    const std::array<float, 4> params = vask::make_screen_params(w, h);
    igui->m_object->set_vector("screen_params", d3dx::vector4{params[0], params[1], params[2], params[3]});
    vask::quad_batch batch(*m_device, igui);

    // Cells in rows of 20, each image scaled to fit its cell and keep its shape.
    constexpr int columns = 20, cell = w / columns;
    // Rounds up, so that a part-filled last row counts. Cells are 1024 / 20 = 51 pixels, and 161
    // images would take (161 + 19) / 20 = 9 rows, 459 pixels high; the sheet has room for 15 rows,
    // which is 300 images.
    const int rows = int(images.entries().size() + columns - 1) / columns;
    ASSERT_LE(rows * cell, h);
    std::vector<vask::pixel_rect> placed;
    ASSERT_EQ(m_d3d_device->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, 0xFF606060u, 1.0f, 0),
              d3d9::k_ok);
    ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    batch.begin();
    for (std::size_t i = 0; i < images.entries().size(); ++i) {
        const vask::texture_ref image =
            vask::make_atlas_texture_ref(*m_run->resources().m_texture_cache, images.entries()[i].m_name, images);
        const vask::pixel_size size = vask::texture_ref_pixel_size(image.m_texture, image.m_uv);
        // The smaller ratio fits the image into 47 pixels each way. One of 128 by 64 gets the
        // scale 47 / 128 and becomes 47 by 23; with index 21 it sits in column 1 of row 1, its
        // corner at (53, 65). Small images are enlarged in the same way. The lower limit of 1
        // keeps a very thin one from vanishing: 512 by 2 would otherwise come out 0 high.
        const float scale = std::min(float(cell - 4) / float(size.m_width), float(cell - 4) / float(size.m_height));
        const int iw = std::max(1, int(float(size.m_width) * scale)), ih = std::max(1, int(float(size.m_height) * scale));
        const vask::pixel_rect r{int(i % columns) * cell + (cell - iw) / 2, int(i / columns) * cell + (cell - ih) / 2,
                                 iw, ih};
        batch.add_quad(r, image, 0xFFFFFFFFu);
        placed.push_back(r);
    }
    batch.end();
    ASSERT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
    const frame f = read_back_buffer();
    save_png(f, "data_menu_atlas.png");

    EXPECT_EQ(error_pixels(f.m_argb), 0);
    // Every image leaves its mark in its cell.
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const vask::pixel_rect& r = placed[i];
        int drawn = 0;
        for (int y = r.m_y; y < r.m_y + r.m_height; ++y)
            for (int x = r.m_x; x < r.m_x + r.m_width; ++x)
                drawn += (f.m_argb[std::size_t(y) * w + x] | 0xFF000000u) != 0xFF606060u;
        // An image may be partly transparent, so an eighth of its rectangle is asked for and not
        // the whole: 47 by 23 is 1081 pixels, of which more than 135 must differ.
        EXPECT_GT(drawn, r.m_width * r.m_height / 8) << vask::narrow(images.entries()[i].m_name);
    }
}

TEST_F(data_frame_test, the_effects_of_play_burst_and_glow_where_they_are_placed)
{
    constexpr int w = 512, h = 384;
    open(w, h);
    // Four rows of four, each a quarter of a second old (the bursts at their fullest).
    const wchar_t* const names[] = {
        L"brick_explosion", L"brick_explosion_metal", L"brick_explosion_glass", L"expl_hit",
        L"lightning",       L"ball_lost",             L"ball_new",              L"default",
        L"ball_trail",      L"ball_explosive",        L"ball_acid",             L"bonus_sparkle_gold",
        L"minigun_tracer",  L"rocket_trail",          L"laser_glow",            L"rocket_smoke",
    };
    // The handles stay here until the frame has been drawn and checked; a handle kept only inside
    // the loop would be gone before the first update.
    std::vector<vask::particle_effect_handle> effects;
    std::vector<d3dx::vector3> places;
    for (int i = 0; i < 16; ++i) {
        // Column i % 4 sets x and row i / 4 sets z: x runs -7.5, -2.5, 2.5, 7.5 and z runs 9, 4,
        // -1, -6. Index 6, ball_new, is placed at (2.5, 0, 4).
        const d3dx::vector3 at{-7.5f + 5.0f * float(i % 4), 0.0f, 9.0f - 5.0f * float(i / 4)};
        effects.push_back(m_particles->create_effect(names[i], 0));
        effects.back().set_transform(d3dx::matrix_translation(at.x, at.y, at.z));
        places.push_back(at);
    }
    for (time_stamp t = 0; t <= vask::k_one_second / 4; t += k_frame)
        m_particles->update(t);

    const d3dx::vector3 eye{0.0f, 16.0f, -14.0f};
    const d3dx::matrix view = d3dx::matrix_look_at_lh(eye, {0.0f, 1.0f, 1.5f}, {0.0f, 1.0f, 0.0f});
    vask::camera_matrices camera;
    camera.set(d3dx::matrix_perspective_fov_lh(0.85f, float(w) / h, 0.5f, 100.0f), *d3dx::matrix_inverse(view), view);
    ASSERT_EQ(m_d3d_device->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, 0xFF181C24u, 1.0f, 0),
              d3d9::k_ok);
    ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    m_particles->draw(camera, 0);
    ASSERT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
    const frame f = read_back_buffer();
    save_png(f, "data_effects.png");

    // Each effect lights up the pixels round its place.
    const d3dx::matrix view_projection = d3dx::matrix_multiply(camera.m_view, camera.m_projection);
    for (std::size_t i = 0; i < places.size(); ++i) {
        const d3dx::vector3 s = d3dx::vec3_transform_coord(places[i], view_projection);
        const int cx = int((s.x + 1.0f) * 0.5f * w), cy = int((1.0f - s.y) * 0.5f * h);
        int lit = 0;
        // The window is 41 by 41 pixels, from 30 above the place to 10 below it and 20 to each
        // side, cut at the frame's edges. More than 20 of these have to differ from the clear
        // colour.
        for (int y = std::max(cy - 30, 0); y <= std::min(cy + 10, h - 1); ++y)
            for (int x = std::max(cx - 20, 0); x <= std::min(cx + 20, w - 1); ++x)
                lit += (f.m_argb[std::size_t(y) * w + x] | 0xFF000000u) != 0xFF181C24u;
        EXPECT_GT(lit, 20) << vask::narrow(names[i]);
    }
}

// The menu's two scenes from two keys of their camera paths each, side by side: the
// background scene's temple (no bricks, as the menu builds it) and the completion
// scene's festival with its characters.
TEST_F(data_frame_test, the_menu_scenes_stand_in_view_of_their_camera_paths)
{
    constexpr int w = 320, h = 240;
    open(w, h);
    const std::unique_ptr<vask::props::composite> cameras = vask::props::load_stream(L"config/camera_config.sp");
    ASSERT_NE(cameras, nullptr);
    // m_key is an index into the path array of the camera named by m_camera, so menu_camera needs
    // at least four keys and game_complete_camera two.
    const struct {
        const wchar_t* m_level;
        const wchar_t* m_camera;
        std::size_t m_key;
        const char* m_png;
    } views[] = {
        {L"menuBackground", L"menu_camera", 0, "data_menu_background_0.png"},
        {L"menuBackground", L"menu_camera", 3, "data_menu_background_3.png"},
        {L"menuGameFinished", L"game_complete_camera", 0, "data_menu_finished_0.png"},
        {L"menuGameFinished", L"game_complete_camera", 1, "data_menu_finished_1.png"},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.m_png);
        arena_desc level;
        ASSERT_TRUE(load_arena_desc_file(level, L"data/level/" + std::wstring(v.m_level) + L".lev"));
        vask::sound_slot_map sounds;
        arena a(*m_services, 0, &sounds, nullptr);
        build_level_scene({m_services.get(), &level, &sounds}, {}, a);
        for (time_stamp t = 0; t <= 2 * vask::k_one_second; t += k_frame)
            m_particles->update(t);

        const vask::props::composite& entry = *vask::props::find_child(*cameras, v.m_camera)->second.composite_value();
        float fov = 20, z_near = 1, z_far = 200;
        vask::props::reader(entry).read_float(L"fov", fov, 20).read_float(L"znear", z_near, 1).read_float(L"zfar", z_far, 200);
        const vask::props::array& path = *vask::props::find_child(entry, L"path")->second.array_value();
        const vask::props::array& key = *path[v.m_key].array_value();
        // A key holds eight numbers: the eye is in 1 to 3, the target in 4 to 6 and the roll in
        // degrees in 7. Number 0 is read and checked like the rest but plays no part in the view.
        std::array<float, 8> k{};
        for (std::size_t i = 0; i < 8; ++i)
            ASSERT_TRUE(vask::props::value_to_float(key[i], k[i]));
        vask::look_at_camera look(z_near, z_far, float(w) / h, fov * 0.017453292f);
        look.set_eye({k[1], k[2], k[3]});
        look.set_target({k[4], k[5], k[6]});
        look.set_roll(k[7] * 0.017453292f);
        const vask::camera_matrices camera = look.get_matrices();

        ASSERT_EQ(m_d3d_device->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, 0xFF102030u, 1.0f, 0),
                  d3d9::k_ok);
        ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
        for (const auto& s : a.m_surroundings)
            test_support::draw_surrounding(*s, camera);
        m_particles->draw(camera, -1);
        if (std::wstring(v.m_level) == L"menuGameFinished") {
            vask::material* material = m_services->material(L"skin.skin_tex0");
            skin_entry* chars = m_services->skin_model(L"bat/game_completion_chars", 2);
            ASSERT_NE(chars, nullptr);
            bone_pose pose;
            m_services->sample_pose(chars, 1.0f, pose);
            // The characters are drawn directly, apart from the arena, in the pose that
            // sample_pose has just filled. Half a turn about y sends (x, z) to (-x, -z), so the
            // group faces the other way.
            draw_skinned(camera, m_device.get(), d3dx::matrix_rotation_y(3.14159274f), material, pose, chars,
                         m_services->texture(L"bat"));
        }
        ASSERT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
        const frame f = read_back_buffer();
        save_png(f, v.m_png);
        EXPECT_EQ(error_pixels(f.m_argb), 0);
        // The scene fills the greater part of the view; the sky above it is the clear colour.
        int background = 0;
        for (std::uint32_t c : f.m_argb)
            background += (c | 0xFF000000u) == 0xFF102030u;
        // Counted over the whole frame here, not its middle: fewer than 38400 of the 76800 pixels
        // may be left at the clear colour.
        EXPECT_LT(background, w * h / 2);
    }
}

}  // namespace
