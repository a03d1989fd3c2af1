/*
 * Advances the arena by one frame: falling bricks settle, the solid shapes are collected, then
 * shots, carriers, the bat and the balls move against them. Moving objects only record hits, lost
 * balls and score in a frame_scratch; resolve_frame applies those records at the end, so the
 * iterators held in shapes and records must stay valid until then. A brick that is destroyed has
 * its shape switched off at once, which keeps later movers of the same frame from hitting it
 * again. The order of the steps in arena::update is therefore part of the rules, as is the order
 * of the random draws made for drops.
 */
#include "game/world/arena_rules.h"

#include "engine/audio/sound_slot_map.h"
#include "engine/core/compat.h"
#include "engine/core/log_channels.h"
#include "engine/core/vector_math.h"
#include "game/world/ball.h"
#include "game/world/bat.h"
#include "game/world/brick.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int k_slot_border = 2;
constexpr int k_slot_ball_lost = 3;
constexpr int k_slot_bat = 4;
constexpr int k_slot_bonus_pick_up = 6;
constexpr int k_slot_blob_pick_up = 7;
constexpr int k_slot_spawn = 9;

// Bounces one ball can make in a frame; time still left after the fourth sub-step is dropped.
constexpr int k_max_sub_steps = 4;
constexpr float k_min_remaining = 0.0001f;
constexpr float k_floor_height = 0.01f;      // bricks up to this height are solid
constexpr float k_resting_tolerance = 0.01f;  // a brick this close to a top rests on it
constexpr float k_field_limit = 100.0f;
constexpr double k_floating_text_seconds = 1.2;
constexpr float k_max_carrier_push = 10.0f;

// The guard band's wall tag: an address no wall box has.
const char k_guard_band_tag = 0;

using lost_array = fixed_array<ball_list::iterator, k_lost_ball_capacity>;

// The scratch of one update.
struct frame_scratch {
    // Filled once by build_shapes, then swept by shots, balls and explosions; each sweep's results
    // are read before the next sweep.
    collision_set m_shapes;
    brick_scratch m_due_to_fall;
    hit_array m_hits;
    // Iterators into the arena's ball list, so nothing may take these balls out before
    // resolve_frame retires them.
    lost_array m_lost;
    // Unmultiplied score of the carriers caught, credited once at the end of the frame.
    int m_gain = 0;
    float m_dt = 0.0f;
    vask::oriented_box m_guard_band_box;
};

void request(vask::sound_slot_map* sounds, int slot, sound_entry* sound)
{
    if (sounds && sound)
        sounds->request(slot, sound);
}

// The world's z is the field's y. Balls and carriers below this line count as behind the bat, and
// the guard band lies along it.
float bat_line(const bat& b) { return b.m_track_start.z - b.m_half_height; }

// A position that is not a number is outside too.
bool inside_field(float x, float y) { return std::fabs(x) <= k_field_limit && std::fabs(y) <= k_field_limit; }

void add_hit(hit_array& hits, d3dx::vector2 push, brick_list::iterator b, hit_cause cause)
{
    hits.push_back({push.x, push.y, b, cause});
}

// Clearing the pending flag keeps update_bricks from starting the same fall again when its due
// time has passed.
void start_fall(brick& b, vask::time_stamp now)
{
    b.m_falling = true;
    b.m_fall_pending = false;
    b.m_fall_start = now;
}

}  // namespace

// Sorts indices instead of records, then copies the first record of each brick. Since the first
// one wins, the order in which a frame adds its hits decides which push and cause survive. Records
// with serials 7 (A), 3 (B), 7 (A), 7 (C) come out as B, A, C.
void unique_hits(hit_array& hits)
{
    // Sorted by serial, then by the order the records were made: a sort with a total
    // order needs no buffer and gives the same result on every run.
    fixed_array<std::uint16_t, k_hit_capacity> order;
    for (std::size_t i = 0; i < hits.size(); ++i)
        order.push_back(static_cast<std::uint16_t>(i));
    std::sort(order.begin(), order.end(), [&](std::uint16_t a, std::uint16_t b) {
        const int sa = (*hits[a].m_brick)->m_serial;
        const int sb = (*hits[b].m_brick)->m_serial;
        return sa != sb ? sa < sb : a < b;
    });
    hit_array kept;
    // Start of the kept records that share the current serial. Equal serials are neighbours after
    // the sort, so a duplicate has to be looked for only from here on.
    std::size_t run_start = 0;
    for (const std::uint16_t i : order) {
        const hit_record& h = hits[i];
        const brick* b = h.m_brick->get();
        if (run_start < kept.size() && (*kept[run_start].m_brick)->m_serial != b->m_serial)
            run_start = kept.size();
        bool seen = false;
        // Compares the bricks' addresses, as different bricks may carry the same serial.
        for (std::size_t k = run_start; k < kept.size() && !seen; ++k)
            seen = kept[k].m_brick->get() == b;
        if (!seen)
            kept.push_back(h);
    }
    hits = kept;
}

