/*
 * Checks that the null backend is the default, then restores it after trying the real one.
 */
#include "platform/win32/backend.h"

#include <gtest/gtest.h>

TEST(backend, defaults_to_null_and_can_be_switched)
{
    EXPECT_EQ(win32::current_backend(), win32::backend::k_null);
    win32::select_backend(win32::backend::k_real);
    EXPECT_EQ(win32::current_backend(), win32::backend::k_real);
    win32::select_backend(win32::backend::k_null);
}
