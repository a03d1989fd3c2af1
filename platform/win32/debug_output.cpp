#include "platform/win32/debug_output.h"

#include <cstdio>
#include <cstdlib>

namespace win32 {

void output_debug_string(const char* text)
{
    // Read at every call, so that the switch also works when set after start.
    if (text == nullptr || std::getenv("QUILLENT_DEBUG_OUTPUT") == nullptr)
        return;
    std::fputs(text, stderr);
}

}  // namespace win32
