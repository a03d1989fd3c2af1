// The falling bonus carriers of config/bonus_carriers.sp.
// Each entry draws the systems of the particle file config/particle/SYSTEM.sp
// on its layer (0 the play field, 1 the surroundings).

bonus_sparkle
{
    particle_0 { system "bonus_sparkle" layer 0 }
}

bonus_sparkle_gold
{
    particle_0 { system "bonus_sparkle_gold" layer 0 }
}
