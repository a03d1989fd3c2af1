/*
 * Follows the reference count of a plain object through com_ptr to show which operations add,
 * release, move or give up a reference.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/render/com_ptr.h"

namespace vask {
namespace {

// Starts at one reference, like a fresh COM object, and is not deleted at zero, so the count stays
// readable.
struct counted {
    std::uint32_t add_ref() { return ++m_refs; }
    std::uint32_t release() { return --m_refs; }
    std::uint32_t m_refs = 1;
};

TEST(com_ptr, adopts_shares_and_releases)
{
    counted a;
    {
        com_ptr<counted> p(&a);
        EXPECT_EQ(a.m_refs, 1u);
        com_ptr<counted> copy = p;
        EXPECT_EQ(a.m_refs, 2u);
        com_ptr<counted> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(a.m_refs, 2u);
        com_ptr<counted> shared = com_ptr<counted>::share(&a);
        EXPECT_EQ(a.m_refs, 3u);
    }
    EXPECT_EQ(a.m_refs, 0u);
}

TEST(com_ptr, put_releases_the_old_reference_and_detach_gives_it_up)
{
    counted a;
    counted b;
    com_ptr<counted> p(&a);
    counted** out = p.put();
    EXPECT_EQ(a.m_refs, 0u);
    *out = &b;
    EXPECT_EQ(p.get(), &b);
    EXPECT_EQ(p.detach(), &b);
    EXPECT_FALSE(p);
    EXPECT_EQ(b.m_refs, 1u);
    // Adopts the reference that detach left behind, so the count stays at 1 until the empty
    // assignment releases it.
    p.reset(&b);
    p = com_ptr<counted>();
    EXPECT_EQ(b.m_refs, 0u);
}

}  // namespace
}  // namespace vask
