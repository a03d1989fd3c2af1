#pragma once

// The process's own command line, as Windows hands it to a program.

#include <string>

namespace win32 {

// Records the arguments main() received; call once before get_command_line.
void set_process_arguments(int argc, const char* const* argv);

// GetCommandLineW: the program path and the arguments joined by single blanks, each
// one that holds a blank or is empty put between double quotes. Arguments arrive as
// UTF-8 and leave as UTF-16 units; a byte that starts no valid sequence becomes U+FFFD.
std::wstring get_command_line();

}  // namespace win32
