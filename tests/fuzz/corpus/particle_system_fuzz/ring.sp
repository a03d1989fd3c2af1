ring { move_type 1 emit_position 0 p0 (90, 0, 2) p1 (90, 360, 2) emit_velocity 0 v0 (0, 90, 0) v1 (0, 180, 0)
       length 2 cycles 3 offset 0.5 particle_count 64 emit_period 1 orient_type 1 frame_cells (1, 1) }
smoke { emit_position 3 p1 (0, 3, 0) emit_velocity 2 v1 (0.5, 1, 0) length 4 particle_count 3072 emit_period 0
        material_id 1 orient_type 2 }
