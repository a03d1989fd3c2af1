// The parameters and samplers of the lit solids (mesh, brick and skinned effects).

#include "common.fxh"

texture tex_0;
texturecube cube_tex_0;
float4 tint = float4(1.0, 1.0, 1.0, 1.0);
bool spec_enable = false;
float spec_power = 16.0;
float4 spec_material = float4(1.0, 1.0, 1.0, 1.0);
float reflectivity = 0.0;

sampler s_tex0 = sampler_state { Texture = <tex_0>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
                                 AddressU = Wrap; AddressV = Wrap; };
samplerCUBE s_environment = sampler_state { Texture = <cube_tex_0>; MinFilter = Linear; MagFilter = Linear;
                                            MipFilter = Linear; AddressU = Clamp; AddressV = Clamp;
                                            AddressW = Clamp; };
