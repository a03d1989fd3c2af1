#pragma once

// Single screen quads drawn straight from memory (start pictures, the interface's
// depth reset), and the screen parameters that turn viewport pixels into clip space.

#include <array>
#include <cstdint>

#include "engine/render/effect_scopes.h"
#include "engine/render/quad_batch.h"
#include "engine/render/texture_ref.h"
#include "platform/d3d9/interfaces.h"

namespace vask {

class dx9_device;

// {2 / W, -2 / H, -1 - 1 / W, 1 + 1 / H}: clip x = x * 2 / W - 1 - 1 / W, clip y =
// 1 + 1 / H - y * 2 / H. The half-pixel shift puts texel centres on Direct3D 9's
// pixel centres (the OpenGL layer takes its own half pixel back in every vertex
// program), so 1:1 sprites and glyphs stay crisp.
std::array<float, 4> make_screen_params(std::uint32_t width, std::uint32_t height);

// SetFVF, then two triangles (indices 0, 1, 3, 1, 2, 3) over the four vertices from
// memory. Throws the Direct3D error "Failed to draw indexed primitive UP".
void draw_quad_up(d3d9::device* device, std::uint32_t fvf, const void* vertices, std::uint32_t stride);

// The rectangle at z 0 (D3DFVF_XYZ).
void draw_rect(const pixel_rect& rect, d3d9::device* device);

// The rectangle at z 0 with the UVs on its corners in the quad batch's order
// (D3DFVF_XYZ | D3DFVF_TEX1).
void draw_textured_rect(const uv_rect& uv, const pixel_rect& rect, d3d9::device* device);

// The rectangle at depth z through the effect's technique "t_write_z" ("z_value",
// "screen_params" of the viewport), software vertex processing on for the call on a
// mixed device; the technique and the processing mode are restored afterwards.
void write_depth_rect(dx9_device& device, const pixel_rect& rect, effect_entry* effect, float z);

}  // namespace vask
