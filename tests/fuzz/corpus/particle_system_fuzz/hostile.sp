a { length 0 particle_count 99999 frames -1 texture (-2147483648, 2147483647) }
b { length -1 emit_period 1e30 particle_count -4 cycles -1 }
c { offset 1e30 color (1, 2) frame_cells (0, 0) }