int score_blob_kind(int brick_score)
{
    if (brick_score <= 15)
        return bonus::k_score_blob0;
    if (brick_score <= 30)
        return bonus::k_score_blob1;
    return bonus::k_score_blob2;
}

// Bricks scoring above 30 leave without touching the generator. The others first decide whether a
// bonus is tried at all, then get up to four draws from the table; when all fail, the blob is the
// answer. Adding, removing or reordering a draw changes every later result of the shared
// generator.
int choose_drop_kind(int brick_score, double seconds_since_drop, std::size_t ball_count)
{
    const int blob = score_blob_kind(brick_score);
    if (brick_score > 30)
        return blob;
    bool tries = seconds_since_drop >= 5.0;
    // Between 0.25 and 5 seconds the try has a chance of about 30 percent. The number is drawn
    // after 5 seconds too, when the try is already certain.
    if (seconds_since_drop >= 0.25 && vask::random_float(1.0f) <= 0.3f)
        tries = true;
    if (!tries)
        return blob;
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Scales the draw to 0 .. size - 1: dividing by crt_rand_max + 1 keeps even the largest
        // draw below the size, and the wide type keeps the product from overflowing. With 10 rows,
        // a draw halfway through the range gives row 5.
        const auto row = static_cast<std::size_t>(static_cast<long long>(vask::crt_rand()) *
                                                  static_cast<long long>(bonus_drop_table.size()) /
                                                  (vask::crt_rand_max + 1));
        const bonus_drop_row& r = bonus_drop_table[row];
        // From five balls on, this kind is refused. The refusal uses up one of the four attempts,
        // but draws no chance.
        if (r.m_kind == bonus::k_multiple_balls && ball_count > 4) {
            vask::log_record(vask::log_debug()) << "bonus.multiple balls: too much balls (" << ball_count << ")\n";
            continue;
        }
        if (vask::random_float(1.0f) <= r.m_chance)
            return r.m_kind;
    }
    return blob;
}

std::int32_t credit_score(std::int32_t score, int multiplier, int gain)
{
    // Summed in 64 bits so that the clamp sees the true value: 2147483600 + 3 * 50 is 2147483750
    // and is held at 2147483647. A negative sum becomes 0.
    const long long sum = static_cast<long long>(score) + static_cast<long long>(multiplier) * gain;
    return static_cast<std::int32_t>(std::clamp<long long>(sum, 0, std::numeric_limits<std::int32_t>::max()));
}

void arena::on_button(vask::time_stamp time, bool pressed) { route_button(m_modifiers, time, pressed); }

// The leading :: is needed, since the bare name would find this member and not the free function.
void arena::clear_modifiers() { ::clear_modifiers(m_modifiers, m_now); }

// Counts guard band charges and ties the effect to the count. The effect is made on the step up
// from 0 and dropped on the step back to 0; going from 1 to 2 or back to 1 leaves the running one
// alone. It is placed at the middle of the bat's track, where arena::update also centres the
// band's box.
void arena::guard_band_change(int step)
{
    const int old = m_guard_band;
    m_guard_band = old + step;
    if (old == 0 && m_guard_band >= 1) {
        m_guard_band_effect = m_services->create_effect(L"guard_band", m_now);
        if (m_bat)
            place_effect(m_guard_band_effect,
                         vask::matrix_translation_xyz((m_bat->m_track_start.x + m_bat->m_track_end.x) / 2.0f, 0.0f,
                                                      bat_line(*m_bat)));
    } else if (old > 0 && m_guard_band == 0) {
        m_guard_band_effect.reset();
    }
}

