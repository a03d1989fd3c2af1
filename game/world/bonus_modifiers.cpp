/*
 * Makes the modifier for a bonus kind from its table record and carries out what each modifier
 * does to the balls, bat, bricks and counters. Instant modifiers do their work in activate with on
 * true, and switching them off undoes nothing. Timed ones also take a predecessor through
 * activate's other argument and add its remaining time to their own. Bricks are not removed here
 * but queued in the arena's m_pending_destroy as iterators, which must stay valid until the queue
 * is worked off. The hold modifier acts from its constructor and then follows the bat until a
 * press.
 */
#include "game/world/bonus_modifiers.h"

#include "engine/audio/sound_slot_map.h"
#include "engine/core/compat.h"
#include "engine/core/log_channels.h"
#include "engine/core/transforms.h"
#include "engine/core/vector_math.h"
#include "game/world/arena.h"
#include "game/world/arena_hud.h"
#include "game/world/ball.h"
#include "game/world/bat.h"
#include "game/world/brick.h"
#include "game/world/weapon_modifiers.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

// The text ends in an open bracket that this closes after the time, as in "Bat scaling activate
// (12.5): 1".
void log_switch(const char* text, vask::time_stamp time, bool on)
{
    vask::log_record(vask::log_game()) << text << vask::to_seconds(time) << "): " << (on ? 1 : 0) << '\n';
}

// Prints a fixed 1 for the switch, so call it only once on is known to be true, as both callers
// do.
template <class Amount>
void log_amount(const char* text, vask::time_stamp time, Amount amount)
{
    vask::log_record(vask::log_game()) << text << vask::to_seconds(time) << "): " << 1 << ", amount: " << amount
                                       << '\n';
}

// The remaining seconds a timed HUD shows: not clamped at 0.
double seconds_shown(float duration, double elapsed) { return static_cast<double>(duration) - elapsed; }

// k_projectile_sections and the arena's m_projectile_kinds share one index, so their orders must
// agree. A null or unknown name gives null.
std::shared_ptr<const projectile_kind> projectile_kind_named(const arena& a, const wchar_t* name)
{
    for (std::size_t i = 0; i < k_projectile_sections.size(); ++i)
        if (name && std::wcscmp(name, k_projectile_sections[i]) == 0)
            return a.m_projectile_kinds[i];
    return nullptr;
}

}  // namespace

float remaining_of(const modifier* other)
{
    // The cast also takes a null pointer and yields null, so callers needn't test other first.
    const auto* timed = dynamic_cast<const timed_modifier*>(other);
    return timed ? timed->remaining() : 0.0f;
}

// The record gives the class and its constants, the request the arena, visual and strike settings.
// The result can be null, so a caller has to test it.
std::shared_ptr<modifier> make_bonus_modifier(const bonus_modifier_request& r)
{
    arena* a = r.m_arena;
    world_services& services = a->services();
    const bonus_modifier_record& record = *r.m_record;
    switch (record.m_class) {
    case modifier_class::k_magnet:
        return std::make_shared<magnet_modifier>(services, a->m_bat, r.m_visual);
    case modifier_class::k_weapon: {
        auto kind = projectile_kind_named(*a, record.m_projectile_kind);
        if (!kind)
            return nullptr;
        return std::make_shared<weapon_modifier>(services, a->m_bat, a, r.m_visual, record.m_first, record.m_second,
                                                 std::move(kind));
    }
    case modifier_class::k_multiple_balls:
        return std::make_shared<multiple_balls_modifier>(a);
    case modifier_class::k_bat_scaling:
        return std::make_shared<bat_scaling_modifier>(a->m_bat, record.m_first);
    case modifier_class::k_ball_speed:
        return std::make_shared<ball_speed_modifier>(record.m_amount, a);
    case modifier_class::k_score:
        // The amount starts at 0 and isn't in the record; it has to be set on the modifier before
        // activate, or the score doesn't change.
        return std::make_shared<score_modifier>(a->m_play);
    case modifier_class::k_extra_life:
        return std::make_shared<extra_life_modifier>(a->m_play);
    case modifier_class::k_next_level:
        return std::make_shared<next_level_modifier>(a);
    case modifier_class::k_ball_state:
        return std::make_shared<ball_state_modifier>(record.m_first, record.m_second, a);
    case modifier_class::k_crazy_balls:
        return std::make_shared<crazy_balls_modifier>(a, r.m_visual);
    case modifier_class::k_lightning:
        // Without strike settings the defaults apply: two strikes of radius 1, one second apart.
        return std::make_shared<lightning_modifier>(r.m_strike ? *r.m_strike : lightning_strike{}, a, services);
    case modifier_class::k_score_magnet:
        return std::make_shared<score_magnet_modifier>(services, a->m_bat, r.m_visual, a);
    case modifier_class::k_bat_freeze:
        return std::make_shared<bat_freeze_modifier>(a->m_bat, services, r.m_visual);
    case modifier_class::k_guard_band:
        return std::make_shared<guard_band_modifier>(a, r.m_visual);
    case modifier_class::k_ball_size:
        return std::make_shared<ball_size_modifier>(a, record.m_first);
    }
    // Reached only by a class value that has no case above. With no default label, compilers can
    // warn when a new class is left out.
    return nullptr;
}

