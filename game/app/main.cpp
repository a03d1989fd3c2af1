#include "game/app/start_up.h"

#include "engine/core/log_channels.h"
#include "engine/core/string_convert.h"
#include "platform/win32/backend.h"
#include "platform/win32/message_box.h"
#include "platform/win32/process.h"
#include "platform/win32/text_encoding.h"

#include <exception>
#include <string>
#include <vector>

// The last-chance handlers around the run: the text goes to the error log and to the
// user, and the process ends with a failure code.
int main(int argc, char** argv)
{
    win32::set_process_arguments(argc, argv);
    win32::select_backend(win32::backend::k_real);
    // The options are read from the arguments themselves: the joined command line
    // cannot tell an argument's own quotes from those around it.
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(win32::multi_byte_to_wide_char(argv[i]));
    try {
        return app_main(arguments);
    } catch (const std::exception& e) {
        vask::log_record(vask::log_error()) << "std::exception: " << e.what() << '\n';
        win32::message_box(nullptr, vask::widen(e.what()), L"Fatal error",
                           win32::k_mb_iconerror | win32::k_mb_setforeground);
    } catch (...) {
        vask::log_record(vask::log_error()) << "... exception \n";
        win32::message_box(nullptr, L"exception", L"Fatal error", win32::k_mb_iconerror | win32::k_mb_setforeground);
    }
    return 1;
}
