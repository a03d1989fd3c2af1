/*
 * Runs the widgets on ids kept in the context, not in widget objects: m_hot is the widget last
 * found under the mouse, m_active the one being pressed, and m_focus the one that last took focus.
 * Clickable widgets pass their mouse test to clickable, which lets hot_and_active update the ids
 * and returns a state for drawing plus a click flag. A click takes at least two calls with the
 * same id, one that sees the button held and a later one that sees it released inside. text_edit
 * bypasses that path, taking focus itself and editing the caller's string from the queued keys.
 */
#include "game/ui/igui_widgets.h"

#include <algorithm>

#include "game/ui/igui_text.h"

namespace vask::igui {
namespace {

// Chooses the sprite or colour for one call. The call that first sees the button held still
// reports k_hot; k_pressed starts with the next one.
enum widget_state { k_idle = 0, k_hot = 1, k_pressed = 2 };

struct interaction {
    widget_state m_state = k_idle;
    bool m_clicked = false;
};

bool primary_held(const context& ui) { return (ui.m_buttons & 1) != 0; }

screen_point mouse(const context& ui) { return {ui.m_mouse_x, ui.m_mouse_y}; }

// Stops first, so a sound that is still playing starts over. A null entry or one without an object
// is silent.
void restart(sound_entry* sound)
{
    if (sound && sound->m_object) {
        sound->m_object->stop();
        sound->m_object->play();
    }
}

void play(sound_entry* sound)
{
    if (sound && sound->m_object)
        sound->m_object->play();
}

// For id 7: hovering sets m_hot to 7; holding the button sets m_active to 7; later calls report
// pressed while it is held, even if the mouse leaves; release inside reports hot and clicked,
// release outside reports idle and no click.
interaction hot_and_active(context& ui, std::int32_t id, bool inside)
{
    interaction r;
    if (ui.m_active == id) {
        r.m_state = k_pressed;
        if (primary_held(ui))
            return r;
        // Released: m_active must return to 0 here, or no other widget could take a press.
        ui.m_active = 0;
        if (inside) {
            r.m_state = k_hot;
            ui.m_hot = id;
            r.m_clicked = true;
        } else {
            r.m_state = k_idle;
            ui.m_hot = 0;
        }
        return r;
    }
    // A widget outside the mouse clears m_hot only if it holds it, so it cannot wipe the id
    // another widget set earlier in the same pass.
    if (inside)
        ui.m_hot = id;
    else if (ui.m_hot == id)
        ui.m_hot = 0;
    if (ui.m_hot == id) {
        r.m_state = k_hot;
        // Requiring m_active to be 0 keeps a press with its first owner: of overlapping widgets,
        // the one called first takes it. Taking focus as well ends typing in a text field.
        if (primary_held(ui) && ui.m_active == 0) {
            ui.m_active = id;
            ui.m_focus = id;
            ui.m_caret_restart = true;
        }
    }
    return r;
}

// The shared part of the clickable widgets: the update unless locked, and the
// hover sound when the widget has just become hot.
interaction clickable(context& ui, std::int32_t id, bool inside)
{
    // While locked, the shared ids stay as they are and the default result, idle and not clicked,
    // is returned.
    if (ui.m_input_locked)
        return {};
    // Must be read before the update, which overwrites m_hot; otherwise entering could not be told
    // from staying and the hover sound would not be limited to entry.
    const bool was_hot = ui.m_hot == id;
    const interaction r = hot_and_active(ui, id, inside);
    if (!was_hot && ui.m_hot == id)
        restart(ui.m_hover_sound);
    return r;
}

void sprite(context& ui, const texture_ref& s, const pixel_rect& rect, std::uint32_t colour)
{
    add_sprite(ui, s.m_texture, s.m_uv, rect, colour);
}

// Takes the hit test as a plain bool, so rectangle and region buttons share one body. The click is
// returned in any pass, but its sound and sprite belong to drawing passes.
bool sprite_button(context& ui, std::int32_t id, bool inside, const pixel_rect& rect, const texture_ref& normal,
                   const texture_ref& hot, const texture_ref& pressed, std::uint32_t pressed_colour)
{
    const interaction r = clickable(ui, id, inside);
    if (ui.m_drawing) {
        if (r.m_clicked)
            play(ui.m_click_sound);
        switch (r.m_state) {
        case k_hot:
            sprite(ui, hot, rect, 0xFFFFFFFF);
            break;
        case k_pressed:
            sprite(ui, pressed, rect, pressed_colour);
            break;
        default:
            sprite(ui, normal, rect, 0xFFFFFFFF);
            break;
        }
    }
    return r.m_clicked;
}

// The index must lie inside the text; text_edit checks this against the caret before each call.
void erase_at(std::wstring& text, std::int32_t at) { text.erase(static_cast<std::size_t>(at), 1); }

}  // namespace

bool button(context& ui, std::int32_t id, const pixel_rect& rect, const texture_ref& normal, const texture_ref& hot,
            const texture_ref& pressed, std::uint32_t pressed_colour)
{
    return sprite_button(ui, id, rect_contains(rect, mouse(ui)), rect, normal, hot, pressed, pressed_colour);
}

bool region_button(context& ui, std::int32_t id, const hit_region& region, const pixel_rect& rect,
                   const texture_ref& normal, const texture_ref& hot, const texture_ref& pressed)
{
    return sprite_button(ui, id, region.contains(mouse(ui)), rect, normal, hot, pressed, k_region_pressed_colour);
}

bool text_button(context& ui, std::int32_t id, const pixel_rect& rect, const wchar_t* text, std::size_t length,
                 const font_desc& font, std::uint32_t normal_colour, std::uint32_t hot_colour,
                 std::uint32_t pressed_colour)
{
    const interaction r = clickable(ui, id, rect_contains(rect, mouse(ui)));
    if (ui.m_drawing) {
        if (r.m_clicked)
            play(ui.m_click_sound);
        const std::uint32_t colour =
            r.m_state == k_hot ? hot_colour : r.m_state == k_pressed ? pressed_colour : normal_colour;
        // A dark copy one pixel left and down, submitted first so that the text lies over it.
        draw_text(ui, font, {rect.m_x - 1, rect.m_y + 1, rect.m_width, rect.m_height}, text, length, 0xF0000000);
        draw_text(ui, font, rect, text, length, colour);
    }
    return r.m_clicked;
}

bool toggle(context& ui, std::int32_t id, const pixel_rect& rect, bool& value, const texture_ref& s)
{
    const interaction r = clickable(ui, id, rect_contains(rect, mouse(ui)));
    if (r.m_clicked) {
        value = !value;
        play(ui.m_click_sound);
    }
    // Tests the value after a possible flip, so a click shows or hides the sprite in the same
    // call.
    if (ui.m_drawing && value)
        sprite(ui, s, rect, r.m_state == k_pressed ? k_region_pressed_colour : 0xFFFFFFFF);
    return r.m_clicked;
}

bool text_edit(context& ui, std::int32_t id, const pixel_rect& rect, std::wstring& text, const font_desc& font)
{
    bool entered = false;
    if (!ui.m_input_locked) {
        // Needs only the button held inside the field and leaves m_active alone. A click on empty
        // space does not drop the focus.
        if (ui.m_focus != id && rect_contains(rect, mouse(ui)) && primary_held(ui)) {
            ui.m_focus = id;
            ui.m_caret_restart = true;
        }
        if (ui.m_focus == id) {
            // The caret is shared by all fields and the caller may have changed the text, so an
            // old index is brought back into this string before it is used.
            ui.m_caret = std::clamp<std::int32_t>(ui.m_caret, 0, static_cast<std::int32_t>(text.size()));
            const std::int32_t keys = std::clamp<std::int32_t>(ui.m_key_count, 0, context::k_max_keys);
            for (std::int32_t k = 0; k < keys; ++k) {
                const key_entry& e = ui.m_keys[static_cast<std::size_t>(k)];
                restart(ui.m_click_sound);
                // Measured again for each entry, because earlier ones in the queue may have
                // changed the text.
                const auto length = static_cast<std::int32_t>(text.size());
                if (e.m_is_key) {
                    switch (e.m_code) {
                    case k_vk_back:
                        // Steps back first, then erases there: "abc" with the caret at 2 becomes
                        // "ac" with the caret at 1. Delete erases at the caret and leaves it in
                        // place.
                        if (ui.m_caret > 0)
                            erase_at(text, --ui.m_caret);
                        break;
                    case k_vk_return:
                        // Enter neither clears the text nor ends the loop, so entries queued after
                        // it are still applied.
                        entered = true;
                        break;
                    case k_vk_end:
                        ui.m_caret = length;
                        break;
                    case k_vk_home:
                        ui.m_caret = 0;
                        break;
                    case k_vk_left:
                        if (ui.m_caret > 0)
                            --ui.m_caret;
                        break;
                    case k_vk_right:
                        if (ui.m_caret < length)
                            ++ui.m_caret;
                        break;
                    case k_vk_delete:
                        if (ui.m_caret < length)
                            erase_at(text, ui.m_caret);
                        break;
                    default:
                        break;
                    }
                } else if (e.m_code >= 0x20 && text.size() < k_text_edit_limit) {
                    // Inserts at the caret and then moves past the new unit, so typing in mid-text
                    // keeps its order. At the limit the character is dropped.
                    text.insert(static_cast<std::size_t>(ui.m_caret), 1, static_cast<wchar_t>(e.m_code));
                    ++ui.m_caret;
                }
            }
        }
    }
    if (ui.m_drawing) {
        draw_text(ui, font, rect, text.data(), text.size(), 0xFFFFFFFF);
        if (!ui.m_input_locked && ui.m_focus == id && ui.m_caret_sprite.m_texture && ui.m_caret_visible) {
            const text_scale s = make_text_scale(ui, font);
            const auto caret = static_cast<std::size_t>(std::clamp<std::int32_t>(ui.m_caret, 0,
                                                                                 static_cast<std::int32_t>(text.size())));
            const std::int64_t lh = font.line_height();
            // The caret stands after the width of the text before it, measured in font units and
            // scaled afterwards. A line height of 20 and a width factor of 1/6 give 3 units; m_tw
            // 1536 over m_cw 1024 turns them into 4 pixels.
            const auto x = static_cast<std::int64_t>(font.text_width(text.data(), caret));
            const auto w = static_cast<std::int64_t>(static_cast<float>(lh) * ui.m_caret_width);
            // Both are divisors below, so a zero in either means no caret.
            if (s.m_cw != 0 && s.m_ch != 0)
                sprite(ui, ui.m_caret_sprite,
                       {static_cast<std::int32_t>(rect.m_x + x * s.m_tw / s.m_cw), rect.m_y,
                        static_cast<std::int32_t>(w * s.m_tw / s.m_cw),
                        static_cast<std::int32_t>(lh * s.m_th / s.m_ch)},
                       0xFFFFFFFF);
        }
    }
    return entered;
}

void image(context& ui, const texture_ref& s, const pixel_rect& rect, std::uint32_t colour)
{
    sprite(ui, s, rect, colour);
}

}  // namespace vask::igui
