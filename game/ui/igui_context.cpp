/*
 * Carries a frame of an immediate-mode interface from input events to draw calls. begin_frame
 * empties the command list and the item buffer, run applies the events and calls the UI function,
 * and the drawing calls made there append sprites and items that render plays back. With
 * m_deferred off, those calls draw at once instead of queueing. Items are constructed inside the
 * context's own buffer, so they stay valid until the next begin_frame or the context's destructor.
 * render must therefore come after run and before the following begin_frame.
 */
#include "game/ui/igui_context.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/log_channels.h"
#include "engine/core/logging.h"
#include "engine/render/dx9_device.h"
#include "engine/render/screen_quads.h"
#include "engine/render/skin_mesh.h"
#include "engine/render/skin_pose.h"
#include "platform/d3dx/maths.h"

namespace vask::igui {

context::context(quad_batch& batch, dx9_device& device) : m_batch(&batch), m_device(&device)
{
    // Reserving the initial sprite limit keeps the list from reallocating until items push it past
    // that length.
    m_commands.reserve(k_reserved_commands);
}

context::~context()
{
    // The item buffer is plain bytes and runs no destructors of its own, so items left from the
    // last frame are destroyed here.
    for (draw_command& c : m_commands)
        if (c.m_item)
            c.m_item->~draw_item();
}

std::int32_t context::viewport_width() const
{
    // The viewport's size is unsigned; capping it before the cast keeps a huge value from turning
    // negative.
    return static_cast<std::int32_t>(std::min<std::uint32_t>(m_device->viewport().m_width, INT32_MAX));
}

std::int32_t context::viewport_height() const
{
    return static_cast<std::int32_t>(std::min<std::uint32_t>(m_device->viewport().m_height, INT32_MAX));
}

void* context::allocate_item(std::size_t size, std::size_t alignment)
{
    // Rounds the used byte count up to the alignment: 100 bytes used with alignment 16 gives (100
    // + 15) / 16 * 16 = 112. Aligning the offset is enough for alignments up to that of
    // max_align_t, which the buffer itself has.
    const std::size_t start = (m_item_used + alignment - 1) / alignment * alignment;
    if (start + size > m_item_buffer.size()) {
        if (!m_overrun_logged)
            log_record(log_warning()) << "GUI item buffer full (" << k_item_buffer_bytes
                                      << " bytes): further models and depth items of the frame are dropped\n";
        m_overrun_logged = true;
        // A refusal leaves m_item_used as it was, so a smaller item may still fit later in the
        // frame.
        return nullptr;
    }
    m_item_used = start + size;
    return m_item_buffer.data() + start;
}

void context::append_item(draw_item* item)
{
    draw_command c;
    c.m_item = item;
    m_commands.push_back(c);
    // Items are appended however long the list is. An item added to 2048 commands makes both the
    // length and the room 2049, so it does not open a place for another sprite in that frame.
    // begin_frame does not lower the room again.
    m_sprite_room = std::max(m_sprite_room, m_commands.size());
}

void begin_frame(context& ui, time_stamp now)
{
    // Items must be destroyed before the list is cleared, since the list holds the only pointers
    // to them, and before m_item_used returns to 0 and their bytes are reused.
    for (draw_command& c : ui.m_commands)
        if (c.m_item)
            c.m_item->~draw_item();
    ui.m_commands.clear();
    ui.m_item_used = 0;
    ui.m_drawing = true;
    // Without queueing, add_sprite writes straight into the batch, which therefore has to be open
    // before the UI function runs.
    if (!ui.m_deferred)
        ui.m_batch->begin();
    ui.m_key_count = 0;
    ui.m_now = now;
    const double e = seconds_between(ui.m_blink_start, now);
    // The caret shows for the first quarter of a second and hides for the next. At 0.1 s it is
    // visible, at 0.3 s hidden, and at 0.6 s the cycle starts over. m_caret_restart forces a new
    // cycle, so the caret is visible at once.
    if (e > 0.5 || ui.m_caret_restart) {
        ui.m_blink_start = now;
        ui.m_caret_restart = false;
        ui.m_caret_visible = true;
    } else {
        ui.m_caret_visible = e <= 0.25;
    }
}

void convert_mouse_events(const std::vector<mouse_event>& raw, std::vector<event>& events)
{
    event move{event::k_move, 0, 0, 0};
    bool pending = false;
    for (const mouse_event& r : raw) {
        switch (r.kind) {
        case mouse_event::k_button:
            // Movement gathered so far goes out before the button, so the click lands where the
            // pointer was at that moment. Records x 5, y 3, a button, x 2 become a move of (5,
            // -3), the button, and a move of (2, 0).
            if (pending)
                events.push_back(move);
            move = {event::k_move, 0, 0, 0};
            pending = false;
            // The button's index sits in the high 16 bits and its pressed state in the low 16:
            // 0x00010001 is button 1 pressed.
            events.push_back({event::k_button, static_cast<std::int16_t>(static_cast<std::uint32_t>(r.value) >> 16),
                              (r.value & 0xFFFF) != 0 ? 1 : 0, 0});
            break;
        case mouse_event::k_x:
            move.m_a += r.value;
            pending = true;
            break;
        case mouse_event::k_y:
            move.m_b -= r.value;
            pending = true;
            break;
        case mouse_event::k_wheel:
            move.m_c += r.value;
            pending = true;
            break;
        default:
            break;
        }
    }
    if (pending)
        events.push_back(move);
}

// Applies exactly one event to the state. Clearing the keys and copying the buttons first makes a
// key press or a button change visible for the pass that follows this event and no longer.
void apply_event(context& ui, const event& e)
{
    ui.m_key_count = 0;
    ui.m_previous_buttons = ui.m_buttons;
    switch (e.m_kind) {
    case event::k_key:
        // A key release leaves the key list empty, so widgets see presses only.
        if (e.m_b) {
            ui.m_keys[0] = {static_cast<std::uint16_t>(e.m_a & 0xFFFF), e.m_c};
            ui.m_key_count = 1;
        }
        break;
    case event::k_move:
        // The sum is taken in 64 bits so a large movement cannot overflow before the clamp. The
        // range includes the viewport's width itself, one past the last pixel column.
        ui.m_mouse_x = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(ui.m_mouse_x) + e.m_a, 0, ui.viewport_width()));
        ui.m_mouse_y = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(ui.m_mouse_y) + e.m_b, 0, ui.viewport_height()));
        break;
    case event::k_button: {
        // The modulo keeps the shift below 32, where it is defined; index 33 therefore shares the
        // bit of index 1.
        const std::uint32_t bit = 1u << (static_cast<std::uint32_t>(e.m_a) % 32);
        std::uint32_t buttons = static_cast<std::uint32_t>(ui.m_buttons);
        buttons = e.m_b ? (buttons | bit) : (buttons & ~bit);
        ui.m_buttons = static_cast<std::int32_t>(buttons);
        break;
    }
    default:
        break;
    }
}

