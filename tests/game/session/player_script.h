#pragma once

// A scripted player for the game screen, fed as the application feeds a screen: each
// frame the mouse's moves and buttons go to the screen's input operations, then the
// frame's mouse events to its update, then it draws. The player steers the bat under
// the lowest ball, launches held balls, and clicks the pages' buttons with the
// interface's pointer.

#include "game/session/game_screen.h"
#include "game/ui/screen_layout.h"
#include "game/world/ball.h"
#include "game/world/bat.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace session_test {

// Hands a frame's mouse records to the screen's input operations as the application
// does: the moves summed, then each button (records of the buttons by index 0..).
inline void hand_input(screen& s, const std::vector<vask::mouse_event>& events)
{
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    for (const auto& e : events) {
        if (e.kind == vask::mouse_event::k_x)
            dx += e.value;
        else if (e.kind == vask::mouse_event::k_y)
            dy += e.value;
    }
    if (dx || dy)
        s.on_mouse_move(dx, dy);
    for (const auto& e : events)
        if (e.kind == vask::mouse_event::k_button)
            s.on_mouse_button((e.value >> 16) + 1, (e.value & 0x80) != 0);
}

// The records that steer the bat under the lowest ball in play and launch a held one
// (pressed says whether the button was left down the frame before).
inline std::vector<vask::mouse_event> steer_events(const game_screen& screen, bool& pressed)
{
    std::vector<vask::mouse_event> events;
    const arena& a = *screen.level();
    const bat& b = *screen.paddle();
    const ball* lowest = nullptr;
    bool held = !b.m_held_balls.empty();
    for (const auto& x : a.m_balls) {
        if (!x->m_launched)
            held = true;
        if (!lowest || x->m_y < lowest->m_y)
            lowest = x.get();
    }
    if (lowest && !(b.m_flags & bat::k_frozen)) {
        const float span = b.m_track_end.x - b.m_track_start.x;
        const float target = std::clamp((lowest->m_x - b.m_track_start.x) / span, 0.0f, 1.0f);
        const std::int32_t dx = static_cast<std::int32_t>(std::lround(target * 600.0f)) - screen.machine().bat_x();
        if (dx)
            events.push_back({dx, vask::mouse_event::k_x});
    }
    if (held && !pressed) {
        events.push_back({0x80, vask::mouse_event::k_button});
        pressed = true;
    } else if (pressed) {
        events.push_back({0, vask::mouse_event::k_button});
        pressed = false;
    }
    return events;
}

// The four frames of a click at the centre of a layout rectangle: the pointer to the
// corner, to the point, the button pressed, released.
inline std::vector<std::vector<vask::mouse_event>> click_frames(const vask::pixel_rect& layout_rect,
                                                               const vask::screen_layout& layout)
{
    const vask::pixel_rect r = vask::screen_layout::scale_rect(layout, layout_rect);
    const std::int32_t x = r.m_x + r.m_width / 2;
    const std::int32_t y = r.m_y + r.m_height / 2;
    return {{{-10000, vask::mouse_event::k_x}, {10000, vask::mouse_event::k_y}},
            {{x, vask::mouse_event::k_x}, {-y, vask::mouse_event::k_y}},
            {{0x80, vask::mouse_event::k_button}},
            {{0, vask::mouse_event::k_button}}};
}

class player_script {
public:
    static constexpr vask::time_stamp k_frame = vask::k_one_second / 60;

    player_script(game_screen& screen, vask::time_stamp start) : m_screen(&screen), m_now(start) {}

    // One frame with the given mouse records.
    std::int32_t frame(const std::vector<vask::mouse_event>& events = {})
    {
        hand_input(*m_screen, events);
        m_now += k_frame;
        const std::int32_t result = m_screen->update({}, m_now, events);
        if (m_draw)
            m_screen->draw();
        ++m_frames;
        return result;
    }

    // Steers under the lowest ball in play and launches a held one.
    std::int32_t play_frame() { return frame(steer_events(*m_screen, m_pressed)); }

    // Moves the pointer to the centre of a layout rectangle, presses and releases.
    std::int32_t click(const vask::pixel_rect& layout_rect, const vask::screen_layout& layout)
    {
        std::int32_t result = 0;
        for (const auto& events : click_frames(layout_rect, layout))
            result |= frame(events);
        return result;
    }

    game_screen* m_screen;
    vask::time_stamp m_now;
    int m_frames = 0;
    bool m_pressed = false;
    // Checks of the rules alone leave the drawing out: it is most of a frame's time.
    bool m_draw = true;
};

}  // namespace session_test
