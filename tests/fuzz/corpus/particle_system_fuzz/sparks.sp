sparks {
    speed (1, 0.2) scale (0.3, 0.1) aspect (1, 2) rotation (0, 180)
    color (0xFFFFFF80, (1, 0.5, 0, 0.8), 0x00FF0000) color_mid_k 0.3
    texture (0, 7) a0 (0, -2, 0) move_type 0
    emit_velocity 1 emit_position 1 p0 (0, 0, 0) p1 (1, 0.5, 0) v1 (2, 4, 0)
    emit_params (0, 180, 0, 360) initial_rotation (0, 360) initial_scale (0, 0.2)
    length 0.8 cycles 0 offset 0 particle_count 200 emit_period 0.5
    material_id 10 texture_id "spark" frame_cells (4, 2) frames 8 orient_type 0
}
_shared { length 2 }
