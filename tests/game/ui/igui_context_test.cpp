/*
 * Checks the immediate-mode interface from coordinate scaling and mouse input to the drawing of
 * its queue. A frame begins with begin_frame, then run() calls the interface function once per
 * event, or once if there is none, and the calls made in the drawing pass fill the context's
 * command list. Most checks read that list directly; the rendering tests go on to render() and
 * look at the draw calls and vertices it produced. Mouse, hot and active ids and caret state live
 * in the context and carry over from frame to frame, so the order of the frames within a test
 * matters.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/skin_mesh_loader.h"
#include "engine/render/skin_model.h"
#include "game/ui/igui_context.h"
#include "game/ui/screen_layout.h"
#include "igui_fixture.h"
#include "tests/engine/render/recording_effect.h"
#include "tests/engine/render/log_capture.h"

namespace vask {
namespace {

using igui::event;

TEST(screen_layout_test, scales_each_coordinate_by_multiply_then_truncating_divide)
{
    struct row {
        screen_layout layout;
        pixel_rect in;
        pixel_rect out;
    };
    // Layout coordinates are in a 1024 x 768 space. At 800 x 600, 100 becomes 100 * 800 / 1024 =
    // 78.1, cut to 78, and -5 becomes -3.9, cut to -3 where rounding down would give -4. At 1280 x
    // 1024 the two axes differ: 3 gives 3.75, cut to 3, across and exactly 4 down. In the last row
    // the product 1000000000 * 2048 does not fit 32 bits, so the multiplication has to be done in
    // a wider type.
    const row rows[] = {
        {make_screen_layout(1024, 768), {10, 20, 30, 40}, {10, 20, 30, 40}},
        {make_screen_layout(800, 600), {100, 100, 1023, 767}, {78, 78, 799, 599}},
        {make_screen_layout(1280, 1024), {1, 1, 3, 3}, {1, 1, 3, 4}},
        {make_screen_layout(800, 600), {-5, -5, -1, 0}, {-3, -3, 0, 0}},  // toward zero
        {make_screen_layout(2048, 1536), {1000000000, 1000000000, 0, 0}, {2000000000, 2000000000, 0, 0}},
    };
    for (const row& r : rows) {
        const pixel_rect scaled = screen_layout::scale_rect(r.layout, r.in);
        EXPECT_EQ(scaled, r.out) << r.layout.m_real_w << " x " << r.layout.m_real_h;
        EXPECT_EQ(screen_layout::scale_xywh(r.layout, r.in.m_x, r.in.m_y, r.in.m_width, r.in.m_height), r.out);
    }
    // The radius follows the horizontal factor.
    EXPECT_EQ(screen_layout::scale_circle(make_screen_layout(512, 768), {100, 100, 50}), (screen_circle{50, 100, 25}));
}

TEST(screen_layout_test, circle_region_includes_its_boundary_and_rect_excludes_its_far_edges)
{
    const igui::circle_region circle({10, 10, 5});
    EXPECT_TRUE(circle.contains({15, 10}));
    EXPECT_TRUE(circle.contains({13, 14}));  // 9 + 16 = 25
    EXPECT_FALSE(circle.contains({14, 14}));
    EXPECT_FALSE(circle.contains({16, 10}));
    const pixel_rect r{10, 20, 5, 5};
    EXPECT_TRUE(rect_contains(r, {10, 20}));
    EXPECT_TRUE(rect_contains(r, {14, 24}));
    EXPECT_FALSE(rect_contains(r, {15, 24}));
    EXPECT_FALSE(rect_contains(r, {14, 25}));
    // As the far edges are excluded, an empty rectangle does not contain even its own corner.
    EXPECT_FALSE(rect_contains({0, 0, 0, 0}, {0, 0}));
}

TEST(igui_events, mouse_records_become_moves_and_buttons_in_order)
{
    using m = mouse_event;
    std::vector<event> out{{event::k_key, 65, 1, 0}};  // appended after what the list holds
    // Axis records in a row add up to one move: x is 3 - 1 = 2, y is 4 with its sign turned, and
    // the wheel keeps its sign. A button record first sends the move gathered so far. Its high
    // half is the signed button number, so 0xFFFF gives -1, and bit 0x80 of the low half means
    // pressed. The record of kind 9 is skipped, and the last y starts a new move from zero.
    igui::convert_mouse_events({{3, m::k_x},
                                {4, m::k_y},
                                {-1, m::k_x},
                                {7, m::k_wheel},
                                {0x00010080, m::k_button},
                                {0x00010000, m::k_button},
                                {5, 9},
                                {static_cast<std::int32_t>(0xFFFF0080), m::k_button},
                                {2, m::k_y}},
                               out);
    const std::vector<event> expected{{event::k_key, 65, 1, 0},        {event::k_move, 2, -4, 7},
                                      {event::k_button, 1, 1, 0},      {event::k_button, 1, 0, 0},
                                      {event::k_button, -1, 1, 0},     {event::k_move, 0, -2, 0}};
    EXPECT_EQ(out, expected);

    std::vector<event> none;
    // A list with nothing usable must not produce a move of zero, which would cost an extra pass.
    igui::convert_mouse_events({{1, 9}}, none);
    EXPECT_TRUE(none.empty());
}

class igui_context_test : public testing::igui_fixture {};

TEST_F(igui_context_test, n_events_give_n_passes_and_only_the_last_draws)
{
    std::vector<bool> drawing;
    std::vector<int> keys;
    auto ui = [&](igui::context& c) {
        drawing.push_back(c.m_drawing);
        keys.push_back(c.m_key_count);
    };
    frame({}, ui);
    EXPECT_EQ(drawing, (std::vector<bool>{true}));

    drawing.clear();
    keys.clear();
    // The key count is per pass: the character and the last key each give 1, while the release of
    // 'b' and the move give 0. A key seen in one pass is therefore not handled again in the next.
    frame({character(L'a'), {event::k_key, 'b', 0, 0}, move(1, 1), key(0x25)}, ui);
    EXPECT_EQ(drawing, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(keys, (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(m_ui->m_keys[0].m_code, 0x25);
    EXPECT_EQ(m_ui->m_keys[0].m_is_key, 1);

    igui::begin_frame(*m_ui, m_now);
    EXPECT_EQ(m_ui->m_key_count, 0);
}

TEST_F(igui_context_test, the_mouse_stays_within_the_viewport_bounds_included)
{
    frame({move(-50, -50)}, [](igui::context&) {});
    EXPECT_EQ(m_ui->m_mouse_x, 0);
    EXPECT_EQ(m_ui->m_mouse_y, 0);
    frame({move(5000, 5000)}, [](igui::context&) {});
    EXPECT_EQ(m_ui->m_mouse_x, 800);
    EXPECT_EQ(m_ui->m_mouse_y, 600);
    // The mouse stands at 800 here, so adding INT32_MAX in 32 bits would overflow and could throw
    // it to the left edge; the limit has to hold for such sums too.
    frame({move(INT32_MAX, INT32_MIN)}, [](igui::context&) {});
    EXPECT_EQ(m_ui->m_mouse_x, 800);
    EXPECT_EQ(m_ui->m_mouse_y, 0);
    // The button number is taken modulo 32: 33 sets bit 1 and 3 sets bit 3, giving 0b1010.
    frame({press(33), press(3)}, [](igui::context&) {});
    EXPECT_EQ(m_ui->m_buttons, 0b1010);
}

TEST_F(igui_context_test, only_a_primary_release_by_the_last_event_clears_hot_and_active)
{
    auto set_ids = [](igui::context& c) {
        if (c.m_hot == 0 && c.m_active == 0) {
            c.m_hot = 7;
            c.m_active = 7;
        }
    };
    frame({press()}, set_ids);
    // The release is followed by a move, so it is not the last event and the ids survive the
    // frame. The next frame ends in a release, but of button 1, which does not count either.
    frame({release(), move(1, 0)}, [](igui::context&) {});
    EXPECT_EQ(m_ui->m_active, 7);
    frame({press(1), release(1)}, [](igui::context&) {});
    EXPECT_EQ(m_ui->m_active, 7);
    frame({press(), release()}, [](igui::context&) {});
    EXPECT_EQ(m_ui->m_hot, 0);
    EXPECT_EQ(m_ui->m_active, 0);
}

TEST_F(igui_context_test, the_caret_shows_for_the_first_quarter_of_each_half_second)
{
    const time_stamp t0 = m_now;
    // The first frame uses up the restart flag, so the rows below see the clock alone.
    igui::begin_frame(*m_ui, t0);  // caret restart is set when made
    EXPECT_TRUE(m_ui->m_caret_visible);
    EXPECT_FALSE(m_ui->m_caret_restart);
    struct row {
        double seconds;
        bool visible;
        bool restarted;
    };
    for (const row& r : {row{0.25, true, false}, row{0.3, false, false}, row{0.5, false, false},
                         row{0.51, true, true}}) {
        // Each row starts again from t0, since the restart in one row would otherwise shift the
        // next. Both bounds belong to the earlier side: 0.25 still shows the caret, and 0.5 is
        // still hidden and does not restart.
        m_ui->m_blink_start = t0;
        igui::begin_frame(*m_ui, t0 + static_cast<time_stamp>(r.seconds * static_cast<double>(k_one_second)));
        EXPECT_EQ(m_ui->m_caret_visible, r.visible) << r.seconds;
        EXPECT_EQ(m_ui->m_blink_start != t0, r.restarted) << r.seconds;
    }
    m_ui->m_blink_start = t0;
    m_ui->m_caret_restart = true;
    // A third of a second falls in the hidden part, so the caret can be visible here only because
    // the flag restarted the blinking.
    igui::begin_frame(*m_ui, t0 + k_one_second / 3);
    EXPECT_TRUE(m_ui->m_caret_visible);
}

TEST_F(igui_context_test, items_past_the_buffer_are_dropped_and_logged_once)
{
    testing::log_capture warnings("warning");
    frame({}, [](igui::context& c) {
        for (int i = 0; i < 1000; ++i)
            igui::draw_custom(c, {i, 0, 1, 1}, nullptr);
    });
    const std::size_t fit = igui::context::k_item_buffer_bytes / sizeof(igui::custom_item);
    // Checked with ASSERT because back() below needs a command. The last x being one less than the
    // count shows that the first items are kept and the later ones dropped.
    ASSERT_EQ(m_ui->m_commands.size(), fit);
    EXPECT_EQ(static_cast<igui::custom_item*>(m_ui->m_commands.back().m_item)->m_rect.m_x,
              static_cast<std::int32_t>(fit) - 1);
    EXPECT_EQ(warnings.m_lines.size(), 1u);

    // A new frame starts the buffer over; the warning is not repeated.
    frame({}, [](igui::context& c) {
        for (int i = 0; i < 1000; ++i)
            igui::draw_custom(c, {i, 0, 1, 1}, nullptr);
    });
    EXPECT_EQ(m_ui->m_commands.size(), fit);
    EXPECT_EQ(warnings.m_lines.size(), 1u);

    camera_matrices camera{};
    frame({}, [&](igui::context& c) {
        // The buffer is limited in bytes, not in items, so mesh items reach the end at a count of
        // their own.
        for (int i = 0; i < 100; ++i)
            igui::draw_mesh(c, {i, i}, camera, 1.0f, nullptr, nullptr, nullptr, 0.0f, false, 1.0f);
    });
    EXPECT_EQ(m_ui->m_commands.size(), igui::context::k_item_buffer_bytes / sizeof(igui::mesh_item));
}

TEST_F(igui_context_test, items_queue_only_while_drawing_and_sprites_stop_at_the_room)
{
    // Two events make two passes and the function queues in both, yet one command remains because
    // the first pass is not a drawing one.
    frame({move(1, 1), move(1, 1)}, [](igui::context& c) { igui::draw_custom(c, {0, 0, 1, 1}, nullptr); });
    EXPECT_EQ(m_ui->m_commands.size(), 1u);

    texture_entry page;
    frame({}, [&](igui::context& c) {
        for (int i = 0; i < 3000; ++i)
            igui::add_sprite(c, &page, {}, {i, 0, 1, 1}, 0xFFFFFFFF);
    });
    // Sprites have no part in the item buffer; their limit is the number of reserved commands. The
    // last x of 2047 shows that the first 2048 were kept.
    EXPECT_EQ(m_ui->m_commands.size(), igui::context::k_reserved_commands);
    EXPECT_EQ(m_ui->m_commands.back().m_dest.m_x, 2047);

    // Items are always taken and raise the room by what they add.
    frame({}, [&](igui::context& c) {
        for (int i = 0; i < 2048; ++i)
            igui::add_sprite(c, &page, {}, {i, 0, 1, 1}, 0xFFFFFFFF);
        igui::draw_custom(c, {0, 0, 1, 1}, nullptr);
        igui::add_sprite(c, &page, {}, {9, 9, 1, 1}, 0xFFFFFFFF);
    });
    // The item becomes command 2049 and raises the limit to 2049 as well, so the sprite after it
    // still finds no room and the item stays last.
    EXPECT_EQ(m_ui->m_commands.size(), 2049u);
    EXPECT_NE(m_ui->m_commands.back().m_item, nullptr);
}

// Sprites go to the batch in runs of one texture wherever that leaves every pixel's
// sprites in their queued order; items and sprites without a texture keep their
// place. Each sprite's colour is its number, read back from the batch's vertices.
TEST_F(igui_context_test, render_draws_a_texture_at_once_unless_a_sprite_between_overlaps)
{
    texture_entry a;
    texture_entry b;
    testing::recording_effect* effect = new testing::recording_effect;
    effect_entry effect_entry;
    effect_entry.m_object = effect;
    // The context refers to the batch, so it goes first, and both are made again because the
    // fixture's batch has no effect to draw with.
    m_ui.reset();
    m_batch = std::make_unique<quad_batch>(*m_device, &effect_entry);
    m_ui = std::make_unique<igui::context>(*m_batch, *m_device);

    struct sprite {
        texture_entry* m_texture;
        pixel_rect m_rect;
    };
    // Stands for a mesh item in the sprite lists below; no real sprite uses this rectangle.
    constexpr pixel_rect k_item{-1, -1, 0, 0};
    std::vector<sprite> alternating;
    std::vector<std::uint32_t> queued;
    for (std::uint32_t i = 0; i < 100; ++i) {
        alternating.push_back({i % 2 ? &b : &a, {0, 0, 10, 10}});
        queued.push_back(i + 1);
    }
    // m_order is the order of sprite numbers in the vertex buffer, and m_draws the quads in each
    // draw call. In "stacked" the third sprite misses the first but shares pixel 14 with the
    // second, which covers 5 to 14, so it may not move ahead of it. The width of -10 from x 20
    // covers 10 to 19, the pixels of the second sprite.
    struct kase {
        const char* m_name;
        std::vector<sprite> m_sprites;
        std::vector<std::uint32_t> m_order;
        std::vector<std::uint32_t> m_draws;
    } const cases[] = {
        {"apart", {{&a, {0, 0, 10, 10}}, {&b, {20, 0, 10, 10}}, {&a, {40, 0, 10, 10}}, {&b, {60, 0, 10, 10}}},
         {1, 3, 2, 4}, {2, 2}},
        {"touching edges share no pixel", {{&a, {0, 0, 10, 10}}, {&b, {10, 0, 10, 10}}, {&a, {0, 10, 10, 10}}},
         {1, 3, 2}, {2, 1}},
        {"a negative size covers the pixels before the corner",
         {{&a, {0, 0, 10, 10}}, {&b, {10, 0, 10, 10}}, {&a, {20, 0, -10, 10}}}, {1, 2, 3}, {1, 1, 1}},
        {"stacked", {{&a, {0, 0, 10, 10}}, {&b, {5, 5, 10, 10}}, {&a, {14, 14, 10, 10}}}, {1, 2, 3}, {1, 1, 1}},
        {"an item between",
         {{&a, {0, 0, 10, 10}}, {&b, {20, 0, 10, 10}}, {nullptr, k_item}, {&a, {40, 0, 10, 10}}},
         {1, 2, 4}, {1, 1, 1}},
        {"a sprite without a texture between",
         {{&a, {0, 0, 10, 10}}, {&b, {20, 0, 10, 10}}, {nullptr, {40, 0, 10, 10}}, {&a, {60, 0, 10, 10}}},
         {1, 2, 3, 4}, {1, 1, 2}},
        {"alternating over one place", alternating, queued, std::vector<std::uint32_t>(100, 1)},
    };
    camera_matrices camera{};
    for (const kase& k : cases) {
        SCOPED_TRACE(k.m_name);
        frame({}, [&](igui::context& c) {
            for (std::size_t i = 0; i < k.m_sprites.size(); ++i) {
                const sprite& s = k.m_sprites[i];
                if (s.m_rect == k_item)
                    igui::draw_mesh(c, {0, 0}, camera, 1.0f, nullptr, nullptr, nullptr, 0.0f, false, 1.0f);
                else
                    igui::add_sprite(c, s.m_texture, {}, s.m_rect, static_cast<std::uint32_t>(i + 1));
            }
        });
        // Drops the draws of the case before, so that the list compared holds this render alone.
        control().m_draws.clear();
        ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
        igui::render(*m_ui, true);
        m_d3d_device->end_scene();
        std::vector<std::uint32_t> draws;
        for (const auto& d : control().m_draws)
            draws.push_back(d.m_primitive_count / 2);
        EXPECT_EQ(draws, k.m_draws);
        void* bits = nullptr;
        ASSERT_EQ(m_batch->vertex_buffer()->lock(0, 0, &bits, d3d9::k_lock_read_only), d3d9::k_ok);
        std::vector<std::uint32_t> order;
        // Quad q starts at vertex 4 * q, and its first vertex is enough to tell the sprite.
        // Reading from vertex 0 counts on the render having filled the buffer from its start.
        for (std::size_t q = 0; q < k.m_order.size(); ++q)
            order.push_back(static_cast<const quad_vertex*>(bits)[4 * q].m_colour);
        m_batch->vertex_buffer()->unlock();
        EXPECT_EQ(order, k.m_order);
    }
    // The batch uses the effect and the effect entry on this stack, so both owners go before the
    // effect is released, and before the fixture's own teardown.
    m_ui.reset();
    m_batch.reset();
    effect->release();
}

// A model item draws nothing without a model or a material, and a material without
// an effect only logs, faded or not.
TEST_F(igui_context_test, a_model_item_without_what_it_draws_with_draws_nothing)
{
    // The path is relative, so the test has to run from the directory it expects; otherwise no
    // bytes are read and the ASSERT below stops it.
    std::ifstream in("../../engine/render/fixtures/skin/skin_mesh/two_bone_bar.x", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto data = load_skin_mesh_data(*m_device, bytes);
    ASSERT_NE(data, nullptr);
    igui::model_entry model;
    model.m_object = new skin_model(*m_device, *data, 0, 0);
    material no_effect;
    testing::log_capture errors("error");
    camera_matrices camera{};
    frame({}, [&](igui::context& c) {
        igui::draw_mesh(c, {0, 0}, camera, 1.0f, &no_effect, nullptr, nullptr, 0.0f, true, 1.0f);
        igui::draw_mesh(c, {0, 0}, camera, 1.0f, nullptr, nullptr, &model, 0.0f, true, 1.0f);
        igui::draw_mesh(c, {0, 0}, camera, 1.0f, &no_effect, nullptr, &model, 0.0f, false, 1.0f);
        igui::draw_mesh(c, {0, 0}, camera, 1.0f, &no_effect, nullptr, &model, 0.0f, true, 0.5f);
    });
    ASSERT_EQ(m_ui->m_commands.size(), 4u);
    ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    igui::render(*m_ui, true);
    m_d3d_device->end_scene();
    EXPECT_TRUE(control().m_draws.empty());
    // The first two items lack a model or a material and stay silent; the last two have both and
    // log one line each. All four were queued, so what is missing comes to light only in render().
    EXPECT_EQ(errors.m_lines, std::vector<std::string>(2, "Null effect (in material) has been tried to apply to\n"));
    model.m_object->release();
}

TEST_F(igui_context_test, the_screen_point_camera_moves_the_projection_in_clip_space)
{
    camera_matrices camera{};
    camera.m_projection = d3dx::matrix_scaling(1, 1, 1);
    camera.m_view = d3dx::matrix_scaling(2, 2, 2);
    const camera_matrices moved = igui::camera_at_screen_point(*m_device, camera, 200, 150);
    // Pixel (200, 150) of 800 x 600 becomes -0.5 across and 0.5 up, since y grows downwards on the
    // screen and upwards in clip space.
    EXPECT_FLOAT_EQ(moved.m_projection.m[3][0], 2.0f * 200 / 800 - 1);
    EXPECT_FLOAT_EQ(moved.m_projection.m[3][1], 1 - 2.0f * 150 / 600);
    EXPECT_FLOAT_EQ(moved.m_view_projection.m[0][0], 2.0f);
    // The view's scale of 2 reaches the diagonal but not the shift, which shows the product is
    // view times projection; the other order would give -1.
    EXPECT_FLOAT_EQ(moved.m_view_projection.m[3][0], -0.5f);
}

}  // namespace
}  // namespace vask
