/*
 * Sets up the play field of a level and draws it. The constructor loads configurations, sounds and
 * gem assets, the add functions fill the lists, and start then stamps the clocks, orders the
 * surroundings and ties the shadow ones to the bricks they overlap. draw_surroundings walks that
 * order in groups, so start has to run after the last surrounding is added and before the first
 * draw. settle_bricks and supports_fall work out brick heights and pending falls from the same box
 * overlap test. The drawing functions batch objects under a shared effect and order the
 * see-through ones by depth.
 */
#include "game/world/arena.h"

#include "engine/core/compat.h"
#include "engine/core/log_channels.h"
#include "engine/core/vector_math.h"
#include "engine/render/camera.h"
#include "engine/render/effect_scopes.h"
#include "engine/render/font_desc.h"
#include "engine/render/material.h"
#include "game/ui/igui_text.h"
#include "game/ui/screen_layout.h"
#include "game/ui/ui_context.h"
#include "game/world/arena_hud.h"
#include "game/world/ball.h"
#include "game/world/bat.h"
#include "game/world/brick.h"
#include "game/world/world_drawing.h"

#include <algorithm>
#include <cmath>

// The services are kept by pointer and used again by create_bonus and the drawing, so they must
// outlive the arena. Difficulty is clamped to 0..2: 5 becomes 2 and -1 becomes 0.
arena::arena(world_services& services, int difficulty, vask::sound_slot_map* sounds, play_counters* play)
    : m_services(&services), m_device(services.device()), m_sounds(sounds), m_play(play),
      m_difficulty(std::clamp(difficulty, 0, 2))
{
    read_arena_config();
    m_carrier_configs = load_bonus_carrier_configs();
    const projectile_configs projectiles = load_projectile_configs();
    for (std::size_t i = 0; i < projectiles.size(); ++i) {
        auto kind = std::make_shared<projectile_kind>();
        kind->configure(projectiles[i], services);
        m_projectile_kinds[i] = std::move(kind);
    }
    m_snd_bounce_bat = services.sound(L"sound/ball_bounce_bat");
    m_snd_bounce_border = services.sound(L"sound/ball_bounce_border");
    m_snd_ball_lost = services.sound(L"sound/ball_lost");
    m_snd_ball_attach = services.sound(L"sound/ball_attach");
    m_snd_ball_gone = services.sound(L"sound/ball_gone");
    m_gem_mesh = services.skin_model(L"power_up/gem2_blue", 2);
    m_gem_material = services.material(L"skin.bonus_carrier");
    m_gem_texture = services.texture(L"powerup/magnet");
}

// Members die in reverse order of declaration, which would destroy m_surroundings after the
// bricks. Clearing it here destroys the surroundings first, while the other members still exist.
arena::~arena() { m_surroundings.clear(); }

void arena::add_surrounding(vask::material* material, const surrounding_desc& desc)
{
    m_surroundings.push_back(std::make_unique<surrounding>(material, desc, m_device));
}

void arena::add_effect(const effect_handle& effect) { m_effects.push_back(effect); }

void arena::add_ball(const std::shared_ptr<ball>& b)
{
    // Counts the balls in play alone: one moved to m_lost_balls by retire_ball frees its place.
    // The caller is not told of a refusal.
    if (m_balls.size() >= k_max_balls) {
        vask::log_record(vask::log_game()) << "Too many balls\n";
        return;
    }
    m_balls.push_back(b);
}

void arena::add_projectile(const std::shared_ptr<projectile>& p)
{
    if (m_projectiles.size() >= k_max_projectiles) {
        vask::log_record(vask::log_game()) << "Too many projectiles\n";
        return;
    }
    m_projectiles.push_back(p);
}

void arena::add_bonus_carrier(const std::shared_ptr<bonus_carrier>& c)
{
    // The carrier is dereferenced below, so a null result of create_bonus must be filtered out
    // before this call.
    m_carriers.push_back(c);
    if (c->is_score_blob())
        ++m_blobs_spawned;
    else
        ++m_bonuses_spawned;
}

void arena::add_modifier(const std::shared_ptr<modifier>& m) { m_modifiers.push_back(m); }

