colour (1, 0.5, 0, 1)
matrix ((1, 2), (3, 4))
angle $PI
