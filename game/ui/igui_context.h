#pragma once

// The immediate-mode interface's state: no widget objects, only what must outlive
// a call (hot, active and focused ids, caret, mouse, keys of the pass) and the
// frame's draw commands. A screen starts a frame, runs its UI function once per
// input event with drawing off and once more with drawing on, and renders the
// queued sprites and 3-D items in its draw step.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#include "engine/audio/static_sound.h"
#include "engine/core/resource_cache.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/dinput_mouse.h"
#include "engine/render/effect_scopes.h"
#include "engine/render/material.h"
#include "engine/render/quad_batch.h"
#include "engine/render/skin_model.h"
#include "engine/render/texture_ref.h"
#include "game/ui/screen_layout.h"

namespace vask {

class dx9_device;

namespace igui {

using sound_entry = resource_entry<static_sound>;
using model_entry = resource_entry<skin_model>;

// is_key nonzero: a Windows virtual-key code; zero: a UTF-16 character.
struct key_entry {
    std::uint16_t m_code = 0;
    std::int32_t m_is_key = 0;
};

// kind 0 key or character {code, pressed, is_key}; 1 mouse move {dx, dy (down
// positive), wheel}; 2 mouse button {index, pressed}. Other kinds are ignored.
struct event {
    enum kind_value : std::int32_t { k_key = 0, k_move = 1, k_button = 2 };

    std::int32_t m_kind = 0;
    std::int32_t m_a = 0;
    std::int32_t m_b = 0;
    std::int32_t m_c = 0;

    friend bool operator==(const event&, const event&) = default;
};

// Lives in the context's per-frame item buffer: destroyed in place, never freed.
class draw_item {
public:
    virtual ~draw_item() = default;
    virtual void draw(dx9_device& device) = 0;
};

// A skinned model with a camera whose centre of view is moved to a screen point.
class mesh_item final : public draw_item {
public:
    void draw(dx9_device& device) override;

    camera_matrices m_camera;
    screen_point m_position;
    float m_scale = 1.0f;
    float m_alpha = 1.0f;
    material* m_material = nullptr;
    texture_entry* m_texture = nullptr;
    model_entry* m_model = nullptr;
    float m_time = 0.0f;
    bool m_transparent = false;
};

// Depth 1 written over a rectangle, so that models queued after it draw over the
// scene behind the interface.
class custom_item final : public draw_item {
public:
    void draw(dx9_device& device) override;

    float m_depth = 1.0f;
    pixel_rect m_rect;
    effect_entry* m_effect = nullptr;
};

// A sprite command has no item; an item command uses only the item.
struct draw_command {
    texture_entry* m_texture = nullptr;
    uv_rect m_uv;
    pixel_rect m_dest;
    std::uint32_t m_colour = 0xFFFFFFFF;
    draw_item* m_item = nullptr;
};

class context {
public:
    static constexpr std::size_t k_reserved_commands = 2048;
    static constexpr std::size_t k_item_buffer_bytes = 13824;
    static constexpr std::size_t k_max_keys = 16;

    // The batch and device are not owned; the device's viewport bounds the mouse.
    context(quad_batch& batch, dx9_device& device);
    ~context();
    context(const context&) = delete;
    context& operator=(const context&) = delete;

    std::int32_t m_focus = 0;
    std::int32_t m_caret = 0;
    std::vector<draw_command> m_commands;
    sound_entry* m_hover_sound = nullptr;
    sound_entry* m_click_sound = nullptr;
    texture_ref m_caret_sprite;
    float m_caret_width = 0.1f;
    bool m_drawing = true;
    bool m_caret_visible = true;
    bool m_caret_restart = true;
    bool m_deferred = true;
    bool m_input_locked = false;
    time_stamp m_now = 0;
    time_stamp m_blink_start = 0;
    quad_batch* m_batch;
    std::int32_t m_hot = 0;
    std::int32_t m_active = 0;
    std::int32_t m_mouse_x = 0;
    std::int32_t m_mouse_y = 0;
    std::int32_t m_previous_buttons = 0;
    std::int32_t m_buttons = 0;
    std::array<key_entry, k_max_keys> m_keys{};
    std::int32_t m_key_count = 0;

    dx9_device& device() const { return *m_device; }
    std::int32_t viewport_width() const;
    std::int32_t viewport_height() const;

    // Room for an item of that size and alignment in the item buffer, or null (the
    // first refusal since the context was made is logged); begin_frame starts over.
    void* allocate_item(std::size_t size, std::size_t alignment);
    // Sprite commands are taken while the list is below this; items raise it.
    std::size_t sprite_room() const { return m_sprite_room; }
    void append_item(draw_item* item);

private:
    friend void begin_frame(context&, time_stamp);

    dx9_device* m_device;
    alignas(std::max_align_t) std::array<std::byte, k_item_buffer_bytes> m_item_buffer;
    std::size_t m_item_used = 0;
    std::size_t m_sprite_room = k_reserved_commands;
    bool m_overrun_logged = false;
};

void begin_frame(context& ui, time_stamp now);

// Runs of x, y and wheel records become one move event (y turned downward);
// button records keep their place relative to the movement around them.
void convert_mouse_events(const std::vector<mouse_event>& raw, std::vector<event>& events);

void apply_event(context& ui, const event& e);

// N events: N - 1 input-only passes and one drawing pass; no events: one drawing
// pass. Returns the number of events.
int run(context& ui, const std::vector<event>& events, const std::function<void(context&)>& ui_function);

// The queued commands in order; an item flushes the batch before it draws. Between
// items (and sprites without a texture) a sprite may be drawn ahead of earlier
// sprites of other textures that it does not overlap, so that one texture's sprites
// go in one draw: every pixel still sees its sprites in their queued order.
void render(context& ui, bool bracket);

// One sprite: at once when not deferred, else queued while there is room.
void add_sprite(context& ui, texture_entry* texture, const uv_rect& uv, const pixel_rect& dest,
                std::uint32_t colour);

void draw_mesh(context& ui, const screen_point& position, const camera_matrices& camera, float scale,
               material* mesh_material, texture_entry* texture, model_entry* model, float time, bool transparent,
               float alpha);
void draw_custom(context& ui, const pixel_rect& rect, effect_entry* effect);

// The camera as a mesh item applies it: the projection followed by the clip-space
// translation that puts the centre of view at (x, y) of the viewport.
camera_matrices camera_at_screen_point(const dx9_device& device, const camera_matrices& camera, std::int32_t x,
                                       std::int32_t y);

}  // namespace igui
}  // namespace vask
