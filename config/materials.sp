// The materials: an effect of shader/ with the textures and constants set on it
// whenever the material is applied. "tex*" keys name textures of data/texture,
// "cube_tex*" keys cube textures of data/cube_texture; in "efx_const" the prefix
// gives the type (f_ float, c_ colour 0xAARRGGBB, v_ vector, i_ int, b_ bool).
// The draw code sets the textures of bricks, surroundings and models itself.

// Bricks. The brick type sets the highlight; metal and glass mirror the sky.
brick.solid
{
    effect "brick"
}
brick.metal
{
    effect "brick"
    cube_tex_0 "sky"
    efx_const
    {
        f_reflectivity 0.35
    }
}
brick.glass
{
    effect "brick"
    cube_tex_0 "sky"
    efx_const
    {
        f_reflectivity 0.3
        v_tint (0.9, 1.0, 1.0, 1.0)
    }
}
skin.brick
{
    effect "skin_mesh"
    cube_tex_0 "sky"
    efx_const
    {
        f_reflectivity 0.1
    }
}

// The surroundings of the levels.
surrounding.solid
{
    effect "surround"
}
surrounding.shadow
{
    effect "surround_shadow"
    efx_const
    {
        f_shadow_strength 0.55
    }
}
surrounding.alpha
{
    effect "surround_alpha"
    cube_tex_0 "sky"
    efx_const
    {
        f_reflectivity 0.25
        b_spec_enable "true"
        f_spec_power 48.0
        v_spec_material (1.0, 1.0, 1.0, 0.8)
    }
}
surrounding.add
{
    effect "surround_add"
    efx_const
    {
        f_glow_strength 0.85
    }
}

// Balls: the ball itself, its shadow on the floor and its gloss.
ball.standard
{
    effect "mesh"
    tex_0 "white"
    cube_tex_0 "sky"
    efx_const
    {
        f_reflectivity 0.3
        b_spec_enable "true"
        f_spec_power 40.0
        v_spec_material (1.0, 1.0, 1.0, 1.0)
    }
}
ball.shadow
{
    effect "surround_shadow"
    tex_0 "misc/ball_shadow"
    efx_const
    {
        f_shadow_strength 0.5
    }
}
ball.gloss
{
    effect "surround_add"
    tex_0 "misc/ball_gloss"
    efx_const
    {
        f_glow_strength 0.6
    }
}

// Skinned models: the bat and the completion characters, carriers, power-ups.
skin.skin_tex0
{
    effect "skin_mesh"
    efx_const
    {
        b_spec_enable "true"
        f_spec_power 24.0
        v_spec_material (0.7, 0.7, 0.7, 1.0)
    }
}
skin.bonus_carrier
{
    effect "skin_mesh"
    cube_tex_0 "sky"
    efx_const
    {
        f_reflectivity 0.2
        b_spec_enable "true"
        f_spec_power 32.0
        v_spec_material (1.0, 1.0, 1.0, 1.0)
    }
}
trophy
{
    effect "skin_mesh"
    cube_tex_0 "sky"
    efx_const
    {
        f_reflectivity 0.45
        b_spec_enable "true"
        f_spec_power 48.0
        v_spec_material (1.0, 0.95, 0.8, 1.0)
    }
}
skin.power_up
{
    effect "skin_mesh"
    cube_tex_0 "sky"
    efx_const
    {
        f_reflectivity 0.3
        b_spec_enable "true"
        f_spec_power 28.0
        v_spec_material (1.0, 1.0, 1.0, 1.0)
    }
}

// Projectiles: shots and beams glow, the rocket is solid.
projectile.shot
{
    effect "surround_add"
    efx_const
    {
        f_glow_strength 1.0
    }
}
projectile.laser
{
    effect "surround_add"
    efx_const
    {
        f_glow_strength 1.0
    }
}
projectile.rocket
{
    effect "mesh"
    efx_const
    {
        b_spec_enable "true"
        f_spec_power 20.0
        v_spec_material (0.8, 0.8, 0.8, 1.0)
    }
}
