#pragma once

// Flexible vertex formats and vertex declarations: sizes and the declaration an FVF
// code stands for.

#include <cstdint>
#include <vector>

#include "platform/d3d9/types.h"

namespace d3d9 {

std::uint32_t decl_type_size(decl_type t);

// Bytes of one vertex of the FVF code.
std::uint32_t fvf_vertex_size(std::uint32_t fvf);

// The declaration of an FVF code, closed by the end element; empty when the code
// has no position.
std::vector<vertex_element> fvf_declaration(std::uint32_t fvf);

// Bytes of one vertex of the stream: the end of its last element.
std::uint32_t declaration_vertex_size(const std::vector<vertex_element>& elements, std::uint16_t stream);

// Vertices drawn by count primitives of the type.
std::uint32_t primitive_vertex_count(primitive_type type, std::uint32_t count);

}  // namespace d3d9
