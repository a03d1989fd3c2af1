width 1024
height 768.0
scale 1e3
mask 0xFF00FF00
