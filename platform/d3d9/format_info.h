#pragma once

// What the layer knows about each format: its name and how its pixels are laid out
// in memory.

#include <cstdint>

#include "platform/d3d9/types.h"

namespace d3d9 {

// The enumerator's own name ("D3DFMT_X8R8G8B8"); null for a value outside the list.
const char* format_name(format f);

// Memory layout: bytes per pixel, or per 4 x 4 block for block-compressed formats.
// Zero bytes for formats without a memory layout here (unknown, video and buffer formats).
struct format_layout {
    std::uint32_t m_bytes = 0;
    bool m_block_compressed = false;
};
format_layout layout_of(format f);

// Bytes of one row (of blocks) and the number of rows (of blocks) of a w x h image.
std::uint32_t row_pitch(format f, std::uint32_t width);
std::uint32_t row_count(format f, std::uint32_t height);

// The number of levels down to 1 x 1 (each edge halves, rounding down, until both are 1).
std::uint32_t full_mip_chain(std::uint32_t width, std::uint32_t height);

bool is_depth_format(format f);
bool has_stencil(format f);

}  // namespace d3d9
