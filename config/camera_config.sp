// The cameras. "game_camera" follows the bat: its eye and target slide from c0 and t0
// (bat at the left end of its track) to c1 and t1 (at the right end); "fixed_camera"
// stays put. fov in degrees, zdist the near and far planes. The field runs across x
// from about -12 to 12 and away from the bat along z from 0 to about 26.
//
// "menu_camera" and "game_complete_camera" fly the menu's scenes along closed paths:
// each key is (seconds, eye x, y, z, target x, y, z, roll in degrees); the last key
// repeats the first, and its time is the length of the loop.

game_camera
{
    fov 52
    zdist (0.5, 300)
    yaw (0, 0)
    c0 (-2.5, 24, -17)
    c1 (2.5, 24, -17)
    t0 (-1, 0, 10.5)
    t1 (1, 0, 10.5)
}

fixed_camera
{
    fov 52
    zdist (0.5, 300)
    yaw (0, 0)
    c0 (0, 24, -17)
    c1 (0, 24, -17)
    t0 (0, 0, 10.5)
    t1 (0, 0, 10.5)
}

menu_camera
{
    fov 45
    znear 1
    zfar 300
    path
    (
        (0, 0, 18, -13, 3.37, 1, 17.16, 0),
        (6, 19.8, 20, -4.8, 3.91, 1, 14.15, 2.12),
        (12, 28, 18, 15, 2.16, 1, 11.63, 3),
        (18, 19.8, 16, 34.8, -0.85, 1, 11.09, 2.12),
        (24, 0, 18, 43, -3.37, 1, 12.84, 0),
        (30, -19.8, 20, 34.8, -3.91, 1, 15.85, -2.12),
        (36, -28, 18, 15, -2.16, 1, 18.37, -3),
        (42, -19.8, 16, -4.8, 0.85, 1, 18.91, -2.12),
        (48, 0, 18, -13, 3.37, 1, 17.16, 0)
    )
}

game_complete_camera
{
    fov 40
    znear 0.5
    zfar 200
    path
    (
        (0, 0, 3.2, -7.5, 0, 1.2, 1.5, 0),
        (4, 4.5, 2.6, -8.5, 0.5, 1.2, 1.5, 0),
        (8, 0, 2, -9.5, 0, 1.2, 1.5, 0),
        (12, -4.5, 2.6, -8.5, -0.5, 1.2, 1.5, 0),
        (16, 0, 3.2, -7.5, 0, 1.2, 1.5, 0)
    )
}
