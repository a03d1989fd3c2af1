// A volcano: embers carried up on the heat.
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

embers : _base
{
    length 3.0
    particle_count 90
    material_id 10
    emit_position 0
    p0 (-14, -2, -14)
    p1 (14, -1, 14)
    emit_velocity 0
    v0 (-1, 4, -1)
    v1 (1, 7, 1)
    initial_scale (0.14, 0.24)
    color ((1, 0.9, 0.5, 0), (1, 0.5, 0.1, 1), (0.7, 0.1, 0, 0))
    color_mid_k 0.2
}
