/*
 * Runs the life of the active modifiers: a pick-up ends the ones it replaces and appends the new
 * one, the per-frame update drops finished ones, and clearing ends them all. Every removal goes
 * through activate with on false, which is a modifier's chance to undo its effect.
 */
#include "game/world/modifier.h"

#include "engine/core/log_channels.h"

#include <algorithm>
#include <ios>

void modifier::draw_hud(vask::igui::context&, modifier_hud_rows&) {}

void timed_modifier::start(vask::time_stamp time)
{
    m_start = time;
    m_elapsed = 0;
}

// Measured from the start, not summed per frame. finished() and remaining() see only the time of
// the last update.
void timed_modifier::update(const vask::camera_matrices&, vask::time_stamp now) { m_elapsed = now - m_start; }

double timed_modifier::elapsed_seconds() const { return vask::seconds_between(0, m_elapsed); }

// A duration of 0 or below is finished at once.
bool timed_modifier::finished() const { return elapsed_seconds() >= m_duration; }

float timed_modifier::remaining() const
{
    return std::max(0.0f, m_duration - static_cast<float>(elapsed_seconds()));
}

void pick_up_modifier(modifier_list& active, const std::shared_ptr<modifier>& m, const vask::camera_matrices& frame,
                      vask::time_stamp time)
{
    const std::uint32_t replaced = m->replaces();
    std::shared_ptr<modifier> predecessor;
    for (auto it = active.begin(); it != active.end();) {
        // This copy keeps the modifier alive after the erase, as it may yet serve as predecessor.
        const std::shared_ptr<modifier> a = *it;
        const std::uint32_t group = a->group();
        if ((group & replaced) == 0) {
            ++it;
            continue;
        }
        const bool same_group = group == m->group();
        a->activate(time, false, same_group ? m.get() : nullptr);
        vask::log_record(vask::log_game()) << "bonus-effect: 0x" << std::hex << group << " removed\n";
        if (same_group)
            predecessor = a;
        it = active.erase(it);
    }
    // Started before it is activated, so activate finds its clock already set.
    m->start(time);
    if (m->flags() & modifier::k_activate_at_pick_up)
        m->activate(time, true, predecessor.get());
    m->update(frame, time);
    // An instant modifier is appended too; it reports finished, so the next update_modifiers
    // switches it off and removes it.
    active.push_back(m);
}

void update_modifiers(modifier_list& active, const vask::camera_matrices& frame, vask::time_stamp now)
{
    for (auto it = active.begin(); it != active.end();) {
        // Holds the modifier through its own removal.
        const std::shared_ptr<modifier> m = *it;
        m->update(frame, now);
        if (m->finished()) {
            m->activate(now, false, nullptr);
            it = active.erase(it);
        } else {
            ++it;
        }
    }
}

void route_button(modifier_list& active, vask::time_stamp time, bool pressed)
{
    for (const auto& m : active)
        if (!m->finished() && (m->flags() & modifier::k_no_button) == 0)
            m->on_button(time, pressed);
}

void draw_modifiers(const modifier_list& active, const vask::camera_matrices& camera)
{
    for (const auto& m : active)
        m->draw(camera);
}

void draw_modifier_hud(const modifier_list& active, vask::igui::context& gui, modifier_hud_rows& rows)
{
    for (const auto& m : active)
        m->draw_hud(gui, rows);
}

void clear_modifiers(modifier_list& active, vask::time_stamp now)
{
    modifier_list cleared;
    // Emptied before the callbacks run, so a change they make to active cannot disturb this loop.
    cleared.swap(active);
    for (const auto& m : cleared)
        m->activate(now, false, nullptr);
}
