#include "game/app/screen.h"
#include "game/app/start_up.h"
#include "game/menu/menu_screen.h"
#include "game/session/game_screen.h"
#include "platform/win32/backend.h"
#include "platform/win32/process.h"
#include "platform/win32/text_encoding.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    win32::set_process_arguments(argc, argv);
    win32::select_backend(win32::backend::k_real);
    // The options are read from the arguments themselves: the joined command line
    // cannot tell an argument's own quotes from those around it.
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(win32::multi_byte_to_wide_char(argv[i]));
    return guarded_main(arguments, [](std::int32_t id, screen_services& services) -> std::unique_ptr<screen> {
        if (id == screen::k_menu)
            return menu_screen::make(services);
        if (id == screen::k_game)
            return std::make_unique<game_screen>(services);
        return make_blank_screen(id, services);
    });
}
