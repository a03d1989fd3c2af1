/*
 * Reads brick types from a configuration and gives bricks their matrices, flat collision box,
 * spin, destruction and drawing. The constructor builds the world matrix from scale and placement
 * and derives the box; set_base_height changes the height in both matrices and derives the box
 * again. update writes the spin matrix, which draw_matrix puts in front of the world matrix, so it
 * must run before draw for a frame to show the current spin. start_destruction freezes the spin
 * and creates the effect; later updates shrink the model and finally set m_destroyed.
 */
#include "game/world/brick.h"

#include "engine/audio/sound_slot_map.h"
#include "engine/core/props_reader.h"
#include "engine/core/vector_math.h"
#include "engine/render/material.h"
#include "game/world/world_drawing.h"
#include "platform/d3dx/effect.h"
#include "platform/d3dx/mesh.h"
#include "game/world/surrounding.h"

#include <algorithm>
#include <cmath>

namespace {

void read_brick_type(vask::props::reader& r, brick_type& t)
{
    std::array<float, 4> specular{};
    r.read_wstring(L"fall_effect", t.m_fall_effect, L"")
        .read_wstring(L"hit_effect", t.m_hit_effect, L"")
        .read_wstring(L"expl_effect", t.m_expl_effect, L"default")
        .read_wstring(L"expl_sound", t.m_expl_sound, L"default")
        .read_wstring(L"hit_sound", t.m_hit_sound, L"default")
        .read_int(L"resistance", t.m_resistance, 1)
        .read_int(L"score", t.m_score, 1)
        .read_int(L"sorting", t.m_sorting, 0)
        .read_int(L"animated", t.m_animated, 0)
        .read_float(L"rotation_speed", t.m_rotation_speed, 0.0f)
        .read_float(L"specular_power", t.m_specular_power, 1.0f)
        .read_int(L"specular_enable", t.m_specular_enable, 0)
        .read_vec4(L"specular_material", specular, {1.0f, 1.0f, 1.0f, 1.0f});
    t.m_specular_material = specular;
}

// The rotation part of m applied to v.
d3dx::vector3 rotate(const d3dx::vector3& v, const d3dx::matrix& m) { return d3dx::vec3_transform_normal(v, m); }

d3dx::vector2 plane_axis(const d3dx::vector3& v) { return d3dx::vec2_normalize({v.x, v.z}); }

}  // namespace

// A name already in types gets a new object instead of changed fields, so a brick holding the old
// shared pointer keeps the old values.
void load_brick_config(const vask::props::composite& root, brick_type_map& types, std::wostream* report)
{
    vask::props::reader parent(root, report);
    for (const auto& [name, value] : root) {
        const vask::props::composite* section = value.composite_value();
        if (!section || name.starts_with(L"_"))
            continue;
        auto type = std::make_shared<brick_type>();
        {
            vask::props::reader r = vask::props::reader::reader_nested(*section, parent);
            r.push_section(name);
            read_brick_type(r, *type);
        }
        parent.note_key(name, true);
        types[name] = std::move(type);
    }
}

// The initializers read init, not m_init, because m_init is declared after these members and is
// not built yet. init.m_type must not be null.
brick::brick(const brick_init& init, world_services& services, vask::sound_slot_map* sounds)
    : m_device(services.device()), m_resistance_left(init.m_type->m_resistance), m_services(&services),
      m_sounds(sounds), m_init(init)
{
    const d3dx::vector3& s = m_init.m_placement_scale;
    // The scale comes first, in model space; the other order would also scale the placement's
    // translation.
    m_world = vask::matrix_scaling_xyz(s.x, s.y, s.z) * m_init.m_placement;
    compute_boxes();
}

// The axes come from the placement without its scale, which reaches only the half
// extents: taken from W they would carry the scale a second time.
void brick::compute_boxes()
{
    const vask::oriented_box3& b = m_init.m_box;
    const d3dx::vector3& s = m_init.m_placement_scale;
    const d3dx::vector3 c = d3dx::vec3_transform_coord(b.m_centre, m_world);
    m_box = vask::oriented_box({c.x, c.z}, plane_axis(rotate(b.m_axes[0], m_init.m_placement)),
                               plane_axis(rotate(b.m_axes[2], m_init.m_placement)),
                               {b.m_half_extents.x * s.x, b.m_half_extents.z * s.z});
    // With a half extent of 0.5, a scale of 2 and a world centre at height 3, the height is 2, the
    // base lies at 2 and top() gives 4.
    m_height = 2.0f * b.m_half_extents.y * s.y;
    m_base_height = c.y - b.m_half_extents.y * s.y;
}

// Solves the base formula of compute_boxes for the translation, which holds while the placement
// turns the brick only about the vertical axis. For h = 0, half extent 0.5, centre 0.25 and scale
// 2, y is 0 + 1 - 0.5 = 0.5; the world centre is then at 1 and the base at 0.
void brick::set_base_height(float h)
{
    const float sy = m_init.m_placement_scale.y;
    const float y = h + m_init.m_box.m_half_extents.y * sy - m_init.m_box.m_centre.y * sy;
    // Both matrices need the new height: m_world places the model and the box centre, m_placement
    // the explosion.
    m_world.m[3][1] = y;
    m_init.m_placement.m[3][1] = y;
    compute_boxes();
}

