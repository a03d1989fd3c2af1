// A frozen bat: snow flakes swirling round it and a cold mist.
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

flakes : _base
{
    length 1.4
    particle_count 24
    material_id 0
    texture_id "particle/flake"
    emit_position 0
    p0 (-2.2, -0.2, -0.6)
    p1 (2.2, 0.6, 0.6)
    emit_velocity 0
    v0 (-0.3, -0.6, -0.3)
    v1 (0.3, 0.2, 0.3)
    rotation (0, 180)
    initial_scale (0.1, 0.2)
    color ((0.9, 0.97, 1, 0), (0.9, 0.97, 1, 1), (0.8, 0.9, 1, 0))
}

mist : _base
{
    length 2.0
    particle_count 10
    texture_id "particle/glow"
    emit_position 0
    p0 (-2, 0, -0.4)
    p1 (2, 0.3, 0.4)
    emit_velocity 0
    v0 (-0.2, 0.1, -0.1)
    v1 (0.2, 0.3, 0.1)
    initial_scale (0.6, 0.9)
    color ((0.5, 0.8, 1, 0), (0.5, 0.8, 1, 0.35), (0.4, 0.7, 1, 0))
}
