/*
 * Tests the console calls against null_console, which keeps the title and the output for
 * inspection and can be told to fail. The usual path is alloc_console, then get_std_handle, then
 * calls on that handle until free_console ends its life. Since the console and the scripted
 * failures are shared by the process, the fixture undoes them after each test.
 */
#include "platform/win32/console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The console is one per process; each test allocates and frees its own.
class console : public testing::Test {
protected:
    void TearDown() override
    {
        // The result is ignored because a test may have freed its console already, and a second
        // free returns false.
        win32::free_console();
        win32::null_console::script_alloc_failure(false);
        win32::null_console::script_invalid_std_handle(false);
    }
};

TEST(console_colours, attributes_map_to_ansi_colours)
{
    struct row {
        std::uint16_t attributes;
        const char* sequence;
    };
    // The low four bits are the text colour and the next four the background. Windows counts blue
    // as 1 and red as 4, ANSI the other way round: 0x1E is text 14, bright yellow (93), on
    // background 1, blue (44). Background 0 becomes the terminal's default (49), and plain 7
    // becomes a full reset.
    const row rows[] = {
        {7, "\x1b[0m"},         {3, "\x1b[36;49m"},     {6, "\x1b[33;49m"},  {12, "\x1b[91;49m"},
        {9, "\x1b[94;49m"},     {15, "\x1b[97;49m"},    {0, "\x1b[30;49m"},  {8, "\x1b[90;49m"},
        {0x1E, "\x1b[93;44m"},  {0x47, "\x1b[37;41m"},  {0xF0, "\x1b[30;107m"},
    };
    for (const row& r : rows)
        EXPECT_EQ(win32::ansi_colour_sequence(r.attributes), r.sequence) << r.attributes;
}

TEST_F(console, one_console_per_process_and_handles_of_a_freed_one_fail)
{
    // No console gives the null handle, which differs from the invalid handle returned for input
    // below.
    EXPECT_EQ(win32::get_std_handle(win32::k_std_output_handle), win32::k_null_console_handle);
    ASSERT_TRUE(win32::alloc_console());
    EXPECT_FALSE(win32::alloc_console());
    const win32::console_handle out = win32::get_std_handle(win32::k_std_output_handle);
    EXPECT_NE(out, win32::k_null_console_handle);
    EXPECT_NE(out, win32::k_invalid_handle_value);
    EXPECT_EQ(win32::get_std_handle(win32::k_std_input_handle), win32::k_invalid_handle_value);

    EXPECT_TRUE(win32::free_console());
    EXPECT_FALSE(win32::free_console());
    EXPECT_FALSE(win32::write_console(out, L"x", 1, nullptr));
    ASSERT_TRUE(win32::alloc_console());
    // A handle belongs to one console: after a new allocation the old one still fails and the new
    // one has another value.
    EXPECT_FALSE(win32::set_console_text_attribute(out, 9));
    EXPECT_NE(win32::get_std_handle(win32::k_std_output_handle), out);
}

TEST_F(console, text_is_written_as_utf8_and_attributes_are_kept)
{
    ASSERT_TRUE(win32::alloc_console());
    EXPECT_TRUE(win32::set_console_title(L"T\x00e9"));
    EXPECT_EQ(win32::null_console::title(), L"T\x00e9");
    const win32::console_handle out = win32::get_std_handle(win32::k_std_output_handle);

    win32::console_screen_buffer_info info;
    ASSERT_TRUE(win32::get_console_screen_buffer_info(out, &info));
    EXPECT_EQ(info.m_attributes, win32::k_default_console_attributes);
    ASSERT_TRUE(win32::set_console_text_attribute(out, 12));
    ASSERT_TRUE(win32::get_console_screen_buffer_info(out, &info));
    EXPECT_EQ(info.m_attributes, 12);

    // Besides plain letters there is a surrogate pair, which becomes one 4-byte character, and two
    // lone halves, DC00 and the closing D800, which each become U+FFFD (EF BF BD).
    const wchar_t text[] = {L'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0xDC00, L'z', 0xD800};
    std::uint32_t written = 0;
    ASSERT_TRUE(win32::write_console(out, text, 8, &written));
    // The count is in UTF-16 units, not in the 17 bytes of UTF-8 that the text turns into.
    EXPECT_EQ(written, 8u);
    EXPECT_EQ(win32::null_console::output(),
              "\x1b[91;49m" "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBDz\xEF\xBF\xBD");

    // Freeing a coloured console puts the terminal's colours back.
    ASSERT_TRUE(win32::free_console());
    EXPECT_TRUE(win32::null_console::output().ends_with("\x1b[0m"));
}

TEST_F(console, scripted_failures)
{
    win32::null_console::script_alloc_failure(true);
    EXPECT_FALSE(win32::alloc_console());
    // The failed allocation leaves no console, so there is no title to set.
    EXPECT_FALSE(win32::set_console_title(L"t"));
    win32::null_console::script_alloc_failure(false);
    ASSERT_TRUE(win32::alloc_console());
    win32::null_console::script_invalid_std_handle(true);
    // Here a console exists and only the handle lookup fails, so callers must check for the
    // invalid value as well as for null.
    EXPECT_EQ(win32::get_std_handle(win32::k_std_output_handle), win32::k_invalid_handle_value);
    EXPECT_FALSE(win32::write_console(win32::k_invalid_handle_value, L"x", 1, nullptr));
}

}  // namespace
