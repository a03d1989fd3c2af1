// The level objects' effects (tools/level_gen/levels.txt): drawn in the
// surroundings' pass, layer 1.
// Each entry draws the systems of the particle file config/particle/SYSTEM.sp
// on its layer (0 the play field, 1 the surroundings).

fireflies
{
    particle_0 { system "fireflies" layer 1 }
}

lamp_glow
{
    particle_0 { system "lamp_glow" layer 1 }
}

dust_drift
{
    particle_0 { system "dust_drift" layer 1 }
}

torch_fire
{
    particle_0 { system "torch_fire" layer 1 }
}

snowfall
{
    particle_0 { system "snowfall" layer 1 }
}

cave_drips
{
    particle_0 { system "cave_drips" layer 1 }
}

crystal_glow
{
    particle_0 { system "crystal_glow" layer 1 }
}

incense
{
    particle_0 { system "incense" layer 1 }
}

embers
{
    particle_0 { system "embers" layer 1 }
}

bubbles
{
    particle_0 { system "bubbles" layer 1 }
}

stardust
{
    particle_0 { system "stardust" layer 1 }
}

beacon_blink
{
    particle_0 { system "beacon_blink" layer 1 }
}

fireworks
{
    particle_0 { system "fireworks" layer 1 }
}
