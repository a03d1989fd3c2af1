// An orbit: glittering dust turning slowly round the field.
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

dust : _base
{
    length 8.0
    particle_count 80
    material_id 10
    texture_id "particle/star"
    move_type 1
    emit_position 0
    p0 (0, -8, 16)
    p1 (360, 8, 22)
    emit_velocity 0
    v0 (20, 0, 0)
    v1 (40, 0, 0)
    rotation (0, 180)
    initial_scale (0.16, 0.3)
    color ((0.7, 0.9, 1, 0), (0.8, 0.9, 1, 0.8), (1, 0.8, 1, 0))
}
