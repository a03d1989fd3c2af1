// A ball falling out of play: it bursts into fading light.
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

burst : _base
{
    cycles 1
    emit_period 0.05
    length 0.9
    particle_count 24
    emit_position 1
    p1 (0.3, 0, 0)
    emit_params (0, 180, 0, 360)
    emit_velocity 1
    v1 (1.5, 2.5, 0)
    a0 (0, -2, 0)
    initial_scale (0.08, 0.15)
    color ((1, 1, 1, 1), (0.7, 0.8, 1, 0.8), (0.4, 0.5, 1, 0))
}

ring : _base
{
    cycles 1
    emit_period 0.05
    length 0.6
    particle_count 1
    texture_id "particle/ring"
    emit_position 2
    orient_type 2
    scale (0.2, 2.0)
    initial_scale (0, 0)
    color ((0.8, 0.9, 1, 1), (0.6, 0.8, 1, 0.6), (0.4, 0.6, 1, 0))
}
