/*
 * Keeps one ball's look and its own motion state, while the arena decides where it goes and what
 * it hits. A description is read from properties, resolved once into a shared config of assets,
 * and the ball then takes its textures and effect names from that config. The arena moves the
 * position first and calls update afterwards, which changes speed, turn and spin and carries the
 * effects along. The draw methods only read that state.
 */
#include "game/world/ball.h"

#include "engine/core/props_reader.h"
#include "engine/core/vector_math.h"
#include "engine/render/camera.h"
#include "engine/render/draw_mesh.h"
#include "game/world/world_drawing.h"

#include <algorithm>
#include <cmath>

ball_config_desc read_ball_config_desc(const vask::props::composite& root)
{
    // Stands in when "plain" is missing or is no composite, so the reader below then finds nothing
    // and yields the defaults. It is static because the pointer refers to it.
    static const vask::props::composite empty;
    const vask::props::composite* plain = &empty;
    const auto it = root.find(L"plain");
    if (it != root.end() && it->second.composite_value())
        plain = it->second.composite_value();
    ball_config_desc d;
    vask::props::reader r(*plain);
    r.read_wstring(L"material", d.m_material, L"")
        .read_wstring(L"mesh", d.m_mesh, L"default")
        .read_wstring(L"texture", d.m_texture, L"")
        .read_wstring(L"explosive_tex_0", d.m_explosive_tex_0, L"")
        .read_wstring(L"acid_tex_0", d.m_acid_tex_0, L"")
        .read_wstring(L"acid_expl_tex_0", d.m_acid_expl_tex_0, L"")
        .read_wstring(L"effect", d.m_effect, L"")
        .read_wstring(L"explosive_effect", d.m_explosive_effect, L"")
        .read_wstring(L"acid_effect", d.m_acid_effect, L"")
        .read_wstring(L"lost_effect", d.m_lost_effect, L"")
        .read_wstring(L"new_effect", d.m_new_effect, L"");
    return d;
}

// Looks assets up once for all balls that share the config. Effects stay names, because each ball
// creates its own instances when they are needed.
std::shared_ptr<ball_config> resolve_ball_config(const ball_config_desc& desc, world_services& services)
{
    auto c = std::make_shared<ball_config>();
    c->m_material = services.material(desc.m_material);
    c->m_mesh = services.mesh(desc.m_mesh);
    c->m_texture = services.texture(desc.m_texture);
    c->m_explosive_texture = services.texture(desc.m_explosive_tex_0);
    c->m_acid_texture = services.texture(desc.m_acid_tex_0);
    c->m_acid_explosion_texture = services.texture(desc.m_acid_expl_tex_0);
    c->m_effect = desc.m_effect;
    c->m_explosive_effect = desc.m_explosive_effect;
    c->m_acid_effect = desc.m_acid_effect;
    c->m_lost_effect = desc.m_lost_effect;
    c->m_new_effect = desc.m_new_effect;
    c->m_shadow_material = services.material(L"ball.shadow");
    c->m_shadow_mesh = services.mesh(L"misc/identity_plane");
    c->m_gloss_material = services.material(L"ball.gloss");
    c->m_gloss_mesh = services.mesh(L"misc/identity_plane");
    return c;
}

// The direction is brought to length 1, so speed alone sets how far the ball goes. The services
// are kept as a plain pointer and must outlive the ball.
ball::ball(d3dx::vector2 position, d3dx::vector2 direction, float speed, std::shared_ptr<const ball_config> config,
           world_services& services)
    : m_x(position.x), m_y(position.y), m_direction(vask::normalize2(direction)), m_speed(speed),
      m_services(&services), m_config(std::move(config))
{
}

// Where the effects go: the field's y becomes the world's z, at a fixed height of 0.5. The model
// itself sits at the height of its radius instead.
d3dx::matrix ball::translation() const { return vask::matrix_translation_xyz(m_x, 0.5f, m_y); }

d3dx::matrix ball::acid_placement(const d3dx::matrix& m) const
{
    if (m_size_level != 0)
        return m;
    // Multiplied on the right, so the drop of 0.3 comes after the scaling and is not scaled with
    // it.
    return m * vask::matrix_translation_xyz(0.0f, -0.3f, 0.0f);
}

void ball::start(vask::time_stamp time)
{
    // The start time is the zero for the ball's age, from which update derives the spin and the
    // end of the launch effect.
    m_start = m_last_update = time;
    m_main_effect = m_services->create_effect(m_config->m_effect, 0);
    place_effect(m_main_effect, translation());
}

void ball::set_explosive(bool on)
{
    if (on && !m_config->m_explosive_effect.empty()) {
        // Compared with the old flag, which is stored last: switching on twice keeps the running
        // effect. A config without an effect name still sets the flag, and so the texture.
        if (!m_explosive) {
            m_explosive_effect = m_services->create_effect(m_config->m_explosive_effect, m_last_update);
            place_effect(m_explosive_effect, translation());
        }
    } else {
        m_explosive_effect.reset();
    }
    m_explosive = on;
}

void ball::set_acid(bool on)
{
    // Follows the same rule as set_explosive: made only on the change from off to on, dropped when
    // switched off.
    if (!on || m_config->m_acid_effect.empty()) {
        m_acid_effect.reset();
    } else if (!m_acid) {
        m_acid_effect = m_services->create_effect(m_config->m_acid_effect, m_last_update);
        place_effect(m_acid_effect, acid_placement(translation()));
    }
    m_acid = on;
}

