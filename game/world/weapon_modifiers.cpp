/*
 * Implements the timed and ammunition-limited powers that show a model on the bat. Each modifier
 * embeds an attached_model: update() poses it from the start stamp, and its draw places it at the
 * bat's socket. The magnets extend their duration from a predecessor, while a weapon takes over
 * shots from one with the same weapon id. Shots go from on_button() or update() through shoot()
 * into the arena, and the HUD rows show either the seconds or the shots left.
 */
#include "game/world/weapon_modifiers.h"

#include "engine/audio/sound_slot_map.h"
#include "engine/core/log_channels.h"
#include "engine/core/vector_math.h"
#include "game/world/arena.h"
#include "game/world/arena_hud.h"
#include "game/world/bat.h"
#include "game/world/bonus.h"
#include "game/world/bonus_modifiers.h"
#include "game/world/projectile.h"
#include "game/world/world_drawing.h"

#include <cmath>

namespace {

// The callers pass text that ends in an open parenthesis; this adds the time, the closing
// parenthesis and 1 or 0 for on or off.
void log_switch(const char* text, vask::time_stamp time, bool on)
{
    vask::log_record(vask::log_game()) << text << vask::to_seconds(time) << "): " << (on ? 1 : 0) << '\n';
}

std::wstring seconds_left_text(const bonus_carrier_visual& visual, float duration, double elapsed)
{
    return hud_text(visual.m_hud_text, static_cast<double>(duration) - elapsed, k_hud_text_capacity);
}

}  // namespace

void attached_model::pose(vask::time_stamp start, vask::time_stamp now)
{
    skin_entry* model = m_visual->m_skin_model;
    if (!model)
        return;
    const float length = m_services->animation_length(model);
    const double t = vask::seconds_between(start, now);
    // Five seconds into a two-second animation samples second 1. A length of 0 would make fmod
    // return NaN, so that case is sampled at 0.
    const float at = length > 0.0f ? static_cast<float>(std::fmod(t, static_cast<double>(length))) : 0.0f;
    m_services->sample_pose(model, at, m_pose);
}

void attached_model::draw(const vask::camera_matrices& camera) const
{
    if (!m_visual->m_skin_model || !m_bat)
        return;
    draw_skinned(camera, m_services->device(), m_bat->power_up_matrix(), m_visual->m_skin_material, m_pose,
                 m_visual->m_skin_model, m_visual->m_texture);
}

void magnet_modifier::activate(vask::time_stamp time, bool on, modifier* other)
{
    bat* paddle = m_model.m_bat.get();
    if (on) {
        if (paddle)
            paddle->m_flags |= bat::k_magnet;
        log_switch("Magnet activate (", time, true);
        // What remaining_of() reports for the predecessor is added to this modifier's own
        // duration, so a second pick-up lengthens the effect instead of restarting it.
        if (other)
            m_duration += remaining_of(other);
        return;
    }
    if (other)
        return;
    if (paddle) {
        paddle->m_flags &= ~bat::k_magnet;
        paddle->release_balls();
    }
    log_switch("Magnet DE-activate (", time, false);
}

void magnet_modifier::on_button(vask::time_stamp, bool)
{
    if (m_model.m_bat)
        m_model.m_bat->release_balls();
}

void magnet_modifier::update(const vask::camera_matrices& frame, vask::time_stamp now)
{
    timed_modifier::update(frame, now);
    m_model.pose(m_start, now);
}

void magnet_modifier::draw_hud(vask::igui::context& gui, modifier_hud_rows& rows)
{
    modifier_hud_entry(gui, rows, *m_model.m_visual, static_cast<float>(elapsed_seconds()),
                       seconds_left_text(*m_model.m_visual, m_duration, elapsed_seconds()));
}

void score_magnet_modifier::activate(vask::time_stamp time, bool on, modifier* other)
{
    if (on) {
        log_switch("Score magnet activate (", time, true);
        if (other)
            m_duration += remaining_of(other);
        return;
    }
    if (!other)
        log_switch("Score magnet DE-activate (", time, false);
}

void score_magnet_modifier::update(const vask::camera_matrices& frame, vask::time_stamp now)
{
    if (m_model.m_bat) {
        const d3dx::vector2 p = m_model.m_bat->box().m_centre;
        for (const auto& c : m_arena->m_carriers) {
            if (!c->is_score_blob())
                continue;
            // The vector points from the blob to the bat, so a negative y means that the bat is
            // below the blob.
            const d3dx::vector2 d = p - c->m_position;
            const float dist = d3dx::vec2_length(d);
            // Within k_near the blob keeps its course. The check also keeps the distance from
            // being zero in the division that follows.
            if (dist <= k_near)
                continue;
            const d3dx::vector2 n = d / dist;
            d3dx::vector2 towards = n;
            if (n.y >= -0.5f) {
                // Not steeply below: the blob is sent down at 30 degrees from the
                // horizontal toward the bat's side.
                const float sign = n.x > 0.0f ? 1.0f : (n.x < 0.0f ? -1.0f : 0.0f);
                // With the bat to the right, sign is 1 and a is -60 degrees, which gives the
                // direction (0.87, -0.5). With the bat straight above, sign is 0 and the blob is
                // sent straight down, (0, -1).
                const double a = -sign * d3dx::k_pi / 3.0;
                towards = {static_cast<float>(-std::sin(a)), static_cast<float>(-std::cos(a))};
            }
            // Only the direction changes: the unit vector is scaled by the blob's present speed.
            c->m_velocity = towards * d3dx::vec2_length(c->m_velocity);
        }
    }
    timed_modifier::update(frame, now);
    m_model.pose(m_start, now);
}

