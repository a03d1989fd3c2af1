#pragma once

// Small Direct3D operations the renderers share: dynamic buffers, the quad index
// pattern, the frame-sync render target and the Clear flags of the depth format.

#include <cstdint>

#include "engine/render/com_ptr.h"
#include "platform/d3d9/interfaces.h"

namespace vask {

class dx9_device;

// A dynamic, write-only vertex buffer.
com_ptr<d3d9::vertex_buffer> create_vertex_buffer(d3d9::device* device, std::uint32_t length, std::uint32_t fvf,
                                                  d3d9::pool pool);

// A buffer of index_count 16-bit indices.
com_ptr<d3d9::index_buffer> create_dynamic_index_buffer(d3d9::device* device, std::uint32_t index_count,
                                                        std::uint32_t usage, d3d9::pool pool);

// Fills the buffer with two triangles per quad of four consecutive vertices:
// 4q, 4q + 1, 4q + 2, 4q, 4q + 2, 4q + 3.
void ib_lock(d3d9::index_buffer* buffer, std::uint32_t quad_count);

// A lockable 2 x 2 A8R8G8B8 render target.
com_ptr<d3d9::surface> create_render_target(d3d9::device* device);

// Target, plus z-buffer with a depth buffer, plus stencil when its format has one.
std::uint32_t get_clear_flags(const dx9_device& device);

}  // namespace vask
