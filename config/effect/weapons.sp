// The shots of config/projectile_config.sp in flight, and what a launch leaves.
// Each entry draws the systems of the particle file config/particle/SYSTEM.sp
// on its layer (0 the play field, 1 the surroundings).

minigun_tracer
{
    particle_0 { system "minigun_tracer" layer 0 }
}

rocket_trail
{
    particle_0 { system "rocket_trail" layer 0 }
}

rocket_smoke
{
    particle_0 { system "rocket_smoke" layer 0 }
}

laser_glow
{
    particle_0 { system "laser_glow" layer 0 }
}
