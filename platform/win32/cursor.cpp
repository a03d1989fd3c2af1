/*
 * Keeps the current cursor and a display count under one mutex and mirrors them to SDL. set_cursor
 * and show_cursor change the record and then call apply, which does nothing until SDL video runs;
 * the record is kept meanwhile and reaches SDL with the first such call after that.
 */
#include "platform/win32/cursor.h"

#include "platform/win32/detail/window_store.h"

#include <SDL.h>

#include <map>
#include <mutex>

namespace win32 {

namespace {

struct cursor_state {
    std::mutex mutex;
    hcursor current = nullptr;
    int display_count = 0;
    // Filled on first use of each shape and reused afterwards.
    std::map<resource_id, SDL_Cursor*> sdl_cursors;
};

cursor_state& state()
{
    static cursor_state s;
    return s;
}

SDL_SystemCursor sdl_shape(resource_id id)
{
    switch (id) {
    case k_idc_ibeam:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case k_idc_wait:
        return SDL_SYSTEM_CURSOR_WAIT;
    case k_idc_cross:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case k_idc_sizeall:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case k_idc_no:
        return SDL_SYSTEM_CURSOR_NO;
    case k_idc_hand:
        return SDL_SYSTEM_CURSOR_HAND;
    default:
        return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// A system cursor's handle is its id.
resource_id id_of(hcursor cursor) { return static_cast<resource_id>(reinterpret_cast<std::uintptr_t>(cursor)); }

// Caller holds the state's mutex.
void apply(cursor_state& s)
{
    if (!detail::sdl_video_active())
        return;
    // Both conditions must hold: a null cursor stays hidden however high the count is.
    const bool visible = s.current && s.display_count >= 0;
    if (s.current) {
        // The lookup inserts a null entry for a new id, so a failed creation is tried again at the
        // next apply.
        SDL_Cursor*& c = s.sdl_cursors[id_of(s.current)];
        if (!c)
            c = SDL_CreateSystemCursor(sdl_shape(id_of(s.current)));
        if (c)
            SDL_SetCursor(c);
    }
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace

hcursor load_cursor(hinstance instance, resource_id id)
{
    if (instance)
        return nullptr;
    switch (id) {
    case k_idc_arrow:
    case k_idc_ibeam:
    case k_idc_wait:
    case k_idc_cross:
    case k_idc_sizeall:
    case k_idc_no:
    case k_idc_hand:
        // The id itself is stored in the pointer value; such a handle must never be dereferenced.
        return reinterpret_cast<hcursor>(static_cast<std::uintptr_t>(id));
    default:
        return nullptr;
    }
}

hicon copy_icon(hicon icon) { return icon; }

hcursor set_cursor(hcursor cursor)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const hcursor old = s.current;
    s.current = cursor;
    apply(s);
    return old;
}

hcursor get_cursor()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.current;
}

int show_cursor(bool show)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Calls must balance: two hides from 0 give -2, and the cursor returns only after two shows.
    s.display_count += show ? 1 : -1;
    apply(s);
    return s.display_count;
}

}  // namespace win32