void arena::start(vask::time_stamp t)
{
    // All three clocks start equal, so play time and the time since the last drop both begin at
    // zero.
    m_start_time = m_now = m_last_drop = t;
    for (const auto& b : m_bricks)
        b->restart(t);
    // draw_surroundings finds its groups by binary search and needs equal render classes side by
    // side in rising order. Within a class the larger m[2][2] comes first: class 1 with 2.0, class
    // 1 with 0.5, then class 2.
    std::sort(m_surroundings.begin(), m_surroundings.end(), [](const auto& a, const auto& b) {
        if (a->m_desc.m_render_class != b->m_desc.m_render_class)
            return a->m_desc.m_render_class < b->m_desc.m_render_class;
        return a->m_desc.m_world.m[2][2] > b->m_desc.m_world.m[2][2];
    });
    for (const auto& s : m_surroundings) {
        if (s->m_desc.m_render_class != surrounding_desc::k_shadow)
            continue;
        // One record is shared by the shadow and every brick its box overlaps. Both counters rise
        // together here, so a shadow over three bricks starts with three linked and three alive.
        auto record = std::make_shared<shadow_record>();
        record->m_box = s->shadow_box();
        for (const auto& b : m_bricks) {
            if (!vask::boxes_overlap(record->m_box, b->m_box))
                continue;
            b->m_shadows.push_back(record);
            ++record->m_bricks_linked;
            ++record->m_bricks_alive;
        }
        // A shadow that overlaps no brick gets a null record, so code that follows m_shadow must
        // allow for null.
        s->m_shadow = record->m_bricks_linked > 0 ? record : nullptr;
    }
}

// Stores iterators rather than bricks; they survive a splice to another list but not an erase. The
// function does not empty out, so a caller that reuses it clears it first.
void arena::collect_overlapping(brick_list& list, const vask::oriented_box& box, brick_scratch& out)
{
    for (auto it = list.begin(); it != list.end() && !out.full(); ++it)
        if (vask::boxes_overlap((*it)->m_box, box))
            out.push_back(it);
}

// Drops the bricks into place from the lowest up. m_bricks is emptied and refilled as the settled
// pile, and a brick lands on the highest top it overlaps there, or on 0. If three overlapping
// bricks start at 0, 5 and 9 and each is 1 high, they end at 0, 1 and 2.
void arena::settle_bricks()
{
    brick_list work;
    work.splice(work.end(), m_bricks);
    // One stable sort is enough: a brick's height changes only as it leaves the work
    // list, so the list stays in order as its first brick is taken each time.
    work.sort([](const auto& a, const auto& b) { return a->m_base_height < b->m_base_height; });
    brick_scratch below;
    while (!work.empty()) {
        const auto first = work.begin();
        below.clear();
        collect_overlapping(m_bricks, (*first)->m_box, below);
        float base = 0.0f;
        for (const auto& o : below)
            base = std::max(base, (*o)->top());
        (*first)->set_base_height(base);
        // Moved only after its height is set, because the next bricks measure against its top.
        // Splicing relinks the node, so iterators to the brick stay valid, but m_bricks ends up
        // ordered by the old heights.
        m_bricks.splice(m_bricks.end(), work, first);
    }
}

// Schedules the fall of the bricks that rest directly on x; those higher up are not touched. x
// must still be in m_bricks, since the loop skips it by comparing iterators.
void arena::supports_fall(brick_list::iterator x)
{
    const brick& held = **x;
    brick_scratch resting;
    for (auto it = m_bricks.begin(); it != m_bricks.end() && !resting.full(); ++it) {
        if (it == x)
            continue;
        const brick& o = **it;
        // Resting means that the base lies within 0.1 of the held brick's top and the boxes
        // overlap. With a top of 1.0, a base of 1.05 counts and one of 1.2 does not.
        if (std::fabs(held.top() - o.m_base_height) <= k_support_tolerance && !o.m_falling &&
            vask::boxes_overlap(held.m_box, o.m_box))
            resting.push_back(it);
    }
    for (const auto& it : resting) {
        brick& o = **it;
        // A brick already waiting keeps its earlier deadline, so losing a second support does not
        // postpone its fall.
        if (o.m_fall_pending)
            continue;
        o.m_fall_due = m_now + static_cast<vask::time_stamp>(k_fall_delay_seconds * static_cast<double>(vask::k_one_second));
        o.m_fall_pending = true;
        o.m_falling = false;
    }
}

