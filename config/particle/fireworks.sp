// A festival: rockets of light that burst high over the field.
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

burst_red : _base
{
    length 1.6
    particle_count 40
    emit_period 0.04
    material_id 10
    emit_position 1
    p0 (-6, 4, 6)
    p1 (0.2, 0, 0)
    emit_params (0, 180, 0, 360)
    emit_velocity 1
    v1 (3, 4, 0)
    a0 (0, -3, 0)
    initial_scale (0.08, 0.12)
    color ((1, 0.9, 0.7, 1), (1, 0.3, 0.2, 1), (0.8, 0.1, 0.1, 0))
}

burst_blue : _base
{
    length 1.6
    offset 0.7
    particle_count 40
    emit_period 0.04
    material_id 10
    emit_position 1
    p0 (5, 5, 2)
    p1 (0.2, 0, 0)
    emit_params (0, 180, 0, 360)
    emit_velocity 1
    v1 (3, 4, 0)
    a0 (0, -3, 0)
    initial_scale (0.08, 0.12)
    color ((0.9, 0.95, 1, 1), (0.3, 0.5, 1, 1), (0.2, 0.2, 0.9, 0))
}

burst_gold : _base
{
    length 2.0
    offset 1.3
    particle_count 50
    emit_period 0.03
    material_id 10
    texture_id "particle/star"
    emit_position 1
    p0 (0, 6, 10)
    p1 (0.2, 0, 0)
    emit_params (0, 180, 0, 360)
    emit_velocity 1
    v1 (3.5, 5, 0)
    a0 (0, -3, 0)
    initial_scale (0.1, 0.15)
    color ((1, 1, 0.8, 1), (1, 0.8, 0.3, 1), (0.9, 0.5, 0.1, 0))
}
