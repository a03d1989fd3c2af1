// The help pages behind the menu's credits button, in name order; members whose names
// begin with "_" are no pages (they are the elements' common settings). Elements are
// drawn in name order: "t..." texts (text_id a key of lang.sp, rect on the 1024 x 768
// screen), "s..." skinned models (position their centre).

_title
{
    rect (512, 96, 0, 0)
    center 1
    font 1
    fontscale 1.3
    shadow 1
    color (0.94, 0.91, 0.63, 1)
}

_line
{
    rect (120, 0, 800, 40)
    font 0
    fontscale 0.8
    shadow 1
    color (1, 0.97, 0.82, 1)
}

_sprite
{
    scale 1.6
    alphablend 0
    alpha 1
}

page1_play
{
    t0_title : _title { text_id "help1_title" }
    t1_line : _line { text_id "help1_line1" rect (120, 170, 800, 40) }
    t2_line : _line { text_id "help1_line2" rect (120, 228, 800, 40) }
    t3_line : _line { text_id "help1_line3" rect (120, 286, 800, 40) }
    t4_line : _line { text_id "help1_line4" rect (120, 344, 800, 40) }
    t5_line : _line { text_id "help1_line5" rect (120, 402, 800, 40) }
    s1_model : _sprite { mesh "bat/simple_bat" texture "bat" material "skin.skin_tex0" position (512, 560) scale 2.2 }
}

page2_bricks
{
    t0_title : _title { text_id "help2_title" }
    t1_line : _line { text_id "help2_line1" rect (120, 170, 800, 40) }
    t2_line : _line { text_id "help2_line2" rect (120, 228, 800, 40) }
    t3_line : _line { text_id "help2_line3" rect (120, 286, 800, 40) }
    t4_line : _line { text_id "help2_line4" rect (120, 344, 800, 40) }
    t5_line : _line { text_id "help2_line5" rect (120, 402, 800, 40) }
    s1_model : _sprite { mesh "power_up/blob" texture "powerup/blob_gold" material "skin.power_up" position (512, 580) scale 1.6 }
}

page3_bonuses
{
    t0_title : _title { text_id "help3_title" }
    t1_line : _line { text_id "help3_line1" rect (120, 170, 800, 40) }
    t2_line : _line { text_id "help3_line2" rect (120, 228, 800, 40) }
    t3_line : _line { text_id "help3_line3" rect (120, 286, 800, 40) }
    t4_line : _line { text_id "help3_line4" rect (120, 344, 800, 40) }
    t5_line : _line { text_id "help3_line5" rect (120, 402, 800, 40) }
    s1_model : _sprite { mesh "power_up/magnet" texture "powerup/magnet_attach" material "skin.power_up" position (380, 590) scale 1.6 }
    s2_model : _sprite { mesh "power_up/guard_band" texture "powerup/guard_band_attach" material "skin.power_up" position (512, 590) scale 1.6 }
    s3_model : _sprite { mesh "power_up/crazy_balls" texture "powerup/crazy_balls_attach" material "skin.power_up" position (644, 590) scale 1.6 }
}

page4_dangers
{
    t0_title : _title { text_id "help4_title" }
    t1_line : _line { text_id "help4_line1" rect (120, 170, 800, 40) }
    t2_line : _line { text_id "help4_line2" rect (120, 228, 800, 40) }
    t3_line : _line { text_id "help4_line3" rect (120, 286, 800, 40) }
    t4_line : _line { text_id "help4_line4" rect (120, 344, 800, 40) }
    t5_line : _line { text_id "help4_line5" rect (120, 402, 800, 40) }
    s1_model : _sprite { mesh "power_up/bat_freeze" texture "powerup/bat_freeze_attach" material "skin.power_up" position (512, 590) scale 1.6 }
}

page5_weapons
{
    t0_title : _title { text_id "help5_title" }
    t1_line : _line { text_id "help5_line1" rect (120, 170, 800, 40) }
    t2_line : _line { text_id "help5_line2" rect (120, 228, 800, 40) }
    t3_line : _line { text_id "help5_line3" rect (120, 286, 800, 40) }
    t4_line : _line { text_id "help5_line4" rect (120, 344, 800, 40) }
    s1_model : _sprite { mesh "power_up/minigun" texture "powerup/minigun_attach" material "skin.power_up" position (380, 560) scale 1.6 }
    s2_model : _sprite { mesh "power_up/laser" texture "powerup/laser_attach" material "skin.power_up" position (512, 560) scale 1.6 }
    s3_model : _sprite { mesh "power_up/rocket" texture "powerup/rocket_attach" material "skin.power_up" position (644, 560) scale 1.6 }
}

page6_progress
{
    t0_title : _title { text_id "help6_title" }
    t1_line : _line { text_id "help6_line1" rect (120, 170, 800, 40) }
    t2_line : _line { text_id "help6_line2" rect (120, 228, 800, 40) }
    t3_line : _line { text_id "help6_line3" rect (120, 286, 800, 40) }
    t4_line : _line { text_id "help6_line4" rect (120, 344, 800, 40) }
    t5_line : _line { text_id "help6_line5" rect (120, 402, 800, 40) }
    s1_model : _sprite { mesh "power_up/score_magnet" texture "powerup/score_magnet_attach" material "skin.power_up" position (512, 590) scale 1.6 }
}