// Uses the frozen spin because m_init.m_spin shrinks to zero during destruction, and the placement
// without its scale so that the brick's size does not stretch the effect.
d3dx::matrix brick::explosion_placement() const
{
    return vask::matrix_scaling_xyz(0.6f, 0.6f, 0.6f) * m_frozen_spin * m_init.m_placement;
}

void brick::update(vask::time_stamp now)
{
    const brick_type& t = type();
    if (t.m_rotation_speed > 0.0f) {
        const float step = static_cast<float>(vask::seconds_between(m_last_update, now));
        // The wrap keeps the angle small so that single precision does not degrade over a long
        // game: 6.2 + 0.1 becomes about 0.017.
        m_spin_angle = std::fmod(m_spin_angle + step * t.m_rotation_speed, k_two_pi);
        m_init.m_spin = d3dx::matrix_rotation_y(m_spin_angle);
        compute_boxes();
        m_last_update = now;
    }
    if (m_destroying) {
        const float since = static_cast<float>(vask::seconds_between(m_destruction_start, now));
        place_effect(m_explosion, explosion_placement());
        // The model has vanished long before this; the brick stays until the limit has passed so
        // that its effect can play on.
        if (since > k_destruction_seconds)
            m_destroyed = true;
        // The factor is 1 at the start, 0.5 after 0.1 seconds and 0 from 0.2 seconds on. The spin
        // written here replaces the one from the rotation step above, so a rotating brick stops
        // turning while it shrinks.
        const float k = std::clamp((k_shrink_seconds - since) * 5.0f, 0.0f, 1.0f);
        m_init.m_spin = vask::matrix_scaling_xyz(k, k, k) * m_frozen_spin;
    }
}

// Call it once per brick, since each call takes one from the live count of its shadows. The spin
// must be frozen before explosion_placement reads it.
void brick::start_destruction(vask::time_stamp time)
{
    m_destroying = true;
    m_destruction_start = time;
    m_frozen_spin = m_init.m_spin;
    m_explosion = m_services->create_effect(type().m_expl_effect, time);
    place_effect(m_explosion, explosion_placement());
    if (m_sounds && m_init.m_explosion_sound)
        m_sounds->request(k_explosion_slot, m_init.m_explosion_sound);
    for (const auto& shadow : m_shadows)
        --shadow->m_bricks_alive;
}

d3dx::matrix brick::draw_matrix() const { return m_init.m_spin * m_world; }

void brick::draw(const vask::camera_matrices&) { set_specular(m_init.m_material, type()); }

void brick::draw_transparent(const vask::camera_matrices&) {}

void mesh_brick::draw(const vask::camera_matrices& camera)
{
    set_specular(m_init.m_material, type());
    draw_model(camera, draw_matrix(), m_init.m_material, m_init.m_mesh, m_init.m_texture);
}

void mesh_brick::draw_transparent(const vask::camera_matrices&)
{
    if (!m_init.m_mesh || !m_init.m_mesh->m_object)
        return;
    vask::material::apply(m_init.m_material);
    if (!m_init.m_material || !m_init.m_material->m_effect || !m_init.m_material->m_effect->m_object)
        return;
    set_specular(m_init.m_material, type());
    d3dx::effect& e = *m_init.m_material->m_effect->m_object;
    e.set_matrix("matrix_world", draw_matrix());
    // A brick without a texture sets null, so the texture of the brick drawn before it does not
    // stay bound.
    e.set_texture("tex_0", m_init.m_texture ? m_init.m_texture->m_object : nullptr);
    // Parameters set inside a begun pass reach the device only when committed, so this must come
    // before the draw call.
    e.commit_changes();
    m_init.m_mesh->m_object->draw_subset(0);
}

void animated_brick::draw(const vask::camera_matrices& camera)
{
    set_specular(m_init.m_material, type());
    draw_skinned(camera, m_device, draw_matrix(), m_init.m_material, m_pose, m_init.m_skin_model, m_init.m_texture);
}

void animated_brick::update(vask::time_stamp now)
{
    brick::update(now);
    // The pose is sampled at absolute time, not time since creation, so bricks sharing a model
    // move in step.
    m_services->sample_pose(m_init.m_skin_model, static_cast<float>(vask::to_seconds(now)), m_pose);
}

std::shared_ptr<brick> make_brick(const brick_init& init, world_services& services, vask::sound_slot_map* sounds)
{
    std::shared_ptr<brick> b;
    if (init.m_type->m_animated != 0)
        b = std::make_shared<animated_brick>(init, services, sounds);
    else
        b = std::make_shared<mesh_brick>(init, services, sounds);
    // Set here because a constructor has no owning shared pointer yet. Being weak, the reference
    // does not keep the brick alive.
    b->m_self = b;
    return b;
}
