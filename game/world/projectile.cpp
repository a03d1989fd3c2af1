/*
 * Holds the weapon data and the flight of single shots. configure resolves a weapon's resources
 * once, and the shots share that kind read-only. A shot must be started before it is updated,
 * since its age, and from it its movement, is measured from the start time.
 */
#include "game/world/projectile.h"

#include "engine/core/vector_math.h"
#include "game/world/world_drawing.h"

void projectile_kind::configure(const projectile_config& c, world_services& services)
{
    m_geometry_type = c.m_geom_type;
    m_radius = c.m_radius;
    m_lifetime = c.m_lifetime;
    m_speed = c.m_speed;
    m_damage = c.m_damage;
    m_strength = c.m_strength;
    m_autofire = c.autofires();
    m_ammo = c.m_ammo;
    // Only a positive interval is converted: the conversion takes an unsigned count.
    m_autofire_interval = m_autofire ? vask::ms_to_time_stamp(static_cast<std::uint32_t>(c.m_autofire_interval)) : 0;
    m_size = c.m_size;
    m_effect_offset = c.m_effect_offset;
    m_effect_orientation = c.m_effect_orient;
    // An empty name means no resource and skips the lookup, leaving null.
    m_mesh = c.m_mesh.empty() ? nullptr : services.mesh(c.m_mesh);
    m_texture = c.m_texture.empty() ? nullptr : services.texture(c.m_texture);
    m_material = c.m_material.empty() ? nullptr : services.material(c.m_material);
    m_effect = c.m_effect;
    m_stay_effect = c.m_stay_effect;
    m_shoot_sound = c.m_shoot_sound.empty() ? nullptr : services.sound(c.m_shoot_sound);
}

// The strength is read through m_kind because kind has been moved from. This relies on m_kind
// being declared before m_pierce_count.
projectile::projectile(std::shared_ptr<const projectile_kind> kind, d3dx::vector2 position,
                       world_services& services, int shot_tag)
    : m_kind(std::move(kind)), m_pierce_count(m_kind->m_strength), m_shot_tag(shot_tag), m_x(position.x),
      m_y(position.y), m_services(&services)
{
}

// Play-field y becomes world z, at height 0.5.
d3dx::matrix projectile::translation() const { return vask::matrix_translation_xyz(m_x, 0.5f, m_y); }

d3dx::matrix projectile::effect_placement() const
{
    // Rotation applies first, so it does not turn the offset. The 0.5 here adds to that of
    // translation(): with no offset, a shot at (3, 4) has its effect at (3, 1, 4).
    const d3dx::vector3 raised = m_kind->m_effect_offset + d3dx::vector3(0.0f, 0.5f, 0.0f);
    return d3dx::matrix_rotation_quaternion(m_kind->m_effect_orientation) * vask::matrix_translation(raised) *
           translation();
}

void projectile::start(vask::time_stamp time)
{
    m_start = time;
    m_age = 0;
    if (!m_kind->m_effect.empty()) {
        m_flight_effect = m_services->create_effect(m_kind->m_effect, time);
        place_effect(m_flight_effect, effect_placement());
    }
}

void projectile::update(vask::time_stamp now)
{
    const vask::time_stamp a = now - m_start;
    // Needs the previous age, so m_age is stored afterwards. At speed 10, going from 1.0 to 1.1
    // seconds moves the shot by 1.
    const float step = static_cast<float>(vask::seconds_between(m_age, a));
    m_age = a;
    if (m_kind->m_geometry_type == 0)
        m_y += m_kind->m_speed * step;
    place_effect(m_flight_effect, effect_placement());
}

// The shot models are built along the world's axes, nose toward +z (the play
// field's +y), so the orientation is the identity.
d3dx::matrix projectile::world_matrix() const { return translation(); }

void projectile::draw(const vask::camera_matrices& camera) const
{
    // A weapon configured without a material is not drawn as a model; its flight effect does not
    // depend on this.
    if (!m_kind->m_material)
        return;
    draw_model(camera, world_matrix(), m_kind->m_material, m_kind->m_mesh, m_kind->m_texture);
}
