// The bat's three weapons. Units: play-field units and seconds; autofire_interval in
// milliseconds (0: one shot per press). geom_type 0 flies and hits bricks; damage is
// taken from a brick's hit points, strength is how many bricks one shot can destroy.
// ammo below 0 is unlimited; lifetime above 0 ends the weapon after that many seconds.

// Rapid fire while the button is held, light shots.
minigun
{
    geom_type 0
    radius 0.15
    lifetime 12.0
    speed 32.0
    damage 1
    strength 1
    size (0.3, 1.2)
    autofire_interval 110
    ammo 90
    effect_offset (0, 0, 0.4)
    effect_orient (0, 0, 0, 1)
    mesh "projectile/minigun_shot"
    texture "projectile/minigun_shot"
    effect "minigun_tracer"
    stay_effect ""
    material "projectile.shot"
    shoot_sound "sound/minigun_shot"
}

// Few slow shots that smash a tough brick.
rocket
{
    geom_type 0
    radius 0.4
    lifetime -1.0
    speed 14.0
    damage 4
    strength 1
    size (0.6, 1.8)
    autofire_interval 0
    ammo 6
    effect_offset (0, 0, -0.6)
    effect_orient (0, 0, 0, 1)
    mesh "projectile/rocket"
    texture "projectile/rocket"
    effect "rocket_trail"
    stay_effect "rocket_smoke"
    material "projectile.rocket"
    shoot_sound "sound/rocket_launch"
}

// Fast beams that pierce a row of bricks.
laser
{
    geom_type 0
    radius 0.2
    lifetime -1.0
    speed 45.0
    damage 2
    strength 3
    size (0.25, 3.0)
    autofire_interval 0
    ammo 12
    effect_offset (0, 0, 0)
    effect_orient (0, 0, 0, 1)
    mesh "projectile/laser_beam"
    texture "projectile/laser_beam"
    effect "laser_glow"
    stay_effect ""
    material "projectile.laser"
    shoot_sound "sound/laser_shot"
}