// Builds a carrier without adding it to the arena: the caller hands the result to
// add_bonus_carrier, which also counts it.
std::shared_ptr<bonus_carrier> arena::create_bonus(int kind, vask::time_stamp time, const vask::oriented_box& box)
{
    // Must come before the cast below, where a kind of -1 would turn into a huge index into the
    // configuration and name tables.
    if (kind < 0 || kind >= k_bonus_kind_count) {
        vask::log_record(vask::log_game()) << "Unsupported bonus: " << kind << '\n';
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(kind);
    auto visual = build_carrier_visual(m_carrier_configs[index], m_difficulty, time, *m_services);
    vask::log_record(vask::log_game()) << "Bonus: " << bonus_enumerator_names[index] << " created\n";
    // Lives on this stack frame, so a maker has to copy what it wants to keep. Kinds other than
    // the lightning are given a null pointer instead.
    lightning_strike strike;
    if (kind == bonus::k_lightning)
        strike.m_sound = m_services->sound(L"sound/lightning");
    std::shared_ptr<modifier> carried;
    if (m_modifier_maker)
        carried = m_modifier_maker({kind, &bonus_modifier_specs[index], this, visual,
                                    kind == bonus::k_lightning ? &strike : nullptr});
    // The carrier and the maker's request share one visual object, so a change made through either
    // is seen by both.
    return std::make_shared<bonus_carrier>(visual, *m_services, this, std::move(carried), kind, box);
}

// Drawing.

namespace {

// Takes the matrix by value, so the camera's own copy keeps its translation.
d3dx::matrix without_translation(d3dx::matrix m)
{
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
    return m;
}

// The three camera matrices every batched group's effect reads.
void set_camera(d3dx::effect& e, const vask::camera_matrices& camera)
{
    e.set_matrix("matrix_tex1", without_translation(camera.m_camera_to_world));
    e.set_matrix("matrix_view", camera.m_view);
    e.set_matrix("matrix_projection", camera.m_projection);
}

// The translation row of world taken through the third column of m.
float depth_through(const d3dx::matrix& world, const d3dx::matrix& m)
{
    // The result is not divided by w. With a usual perspective projection it still grows with
    // distance, so it serves for ordering though not as a depth-buffer value.
    return world.m[3][0] * m.m[0][2] + world.m[3][1] * m.m[1][2] + world.m[3][2] * m.m[2][2] + m.m[3][2];
}

// A non-null result has a loaded m_object, which lets the callers dereference it without a further
// test.
vask::effect_entry* effect_of(const vask::material* m)
{
    return m && m->m_effect && m->m_effect->m_object ? m->m_effect : nullptr;
}

// Holds a raw pointer and a depth for the current camera, so it is good for a single draw call.
struct sorted_surrounding {
    float m_depth;
    surrounding* m_surrounding;
};

struct sorted_brick {
    float m_depth;
    brick* m_brick;
};

vask::screen_point layout_point(const vask::screen_layout& layout, std::int32_t x, std::int32_t y)
{
    // A rectangle of no size goes through the layout's scaling and its corner is the scaled point.
    const vask::pixel_rect r = vask::screen_layout::scale_xywh(layout, x, y, 0, 0);
    return {r.m_x, r.m_y};
}

constexpr vask::screen_point k_shadow_offset{-1, 1};

}  // namespace

void arena::draw_surroundings(const vask::camera_matrices& camera)
{
    if (m_surroundings.empty())
        return;
    // The first surrounding's effect serves for all of them, while materials are applied one by
    // one. Without that effect the function returns before draw_effects as well.
    vask::effect_entry* effect = effect_of(m_surroundings.front()->m_material);
    if (!effect)
        return;
    set_camera(*effect->m_object, camera);
    bool effects_drawn = false;
    std::vector<sorted_surrounding> set_aside;
    for (auto group = m_surroundings.begin(); group != m_surroundings.end();) {
        const int render_class = (*group)->m_desc.m_render_class;
        // Finds the end of the group: for classes 1, 1, 2 starting at the first, it stops at the
        // third. This is correct only on a list sorted by render class.
        const auto end = std::upper_bound(group, m_surroundings.end(), render_class,
                                          [](int c, const auto& s) { return c < s->m_desc.m_render_class; });
        set_aside.clear();
        for (auto it = group; it != end; ++it)
            if ((*it)->m_desc.m_transparent)
                set_aside.push_back({depth_through((*it)->m_desc.m_world, camera.m_view_projection), it->get()});
        for (vask::effect_pass_scope passes(*effect); passes.more(); passes.next()) {
            for (auto it = group; it != end; ++it) {
                if ((*it)->m_desc.m_transparent)
                    continue;
                vask::material::apply((*it)->m_material);
                (*it)->draw(*effect, camera);
            }
            // The flag keeps the particle effects to one draw per call, in the first pass of the
            // first group, however many groups or passes follow.
            if (!effects_drawn) {
                // Inside the pass: the effects rely on the states it has set.
                m_services->draw_effects(camera, 1);
                effects_drawn = true;
            }
        }
        if (!set_aside.empty()) {
            // Farthest first, so that nearer see-through surfaces blend over those behind them.
            // They are drawn before the next group begins, which keeps the render classes in
            // order.
            std::stable_sort(set_aside.begin(), set_aside.end(),
                             [](const auto& a, const auto& b) { return a.m_depth > b.m_depth; });
            for (vask::effect_pass_scope passes(*effect); passes.more(); passes.next())
                for (const sorted_surrounding& s : set_aside) {
                    vask::material::apply(s.m_surrounding->m_material);
                    s.m_surrounding->draw(*effect, camera);
                }
        }
        group = end;
    }
}

void arena::draw(const vask::camera_matrices& camera)
{
    // Shadows go first so that the objects are drawn over them. A carrier's position is
    // two-dimensional: its y becomes the world's z, and the shadow lies at height 0.1.
    for (const auto& c : m_carriers)
        draw_model(camera, vask::matrix_translation_xyz(c->m_position.x, 0.1f, c->m_position.y),
                   c->m_visual->m_shadow_material, c->m_visual->m_shadow_mesh, nullptr);
    for (const ball_list* list : {&m_balls, &m_lost_balls})
        for (const auto& b : *list)
            b->draw_shadow(camera);
    if (m_bat)
        m_bat->draw_shadow(camera);
    for (const ball_list* list : {&m_balls, &m_lost_balls})
        for (const auto& b : *list)
            b->draw(camera);
    for (const auto& c : m_carriers)
        c->draw(camera);
    for (const auto& p : m_projectiles)
        p->draw(camera);

    // Every brick in play and dying, however many: the lists have no bound.
    std::vector<brick*> plain;
    std::vector<brick*> skinned;
    std::vector<sorted_brick> sorted;
    for (const brick_list* list : {&m_bricks, &m_dying_bricks})
        for (const auto& b : *list) {
            // Tested before the sorting flag, so an animated brick is drawn on its own even if its
            // type asks for sorting.
            if (dynamic_cast<animated_brick*>(b.get()))
                skinned.push_back(b.get());
            else if (b->type().m_sorting != 0)
                sorted.push_back({depth_through(b->m_world, camera.m_view), b.get()});
            else
                plain.push_back(b.get());
        }
    // The front brick's effect carries the whole plain batch. If there are no plain bricks, or
    // that effect is not loaded, the batch is skipped.
    if (vask::effect_entry* effect = plain.empty() ? nullptr : effect_of(plain.front()->m_init.m_material)) {
        set_camera(*effect->m_object, camera);
        for (vask::effect_pass_scope passes(*effect); passes.more(); passes.next())
            for (brick* b : plain)
                b->draw_transparent(camera);
    }
    // A skinned brick has no batched draw (its slot-3 draw is empty): its model is
    // drawn on its own, so that it can be seen.
    for (brick* b : skinned)
        b->draw(camera);
    if (!sorted.empty() && effect_of(sorted.front().m_brick->m_init.m_material)) {
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.m_depth > b.m_depth; });
        vask::material* material = sorted.front().m_brick->m_init.m_material;
        // The scope has to stay alive until the passes below are done, so it is a named local and
        // not a temporary.
        const vask::technique_scope transparent(material->m_effect, "transparent_brick");
        vask::effect_entry* effect = material->m_effect;
        set_camera(*effect->m_object, camera);
        for (vask::effect_pass_scope passes(*effect); passes.more(); passes.next())
            for (const sorted_brick& b : sorted)
                b.m_brick->draw_transparent(camera);
    }

    if (m_bat)
        m_bat->draw(camera);
    draw_modifiers(m_modifiers, camera);
    for (const ball_list* list : {&m_balls, &m_lost_balls})
        for (const auto& b : *list)
            b->draw_decal(camera);
}

