/*
 * Finds the lowest and highest index in part of an index buffer without reading all of it. A
 * binary tree in an array holds the bounds of fixed-size blocks: node 1 is the root, node n has
 * children 2n and 2n + 1, and block b is leaf m_leaves + b. After index data changes, update must
 * run over that range, or query answers from old bounds.
 */
#include "platform/d3d9/detail/index_bounds.h"

#include <algorithm>
#include <cstring>

namespace d3d9 {

namespace {

// Bounds of nothing: combining it with anything gives that.
constexpr index_range k_empty{0xFFFFFFFFu, 0};

index_range combine(const index_range& a, const index_range& b)
{
    return {std::min(a.m_lowest, b.m_lowest), std::max(a.m_highest, b.m_highest)};
}

}  // namespace

index_bounds::index_bounds(std::uint32_t index_size, std::uint32_t index_count)
    : m_index_size(index_size), m_count(index_count)
{
    const std::uint32_t blocks = (index_count + k_block - 1) / k_block;
    while (m_leaves < blocks)
        m_leaves *= 2;
    m_nodes.assign(2 * std::size_t{m_leaves}, k_empty);
    // Until updated, a block has the bounds of all-zero indices; leaves past the last block stay
    // empty and do not affect their parents.
    for (std::uint32_t b = 0; b < blocks; ++b)
        m_nodes[m_leaves + b] = {0, 0};
    for (std::uint32_t n = m_leaves - 1; n >= 1; --n)
        m_nodes[n] = combine(m_nodes[2 * n], m_nodes[2 * n + 1]);
}

index_range index_bounds::scan(const std::uint8_t* data, std::uint32_t first, std::uint32_t end) const
{
    index_range r = k_empty;
    for (std::uint32_t i = first; i < end; ++i) {
        std::uint32_t index = 0;
        std::memcpy(&index, data + std::size_t{i} * m_index_size, m_index_size);
        r.m_lowest = std::min(r.m_lowest, index);
        r.m_highest = std::max(r.m_highest, index);
    }
    return r;
}

void index_bounds::update(const std::uint8_t* data, std::uint32_t first, std::uint32_t end)
{
    // The end is exclusive and clamped here; query does not clamp, so its callers must stay within
    // the index count.
    end = std::min(end, m_count);
    if (first >= end)
        return;
    std::uint32_t low = first / k_block;
    std::uint32_t high = (end - 1) / k_block;
    for (std::uint32_t b = low; b <= high; ++b)
        m_nodes[m_leaves + b] = scan(data, b * k_block, std::min(m_count, (b + 1) * k_block));
    low = (low + m_leaves) / 2;
    high = (high + m_leaves) / 2;
    // Rebuilds the parents level by level up to the root; with a single leaf low is already 0 and
    // nothing is left to do.
    for (; low >= 1; low /= 2, high /= 2) {
        for (std::uint32_t n = low; n <= high; ++n)
            m_nodes[n] = combine(m_nodes[2 * n], m_nodes[2 * n + 1]);
    }
}

index_range index_bounds::query(const std::uint8_t* data, std::uint32_t first, std::uint32_t end) const
{
    // Whole blocks from the tree, the indices of partly covered blocks read.
    const std::uint32_t whole_first = (first + k_block - 1) / k_block;
    // With blocks of 4, indices 3 to 13 (end 14) give whole blocks 1 and 2, while 3, 12 and 13 are
    // read directly.
    const std::uint32_t whole_end = end / k_block;
    if (whole_first >= whole_end)
        return scan(data, first, end);
    index_range r = combine(scan(data, first, whole_first * k_block), scan(data, whole_end * k_block, end));
    for (std::uint32_t l = whole_first + m_leaves, h = whole_end + m_leaves; l < h; l /= 2, h /= 2) {
        // An odd l is a right child whose parent also covers a node outside the range, so it is
        // taken alone; an odd h does the same for the node before it.
        if ((l & 1) != 0)
            r = combine(r, m_nodes[l++]);
        if ((h & 1) != 0)
            r = combine(r, m_nodes[--h]);
    }
    return r;
}

}  // namespace d3d9
