// Bonus carriers: one section per bonus kind. A carrier is the spinning gem that a
// destroyed brick drops and the player catches with the bat. Units: play-field units
// and seconds. "score" is the points of a catch (before the difficulty multiplier);
// "name" and "hud_format" are keys of the language file; with difficulty_affected
// the name key gets the difficulty suffix "_0", "_1" or "_2". Booleans are 0 or 1.
// The sections start from the shared defaults below and change what differs.

_carrier
{
    effect "bonus_sparkle"
    effect_offset (0, 0.3, 0)
    effect_orient (0, 0, 0, 1)
    skin_mesh "power_up/gem2_blue"
    skin_material "skin.bonus_carrier"
    attach_mesh ""
    attach_tex_0 ""
    attach_material ""
    texture "powerup/magnet"
    score 25
    count 1
    speed 6.0
    accel 0.0
    radius 0.8
    use_hit_velocity 0
    pick_up_sound "sound/bonus_pick_up"
    spawn_sound "sound/bonus_spawn"
    name ""
    hud_format ""
    opacity 0.5
    alpha_blend 0
    difficulty_affected 0
}

// Score blobs fly off the way the ball hit and are worth more at higher difficulty.
_blob : _carrier
{
    effect ""
    skin_mesh "power_up/blob"
    use_hit_velocity 1
    speed 7.0
    radius 0.5
    pick_up_sound "sound/blob_pick_up"
    spawn_sound ""
    opacity 0.75
    alpha_blend 1
    difficulty_affected 1
}

// Kinds that put a model on the bat and show it in the HUD.
_attached : _carrier
{
    attach_material "skin.power_up"
}

magnet : _attached
{
    texture "powerup/magnet"
    attach_mesh "power_up/magnet"
    attach_tex_0 "powerup/magnet_attach"
    name "bonus_magnet"
    hud_format "bonus_magnet_hud"
}

minigun : _attached
{
    texture "powerup/minigun"
    attach_mesh "power_up/minigun"
    attach_tex_0 "powerup/minigun_attach"
    name "bonus_minigun"
    hud_format "bonus_minigun_hud"
}

laser : _attached
{
    texture "powerup/laser"
    attach_mesh "power_up/laser"
    attach_tex_0 "powerup/laser_attach"
    name "bonus_laser"
    hud_format "bonus_laser_hud"
}

rocket : _attached
{
    texture "powerup/rocket"
    attach_mesh "power_up/rocket"
    attach_tex_0 "powerup/rocket_attach"
    name "bonus_rocket"
    hud_format "bonus_rocket_hud"
}

multi_balls : _carrier
{
    texture "powerup/multi_balls"
    name "bonus_multi_balls"
}

scale_plus : _carrier
{
    texture "powerup/scale_plus"
    name "bonus_scale_plus"
}

scale_minus : _carrier
{
    texture "powerup/scale_minus"
    name "bonus_scale_minus"
    score 50
}

score_plus : _carrier
{
    texture "powerup/score_plus"
    name "bonus_score_plus"
    score 1000
    difficulty_affected 1
}

score_minus : _carrier
{
    texture "powerup/score_minus"
    name "bonus_score_minus"
    score -500
    difficulty_affected 1
}

speed_up : _carrier
{
    texture "powerup/speed_up"
    name "bonus_speed_up"
    score 50
}

speed_down : _carrier
{
    texture "powerup/speed_down"
    name "bonus_speed_down"
}

score_blob0 : _blob
{
    texture "powerup/blob_green"
    name "bonus_blob0"
    score 10
}

score_blob1 : _blob
{
    texture "powerup/blob_blue"
    name "bonus_blob1"
    score 25
}

score_blob2 : _blob
{
    texture "powerup/blob_gold"
    name "bonus_blob2"
    score 100
    radius 0.6
}

explosive_ball : _carrier
{
    texture "powerup/explosive_ball"
    name "bonus_explosive_ball"
}

acid_ball : _carrier
{
    texture "powerup/acid_ball"
    name "bonus_acid_ball"
}

no_explosive_ball : _carrier
{
    texture "powerup/no_explosive_ball"
    name "bonus_no_explosive_ball"
}

no_acid_ball : _carrier
{
    texture "powerup/no_acid_ball"
    name "bonus_no_acid_ball"
}

crazy_balls : _attached
{
    texture "powerup/crazy_balls"
    attach_mesh "power_up/crazy_balls"
    attach_tex_0 "powerup/crazy_balls_attach"
    name "bonus_crazy_balls"
    hud_format "bonus_crazy_balls_hud"
    score 50
}

lightning : _carrier
{
    texture "powerup/lightning"
    name "bonus_lightning"
}

score_magnet : _attached
{
    texture "powerup/score_magnet"
    attach_mesh "power_up/score_magnet"
    attach_tex_0 "powerup/score_magnet_attach"
    name "bonus_score_magnet"
    hud_format "bonus_score_magnet_hud"
}

bat_freeze : _attached
{
    texture "powerup/bat_freeze"
    attach_mesh "power_up/bat_freeze"
    attach_tex_0 "powerup/bat_freeze_attach"
    name "bonus_bat_freeze"
    hud_format "bonus_bat_freeze_hud"
    score 50
}

extra_life : _carrier
{
    effect "bonus_sparkle_gold"
    texture "powerup/extra_life"
    name "bonus_extra_life"
    pick_up_sound "sound/extra_life"
    speed 7.5
}

// Sent by the game itself when only a few bricks are left.
next_level : _carrier
{
    effect "bonus_sparkle_gold"
    texture "powerup/next_level"
    name "bonus_next_level"
    pick_up_sound "sound/next_level"
    score 200
    speed 4.5
}

guard_band : _attached
{
    texture "powerup/guard_band"
    attach_mesh "power_up/guard_band"
    attach_tex_0 "powerup/guard_band_attach"
    name "bonus_guard_band"
    hud_format "bonus_guard_band_hud"
}

small_ball : _carrier
{
    texture "powerup/small_ball"
    name "bonus_small_ball"
    score 50
}

big_ball : _carrier
{
    texture "powerup/big_ball"
    name "bonus_big_ball"
}
