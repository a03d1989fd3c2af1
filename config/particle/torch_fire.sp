// A torch on a corner post: flame, glow and rising embers.
// Every system takes the keys of _base and changes some; velocities and
// accelerations are distances over a particle's life.

_base
{
    speed (1, 1)
    scale (0, 0)
    aspect (1, 1)
    rotation (0, 0)
    color ((1, 1, 1, 1), (1, 1, 1, 1), (1, 1, 1, 0))
    color_mid_k 0.5
    texture (0, 0)
    a0 (0, 0, 0)
    move_type 0
    emit_velocity 0
    emit_position 0
    p0 (0, 0, 0)
    p1 (0, 0, 0)
    v0 (0, 0, 0)
    v1 (0, 0, 0)
    initial_rotation (0, 360)
    initial_scale (0.3, 0.3)
    emit_offset (0, 0, 0)
    emit_params (0, 0, 0, 0)
    length 1.0
    cycles 0
    offset 0
    particle_count 16
    emit_period 1.0
    material_id 1
    texture_id "particle/spark"
    frame_cells (1, 1)
    frames 1
    orient_type 0
    trail_count 0
    trail_time 0
}

flame : _base
{
    length 0.6
    particle_count 10
    texture_id "particle/flame"
    frame_cells (1, 4)
    frames 4
    texture (0, 7)
    emit_position 0
    p0 (-0.1, 0, -0.1)
    p1 (0.1, 0.1, 0.1)
    emit_velocity 0
    v0 (-0.05, 0.6, -0.05)
    v1 (0.05, 0.9, 0.05)
    initial_rotation (-10, 10)
    initial_scale (0.4, 0.55)
    scale (0, -0.2)
    color ((1, 0.9, 0.5, 1), (1, 0.55, 0.15, 0.9), (0.7, 0.2, 0.05, 0))
}

glow : _base
{
    length 1.0
    particle_count 2
    texture_id "particle/glow"
    emit_position 2
    emit_offset (0, 0.3, 0)
    initial_scale (1.6, 1.9)
    color ((1, 0.6, 0.2, 0.3), (1, 0.55, 0.2, 0.4), (1, 0.5, 0.2, 0.3))
}

embers : _base
{
    length 1.6
    particle_count 6
    emit_position 2
    emit_offset (0, 0.3, 0)
    emit_velocity 0
    v0 (-0.3, 1.2, -0.3)
    v1 (0.3, 2.2, 0.3)
    initial_scale (0.06, 0.1)
    color ((1, 0.8, 0.4, 1), (1, 0.5, 0.1, 0.8), (0.8, 0.2, 0, 0))
}
