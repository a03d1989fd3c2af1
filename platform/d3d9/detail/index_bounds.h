#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// The lowest and highest index of any run of an index buffer, found without
// reading the run: the bounds of each block of eight indices and a tree over the
// blocks, brought up to date when the buffer is unlocked. A query reads at most
// the seven indices at each end that share a block with indices outside the run.

#include <cstdint>
#include <vector>

namespace d3d9 {

struct index_range {
    std::uint32_t m_lowest = 0;
    std::uint32_t m_highest = 0;
};

class index_bounds {
public:
    // Bounds of index_count indices of index_size bytes (2 or 4), all zero.
    index_bounds(std::uint32_t index_size, std::uint32_t index_count);

    // Indices [first, end) of the buffer data changed.
    void update(const std::uint8_t* data, std::uint32_t first, std::uint32_t end);
    // The bounds of indices [first, end) of data, end within the buffer; an empty run
    // gives lowest 0xFFFFFFFF and highest 0.
    index_range query(const std::uint8_t* data, std::uint32_t first, std::uint32_t end) const;

    static constexpr std::uint32_t k_block = 8;

private:
    index_range scan(const std::uint8_t* data, std::uint32_t first, std::uint32_t end) const;

    std::uint32_t m_index_size;
    std::uint32_t m_count;
    std::uint32_t m_leaves = 1;  // a power of two at least the number of blocks
    // Node 1 is the root, node n has children 2n and 2n + 1, block b is node m_leaves + b.
    std::vector<index_range> m_nodes;
};

}  // namespace d3d9
