// The ball's effects of config/ball_config.sp.
// Each entry draws the systems of the particle file config/particle/SYSTEM.sp
// on its layer (0 the play field, 1 the surroundings).

ball_trail
{
    particle_0 { system "ball_trail" layer 0 }
}

ball_explosive
{
    particle_0 { system "ball_explosive" layer 0 }
}

ball_acid
{
    particle_0 { system "ball_acid" layer 0 }
}

ball_lost
{
    particle_0 { system "ball_lost" layer 0 }
}

ball_new
{
    particle_0 { system "ball_new" layer 0 }
}