void score_magnet_modifier::draw_hud(vask::igui::context& gui, modifier_hud_rows& rows)
{
    modifier_hud_entry(gui, rows, *m_model.m_visual, static_cast<float>(elapsed_seconds()),
                       seconds_left_text(*m_model.m_visual, m_duration, elapsed_seconds()));
}

weapon_modifier::weapon_modifier(world_services& services, std::shared_ptr<bat> paddle, arena* owner,
                                 std::shared_ptr<bonus_carrier_visual> visual, int shot_tag, int weapon_id,
                                 std::shared_ptr<const projectile_kind> kind)
    : m_model(services, std::move(paddle), std::move(visual)), m_arena(owner), m_shots_left(kind->m_ammo),
      m_shot_tag(shot_tag), m_kind(std::move(kind)), m_weapon_id(weapon_id)
{
}

void weapon_modifier::activate(vask::time_stamp, bool on, modifier* other)
{
    // The cast gives null for no predecessor and for a modifier that is not a weapon, such as the
    // magnet, so neither adds shots. With the same weapon, 10 shots left on top of a fresh 50 make
    // 60.
    const auto* previous = dynamic_cast<const weapon_modifier*>(other);
    if (on && previous && previous->m_weapon_id == m_weapon_id)
        m_shots_left += previous->m_shots_left;
}

void weapon_modifier::on_button(vask::time_stamp time, bool pressed)
{
    // The release is stored too, because update() reads this flag to decide whether autofire goes
    // on.
    m_trigger_held = pressed;
    if (!pressed)
        return;
    // Autofire counts its interval from the press, so the next automatic shot comes one full
    // interval after this one.
    m_last_shot = time;
    shoot(time);
}

void weapon_modifier::update(const vask::camera_matrices&, vask::time_stamp now)
{
    m_elapsed = now - m_start;
    if (m_shots_left != 0 && m_kind->m_autofire && m_trigger_held &&
        now - m_last_shot >= m_kind->m_autofire_interval) {
        shoot(now);
        // Advancing by the interval instead of jumping to now keeps the rate independent of the
        // frame times. With an interval of 100, a shot due at 100 but fired at 130 leaves the next
        // one due at 200. After a long frame the backlog is worked off at one shot per update.
        m_last_shot += m_kind->m_autofire_interval;
    }
    // A lifetime of zero or less sets no limit. Zeroing the shots is what makes finished() report
    // the end, even for a weapon with endless ammunition.
    if (m_kind->m_lifetime > 0.0f && vask::seconds_between(0, m_elapsed) >= m_kind->m_lifetime)
        m_shots_left = 0;
    m_model.pose(m_start, now);
}

void weapon_modifier::draw_hud(vask::igui::context& gui, modifier_hud_rows& rows)
{
    modifier_hud_entry(gui, rows, *m_model.m_visual, static_cast<float>(vask::seconds_between(0, m_elapsed)),
                       hud_text(m_model.m_visual->m_hud_text, m_shots_left, k_hud_text_capacity));
}

void weapon_modifier::shoot(vask::time_stamp time)
{
    world_services& services = *m_model.m_services;
    const d3dx::vector3 from = m_model.m_bat ? m_model.m_bat->position() : d3dx::vector3();
    // The play field lies in the x-z plane, so the bat's x and z become the shot's two
    // coordinates.
    auto shot = std::make_shared<projectile>(m_kind, d3dx::vector2(from.x, from.z), services, m_shot_tag);
    shot->start(time);
    shot->update(time);
    m_arena->add_projectile(shot);
    if (!m_kind->m_stay_effect.empty()) {
        const effect_handle stay = services.create_effect(m_kind->m_stay_effect, time);
        // The effect sits half a unit above the bat's position. An unknown effect name gives the
        // empty handle, which place_effect() ignores.
        place_effect(stay, vask::matrix_translation_xyz(from.x, from.y + 0.5f, from.z));
        m_arena->add_effect(stay);
    }
    // A negative count is left alone, so it cannot reach the 0 that ends the weapon.
    if (m_shots_left > 0)
        --m_shots_left;
    if (m_kind->m_shoot_sound && m_arena->m_sounds)
        m_arena->m_sounds->request(k_sound_slot, m_kind->m_shoot_sound);
    log_switch("Weapon shoot (", time, true);
}
