float r = 0.5;
texture t;
sampler s = sampler_state { Texture = <t>; MinFilter = Linear; AddressU = Wrap; };
technique a { pass { ZEnable = false; ZFunc = LessEqual; SrcBlend = One; DestBlend = Zero; BlendOp = Add; AlphaRef = <r>; DepthBias = -0.5; VertexBlend = 2Weights; ColorOp[0] = Modulate; ColorArg1[0] = Texture; Texture[0] = <t>; VertexShader = 0; PixelShader = 0; } }