// Sweeps the ball against the bat for the time left. A miss changes nothing; a hit takes the time
// up to the contact off remaining and leaves the ball's response to on_ball_hit, so move_ball can
// go on with the rest of the frame.
bool arena::ball_hits_bat(bat& b, const std::shared_ptr<ball>& moving, float& remaining)
{
    ball& m = *moving;
    vask::sweep_result contact;
    if (!vask::sweep_circle_box(contact, b.box(), {m.m_x, m.m_y, m.m_radius}, m.m_direction, m.m_speed, remaining))
        return false;
    const float t = contact.m_t;
    remaining -= t;
    const d3dx::vector2 point(m.m_x + contact.m_motion.x * t, m.m_y + contact.m_motion.y * t + 0.001f);
    b.on_ball_hit(moving, point, vask::normalize2(contact.m_normal));
    if (b.m_flags & bat::k_magnet)
        request(m_sounds, k_slot_bat, m_snd_ball_attach);
    else
        request(m_sounds, k_slot_bat, m_snd_bounce_bat);
    return true;
}

namespace {

// Step 1: the bricks' own updates and their falls.
void update_bricks(arena& a, frame_scratch& f, vask::time_stamp now)
{
    // A falling brick's new height is first computed as if nothing were below it, then raised to
    // the top of whatever it would have passed through.
    for (auto it = a.m_bricks.begin(); it != a.m_bricks.end(); ++it) {
        brick& b = **it;
        b.update(now);
        // Only noted here and started after the loop, so a fall that comes due now moves its brick
        // from the next frame on.
        if (b.m_fall_pending && now >= b.m_fall_due)
            f.m_due_to_fall.push_back(it);
        if (!b.m_falling)
            continue;
        const float t = static_cast<float>(vask::seconds_between(b.m_fall_start, now));
        // At t = 1 this lies 0.2 + 0.3 = 0.5 below the base height.
        float h = b.m_base_height - 0.2f * t - 0.3f * t * t;
        for (const auto& other : a.m_bricks) {
            if (other.get() == &b)
                continue;
            const brick& o = *other;
            const float top = o.top();
            // Only a top between the new height and the current base can stop the brick, and only
            // where the boxes overlap. With a base of 1.0 and h = 0.7, a top at 0.8 stops it and
            // one at 0.6 is not reached yet.
            if (top > b.m_base_height || top < h || !vask::boxes_overlap(b.m_box, o.m_box))
                continue;
            h = top;
            // A support that is falling itself holds the brick back but gives no rest: the fall
            // time starts over and the search goes on. A standing support ends the fall.
            if (o.m_falling) {
                b.m_fall_start = now;
                continue;
            }
            b.m_falling = false;
            b.m_fall_pending = false;
            break;
        }
        if (h <= 0.0f) {
            h = 0.0f;
            b.m_falling = false;
            b.m_fall_pending = false;
        }
        b.set_base_height(h);
    }
    for (const auto& it : f.m_due_to_fall) {
        start_fall(**it, now);
        a.supports_fall(it);
    }
}

// Step 3: the solid shapes of the frame.
void build_shapes(arena& a, frame_scratch& f)
{
    for (auto it = a.m_bricks.begin(); it != a.m_bricks.end(); ++it) {
        brick& b = **it;
        // Indices belong to one frame's shape set, so last frame's value is cleared even for
        // bricks too high to be solid now.
        b.m_shape_index = -1;
        if (b.m_base_height <= k_floor_height)
            b.m_shape_index = f.m_shapes.add_shape(shape_kind::k_brick, b.m_box, it);
    }
    // The wall's address serves as its tag, which is how shots and balls tell the real walls from
    // the guard band.
    for (const vask::oriented_box& wall : a.m_walls)
        f.m_shapes.add_wall(wall, &wall);
    if (a.m_guard_band != 0 && a.m_bat)
        f.m_shapes.add_wall(f.m_guard_band_box, &k_guard_band_tag);
}

// Step 5: shots fly and wear bricks down.
void update_shots(arena& a, frame_scratch& f, vask::time_stamp now)
{
    // Each shot is swept over the path of this frame before it moves. Shots whose geometry type is
    // not 0 skip both the sweep and the field test and are only updated.
    for (auto it = a.m_projectiles.begin(); it != a.m_projectiles.end();) {
        projectile& s = **it;
        const projectile_kind& kind = *s.m_kind;
        bool spent = false;
        if (kind.m_geometry_type == 0 &&
            f.m_shapes.sweep({s.m_x, s.m_y, kind.m_radius}, {0.0f, 1.0f}, kind.m_speed, f.m_dt, sweep_mode::k_collect)) {
            // The farthest contact first: by the lower edge of the bounding boxes,
            // ties in contact order.
            fixed_array<const collision_shape*, k_hit_capacity> contacts;
            for (const collision_shape* c : f.m_shapes.contacts())
                contacts.push_back(c);
            // An insertion sort that swaps only on a strictly lower edge, which is what keeps ties
            // in contact order: edges 2, 5, 5 become 5, 5, 2 with the two fives unswapped.
            for (std::size_t i = 1; i < contacts.size(); ++i)
                for (std::size_t j = i; j > 0 && contacts[j - 1]->m_min_y < contacts[j]->m_min_y; --j)
                    std::swap(contacts[j - 1], contacts[j]);
            for (const collision_shape* c : contacts) {
                // A wall uses up the shot but does not end the loop, so bricks touched in the same
                // sweep still take damage. The guard band fails this test and the next one, and
                // lets shots through.
                if (c->m_kind == shape_kind::k_wall && c->m_wall_tag != &k_guard_band_tag) {
                    spent = true;
                    continue;
                }
                if (c->m_kind != shape_kind::k_brick)
                    continue;
                brick& b = **c->m_brick;
                b.m_resistance_left = std::max(0, b.m_resistance_left - kind.m_damage);
                if (b.m_resistance_left > 0) {
                    request(b.m_sounds, brick::k_hit_slot, b.m_init.m_hit_sound);
                } else {
                    // The brick stays in the list for now; the record destroys it in
                    // resolve_frame, and the switched-off shape lets later shots and balls pass.
                    a.m_brick_shot = true;
                    add_hit(f.m_hits, {0.0f, 1.0f}, c->m_brick, hit_cause::k_shot);
                    f.m_shapes.switch_off(b.m_shape_index);
                }
                // Each brick struck costs one, whether it breaks or not: a count of 2 ends the
                // shot at its second brick. A count that starts at 0 never runs out.
                if (s.m_pierce_count > 0 && --s.m_pierce_count == 0) {
                    spent = true;
                    break;
                }
            }
        }
        if (!spent) {
            s.update(now);
            // A moving shot that left the field through a gap in the walls would
            // hold one of the shot places for the rest of the level.
            spent = kind.m_geometry_type == 0 && !inside_field(s.m_x, s.m_y);
        }
        it = spent ? a.m_projectiles.erase(it) : std::next(it);
    }
}

// Step 7: the bat catches carrier c.
void catch_carrier(arena& a, frame_scratch& f, bonus_carrier& c, const vask::camera_matrices& frame,
                   vask::time_stamp now)
{
    // Needs a bat, which update_carriers has checked. Catching only adds to the frame's gain; the
    // difficulty's multiplier is applied later, to the sum.
    const bool blob = c.is_score_blob();
    request(a.m_sounds, blob ? k_slot_blob_pick_up : k_slot_bonus_pick_up, c.m_visual->m_pick_up_sound);
    f.m_gain += a.m_carrier_configs[static_cast<std::size_t>(c.m_kind)].m_score;
    // Blobs and bonuses are counted apart, and the caught bonuses stop counting once they equal
    // the spawned ones.
    if (blob)
        ++a.m_blobs_caught;
    else if (a.m_bonuses_caught != a.m_bonuses_spawned)
        ++a.m_bonuses_caught;
    const d3dx::vector3 p = a.m_bat->position();
    a.m_floating_texts.push_back({c.m_visual->m_display_name, now, p.x, p.z, blob});
    if (c.modifier())
        pick_up_modifier(a.m_modifiers, c.modifier(), frame, now);
}

// Step 6: carriers fall, fade behind the bat or are caught.
void update_carriers(arena& a, frame_scratch& f, const vask::camera_matrices& frame, vask::time_stamp now)
{
    for (auto it = a.m_carriers.begin(); it != a.m_carriers.end();) {
        // A copy of the pointer, not a reference into the list: it keeps the carrier alive for
        // catch_carrier after the entry is erased.
        const std::shared_ptr<bonus_carrier> c = *it;
        // A fading carrier is past catching and only waits for its fade time to run out.
        if (c->m_fading) {
            c->update(now, a.m_walls);
            const bool gone = vask::seconds_between(c->m_fade_start, now) > bonus_carrier::k_fade_seconds;
            it = gone ? a.m_carriers.erase(it) : std::next(it);
            continue;
        }
        if (a.m_bat) {
            const d3dx::vector3 p = a.m_bat->position();
            // Reaches from the bat's position 2 units back and half a width to each side: with the
            // bat at z = -10 it covers -12 to -10.
            const auto catch_box = vask::oriented_box::axis_aligned({p.x, p.z - 1.0f}, {a.m_bat->m_half_width, 1.0f});
            if (c->hits_bat(now, catch_box)) {
                it = a.m_carriers.erase(it);
                catch_carrier(a, f, *c, frame, now);
                continue;
            }
        }
        c->update(now, a.m_walls);
        // The catch was tried first, so a carrier starts to fade only if it was missed and is more
        // than 1 unit behind the bat's line.
        if (a.m_bat && bat_line(*a.m_bat) - 1.0f > c->m_position.y) {
            c->m_fade_start = c->m_last_update;
            c->m_fading = true;
        }
        ++it;
    }
}

// Step 9.7: the explosion of an explosive ball's brick hit.
void explode(arena& a, frame_scratch& f, const brick& hit, const ball& b, d3dx::vector2 motion, vask::time_stamp now)
{
    const d3dx::vector2 centre = hit.m_box.m_centre;
    // A circle of 3.5 ball radii is swept one unit from the hit brick's centre along the ball's
    // direction; a radius of 0.5 gives 1.75. The hit brick was switched off before the call, so it
    // is not found again.
    if (!f.m_shapes.sweep({centre.x, centre.y, 3.5f * b.m_radius}, b.m_direction, 1.0f, 1.0f, sweep_mode::k_collect))
        return;
    for (const collision_shape* c : f.m_shapes.contacts()) {
        if (c->m_kind != shape_kind::k_brick)
            continue;
        const d3dx::vector2 d =
            d3dx::vector2((c->m_min_x + c->m_max_x) / 2.0f, (c->m_min_y + c->m_max_y) / 2.0f) - centre;
        const float len = d3dx::vec2_length(d);
        // Bricks are pushed away from the centre with length 1. A brick almost on the centre has
        // no usable direction and takes the ball's motion instead.
        const d3dx::vector2 push = len >= 0.001f ? d / len : motion;
        brick& o = **c->m_brick;
        effect_handle effect = a.m_services->create_effect(L"expl_hit", now);
        place_effect(effect, vask::matrix_translation_xyz(o.m_world.m[3][0], o.m_world.m[3][1], o.m_world.m[3][2]));
        a.add_effect(effect);
        add_hit(f.m_hits, push, c->m_brick, hit_cause::k_explosion);
        f.m_shapes.switch_off(o.m_shape_index);
    }
}

// Step 9 for one ball; true when it was lost in its sub-steps.
bool move_ball(arena& a, frame_scratch& f, ball_list::iterator entry, vask::time_stamp now)
{
    const std::shared_ptr<ball>& bp = *entry;
    ball& b = *bp;
    float remaining = f.m_dt;
    // Each sub-step handles one contact and spends the time up to it: the bat is tried first, then
    // the nearest shape. The first one runs whatever the frame time is; later ones need more than
    // 0.0001 seconds left.
    for (int sub_step = 0; sub_step < k_max_sub_steps; ++sub_step) {
        if (sub_step > 0 && !(remaining > k_min_remaining))
            break;
        if (!b.m_free)
            break;
        if (a.m_bat) {
            if (a.ball_hits_bat(*a.m_bat, bp, remaining)) {
                // A magnetic bat ends the ball's frame here; otherwise the remaining time is
                // played out from the bounce.
                if (a.m_bat->m_flags & bat::k_magnet)
                    break;
                continue;
            }
            // The direction is tested too, so a ball below the line that is already on its way up
            // is not lost.
            if (bat_line(*a.m_bat) > b.m_y && b.m_direction.y <= 0.0f) {
                // When the array is full the ball is not marked as lost; it stays in play and is
                // tested again next frame.
                if (!f.m_lost.push_back(entry))
                    return false;
                b.lose(now);
                return true;
            }
        }
        if (!f.m_shapes.sweep({b.m_x, b.m_y, b.m_radius}, b.m_direction, b.m_speed, remaining, sweep_mode::k_nearest)) {
            b.m_x += b.m_direction.x * b.m_speed * remaining;
            b.m_y += b.m_direction.y * b.m_speed * remaining;
            break;
        }
        // Copied, along with the contact values below, because explode sweeps the same set again
        // before the last use of them.
        const collision_shape shape = f.m_shapes.best();
        const float t = f.m_shapes.contact_time();
        const d3dx::vector2 n = f.m_shapes.contact_normal();
        const d3dx::vector2 m = f.m_shapes.motion();
        if (shape.m_kind == shape_kind::k_wall) {
            // A bounce costs one charge. The band's shape stays in the set until the next frame,
            // so the count is tested again: a second ball may still bounce after the last charge
            // has gone, without taking the count below 0.
            if (a.m_guard_band != 0 && shape.m_wall_tag == &k_guard_band_tag)
                a.guard_band_change(-1);
            // A ball running along x would bounce between two side walls for ever.
            if (std::fabs(b.m_direction.x) >= 0.99f)
                b.m_direction = d3dx::vector2(1.0f, -0.3f) / std::sqrt(1.09f);
            request(a.m_sounds, k_slot_border, a.m_snd_bounce_border);
        }
        // An acid ball keeps its direction through bricks, but bounces off walls like the others.
        if (b.m_acid && shape.m_kind != shape_kind::k_wall) {
            b.m_x += t * m.x;
            b.m_y += t * m.y;
        } else {
            // The small step along the normal leaves the ball just off the surface, so the next
            // sweep does not start in contact with it.
            const d3dx::vector2 nudge = vask::normalize2(n) * 0.0001f;
            b.m_x += t * m.x + nudge.x;
            b.m_y += t * m.y + nudge.y;
            b.m_direction = vask::normalize2(vask::reflect2(b.m_direction, n));
        }
        if (shape.m_kind == shape_kind::k_brick) {
            add_hit(f.m_hits, m, shape.m_brick, hit_cause::k_ball);
            const brick& hit = **shape.m_brick;
            // Has to come before explode and the next sub-step, or this brick would be hit a
            // second time.
            f.m_shapes.switch_off(hit.m_shape_index);
            if (b.m_explosive)
                explode(a, f, hit, b, m, now);
        }
        remaining -= t;
    }
    return false;
}

void move_balls(arena& a, frame_scratch& f, vask::time_stamp now)
{
    for (auto it = a.m_balls.begin(); it != a.m_balls.end(); ++it) {
        // A ball lost behind the bat is not lost a second time for leaving the field.
        if (move_ball(a, f, it, now))
            continue;
        if (!inside_field((*it)->m_x, (*it)->m_y) && f.m_lost.push_back(it))
            (*it)->lose(now);
    }
    // Runs after all balls have moved, so their effects are placed at the final positions; balls
    // lost in this frame are still in the list and are included.
    for (const auto& b : a.m_balls)
        b->update(now);
}

// Step 15: one kept hit destroys its brick and drops a carrier.
void destroy(arena& a, const hit_record& h, vask::time_stamp now)
{
    // The reference is used to the end of the function, so retire_brick has to keep the brick
    // alive.
    brick& b = **h.m_brick;
    b.start_destruction(now);
    a.retire_brick(h.m_brick);
    ++a.m_bricks_destroyed;
    if (h.m_cause == hit_cause::k_ball)
        ++a.m_bricks_by_ball;

    // Lost balls are retired after the hits are handled, so they still count towards the ball
    // limit here.
    const int kind = choose_drop_kind(b.type().m_score, vask::seconds_between(a.m_last_drop, now), a.m_balls.size());
    // The time of the last drop moves on only when a carrier was made; blobs count as drops too.
    if (auto k = a.create_bonus(kind, now, b.m_box)) {
        a.m_last_drop = now;
        d3dx::vector2 v(h.m_push_x, h.m_push_y);
        // A ball's push is its whole motion and can be fast, so it is shortened to 10 with its
        // direction kept: (12, 16) has length 20 and becomes (6, 8).
        if (d3dx::vec2_dot(v, v) > k_max_carrier_push * k_max_carrier_push)
            v = v * (k_max_carrier_push / d3dx::vec2_length(v));
        k->m_velocity = v;
        k->m_last_update = k->m_creation = now;
        k->update(now, a.m_walls);
        request(a.m_sounds, k_slot_spawn, k->m_visual->m_spawn_sound);
        a.add_bonus_carrier(k);
    }

    brick_scratch above;
    arena::collect_overlapping(a.m_bricks, b.m_box, above);
    for (const auto& it : above) {
        // Overlap alone is not enough: only bricks whose base is within 0.01 of this top were
        // resting on it and lose their support.
        if (std::fabs(b.top() - (*it)->m_base_height) > k_resting_tolerance)
            continue;
        start_fall(**it, now);
        a.supports_fall(it);
    }
}

// Steps 11 to 20.
void resolve_frame(arena& a, frame_scratch& f, vask::time_stamp now)
{
    // Bricks and balls already on their way out are advanced before new ones join these lists, so
    // those get their first update here next frame.
    for (auto it = a.m_dying_bricks.begin(); it != a.m_dying_bricks.end();) {
        (*it)->update(now);
        it = (*it)->m_destroyed ? a.m_dying_bricks.erase(it) : std::next(it);
    }
    for (auto it = a.m_lost_balls.begin(); it != a.m_lost_balls.end();) {
        ball& l = **it;
        // A lost ball flies straight on without collisions until its state reaches 2.
        l.m_x += l.m_direction.x * l.m_speed * f.m_dt;
        l.m_y += l.m_direction.y * l.m_speed * f.m_dt;
        l.update(now);
        it = l.m_lost_state >= 2 ? a.m_lost_balls.erase(it) : std::next(it);
    }
    // Added after the hits of shots and balls, so a brick that has both keeps the earlier record
    // with its cause and push.
    for (const pending_destruction& p : a.m_pending_destroy)
        add_hit(f.m_hits, {p.m_push_x, p.m_push_y}, p.m_brick, hit_cause::k_explosion);
    a.m_pending_destroy.clear();

    unique_hits(f.m_hits);
    for (const hit_record& h : f.m_hits)
        // A brick already dying (queued by a modifier after a ball took it) is not in
        // the play list any more.
        if (!(*h.m_brick)->m_destroying)
            destroy(a, h, now);

    for (std::size_t i = 0; i < f.m_lost.size(); ++i) {
        a.retire_ball(f.m_lost[i]);
        // Two balls lost together with none left give the "gone" sound for the first and the
        // "lost" sound for the second.
        const bool last = a.m_balls.empty() && i + 1 == f.m_lost.size();
        request(a.m_sounds, k_slot_ball_lost, last ? a.m_snd_ball_lost : a.m_snd_ball_gone);
    }

    a.m_floating_texts.remove_if(
        [&](const floating_text& t) { return vask::seconds_between(t.m_stamp, now) > k_floating_text_seconds; });

    if (f.m_gain != 0 && a.m_play)
        a.m_play->m_score = credit_score(
            a.m_play->m_score,
            difficulty_table[static_cast<std::size_t>(std::clamp(a.m_difficulty, 0, 2))].m_score_multiplier, f.m_gain);

    // With the last brick gone the balls are no longer free, so move_ball leaves them where they
    // are.
    if (a.m_bricks.empty())
        for (const auto& b : a.m_balls)
            b->m_free = false;
}

}  // namespace

