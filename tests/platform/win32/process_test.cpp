/*
 * Turns argv into one command line: blank or empty arguments get quotes, and a stray 0xFF becomes
 * U+FFFD.
 */
#include "platform/win32/process.h"

#include <gtest/gtest.h>

TEST(process, command_line_quotes_blank_arguments_and_decodes_utf8)
{
    const char* const argv[] = {"/opt/q game/quillent", "-w", "", "caf\xC3\xA9", "bad\xFFz"};
    win32::set_process_arguments(5, argv);
    EXPECT_EQ(win32::get_command_line(), L"\"/opt/q game/quillent\" -w \"\" caf\x00E9 bad\xFFFDz");
}
