// A lightning strike on a brick: a jagged column from above and a flash where it lands.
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

bolt : _base
{
    cycles 1
    emit_period 0.05
    length 0.45
    particle_count 10
    material_id 10
    texture_id "particle/bolt"
    emit_position 3
    p0 (0, 0.3, 0)
    p1 (0, 9, 0)
    emit_velocity 3
    aspect (0.35, 0.35)
    initial_rotation (-12, 12)
    initial_scale (0.9, 1.2)
    color ((0.9, 0.95, 1, 1), (0.7, 0.8, 1, 1), (0.5, 0.6, 1, 0))
    color_mid_k 0.4
}

flash : _base
{
    cycles 1
    emit_period 0.05
    length 0.5
    particle_count 2
    material_id 10
    texture_id "particle/glow"
    emit_position 2
    scale (1.0, 3.0)
    initial_scale (0, 0)
    color ((1, 1, 1, 1), (0.7, 0.8, 1, 0.6), (0.4, 0.5, 1, 0))
}

sparks : _base
{
    cycles 1
    emit_period 0.05
    length 0.6
    particle_count 16
    material_id 10
    emit_position 2
    emit_velocity 0
    v0 (-2, 0.5, -2)
    v1 (2, 3, 2)
    a0 (0, -5, 0)
    initial_scale (0.05, 0.1)
    color ((1, 1, 1, 1), (0.7, 0.8, 1, 1), (0.4, 0.5, 1, 0))
}
