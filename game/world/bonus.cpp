/*
 * Holds the constant tables behind the bonus kinds and runs a falling bonus from its making to its
 * catch. build_carrier_visual turns a configuration into loaded resources, the carrier's
 * constructor takes that visual, and update moves the carrier and then works out the scale, height
 * and pose that draw uses. hits_bat sweeps the time since the last update without touching the
 * stamps, so it has to run before update in a frame. The visual is shared with the carried
 * modifier, so a change to it shows in both.
 */
#include "game/world/bonus.h"

#include "engine/core/string_table.h"
#include "engine/core/transforms.h"
#include "engine/core/vector_math.h"
#include "engine/render/effect_scopes.h"
#include "engine/render/material.h"
#include "game/world/world_drawing.h"
#include "platform/d3dx/effect.h"
#include "game/world/collision_set.h"

#include <cmath>

// Read a row's m_kind, not its index: next_level has no row, so the rows after k_extra_life no
// longer line up with the other tables.
const std::array<bonus_drop_row, 23> bonus_drop_table{{
    {bonus::k_magnet, 1.0f},
    {bonus::k_laser, 1.0f},
    {bonus::k_rocket, 1.0f},
    {bonus::k_minigun, 1.0f},
    {bonus::k_multiple_balls, 0.7f},
    {bonus::k_scale_minus, 1.0f},
    {bonus::k_scale_plus, 1.0f},
    {bonus::k_speed_up, 1.0f},
    {bonus::k_speed_down, 1.0f},
    {bonus::k_score_plus, 1.0f},
    {bonus::k_score_minus, 1.0f},
    {bonus::k_extra_life, 0.2f},
    {bonus::k_explosive_ball, 1.0f},
    {bonus::k_acid_ball, 0.8f},
    {bonus::k_no_explosive_ball, 1.0f},
    {bonus::k_no_acid_ball, 1.0f},
    {bonus::k_crazy_balls, 0.8f},
    {bonus::k_lightning, 1.0f},
    {bonus::k_score_magnet, 1.0f},
    {bonus::k_freeze, 1.0f},
    {bonus::k_guard_band, 1.0f},
    {bonus::k_small_ball, 1.0f},
    {bonus::k_big_ball, 1.0f},
}};

// Indexed by difficulty, 0 to 2. build_carrier_visual clamps before it indexes, and another reader
// has to keep to the same range.
const std::array<difficulty_row, 3> difficulty_table{{
    {1.0f, 1, L"_0"},
    {1.5f, 2, L"_1"},
    {2.1f, 3, L"_2"},
}};

const std::array<const char*, k_bonus_kind_count> bonus_enumerator_names{
    "bonus::k_magnet",         "bonus::k_laser",        "bonus::k_rocket",
    "bonus::k_minigun",        "bonus::k_multiple_balls", "bonus::k_scale_minus",
    "bonus::k_scale_plus",     "bonus::k_speed_up",     "bonus::k_speed_down",
    "bonus::k_score_plus",     "bonus::k_score_minus",  "bonus::k_extra_life",
    "bonus::k_next_level",     "bonus::k_explosive_ball", "bonus::k_acid_ball",
    "bonus::k_no_explosive_ball", "bonus::k_no_acid_ball", "bonus::k_crazy_balls",
    "bonus::k_lightning",      "bonus::k_score_magnet", "bonus::k_freeze",
    "bonus::k_guard_band",     "bonus::k_small_ball",   "bonus::k_big_ball",
    "bonus::k_score_blob0",    "bonus::k_score_blob1",  "bonus::k_score_blob2",
};

// The rows stand in the order of bonus_enumerator_names, so a new kind needs its row at the same
// place in both. A row left out still compiles: the last one would be zero-filled and read as
// k_magnet. In the ball state rows 1 is explosive and 2 is acid, so {1, 0} sets explosive and {0,
// 2} clears acid.
const std::array<bonus_modifier_record, k_bonus_kind_count> bonus_modifier_specs{{
    {modifier_class::k_magnet},
    {modifier_class::k_weapon, 0, 1, 0.0f, L"laser"},
    {modifier_class::k_weapon, 0, 2, 0.0f, L"rocket"},
    {modifier_class::k_weapon, 1, 3, 0.0f, L"minigun"},
    {modifier_class::k_multiple_balls},
    {modifier_class::k_bat_scaling, -1},
    {modifier_class::k_bat_scaling, +1},
    {modifier_class::k_ball_speed, 0, 0, +3.0f},
    {modifier_class::k_ball_speed, 0, 0, -3.0f},
    {modifier_class::k_score},
    {modifier_class::k_score},
    {modifier_class::k_extra_life},
    {modifier_class::k_next_level},
    {modifier_class::k_ball_state, 1, 0},
    {modifier_class::k_ball_state, 2, 0},
    {modifier_class::k_ball_state, 0, 1},
    {modifier_class::k_ball_state, 0, 2},
    {modifier_class::k_crazy_balls},
    {modifier_class::k_lightning},
    {modifier_class::k_score_magnet},
    {modifier_class::k_bat_freeze},
    {modifier_class::k_guard_band},
    {modifier_class::k_ball_size, -1},
    {modifier_class::k_ball_size, +1},
    {modifier_class::k_score},
    {modifier_class::k_score},
    {modifier_class::k_score},
}};

