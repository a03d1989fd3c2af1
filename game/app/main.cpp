#include "game/app/start_up.h"

#include "engine/core/log_channels.h"
#include "platform/win32/backend.h"
#include "platform/win32/process.h"

#include <cstdio>
#include <exception>

// The last-chance handlers around the run: the text goes to the error log and to the
// user, and the process ends with a failure code.
int main(int argc, char** argv)
{
    win32::set_process_arguments(argc, argv);
    win32::select_backend(win32::backend::k_real);
    try {
        return app_main();
    } catch (const std::exception& e) {
        vask::log_record(vask::log_error()) << "std::exception: " << e.what() << '\n';
        std::fprintf(stderr, "Fatal error: %s\n", e.what());
    } catch (...) {
        vask::log_record(vask::log_error()) << "... exception \n";
        std::fputs("Fatal error: exception\n", stderr);
    }
    return 1;
}