int run(context& ui, const std::vector<event>& events, const std::function<void(context&)>& ui_function)
{
    if (events.empty()) {
        // With no event there is no button change, so the drawing pass must not see the previous
        // frame's edge again.
        ui.m_previous_buttons = ui.m_buttons;
    } else {
        for (std::size_t i = 0; i < events.size(); ++i) {
            ui.m_drawing = false;
            apply_event(ui, events[i]);
            if (i + 1 == events.size()) {
                // The last event's pass is the call after the loop, shared with the case of no
                // events, so the UI function runs with drawing on once per frame.
                ui.m_drawing = true;
                break;
            }
            ui_function(ui);
        }
    }
    ui_function(ui);
    // Cleared after the UI function, so that in the pass where the left button goes up the widgets
    // can still tell which of them was active.
    if ((ui.m_previous_buttons & 1) != 0 && (ui.m_buttons & 1) == 0) {
        ui.m_hot = 0;
        ui.m_active = 0;
    }
    return static_cast<int>(events.size());
}

namespace {

// The pixels of a rectangle as x0 <= x1, y0 <= y1 (a negative size extends left or up).
struct span_rect {
    // Edges are 64-bit so that position plus size cannot overflow.
    std::int64_t m_x0;
    std::int64_t m_y0;
    std::int64_t m_x1;
    std::int64_t m_y1;
};

// An x of 10 with a width of -4 covers 6 to 10.
span_rect span_of(const pixel_rect& r)
{
    const std::int64_t x = r.m_x;
    const std::int64_t y = r.m_y;
    const std::int64_t x2 = x + r.m_width;
    const std::int64_t y2 = y + r.m_height;
    return {std::min(x, x2), std::min(y, y2), std::max(x, x2), std::max(y, y2)};
}

// Rectangles that only touch along an edge share no pixel.
bool overlap(const span_rect& a, const span_rect& b)
{
    return a.m_x0 < b.m_x1 && b.m_x0 < a.m_x1 && a.m_y0 < b.m_y1 && b.m_y0 < a.m_y1;
}

// A run skips at most this many sprites, and past this many runs the rest of the
// sprites go in their queued order, so a page whose textures alternate over one
// place costs no more than a few passes over its list.
constexpr std::size_t k_max_skipped = 32;
constexpr std::size_t k_max_runs = 64;

// Kept from frame to frame, so that drawing a frame does not allocate.
thread_local std::vector<std::uint32_t> waiting_sprites;
thread_local std::vector<span_rect> skipped_sprites;

void add_quad(context& ui, const draw_command& c)
{
    ui.m_batch->add_quad(c.m_dest, c.m_texture, c.m_uv, c.m_colour);
}

// The sprites [first, end) of the list, each with a texture, in runs: a run takes
// the first waiting sprite's texture and every later waiting sprite of that texture
// that overlaps none of the sprites the run has skipped so far.
void draw_sprites(context& ui, std::size_t first, std::size_t end)
{
    const std::vector<draw_command>& commands = ui.m_commands;
    std::vector<std::uint32_t>& waiting = waiting_sprites;
    std::vector<span_rect>& skipped = skipped_sprites;
    waiting.clear();
    for (std::size_t i = first; i < end; ++i)
        waiting.push_back(static_cast<std::uint32_t>(i));
    // For sprites A, B, A, where the last touches neither of the others, the first run draws both
    // A sprites and the second draws B. If the last A overlapped B it would wait for a later run,
    // and B would be drawn before it.
    for (std::size_t runs = 0; !waiting.empty(); ++runs) {
        // The sprites still waiting are in queued order, and what was drawn ahead of them
        // overlapped none of them, so drawing them straight through keeps the picture right.
        if (runs == k_max_runs) {
            for (std::uint32_t w : waiting)
                add_quad(ui, commands[w]);
            return;
        }
        // The first waiting sprite is drawn in each run, since nothing has been skipped yet. That
        // shortens the list every time and ends the loop.
        texture_entry* const texture = commands[waiting.front()].m_texture;
        skipped.clear();
        // The box around all skipped sprites. A sprite outside it cannot overlap any of them,
        // which saves the search through the list.
        span_rect bounds{0, 0, 0, 0};
        std::size_t kept = 0;
        std::size_t w = 0;
        for (; w < waiting.size() && skipped.size() < k_max_skipped; ++w) {
            const draw_command& c = commands[waiting[w]];
            const span_rect r = span_of(c.m_dest);
            if (c.m_texture == texture &&
                (skipped.empty() || !overlap(r, bounds) ||
                 std::none_of(skipped.begin(), skipped.end(), [&](const span_rect& s) { return overlap(r, s); }))) {
                add_quad(ui, c);
                continue;
            }
            bounds = skipped.empty() ? r
                                     : span_rect{std::min(bounds.m_x0, r.m_x0), std::min(bounds.m_y0, r.m_y0),
                                                 std::max(bounds.m_x1, r.m_x1), std::max(bounds.m_y1, r.m_y1)};
            skipped.push_back(r);
            // Packs the skipped indices at the front of the same vector. kept never passes w, so
            // only entries already handled are overwritten.
            waiting[kept++] = waiting[w];
        }
        // Closes the gap between the skipped indices and those not reached. With 10 waiting, w at
        // 6 and kept at 2, entries 6 to 9 move to 2 to 5 and six remain, still in queued order.
        waiting.erase(std::copy(waiting.begin() + static_cast<std::ptrdiff_t>(w), waiting.end(),
                                waiting.begin() + static_cast<std::ptrdiff_t>(kept)),
                      waiting.end());
    }
}

}  // namespace