// Names left empty in the configuration leave their pointers null, and update and draw test for
// that before they use the model.
std::shared_ptr<bonus_carrier_visual> build_carrier_visual(const bonus_carrier_config& c, int difficulty,
                                                           vask::time_stamp time, world_services& services)
{
    auto v = std::make_shared<bonus_carrier_visual>();
    if (!c.m_effect.empty()) {
        v->m_effect = services.create_effect(c.m_effect, time);
        // The effect's own offset. update multiplies it by the carrier's world matrix, so the
        // offset scales and moves with the carrier.
        v->m_effect_matrix = vask::matrix_rotation_translation(c.m_effect_offset, c.m_effect_orient);
    }
    // Both names are needed: a mesh without a material leaves the model null, and draw then shows
    // nothing.
    if (!c.m_skin_mesh.empty() && !c.m_skin_material.empty()) {
        v->m_skin_model = services.skin_model(c.m_skin_mesh, 2);
        v->m_skin_material = services.material(c.m_skin_material);
        v->m_texture = services.texture(c.m_texture);
    }
    if (!c.m_attach_mesh.empty()) {
        v->m_attached_skin_model = services.skin_model(c.m_attach_mesh, 2);
        v->m_attached_material = services.material(c.m_attach_material);
        v->m_attached_texture = services.texture(c.m_attach_tex_0);
    }
    v->m_score = c.m_score;
    v->m_speed = c.m_speed;
    v->m_accel = c.m_accel;
    v->m_radius = c.m_radius;
    v->m_use_hit_velocity = c.m_use_hit_velocity;
    v->m_shadow_material = services.material(L"ball.shadow");
    v->m_shadow_mesh = services.mesh(L"misc/identity_plane");
    if (!c.m_pick_up_sound.empty())
        v->m_pick_up_sound = services.sound(c.m_pick_up_sound);
    if (!c.m_spawn_sound.empty())
        v->m_spawn_sound = services.sound(c.m_spawn_sound);
    // With the suffix, a name "x" at difficulty 1 looks up "x_1"; a difficulty of 5 is clamped and
    // gives "x_2".
    std::wstring key = c.m_name;
    if (c.m_difficulty_affected)
        key += difficulty_table[static_cast<std::size_t>(std::clamp(difficulty, 0, 2))].m_carrier_suffix;
    v->m_display_name = vask::string_table::get(key);
    v->m_hud_text = vask::string_table::get(c.m_hud_format);
    v->m_opacity = c.m_opacity;
    v->m_alpha_blend = c.m_alpha_blend;
    return v;
}

// The velocity reads m_visual because the parameter has already been moved from; that works only
// while m_visual is declared before m_velocity. Negative y is the way to the bat.
bonus_carrier::bonus_carrier(std::shared_ptr<bonus_carrier_visual> visual, world_services& services, arena* owner,
                             std::shared_ptr<::modifier> carried, int kind, const vask::oriented_box& box)
    : m_services(&services), m_arena(owner), m_kind(kind), m_visual(std::move(visual)),
      m_modifier(std::move(carried)), m_position(box.m_centre), m_velocity(0.0f, -m_visual->m_speed)
{
}

