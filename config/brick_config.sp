// Brick types: one section per type that the levels name. "resistance" is the hit
// points a brick has against shots (a ball destroys any brick at once); "score" picks
// the score blob a destroyed brick drops (up to 15 the small one, 16 to 30 the middle
// one, from 31 the big one, which never comes with a bonus); "sorting" 1 draws the
// brick in the depth-sorted transparent pass; "animated" 1 gives it a skinned model;
// "rotation_speed" spins it about the vertical axis in radians per second. Effects
// and sounds are names of particle effects and static sounds.

_base
{
    expl_effect "brick_explosion"
    expl_sound "sound/brick_explode"
    hit_sound "sound/brick_hit"
    fall_effect ""
    hit_effect ""
    resistance 1
    score 10
    sorting 0
    animated 0
    rotation_speed 0.0
    specular_enable 0
    specular_power 1.0
    specular_material (1, 1, 1, 1)
}

plain : _base
{
}

tough : _base
{
    hit_sound "sound/tough_hit"
    resistance 3
    score 20
}

metal : _base
{
    expl_effect "brick_explosion_metal"
    expl_sound "sound/metal_explode"
    hit_sound "sound/metal_hit"
    resistance 6
    score 25
    specular_enable 1
    specular_power 24.0
    specular_material (0.9, 0.9, 1.0, 1.0)
}

glass : _base
{
    expl_effect "brick_explosion_glass"
    expl_sound "sound/glass_break"
    score 12
    sorting 1
    specular_enable 1
    specular_power 48.0
    specular_material (1, 1, 1, 0.6)
}

gold : _base
{
    expl_sound "sound/gold_explode"
    resistance 2
    score 40
    specular_enable 1
    specular_power 16.0
    specular_material (1.0, 0.85, 0.4, 1.0)
}

spinner : _base
{
    score 15
    rotation_speed 1.5
}

animated : _base
{
    score 30
    animated 1
}