// Reads the list without emptying it, so the commands stay until begin_frame. A caller passing
// false for bracket has to begin and end the batch itself.
void render(context& ui, bool bracket)
{
    if (bracket)
        ui.m_batch->begin();
    const std::vector<draw_command>& commands = ui.m_commands;
    std::size_t i = 0;
    while (i < commands.size()) {
        const draw_command& c = commands[i];
        if (c.m_item) {
            ui.m_batch->flush();
            c.m_item->draw(ui.device());
            ++i;
            continue;
        }
        // A sprite without a texture draws with the texture of the sprite after it,
        // so it keeps its place and its follower.
        if (!c.m_texture) {
            add_quad(ui, c);
            ++i;
            continue;
        }
        // Finds the end of the stretch that may be reordered. An item or a sprite without a
        // texture closes it, so no sprite crosses either one.
        std::size_t end = i + 1;
        while (end < commands.size() && !commands[end].m_item && commands[end].m_texture)
            ++end;
        draw_sprites(ui, i, end);
        i = end;
    }
    if (bracket)
        ui.m_batch->end();
}

void add_sprite(context& ui, texture_entry* texture, const uv_rect& uv, const pixel_rect& dest,
                std::uint32_t colour)
{
    // m_drawing is not looked at here, so callers must skip their sprites in input-only passes, as
    // lay_out does.
    if (!ui.m_deferred) {
        ui.m_batch->add_quad(dest, texture, uv, colour);
        return;
    }
    // Once the list reaches the room, further sprites are dropped without a message.
    if (ui.m_commands.size() < ui.sprite_room())
        ui.m_commands.push_back({texture, uv, dest, colour, nullptr});
}