void score_modifier::activate(vask::time_stamp time, bool on, modifier*)
{
    if (!on)
        return;
    log_amount("Score modifier activate (", time, m_amount);
    // A score of 50 with an amount of -80 ends at 0, not -30.
    if (m_play)
        m_play->m_score = std::max(0, m_play->m_score + m_amount);
}

// Unlike the score modifier, this logs the off call too, but only on adds a life.
void extra_life_modifier::activate(vask::time_stamp time, bool on, modifier*)
{
    log_switch("Extra life modifier activate (", time, on);
    if (on && m_play)
        ++m_play->m_lives;
}

void next_level_modifier::activate(vask::time_stamp, bool on, modifier*)
{
    if (!on)
        return;
    // The zeros are the push that strike fills in with a direction; here the bricks get none. The
    // list itself isn't changed during the walk.
    for (auto it = m_arena->m_bricks.begin(); it != m_arena->m_bricks.end(); ++it)
        m_arena->m_pending_destroy.push_back({it, 0.0f, 0.0f});
}

// Set bits are applied before clear bits, so a bit in both masks ends up cleared. Only the balls
// in play at this moment are touched.
void ball_state_modifier::activate(vask::time_stamp, bool on, modifier*)
{
    if (!on)
        return;
    for (const auto& b : m_arena->m_balls) {
        if (m_set & 1)
            b->set_explosive(true);
        if (m_clear & 1)
            b->set_explosive(false);
        if (m_set & 2)
            b->set_acid(true);
        if (m_clear & 2)
            b->set_acid(false);
    }
}

void ball_speed_modifier::activate(vask::time_stamp time, bool on, modifier*)
{
    if (!on)
        return;
    log_amount("Ball speed modifier activate (", time, m_amount);
    // Because of the clamp a speed-up and a slow-down needn't cancel: 36.5 plus 3 stops at 38, and
    // minus 3 then gives 35.
    for (const auto& b : m_arena->m_balls)
        b->m_speed = std::clamp(b->m_speed + m_amount, k_min_speed, k_max_speed);
}

// With m_count 3, each ball gets copies turned by 120 and 240 degrees. One ball becomes three and
// two become five, the second ball giving just one copy. The limit is tested after each copy, so
// with five balls in play one more is still added.
void multiple_balls_modifier::activate(vask::time_stamp time, bool on, modifier*)
{
    if (on) {
        // Copies wait here because adding them to m_balls inside the loop would change the list
        // being walked and copy the copies.
        ball_list added;
        bool enough = false;
        for (auto it = m_arena->m_balls.begin(); it != m_arena->m_balls.end() && !enough; ++it) {
            const ball& b = **it;
            // Starts at 1, since a turn of 0 would put a copy exactly on the original.
            for (int i = 1; i < m_count && !enough; ++i) {
                const double angle = i * 2.0 * d3dx::k_pi / m_count;
                const float c = static_cast<float>(std::cos(angle));
                const float s = static_cast<float>(std::sin(angle));
                const d3dx::vector2 d = b.m_direction;
                // A clockwise turn: (0, 1) at 120 degrees becomes about (0.87, -0.5). Normalising
                // removes rounding error, so the speed stays in m_speed alone.
                const d3dx::vector2 turned = vask::normalize2({d.x * c + d.y * s, d.y * c - d.x * s});
                auto copy = std::make_shared<ball>(d3dx::vector2(b.m_x, b.m_y), turned, b.m_speed, b.m_config,
                                                   *b.m_services);
                copy->start(time);
                copy->set_acid(b.m_acid);
                copy->set_explosive(b.m_explosive);
                // The level indexes k_effect_scales, so it is clamped before the radius is looked
                // up.
                copy->m_size_level = std::clamp(b.m_size_level, 0, 2);
                copy->m_radius = ball::k_effect_scales[static_cast<std::size_t>(copy->m_size_level)] *
                                 ball_size_modifier::k_normal_radius;
                added.push_back(std::move(copy));
                enough = added.size() + m_arena->m_balls.size() > k_enough_balls;
            }
        }
        for (const auto& b : added)
            m_arena->add_ball(b);
    }
    log_switch("Multiple balls activate (", time, on);
}

