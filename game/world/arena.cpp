#include "game/world/arena.h"

#include "engine/core/log_channels.h"
#include "game/world/ball.h"
#include "game/world/bat.h"
#include "game/world/brick.h"

#include <algorithm>
#include <cmath>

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

arena::~arena() { m_surroundings.clear(); }

void arena::add_surrounding(vask::material* material, const surrounding_desc& desc)
{
    m_surroundings.push_back(std::make_unique<surrounding>(material, desc, m_device));
}

void arena::add_effect(const effect_handle& effect) { m_effects.push_back(effect); }

void arena::add_ball(const std::shared_ptr<ball>& b)
{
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
    m_carriers.push_back(c);
    if (c->is_score_blob())
        ++m_blobs_spawned;
    else
        ++m_bonuses_spawned;
}

void arena::add_modifier(const std::shared_ptr<modifier>& m) { m_modifiers.push_back(m); }

void arena::start(vask::time_stamp t)
{
    m_start_time = m_now = m_last_drop = t;
    for (const auto& b : m_bricks)
        b->restart(t);
    std::sort(m_surroundings.begin(), m_surroundings.end(), [](const auto& a, const auto& b) {
        if (a->m_desc.m_render_class != b->m_desc.m_render_class)
            return a->m_desc.m_render_class < b->m_desc.m_render_class;
        return a->m_desc.m_world.m[2][2] > b->m_desc.m_world.m[2][2];
    });
    for (const auto& s : m_surroundings) {
        if (s->m_desc.m_render_class != surrounding_desc::k_shadow)
            continue;
        auto record = std::make_shared<shadow_record>();
        record->m_box = s->shadow_box();
        for (const auto& b : m_bricks) {
            if (!vask::boxes_overlap(record->m_box, b->m_box))
                continue;
            b->m_shadows.push_back(record);
            ++record->m_bricks_linked;
            ++record->m_bricks_alive;
        }
        s->m_shadow = record->m_bricks_linked > 0 ? record : nullptr;
    }
}

void arena::collect_overlapping(brick_list& list, const vask::oriented_box& box, brick_scratch& out)
{
    for (auto it = list.begin(); it != list.end() && !out.full(); ++it)
        if (vask::boxes_overlap((*it)->m_box, box))
            out.push_back(it);
}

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
        m_bricks.splice(m_bricks.end(), work, first);
    }
}

void arena::supports_fall(brick_list::iterator x)
{
    const brick& held = **x;
    brick_scratch resting;
    for (auto it = m_bricks.begin(); it != m_bricks.end() && !resting.full(); ++it) {
        if (it == x)
            continue;
        const brick& o = **it;
        if (std::fabs(held.top() - o.m_base_height) <= k_support_tolerance && !o.m_falling &&
            vask::boxes_overlap(held.m_box, o.m_box))
            resting.push_back(it);
    }
    for (const auto& it : resting) {
        brick& o = **it;
        if (o.m_fall_pending)
            continue;
        o.m_fall_due = m_now + static_cast<vask::time_stamp>(k_fall_delay_seconds * static_cast<double>(vask::k_one_second));
        o.m_fall_pending = true;
        o.m_falling = false;
    }
}

std::shared_ptr<bonus_carrier> arena::create_bonus(int kind, vask::time_stamp time, const vask::oriented_box& box)
{
    if (kind < 0 || kind >= k_bonus_kind_count) {
        vask::log_record(vask::log_game()) << "Unsupported bonus: " << kind << '\n';
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(kind);
    auto visual = build_carrier_visual(m_carrier_configs[index], m_difficulty, time, *m_services);
    vask::log_record(vask::log_game()) << "Bonus: " << bonus_enumerator_names[index] << " created\n";
    lightning_strike strike;
    if (kind == bonus::k_lightning)
        strike.m_sound = m_services->sound(L"sound/lightning");
    std::shared_ptr<modifier> carried;
    if (m_modifier_maker)
        carried = m_modifier_maker({kind, &bonus_modifier_specs[index], this, visual,
                                    kind == bonus::k_lightning ? &strike : nullptr});
    return std::make_shared<bonus_carrier>(visual, *m_services, this, std::move(carried), kind, box);
}