void arena::draw_hud(const ui_context& ui, const vask::screen_layout& layout, const vask::font_desc& font,
                     const vask::camera_matrices& camera)
{
    vask::igui::context& gui = ui.gui();
    modifier_hud_rows rows;
    rows.m_layout = &layout;
    rows.m_gui = &gui;
    rows.m_font = &font;
    rows.m_depth_effect = ui.gui_effect();
    rows.m_model_camera = &ui.camera();
    draw_modifier_hud(m_modifiers, gui, rows);

    const vask::text_scale scale = vask::igui::make_text_scale(gui, font);
    // Scales the line height from a 768-line screen to the real one and halves it: a height of 40
    // on 1536 lines gives 80, then 40. The product is taken in 64 bits so that it cannot overflow.
    const std::int32_t half_line =
        static_cast<std::int32_t>(static_cast<std::int64_t>(font.line_height()) * layout.m_real_h / 768) / 2;
    for (const floating_text& e : m_floating_texts) {
        const floating_text_look look = look_of(e, m_now);
        const d3dx::vector3 s = d3dx::vec3_transform_coord(look.m_point, camera.m_view_projection);
        // Drops texts outside the near and far planes. Written as a negated range so that a NaN
        // depth is dropped too.
        if (!(s.z >= 0.0f && s.z <= 1.0f))
            continue;
        // Maps -1..1 to the 1024 by 768 layout with y turned over: (0, 0) becomes (512, 384), and
        // a y of 1 becomes 0, the top edge.
        const vask::screen_point p =
            layout_point(layout, static_cast<std::int32_t>((s.x + 1.0f) * 1024.0f / 2.0f),
                         static_cast<std::int32_t>((1.0f - s.y) * 768.0f / 2.0f));
        const std::int32_t width = font.scaled_text_width(e.m_text.c_str(), scale, e.m_text.size()) + 10;
        // Centres the text on the point: at (512, 384) with a width of 100 and a half line of 20,
        // the rectangle starts at (462, 364).
        const vask::pixel_rect rect{p.m_x - width / 2, p.m_y - half_line, width, 200};
        vask::igui::draw_shadow_text(gui, k_shadow_offset, look.m_colour, rect, e.m_text.c_str(), e.m_text.size(),
                                     font);
    }

    vask::igui::draw_custom(gui, vask::screen_layout::scale_xywh(layout, 48, 88, 36, 36), ui.gui_effect());
    vask::igui::draw_mesh(gui, layout_point(layout, 64, 120), ui.camera(), 1.6f, m_gem_material, m_gem_texture,
                          m_gem_mesh, static_cast<float>(vask::seconds_between(m_start_time, m_now)), false, 1.0f);
    std::wstring counter = vask::wformat(L"%d/%d", m_blobs_caught, m_blobs_spawned);
    // Cuts the text to 15 characters; the minimum keeps resize from padding a shorter one, so
    // "12/40" stays as it is.
    counter.resize(std::min<std::size_t>(counter.size(), 15));
    vask::igui::draw_shadow_text(gui, k_shadow_offset, {1.0f, 1.0f, 1.0f, 1.0f},
                                 vask::screen_layout::scale_xywh(layout, 98, 82, 220, 72), counter.c_str(),
                                 counter.size(), font);
}
