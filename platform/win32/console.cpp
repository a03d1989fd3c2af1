/*
 * Holds the one console a process may have as a single record guarded by a mutex, and turns title,
 * colour and text calls into bytes for stderr or for a string kept in memory. alloc_console must
 * come first: it fixes the back-end and issues the handle that the attribute and write calls
 * check. Colours, text and real-console titles pass through emit, which picks the destination.
 * free_console ends the handle's validity, and the next allocation starts from default colours
 * with empty output and title.
 */
#include "platform/win32/console.h"

#include "platform/win32/backend.h"
#include "platform/win32/text_encoding.h"

#include <cstdio>
#include <mutex>

#include <unistd.h>

namespace win32 {

namespace {

struct console_state {
    std::mutex m_mutex;
    bool m_allocated = false;
    // Copied from current_backend at allocation, so selecting another back-end later does not
    // redirect a console that is already open.
    backend m_backend = backend::k_null;
    bool m_terminal = false;  // real back-end: stderr is a terminal, so colours are shown
    console_handle m_handle = k_null_console_handle;
    // Survives free_console and only grows; the first console gets handle 1, the next 2.
    console_handle m_last_handle = k_null_console_handle;
    std::uint16_t m_attributes = k_default_console_attributes;
    std::string m_output;
    std::wstring m_title;
    // Both test switches keep their value across allocating and freeing a console until they are
    // set again.
    bool m_fail_alloc = false;
    bool m_invalid_std_handle = false;
};

// Never destroyed: a console may still be freed by a late destructor.
console_state& state()
{
    static auto* const s = new console_state;
    return *s;
}

// Caller holds the state's mutex.
void emit(console_state& s, const std::string& bytes, bool is_escape)
{
    // The null console records escapes too, so tests can check them. On the real one they are
    // dropped unless stderr is a terminal, which keeps a redirected log plain text.
    if (s.m_backend == backend::k_null) {
        s.m_output += bytes;
    } else if (!is_escape || s.m_terminal) {
        std::fwrite(bytes.data(), 1, bytes.size(), stderr);
        std::fflush(stderr);
    }
}

// The allocated check matters because m_handle is null without a console, so a null handle would
// otherwise compare equal.
bool valid(const console_state& s, console_handle handle)
{
    return s.m_allocated && handle == s.m_handle;
}

}  // namespace

std::string ansi_colour_sequence(std::uint16_t attributes)
{
    if (attributes == k_default_console_attributes)
        return "\x1b[0m";
    // Console bits are blue 1, green 2, red 4; ANSI colour numbers are red 1, green 2, blue 4.
    auto colour = [](std::uint16_t bits) {
        return ((bits & 4) ? 1 : 0) | ((bits & 2) ? 2 : 0) | ((bits & 1) ? 4 : 0);
    };
    // Example: 0x000C (red with intensity) has colour bits 4, which become ANSI 1, and 90 + 1
    // gives 91. Its background bits are 0, giving 49, so the result is ESC[91;49m.
    const int foreground = colour(attributes & 7) + ((attributes & k_foreground_intensity) ? 90 : 30);
    // Shifted down so that the background uses the same blue, green, red bit order as the
    // foreground; 0x0010 becomes 1, then ANSI 4, then 44.
    const int back_bits = (attributes >> 4) & 7;
    const bool back_bright = (attributes & k_background_intensity) != 0;
    // A black background is the console's own, so the terminal keeps its own too.
    const int background = (back_bits == 0 && !back_bright) ? 49 : colour(back_bits) + (back_bright ? 100 : 40);
    return "\x1b[" + std::to_string(foreground) + ";" + std::to_string(background) + "m";
}

bool alloc_console()
{
    console_state& s = state();
    std::lock_guard lock(s.m_mutex);
    const backend chosen = current_backend();
    if (s.m_allocated || (chosen == backend::k_null && s.m_fail_alloc))
        return false;
    s.m_allocated = true;
    s.m_backend = chosen;
    s.m_terminal = chosen == backend::k_real && ::isatty(STDERR_FILENO) == 1;
    // A new value per console, so that a handle of a freed console stays invalid.
    s.m_handle = ++s.m_last_handle;
    s.m_attributes = k_default_console_attributes;
    // Cleared here and not in free_console, so a test can still read the output and title after
    // the console is freed.
    s.m_output.clear();
    s.m_title.clear();
    return true;
}

bool free_console()
{
    console_state& s = state();
    std::lock_guard lock(s.m_mutex);
    if (!s.m_allocated)
        return false;
    // Without this reset the terminal would keep the last colours after the console is gone. The
    // null console records the reset as well.
    if (s.m_attributes != k_default_console_attributes)
        emit(s, ansi_colour_sequence(k_default_console_attributes), true);
    s.m_allocated = false;
    s.m_handle = k_null_console_handle;
    return true;
}

console_handle get_std_handle(std::int32_t which)
{
    console_state& s = state();
    std::lock_guard lock(s.m_mutex);
    if (which != k_std_output_handle && which != k_std_error_handle)
        return k_invalid_handle_value;
    // Checked before the allocation state, so while the switch is set the result is the invalid
    // value even with no console.
    if (s.m_invalid_std_handle)
        return k_invalid_handle_value;
    return s.m_allocated ? s.m_handle : k_null_console_handle;
}

bool set_console_title(const wchar_t* title)
{
    console_state& s = state();
    std::lock_guard lock(s.m_mutex);
    if (!s.m_allocated || title == nullptr)
        return false;
    s.m_title = title;
    // The null console keeps the title apart from its output.
    if (s.m_backend == backend::k_real)
        emit(s, "\x1b]0;" + wide_char_to_multi_byte(s.m_title) + "\x07", true);
    return true;
}

bool get_console_screen_buffer_info(console_handle handle, console_screen_buffer_info* info)
{
    console_state& s = state();
    std::lock_guard lock(s.m_mutex);
    if (!valid(s, handle) || info == nullptr)
        return false;
    info->m_attributes = s.m_attributes;
    return true;
}

bool set_console_text_attribute(console_handle handle, std::uint16_t attributes)
{
    console_state& s = state();
    std::lock_guard lock(s.m_mutex);
    if (!valid(s, handle))
        return false;
    // Stored even when no colour can be shown, so a caller can read the attributes, change them
    // and restore them later.
    s.m_attributes = attributes;
    emit(s, ansi_colour_sequence(attributes), true);
    return true;
}

bool write_console(console_handle handle, const wchar_t* text, std::uint32_t count, std::uint32_t* written)
{
    console_state& s = state();
    std::lock_guard lock(s.m_mutex);
    // Zeroed before the checks, so a failed call reports 0 and not a stale value.
    if (written)
        *written = 0;
    if (!valid(s, handle) || (text == nullptr && count != 0))
        return false;
    // The length comes from count alone: no terminator is needed, and a null text with count 0 is
    // a valid empty write.
    emit(s, wide_char_to_multi_byte(std::wstring_view(text, count)), false);
    if (written)
        *written = count;
    return true;
}

namespace null_console {

void script_alloc_failure(bool fail)
{
    console_state& s = state();
    std::lock_guard lock(s.m_mutex);
    s.m_fail_alloc = fail;
}

void script_invalid_std_handle(bool invalid)
{
    console_state& s = state();
    std::lock_guard lock(s.m_mutex);
    s.m_invalid_std_handle = invalid;
}

std::string output()
{
    console_state& s = state();
    std::lock_guard lock(s.m_mutex);
    return s.m_output;
}

std::wstring title()
{
    console_state& s = state();
    std::lock_guard lock(s.m_mutex);
    return s.m_title;
}

}  // namespace null_console

}  // namespace win32
