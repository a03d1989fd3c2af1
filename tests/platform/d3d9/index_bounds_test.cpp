/*
 * Checks the lowest and highest index values kept by index_bounds against a plain scan of the same
 * bytes. A write changes the bytes first and then reports the changed range, because both the
 * update and later queries are handed the byte buffer. The tests then compare every non-empty run,
 * so the work grows with about the cube of the index count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/detail/index_bounds.h"

namespace {

using d3d9::index_bounds;
using d3d9::index_range;

// Index data of either width with the bounds kept beside it, checked against a scan.
struct indexed_memory {
    indexed_memory(std::uint32_t size, std::uint32_t count)
        : m_size(size), m_count(count), m_bytes(std::size_t{size} * count), m_bounds(size, count)
    {
    }
    void write(std::uint32_t first, const std::vector<std::uint32_t>& values)
    {
        // Copies the low m_size bytes on a little-endian machine, so with 2-byte indices a value
        // above 65535 would be cut.
        for (std::uint32_t i = 0; i < values.size(); ++i)
            std::memcpy(m_bytes.data() + std::size_t{first + i} * m_size, &values[i], m_size);
        m_bounds.update(m_bytes.data(), first, first + static_cast<std::uint32_t>(values.size()));
    }
    index_range scanned(std::uint32_t first, std::uint32_t end) const
    {
        // Starts inverted so that the first value read replaces both ends; an empty run would
        // return it unchanged.
        index_range r{0xFFFFFFFFu, 0};
        for (std::uint32_t i = first; i < end; ++i) {
            // Cleared for each index because a 2-byte copy leaves the upper half untouched.
            std::uint32_t v = 0;
            std::memcpy(&v, m_bytes.data() + std::size_t{i} * m_size, m_size);
            r.m_lowest = std::min(r.m_lowest, v);
            r.m_highest = std::max(r.m_highest, v);
        }
        return r;
    }
    void expect_every_range_right() const
    {
        for (std::uint32_t first = 0; first < m_count; ++first) {
            // The end is exclusive, so starting at first + 1 leaves out empty runs.
            for (std::uint32_t end = first + 1; end <= m_count; ++end) {
                const index_range want = scanned(first, end);
                const index_range got = m_bounds.query(m_bytes.data(), first, end);
                ASSERT_EQ(got.m_lowest, want.m_lowest) << first << ".." << end;
                ASSERT_EQ(got.m_highest, want.m_highest) << first << ".." << end;
            }
        }
    }

    std::uint32_t m_size;
    std::uint32_t m_count;
    std::vector<std::uint8_t> m_bytes;
    index_bounds m_bounds;
};

// Every run of buffers whose counts are and are not whole blocks and trees, after
// writes that cover part of a block, several blocks and the last partial block.
TEST(index_bounds, every_run_gives_the_bounds_a_scan_gives)
{
    struct shape {
        std::uint32_t m_size;
        std::uint32_t m_count;
    };
    for (const shape s : {shape{2, 1}, shape{2, 8}, shape{2, 9}, shape{4, 37}, shape{2, 70}, shape{4, 129}}) {
        SCOPED_TRACE(::testing::Message() << s.m_size << " bytes x " << s.m_count);
        indexed_memory m(s.m_size, s.m_count);
        m.expect_every_range_right();  // a new buffer holds zeros
        std::vector<std::uint32_t> values(s.m_count);
        std::uint32_t seed = 12345;
        for (std::uint32_t& v : values) {
            // Unsigned wraparound and the fixed seed give the same values on each run.
            seed = seed * 1103515245u + 12345u;
            v = (seed >> 8) % (s.m_size == 2 ? 65536u : 1000000u);
        }
        m.write(0, values);
        m.expect_every_range_right();
        // A write inside one block and one across blocks to the end.
        const std::uint32_t a = s.m_count / 3;
        // Raises the highest value at one index: with 37 indices, a is 12.
        m.write(a, {s.m_size == 2 ? 65535u : 0xFFFFFFF0u});
        m.expect_every_range_right();
        if (s.m_count > 3) {
            // Sevens replace everything from index 3, including the peak at 12 when there are 37
            // indices, so the bounds must also shrink.
            std::vector<std::uint32_t> tail(s.m_count - 3, 7);
            m.write(3, tail);
            m.expect_every_range_right();
        }
    }
}

TEST(index_bounds, an_update_past_the_last_index_is_cut_and_an_empty_one_changes_nothing)
{
    indexed_memory m(2, 10);
    m.write(0, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    // Only index 9 of 9..12 exists, and no bytes have changed, so the bounds must stay as they
    // were.
    m.m_bounds.update(m.m_bytes.data(), 9, 12);
    m.m_bounds.update(m.m_bytes.data(), 4, 4);
    m.expect_every_range_right();
}

}  // namespace
