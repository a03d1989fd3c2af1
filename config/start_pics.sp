// The pictures shown before the game, in key order: each fades in from its fade
// colour, stays show_len seconds (the fade-in counts toward it) and fades out again.
// position and size are on the 1024 x 768 screen; colours are (r, g, b, a).

stage1_studio
{
    background_color (0.02, 0.024, 0.047, 1)
    fade_color (0, 0, 0, 1)
    fadein_len 0.8
    fadeout_len 0.6
    show_len 2.2
    position (256, 256)
    size (512, 256)
    type 0
    texture "logo/studio"
}

stage2_title
{
    background_color (0.016, 0.02, 0.047, 1)
    fade_color (0, 0, 0, 1)
    fadein_len 0.8
    fadeout_len 0.8
    show_len 2.6
    position (0, 128)
    size (1024, 512)
    type 0
    texture "logo/title"
}
