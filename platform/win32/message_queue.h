#pragma once

// The program's message queue and the calls that move messages: post, send,
// peek, get, translate, dispatch and the quit message. There is one queue, the
// main thread's, which owns every window; post_message and post_quit_message may
// be called from any thread. Under the real back-end peek_message and get_message
// first pump SDL and turn its events into queued messages.

#include "platform/win32/handles.h"

#include <cstdint>
#include <string>

namespace win32 {

constexpr std::uint32_t k_pm_noremove = 0x0000;
constexpr std::uint32_t k_pm_remove = 0x0001;

struct msg {
    hwnd window = nullptr;
    std::uint32_t message = 0;
    wparam w_param = 0;
    lparam l_param = 0;
    std::uint32_t time = 0;  // milliseconds since the queue was first used
    point pt;
    // The characters the player typed with this key-down (UTF-16 units): the
    // real back-end's text input that followed the key. translate_message posts
    // them; to_unicode_ex gives them while the key-down is dispatched.
    std::wstring text;
};

// window null takes messages of every window; min = max = 0 takes every id.
// k_wm_quit is taken only when no other message matches, as on Windows.
bool peek_message(msg& out, hwnd window, std::uint32_t min, std::uint32_t max, std::uint32_t remove);
// Waits for a message; 0 when it is k_wm_quit, else non-zero.
int get_message(msg& out, hwnd window, std::uint32_t min, std::uint32_t max);
// A key-down posts its characters as the next messages of the queue, ahead of
// everything already queued, as on Windows: the text of m (k_wm_char, or
// k_wm_syschar for k_wm_syskeydown), else for Backspace, Tab, Enter and Escape
// their k_wm_char (8, 9, 13, 27). True for every key message.
bool translate_message(const msg& m);
// Calls the procedure of the message's window; 0 for a message without a live window.
lresult dispatch_message(const msg& m);

bool post_message(hwnd window, std::uint32_t message, wparam w, lparam l);
// Calls the window's procedure at once; 0 for a window that is not one.
lresult send_message(hwnd window, std::uint32_t message, wparam w, lparam l);
void post_quit_message(int exit_code);

}  // namespace win32