void bonus_carrier::update(vask::time_stamp now, const std::vector<vask::oriented_box>& walls)
{
    const double age = vask::seconds_between(m_creation, now);
    // Taken before the stamp is overwritten; the other way round every step would be 0.
    float step = static_cast<float>(vask::seconds_between(m_last_update, now));
    m_last_update = now;

    const float speed = d3dx::vec2_length(m_velocity);
    // A carrier at rest skips the sweep, since the direction divides by the speed.
    if (speed != 0.0f) {
        vask::sweep_result best;
        best.m_t = 1.0f;
        const vask::circle c{m_position.x, m_position.y, m_visual->m_radius};
        // On a hit the carrier is moved to the contact, and only the rest of the step is spent
        // below. With a step of 0.05 and a hit at 0.02, 0.03 remains.
        if (sweep_walls(walls, c, m_velocity / speed, speed, step, best)) {
            m_velocity = vask::reflect2(m_velocity, best.m_normal);
            m_position = m_position + best.m_motion * best.m_t;
            step = std::max(step - best.m_t, 0.0f);
        }
    }

    m_velocity.y -= k_pull * step;
    if (m_visual->m_use_hit_velocity) {
        // Sideways speed decays in proportion to itself: with a step of 0.1, a speed of 5 drops to
        // 4.5.
        m_velocity.x -= step * m_velocity.x;
        m_position = m_position + m_velocity * step;
    } else {
        m_position.y -= m_visual->m_speed * step;
    }

    // Grows linearly from 0: at 0.15 s it is 0.5, which world_matrix turns into a scale of 0.4.
    m_scale_in = age <= k_scale_in_seconds ? static_cast<float>(age / k_scale_in_seconds) : 1.0f;
    // Two damped hops in the first second. The height is about 2.14 at 0.25 s, back to 0.5 at 0.5
    // s and about 1.6 at 0.75 s. The sine is 0 again at 1 s, so the change to the constant 0.5
    // makes no jump.
    m_height = age <= 1.0
                   ? static_cast<float>(0.5 + 2.0 * std::fabs(std::sin(2.0 * d3dx::k_pi * age)) * std::exp(-0.8 * age))
                   : 0.5f;
    // Has to follow the scale and height above, because world_matrix reads both.
    place_effect(m_visual->m_effect, m_visual->m_effect_matrix * world_matrix());
    if (m_visual->m_skin_model) {
        const float length = m_services->animation_length(m_visual->m_skin_model);
        // Loops the animation by the carrier's age; a length of 0 holds the first pose instead of
        // dividing by it.
        const float t = length > 0.0f ? static_cast<float>(std::fmod(age, static_cast<double>(length))) : 0.0f;
        m_services->sample_pose(m_visual->m_skin_model, t, m_pose);
    }
}

// The plane's y becomes the world's z, and the world's y is the hop height. Scaling comes first,
// so it doesn't affect the position.
d3dx::matrix bonus_carrier::world_matrix() const
{
    const float s = 0.8f * m_scale_in;
    return vask::matrix_scaling_xyz(s, s, s) * vask::matrix_translation_xyz(m_position.x, m_height, m_position.y);
}

bool bonus_carrier::hits_bat(vask::time_stamp now, const vask::oriented_box& box)
{
    // Covers the same interval the coming update will move through; after that update it would be
    // 0.
    const float step = static_cast<float>(vask::seconds_between(m_last_update, now));
    const float speed = d3dx::vec2_length(m_velocity);
    // A carrier at rest has no direction: 0/0 would make the sweep report catches
    // anywhere, so it is tested where it stands.
    const d3dx::vector2 direction = speed > 0.0f ? m_velocity / speed : d3dx::vector2();
    vask::sweep_result result;
    const vask::circle c{m_position.x, m_position.y, m_visual->m_radius};
    if (!vask::sweep_circle_box(result, box, c, direction, speed, step))
        return false;
    m_visual->m_effect.reset();
    return true;
}

// Measured at m_last_update, so the value changes only when update runs. Halfway through a fade,
// 0.15 s in, a blended visual of opacity 0.6 gives 0.3.
float bonus_carrier::alpha() const
{
    float a = 1.0f;
    if (m_fading)
        a = std::clamp(1.0f - static_cast<float>(vask::seconds_between(m_fade_start, m_last_update) / k_fade_seconds),
                       0.0f, 1.0f);
    if (m_visual->m_alpha_blend)
        a *= m_visual->m_opacity;
    return a;
}

void bonus_carrier::draw(const vask::camera_matrices& camera)
{
    bonus_carrier_visual& v = *m_visual;
    if (!v.m_skin_model)
        return;
    vask::dx9_device* device = m_services->device();
    // Without a material effect to switch, even a fading carrier falls through to the plain draw
    // below.
    if ((m_fading || v.m_alpha_blend) && v.m_skin_material && v.m_skin_material->m_effect &&
        v.m_skin_material->m_effect->m_object) {
        // The scope has to stay a named local, so that the technique is still set while
        // draw_skinned runs.
        const vask::technique_scope transparent(v.m_skin_material->m_effect, "transparent");
        v.m_skin_material->m_effect->m_object->set_float("skin_mesh_alpha", alpha());
        draw_skinned(camera, device, world_matrix(), v.m_skin_material, m_pose, v.m_skin_model, v.m_texture);
        return;
    }
    draw_skinned(camera, device, world_matrix(), v.m_skin_material, m_pose, v.m_skin_model, v.m_texture);
}
