#include "platform/win32/process.h"

#include <mutex>
#include <string_view>
#include <vector>

namespace win32 {

namespace {

std::mutex g_mutex;
std::vector<std::string> g_arguments;

// Arguments are UTF-8 by convention; a byte that starts no valid sequence is taken
// as the code point of the same value, so every argument converts.
void append_utf16(std::wstring& out, std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        std::uint32_t cp = extra == 3 ? lead & 0x07u : extra == 2 ? lead & 0x0Fu : extra == 1 ? lead & 0x1Fu : lead;
        bool valid = lead < 0x80 || (extra != 0 && lead <= 0xF4 && i + extra < text.size());
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            valid = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        if (!valid) {
            out.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(cp));
        }
        i += extra + 1;
    }
}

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
        const bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
        if (quote)
            line.push_back(L'"');
        append_utf16(line, arg);
        if (quote)
            line.push_back(L'"');
    }
    return line;
}

}  // namespace win32
