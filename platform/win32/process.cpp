/*
 * Keeps a mutex-guarded copy of the program's arguments and joins them into one wide string on
 * request; before they are recorded that string is empty.
 */
#include "platform/win32/process.h"

#include "platform/win32/text_encoding.h"

#include <mutex>
#include <string_view>
#include <vector>

namespace win32 {

namespace {

std::mutex g_mutex;
std::vector<std::string> g_arguments;

}  // namespace

void set_process_arguments(int argc, const char* const* argv)
{
    std::lock_guard lock(g_mutex);
    g_arguments.assign(argv, argv + argc);
}

std::wstring get_command_line()
{
    std::lock_guard lock(g_mutex);
    std::wstring line;
    for (const std::string& arg : g_arguments) {
        if (!line.empty())
            line.push_back(L' ');
        // An empty argument would vanish between the blanks, so it is written as a bare pair of
        // quotes: a, nothing, b c gives a "" "b c".
        const bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
        if (quote)
            line.push_back(L'"');
        // Arguments are UTF-8 by convention, not by rule: every argument must convert.
        line += multi_byte_to_wide_char(arg);
        if (quote)
            line.push_back(L'"');
    }
    return line;
}

}  // namespace win32
