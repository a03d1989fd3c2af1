// The explosions of the brick types of config/brick_config.sp.
// Each entry draws the systems of the particle file config/particle/SYSTEM.sp
// on its layer (0 the play field, 1 the surroundings).

brick_explosion
{
    particle_0 { system "brick_burst" layer 0 }
}

brick_explosion_metal
{
    particle_0 { system "metal_burst" layer 0 }
    particle_1 { system "brick_burst" layer 0 }
}

brick_explosion_glass
{
    particle_0 { system "glass_burst" layer 0 }
}
