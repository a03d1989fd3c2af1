/*
 * Holds the process-wide tables of windows and classes, measures window frames, moves activation
 * from one window to another and converts text between UTF-16 units and UTF-8. The lookups return
 * pointers into the tables and take no lock themselves; activate shows the pattern, holding the
 * store's mutex for as long as it uses the record. The foreground handle and the border sizes are
 * atomics outside that mutex, so they can be read without it.
 */
#include "platform/win32/detail/window_store.h"

#include "platform/win32/backend.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"

namespace win32::detail {

namespace {
// Windows' classic metrics: a fixed dialog frame of 3 pixels, a sizing frame of
// 8 and a caption of 23 above the frame.
constexpr int k_fixed_frame = 3;
constexpr int k_sizing_frame = 8;
constexpr int k_caption = 23;

// SDL reports decorations only for a mapped, decorated window; the last report
// stands in for windows (and styles) that have none yet.
std::atomic<int> g_border_left{0};
std::atomic<int> g_border_top{0};
std::atomic<int> g_border_right{0};
std::atomic<int> g_border_bottom{0};
}  // namespace

window_store& store()
{
    static window_store s;
    return s;
}

window_record* find_window(hwnd window)
{
    auto it = store().windows.find(window);
    return it == store().windows.end() ? nullptr : &it->second;
}

class_record* find_class(atom class_atom)
{
    auto it = store().classes.find(class_atom);
    return it == store().classes.end() ? nullptr : &it->second;
}

std::atomic<hwnd>& foreground()
{
    static std::atomic<hwnd> f{nullptr};
    return f;
}

namespace {
std::atomic<bool> g_video_started{false};
}  // namespace

bool sdl_video_active() { return g_video_started.load(); }

void note_sdl_video_started() { g_video_started = true; }

rect frame_of(std::uint32_t style, SDL_Window* sdl)
{
    // k_ws_caption is two bits, so the whole mask is compared: k_ws_border alone would pass a
    // plain non-zero test without being a caption.
    const bool caption = (style & k_ws_caption) == k_ws_caption;
    if (sdl || current_backend() == backend::k_real) {
        if (!caption)
            return {};
        int top = 0, left = 0, bottom = 0, right = 0;
        // Zero means success. SDL's order is top, left, bottom, right, unlike the order returned
        // below. On failure the stored sizes stay as they were.
        if (sdl && SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right) == 0) {
            g_border_left = left;
            g_border_top = top;
            g_border_right = right;
            g_border_bottom = bottom;
        }
        return {g_border_left.load(), g_border_top.load(), g_border_right.load(), g_border_bottom.load()};
    }
    // The widest frame wins, so the order of tests matters: a caption also sets the dialog and
    // border bits. k_ws_overlappedwindow gives 8, 31, 8, 8; a caption without a sizing frame gives
    // 3, 26, 3, 3.
    int frame = 0;
    if (style & k_ws_thickframe)
        frame = k_sizing_frame;
    else if (style & k_ws_dlgframe)
        frame = k_fixed_frame;
    else if (style & k_ws_border)
        frame = 1;
    return {frame, frame + (caption ? k_caption : 0), frame, frame};
}

void activate(hwnd window, bool post)
{
    // The new handle is in place before either message goes out, so a handler that reads the
    // foreground already sees it. Activating the same window again sends nothing.
    const hwnd old = foreground().exchange(window);
    if (old == window)
        return;
    auto tell = [post](hwnd target, wparam w, lparam l) {
        if (post)
            post_message(target, k_wm_activate, w, l);
        else
            send_message(target, k_wm_activate, w, l);
    };
    if (old)
        tell(old, k_wa_inactive, reinterpret_cast<lparam>(window));
    if (window) {
        // The lock covers only the lookup and is released before tell, so no window procedure is
        // entered from here with the store locked.
        bool minimized = false;
        {
            std::lock_guard lock(store().mutex);
            if (auto* w = find_window(window))
                minimized = w->minimized || (w->sdl && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MINIMIZED));
        }
        tell(window, make_wparam(k_wa_active, minimized ? 1 : 0), reinterpret_cast<lparam>(old));
    }
}

std::string to_utf8(std::wstring_view units)
{
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        // wchar_t can be wider than 16 bits, so only the low 16 count as a unit.
        std::uint32_t c = static_cast<std::uint32_t>(units[i]) & 0xFFFF;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) {
            const std::uint32_t low = static_cast<std::uint32_t>(units[i + 1]) & 0xFFFF;
            if (low >= 0xDC00 && low < 0xE000) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;  // a lone surrogate
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring to_utf16_units(std::string_view utf8)
{
    std::wstring out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte's high bits give the number of continuation bytes; -1 marks a byte that
        // cannot start a character.
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        std::uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        // Checked before the loop, so a sequence cut off at the end is never read past.
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < utf8.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((cont & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (cont & 0x3F);
        }
        if (!ok) {
            out += static_cast<wchar_t>(0xFFFD);
            // Only one byte is skipped, so good text after a broken lead survives: C3 41 gives
            // FFFD and then A.
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(extra) + 1;
        if (c >= 0x10000) {
            // Splits 0x1F600 back into a pair: 0xF600 has 0x3D above its low ten bits and 0x200 in
            // them, giving D83D DE00.
            c -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (c >> 10));
            out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

}  // namespace win32::detail