void bat_scaling_modifier::activate(vask::time_stamp time, bool on, modifier*)
{
    if (!on)
        return;
    if (m_bat)
        m_bat->change_width(m_step);
    log_switch("Bat scaling activate (", time, true);
}

void ball_size_modifier::activate(vask::time_stamp, bool on, modifier*)
{
    if (!on)
        return;
    for (const auto& b : m_arena->m_balls) {
        b->m_size_level = std::clamp(b->m_size_level + m_step, 0, 2);
        // Worked out from the level each time rather than scaled from the old radius, so repeated
        // steps up and down build up no error.
        b->m_radius = ball::k_effect_scales[static_cast<std::size_t>(b->m_size_level)] * k_normal_radius;
    }
}

void guard_band_modifier::start(vask::time_stamp time)
{
    m_start = time;
    m_elapsed = 0;
}

// The off call leaves the arena's counter alone, so bands already given stay when this modifier is
// replaced.
void guard_band_modifier::activate(vask::time_stamp, bool on, modifier*)
{
    if (on)
        m_arena->guard_band_change(m_step);
}

void guard_band_modifier::update(const vask::camera_matrices&, vask::time_stamp now) { m_elapsed = now - m_start; }

// Depends on the shared counter, not on time. activate has to raise it before this is asked, or
// the modifier counts as over at once.
bool guard_band_modifier::finished() const { return m_arena->m_guard_band == 0; }

void guard_band_modifier::draw_hud(vask::igui::context& gui, modifier_hud_rows& rows)
{
    // m_elapsed is a difference of stamps, so measuring it from 0 turns it into seconds.
    modifier_hud_entry(gui, rows, *m_visual, static_cast<float>(vask::seconds_between(0, m_elapsed)),
                       hud_text(m_visual->m_hud_text, m_arena->m_guard_band, k_guard_band_text_capacity));
}

// A new pick-up with 4 s left on the old one runs for 14 s. When other is given the balls keep
// both flag and start time, so switching off a replaced modifier doesn't calm them.
void crazy_balls_modifier::activate(vask::time_stamp, bool on, modifier* other)
{
    if (other) {
        if (on)
            m_duration += remaining_of(other);
        return;
    }
    for (const auto& b : m_arena->m_balls) {
        b->m_crazy = on;
        // Uses the ball's own last update rather than the time passed in, so the start matches the
        // ball's clock.
        b->m_crazy_start = b->m_last_update;
    }
}

void crazy_balls_modifier::draw_hud(vask::igui::context& gui, modifier_hud_rows& rows)
{
    modifier_hud_entry(gui, rows, *m_visual, static_cast<float>(elapsed_seconds()),
                       hud_text(m_visual->m_hud_text, seconds_shown(m_duration, elapsed_seconds()),
                                k_hud_text_capacity));
}

// The off call clears the frozen flag even when other is given. In a replacement the old modifier
// must therefore be switched off before the new one is switched on, or the bat is left unfrozen.
void bat_freeze_modifier::activate(vask::time_stamp time, bool on, modifier* other)
{
    if (!on) {
        m_freeze_effect.reset();
        if (m_bat)
            m_bat->m_flags &= ~bat::k_frozen;
        return;
    }
    if (m_bat) {
        m_bat->m_flags |= bat::k_frozen;
        m_freeze_effect = m_services->create_effect(L"bat_freeze", time);
        place_effect(m_freeze_effect, m_bat->power_up_matrix());
    }
    // With 0.5 s left on the predecessor the freeze lasts 2.5 s.
    if (other)
        m_duration += remaining_of(other);
}

void bat_freeze_modifier::draw_hud(vask::igui::context& gui, modifier_hud_rows& rows)
{
    modifier_hud_entry(gui, rows, *m_visual, static_cast<float>(elapsed_seconds()),
                       hud_text(m_visual->m_hud_text, seconds_shown(m_duration, elapsed_seconds()),
                                k_hud_text_capacity));
}

