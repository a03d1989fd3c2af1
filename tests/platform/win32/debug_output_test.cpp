/*
 * Captures stderr around output_debug_string. The environment variable is changed between calls in
 * one process, so the switch must not be remembered from the first call.
 */
#include "platform/win32/debug_output.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(output_debug_string, writes_to_stderr_only_when_switched_on)
{
    ::unsetenv("QUILLENT_DEBUG_OUTPUT");
    testing::internal::CaptureStderr();
    win32::output_debug_string("hidden\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    ::setenv("QUILLENT_DEBUG_OUTPUT", "1", 1);
    testing::internal::CaptureStderr();
    win32::output_debug_string("shown\n");
    // Null must be accepted and add nothing to the captured text.
    win32::output_debug_string(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown\n");
    ::unsetenv("QUILLENT_DEBUG_OUTPUT");
}