namespace {

template <class T>
void queue_item(context& ui, T&& item)
{
    using item_type = std::decay_t<T>;
    if (!ui.m_deferred) {
        item.draw(ui.device());
        return;
    }
    // When the buffer has no room the item is dropped and the rest of the frame goes on.
    void* place = ui.allocate_item(sizeof(item_type), alignof(item_type));
    if (place)
        ui.append_item(new (place) item_type(std::forward<T>(item)));
}

}  // namespace

// The item keeps the material, texture and model as pointers, so with queueing on they must stay
// valid until render has drawn it.
void draw_mesh(context& ui, const screen_point& position, const camera_matrices& camera, float scale,
               material* mesh_material, texture_entry* texture, model_entry* model, float time, bool transparent,
               float alpha)
{
    if (!ui.m_drawing)
        return;
    mesh_item item;
    item.m_camera = camera;
    item.m_position = position;
    item.m_scale = scale;
    item.m_alpha = alpha;
    item.m_material = mesh_material;
    item.m_texture = texture;
    item.m_model = model;
    item.m_time = time;
    item.m_transparent = transparent;
    queue_item(ui, std::move(item));
}

void draw_custom(context& ui, const pixel_rect& rect, effect_entry* effect)
{
    if (!ui.m_drawing)
        return;
    custom_item item;
    item.m_rect = rect;
    item.m_effect = effect;
    queue_item(ui, std::move(item));
}

camera_matrices camera_at_screen_point(const dx9_device& device, const camera_matrices& camera, std::int32_t x,
                                       std::int32_t y)
{
    const float w = static_cast<float>(std::max<std::uint32_t>(device.viewport().m_width, 1));
    const float h = static_cast<float>(std::max<std::uint32_t>(device.viewport().m_height, 1));
    // Turns the pixel into a clip-space shift with y pointing up. In a 1024 x 768 viewport the
    // point (768, 192) gives 0.5 and 0.5, while the middle of the viewport gives no shift. The
    // minimum size of 1 above avoids a division by zero.
    const d3dx::matrix t = d3dx::matrix_translation(2.0f * static_cast<float>(x) / w - 1.0f,
                                                    1.0f - 2.0f * static_cast<float>(y) / h, 0.0f);
    camera_matrices moved = camera;
    // Multiplying after the projection scales the shift by w, so it survives the perspective
    // divide and moves near and far points equally. The combined matrix has to be rebuilt to
    // match.
    moved.m_projection = d3dx::matrix_multiply(camera.m_projection, t);
    moved.m_view_projection = d3dx::matrix_multiply(camera.m_view, moved.m_projection);
    return moved;
}

void mesh_item::draw(dx9_device& device)
{
    if (!m_model || !m_model->m_object || !m_material)
        return;
    const d3dx::matrix world = d3dx::matrix_scaling(m_scale, m_scale, m_scale);
    const camera_matrices moved = camera_at_screen_point(device, m_camera, m_position.m_x, m_position.m_y);
    skin_pose pose;
    skin_pose::update(*m_model, m_time, pose);
    // Without an effect the draw only logs, so there is no technique to choose.
    if (m_transparent && m_material->m_effect && m_material->m_effect->m_object) {
        technique_scope scope(m_material->m_effect, "transparent");
        // m_alpha reaches the effect on this path only; an opaque mesh is drawn without it.
        m_material->m_effect->m_object->set_float("skin_mesh_alpha", m_alpha);
        skin_mesh::draw(moved, device, world, m_material, pose, *m_model, m_texture);
    } else {
        skin_mesh::draw(moved, device, world, m_material, pose, *m_model, m_texture);
    }
}

void custom_item::draw(dx9_device& device) { write_depth_rect(device, m_rect, m_effect, m_depth); }

}  // namespace vask::igui
