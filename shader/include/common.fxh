// What every scene effect shares through the pool: the camera set by the draw code
// and the light of the scene, one directional light over an ambient term.

#pragma once

shared float4x4 matrix_view;
shared float4x4 matrix_projection;
shared float4x4 matrix_tex1;

// The direction the light travels in, in world space (y up): from above, a little
// from the left and from the player's side, so that brick faces read apart.
shared float3 light_direction = float3(-0.36, -0.84, 0.40);
shared float4 light_colour = float4(1.0, 0.95, 0.86, 1.0);
shared float4 ambient_colour = float4(0.34, 0.37, 0.45, 1.0);