// The 4 s given to the base don't end this modifier, since finished looks only at m_strikes_left.
lightning_modifier::lightning_modifier(const lightning_strike& s, arena* owner, world_services& services)
    : timed_modifier(4.0f), m_strike_count(s.m_count), m_strike_radius(s.m_radius), m_strike_interval(s.m_interval),
      m_strike_sound(s.m_sound), m_strike_effect(s.m_effect), m_arena(owner), m_services(&services),
      m_strikes_left(s.m_count)
{
}

void lightning_modifier::activate(vask::time_stamp time, bool on, modifier*)
{
    if (!on)
        return;
    // The first strike falls at once and counts toward the total, so a count of 2 leaves one for
    // update.
    m_last_strike = time;
    strike(m_strike_radius, time);
}

void lightning_modifier::update(const vask::camera_matrices& frame, vask::time_stamp now)
{
    // At most one strike per update. The wait restarts from now, so a long frame delays the later
    // strikes instead of bunching them.
    if (vask::seconds_between(m_last_strike, now) >= m_strike_interval && m_strikes_left != 0) {
        strike(m_strike_radius, now);
        m_last_strike = now;
    }
    timed_modifier::update(frame, now);
}

void lightning_modifier::strike(float radius, vask::time_stamp time)
{
    brick_list& bricks = m_arena->m_bricks;
    // A strike with no bricks left is still spent; otherwise the modifier would never finish, and
    // the modulo below would divide by 0.
    if (bricks.empty()) {
        --m_strikes_left;
        return;
    }
    const auto target = std::next(bricks.begin(),
                                  static_cast<std::ptrdiff_t>(static_cast<std::size_t>(vask::crt_rand()) % bricks.size()));
    const d3dx::vector2 centre = (*target)->m_box.m_centre;
    const vask::circle c{centre.x, centre.y, radius};
    float top = 0.0f;
    for (auto it = bricks.begin(); it != bricks.end(); ++it) {
        const brick& b = **it;
        // Taken before the overlap test, so the effect is placed at the greatest base height of
        // all bricks, not just those struck.
        top = std::max(top, b.m_base_height);
        if (!vask::box_circle_overlap(b.m_box, c))
            continue;
        const d3dx::vector2 d = b.m_box.m_centre - centre;
        const float dist = d3dx::vec2_length(d);
        // The push weakens with distance: 0.5 at 1.4. Below 0.8 it is held at 0.875, which is 0.7
        // / 0.8, so the two parts meet without a step.
        const float k = dist < 0.8f ? 0.875f : 0.7f / dist;
        // The target itself lies at distance 0 and has no direction, so it is queued with no push.
        const d3dx::vector2 direction = dist > 0.01f ? d / dist : d3dx::vector2();
        m_arena->m_pending_destroy.push_back({it, direction.x * k, direction.y * k});
    }
    // The sound belongs to the effect: with an empty effect name neither is started, though the
    // bricks are still queued.
    if (!m_strike_effect.empty()) {
        const effect_handle effect = m_services->create_effect(m_strike_effect, time);
        place_effect(effect, vask::matrix_translation_xyz(centre.x, top, centre.y));
        m_arena->add_effect(effect);
        if (m_arena->m_sounds)
            m_arena->m_sounds->request(k_sound_slot, m_strike_sound);
    }
    --m_strikes_left;
}

// Both pointers are used at once, so neither may be null. place has to come before
// bounce_direction, which reads the x it sets.
ball_hold_modifier::ball_hold_modifier(std::shared_ptr<ball> held, std::shared_ptr<bat> paddle)
    : m_bat(std::move(paddle)), m_ball(std::move(held))
{
    m_ball->m_launched = false;
    place();
    m_ball->m_direction = m_bat->bounce_direction(m_ball->m_x).m_direction;
}

void ball_hold_modifier::place() const
{
    const d3dx::vector3 p = m_bat->position();
    m_ball->m_x = p.x + 0.5f;
    // Leaves a gap of 0.03 between ball and bat: a ball of radius 0.4 has its centre 0.43 beyond
    // the bat's half height.
    m_ball->m_y = p.z + m_bat->m_half_height + m_ball->m_radius + 0.03f;
}

// The ball leaves in the direction set by the constructor; moving the bat meanwhile doesn't change
// it.
void ball_hold_modifier::on_button(vask::time_stamp, bool pressed)
{
    if (!pressed)
        return;
    m_released = true;
    m_ball->m_launched = true;
}

// Doesn't test m_released, so the modifier has to be dropped once finished is true, or the next
// update would pull the launched ball back to the bat.
void ball_hold_modifier::update(const vask::camera_matrices&, vask::time_stamp) { place(); }
