/*
 * Checks the reference-counted byte buffer: zeroed on creation, writable, and readable until its
 * last reference goes.
 */
#include "platform/d3dx/buffer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace d3dx;

TEST(d3dx_buffer, holds_zeroed_bytes_until_the_last_release)
{
    buffer* b = nullptr;
    ASSERT_EQ(create_buffer(16, &b), d3d9::k_ok);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->get_buffer_size(), 16u);
    const unsigned char zeros[16] = {};
    EXPECT_EQ(std::memcmp(b->get_buffer_pointer(), zeros, 16), 0);
    std::memset(b->get_buffer_pointer(), 0xAB, 16);
    EXPECT_EQ(b->add_ref(), 2u);
    EXPECT_EQ(b->release(), 1u);
    // The first release left one reference, so the contents must still be there.
    EXPECT_EQ(static_cast<unsigned char*>(b->get_buffer_pointer())[15], 0xAB);
    EXPECT_EQ(b->release(), 0u);
}

TEST(d3dx_buffer, empty_buffer_and_bad_calls)
{
    buffer* b = nullptr;
    ASSERT_EQ(create_buffer(0, &b), d3d9::k_ok);
    EXPECT_EQ(b->get_buffer_size(), 0u);
    // A zero size is valid but yields no pointer, so callers must check the size before reading.
    EXPECT_EQ(b->get_buffer_pointer(), nullptr);
    b->release();
    EXPECT_EQ(create_buffer(4, nullptr), d3d9::k_e_pointer);
}