// Marks the ball as lost without removing it; the arena moves it on until update has raised the
// state to 2. Crazy steering ends here, so the lost ball flies straight.
void ball::lose(vask::time_stamp time)
{
    m_launch_effect.reset();
    m_loss_effect = m_services->create_effect(m_config->m_lost_effect, time);
    place_effect(m_loss_effect, translation());
    m_loss = time;
    m_crazy_start = m_last_update;
    m_crazy = false;
    m_lost_state = 1;
}

void ball::update(vask::time_stamp now)
{
    const float age = static_cast<float>(vask::seconds_between(m_start, now));
    const float step = static_cast<float>(vask::seconds_between(m_last_update, now));
    // Turns the direction by a rate that swings between -3 and 3 radians a second; at t = 0 it is
    // 3 * sin(1), about 2.5. Normalizing again stops rounding errors from changing the length over
    // many frames.
    if (m_crazy) {
        const float t = static_cast<float>(vask::seconds_between(m_crazy_start, now));
        const float w = 3.0f * std::sin(std::cos(2.0f * t) + 3.0f * t);
        const float a = w * step;
        const float c = std::cos(a);
        const float s = std::sin(a);
        const d3dx::vector2 d = m_direction;
        m_direction = vask::normalize2({d.x * c + d.y * s, d.y * c - d.x * s});
    }
    if (m_free && m_speed < k_max_speed)
        m_speed += k_speed_growth * step;
    // Also brings down a speed that was set above the limit elsewhere, or that the last growth
    // step took past it.
    m_speed = std::min(m_speed, k_max_speed);
    if (m_launch_effect && age >= 4.0f)
        m_launch_effect.reset();
    // State 0 means not lost and stays 0; a lost ball goes from 1 to 2 two seconds after lose.
    if (m_lost_state != 0)
        m_lost_state = vask::seconds_between(m_loss, now) >= 2.0 ? 2 : 1;
    if (m_free) {
        // The axis lies flat and at right angles to the travel: moving along +z, direction (0, 1),
        // gives (1, 0, 0). The angle is built from the whole age and not added up, and a ball that
        // is not free keeps its last spin.
        const d3dx::vector3 axis(m_direction.y, 0.0f, -m_direction.x);
        m_spin = d3dx::quaternion_rotation_axis(axis, m_speed * age);
    }
    const float s = k_effect_scales[static_cast<std::size_t>(std::clamp(m_size_level, 0, 2))];
    const d3dx::matrix m = vask::matrix_scaling_xyz(s, s, s) * translation();
    place_effect(m_main_effect, m);
    place_effect(m_explosive_effect, m);
    place_effect(m_loss_effect, m);
    place_effect(m_launch_effect, m);
    place_effect(m_acid_effect, acid_placement(m));
    // Set last, because the step of the next call is measured from it.
    m_last_update = now;
}

texture_entry* ball::current_texture() const
{
    // The combined case has to be tested first, or the acid texture would hide it.
    if (m_acid && m_explosive)
        return m_config->m_acid_explosion_texture;
    if (m_acid)
        return m_config->m_acid_texture;
    if (m_explosive)
        return m_config->m_explosive_texture;
    return m_config->m_texture;
}

d3dx::matrix ball::world_matrix() const
{
    // The scale is the diameter and the centre is lifted by one radius, so the ball rests on the
    // floor at any size. Scaling and spin come before the move, which keeps the ball turning about
    // its own centre.
    const float d = 2.0f * m_radius;
    return vask::matrix_scaling_xyz(d, d, d) * d3dx::matrix_rotation_quaternion(m_spin) *
           vask::matrix_translation_xyz(m_x, m_radius, m_y);
}

void ball::draw(const vask::camera_matrices& camera) const
{
    if (!m_config->m_material || !m_config->m_mesh)
        return;
    draw_model(camera, world_matrix(), m_config->m_material, m_config->m_mesh, current_texture());
}

void ball::draw_shadow(const vask::camera_matrices& camera) const
{
    if (!m_config->m_shadow_material || !m_config->m_shadow_mesh || !m_config->m_shadow_mesh->m_object)
        return;
    // One and a half times the ball's diameter, flat at height 0 and without the spin.
    const float s = 3.0f * m_radius;
    vask::draw_mesh(camera, vask::matrix_scaling_xyz(s, s, s) * vask::matrix_translation_xyz(m_x, 0.0f, m_y),
                    m_config->m_shadow_material, *m_config->m_shadow_mesh);
}

void ball::draw_decal(const vask::camera_matrices& camera) const
{
    if (!m_config->m_gloss_mesh || !m_config->m_gloss_mesh->m_object)
        return;
    // Only the camera's rotation is kept, which turns the plane towards the viewer; the ball's
    // place is put in afterwards. The size is a fixed 0.5 and does not follow the radius.
    d3dx::matrix facing = camera.m_camera_to_world;
    facing.m[3][0] = 0.0f;
    facing.m[3][1] = 0.0f;
    facing.m[3][2] = 0.0f;
    d3dx::matrix place = vask::matrix_scaling_xyz(0.5f, 0.5f, 0.5f);
    place.m[3][0] = m_x;
    place.m[3][1] = m_radius;
    place.m[3][2] = m_y;
    vask::draw_mesh(camera, d3dx::matrix_rotation_x(-d3dx::k_pi / 2.0f) * facing * place,
                    m_config->m_gloss_material, *m_config->m_gloss_mesh);
}
