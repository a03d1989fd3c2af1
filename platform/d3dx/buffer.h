#pragma once

// ID3DXBuffer: a reference-counted block of bytes that D3DX calls hand out
// (adjacency, materials, compiler messages).

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/interfaces.h"

namespace d3dx {

using d3d9::hresult;

class buffer : public d3d9::unknown {
public:
    // Null for an empty buffer.
    virtual void* get_buffer_pointer() = 0;
    virtual std::uint32_t get_buffer_size() = 0;
};

// A zero-filled buffer of size bytes; E_OUTOFMEMORY when it cannot be had.
hresult create_buffer(std::uint32_t size, buffer** out);

}  // namespace d3dx
