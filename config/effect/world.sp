// The effects the rules of play ask for by name, and "default", the explosion of a
// brick type that names none.
// Each entry draws the systems of the particle file config/particle/SYSTEM.sp
// on its layer (0 the play field, 1 the surroundings).

default
{
    particle_0 { system "default" layer 0 }
}

expl_hit
{
    particle_0 { system "expl_hit" layer 0 }
}

guard_band
{
    particle_0 { system "guard_band" layer 0 }
}

bat_freeze
{
    particle_0 { system "bat_freeze" layer 0 }
}

lightning
{
    particle_0 { system "lightning" layer 0 }
}
