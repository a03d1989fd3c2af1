/*
 * Writes the message to stderr, then under the real back-end builds an SDL message box from the
 * type bits and returns the id of the button pressed. Any other back-end, or a box that fails,
 * yields the first button as the answer, so callers get a valid id without user input.
 */
#include "platform/win32/message_box.h"

#include "platform/win32/backend.h"
#include "platform/win32/detail/sdl_window.h"
#include "platform/win32/detail/window_store.h"

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

namespace win32 {

int message_box(hwnd owner, std::wstring_view text, std::wstring_view caption, std::uint32_t type)
{
    const std::string title8 = detail::to_utf8(caption);
    const std::string text8 = detail::to_utf8(text);
    std::fprintf(stderr, "%s: %s\n", title8.c_str(), text8.c_str());
    std::fflush(stderr);

    // The low four bits choose the buttons and the next four the icon: 0x34 splits into k_mb_yesno
    // (0x04) and k_mb_iconwarning (0x30).
    const std::uint32_t buttons = type & 0xF;
    const int first = buttons == k_mb_yesno ? k_idyes : k_idok;
    if (current_backend() != backend::k_real)
        return first;

    std::vector<SDL_MessageBoxButtonData> choices;
    if (buttons == k_mb_yesno) {
        choices.push_back({SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, k_idyes, "Yes"});
        choices.push_back({SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, k_idno, "No"});
    } else {
        choices.push_back({SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, k_idok, "OK"});
        if (buttons == k_mb_okcancel)
            choices.push_back({SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, k_idcancel, "Cancel"});
    }
    // Question, information and no icon all keep this default.
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    const std::uint32_t icon = type & 0xF0;
    if (icon == k_mb_iconerror)
        flags = SDL_MESSAGEBOX_ERROR;
    else if (icon == k_mb_iconwarning)
        flags = SDL_MESSAGEBOX_WARNING;

    SDL_MessageBoxData data{};
    data.flags = flags;
    data.window = sdl_window_of(owner);
    // SDL gets bare pointers here, so title8, text8 and choices must live until the box has
    // closed.
    data.title = title8.c_str();
    data.message = text8.c_str();
    data.numbuttons = static_cast<int>(choices.size());
    data.buttons = choices.data();
    int pressed = first;
    // Without a display SDL refuses; the text is on stderr already.
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0)
        return first;
    return pressed;
}

}  // namespace win32
