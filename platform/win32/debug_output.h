#pragma once

// OutputDebugStringA: text for an attached debugger. There is no debugger channel
// here, so the text goes to stderr, and only when the environment variable
// QUILLENT_DEBUG_OUTPUT is set (to anything); otherwise it is dropped.
namespace win32 {

void output_debug_string(const char* text);

}  // namespace win32