void arena::update(const vask::camera_matrices& frame, vask::time_stamp now)
{
    // Cleared before update_shots, so it tells whether a shot destroyed a brick in this frame.
    m_brick_shot = false;
    frame_scratch f;
    // Measured against the previous frame's time, so it has to come before m_now is overwritten.
    f.m_dt = static_cast<float>(vask::seconds_between(m_now, now));
    m_now = now;

    update_bricks(*this, f, now);
    // Has to be ready before build_shapes adds it. It spans the bat's whole track and reaches 0.1
    // to each side of the bat's line.
    if (m_bat)
        f.m_guard_band_box = vask::oriented_box::axis_aligned(
            {(m_bat->m_track_start.x + m_bat->m_track_end.x) / 2.0f, bat_line(*m_bat)},
            {(m_bat->m_track_end.x - m_bat->m_track_start.x) / 2.0f, 0.1f});
    // Built after the bricks have settled and before anything sweeps. A guard band that goes up
    // from 0 later in the frame becomes solid in the next one.
    build_shapes(*this, f);
    update_modifiers(m_modifiers, frame, now);
    update_shots(*this, f, now);
    update_carriers(*this, f, frame, now);
    // The bat moves before the balls, so they are tested against its new place.
    if (m_bat)
        m_bat->update(now);
    move_balls(*this, f, now);
    resolve_frame(*this, f, now);
}
