// The ball: its model and material, its skin for each state (plain, explosive, acid,
// and acid and explosive at once) and the particle effects it carries (its light,
// the explosive and acid auras, its loss and a new ball's launch).

plain
{
    material "ball.standard"
    mesh "ball/ball"
    texture "ball/plain"
    explosive_tex_0 "ball/explosive"
    acid_tex_0 "ball/acid"
    acid_expl_tex_0 "ball/acid_explosive"
    effect "ball_trail"
    explosive_effect "ball_explosive"
    acid_effect "ball_acid"
    lost_effect "ball_lost"
    new_effect "ball_new"
}
