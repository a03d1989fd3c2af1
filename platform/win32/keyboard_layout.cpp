/*
 * Turns a virtual key and a keyboard state into the characters it types. to_unicode_ex first asks
 * the message queue whether a key-down of that same key is being dispatched and carries typed
 * text; if not, table_chars works the characters out from Shift, Ctrl, Alt and Caps Lock, with
 * us_english supplying the keys that are not letters. The result is then cut to the caller's
 * buffer.
 */
#include "platform/win32/keyboard_layout.h"

#include "platform/win32/detail/window_store.h"
#include "platform/win32/messages.h"
#include "platform/win32/virtual_keys.h"

#include <algorithm>
#include <string>

namespace win32 {

namespace {

// The US English character of a key without and with Shift; 0 for none.
struct key_chars {
    wchar_t plain;
    wchar_t shifted;
};

key_chars us_english(std::uint32_t vk)
{
    // Indexed by the digit, so '2' with Shift takes entry 2, '@'.
    static constexpr wchar_t k_digits_shifted[] = L")!@#$%^&*(";
    if (vk >= '0' && vk <= '9')
        return {static_cast<wchar_t>(vk), k_digits_shifted[vk - '0']};
    if (vk >= static_cast<std::uint32_t>(k_vk_numpad0) && vk <= static_cast<std::uint32_t>(k_vk_numpad9)) {
        const auto digit = static_cast<wchar_t>(L'0' + (vk - k_vk_numpad0));
        return {digit, digit};
    }
    switch (static_cast<int>(vk)) {
    case k_vk_space: return {L' ', L' '};
    case k_vk_multiply: return {L'*', L'*'};
    case k_vk_add: return {L'+', L'+'};
    case k_vk_subtract: return {L'-', L'-'};
    case k_vk_decimal: return {L'.', L'.'};
    case k_vk_divide: return {L'/', L'/'};
    case k_vk_oem_1: return {L';', L':'};
    case k_vk_oem_plus: return {L'=', L'+'};
    case k_vk_oem_comma: return {L',', L'<'};
    case k_vk_oem_minus: return {L'-', L'_'};
    case k_vk_oem_period: return {L'.', L'>'};
    case k_vk_oem_2: return {L'/', L'?'};
    case k_vk_oem_3: return {L'`', L'~'};
    case k_vk_oem_4: return {L'[', L'{'};
    case k_vk_oem_5:
    case k_vk_oem_102: return {L'\\', L'|'};
    case k_vk_oem_6: return {L']', L'}'};
    case k_vk_oem_7: return {L'\'', L'"'};
    case k_vk_back:
    case k_vk_tab:
    case k_vk_return:
    // The codes of these four keys equal their control characters, so the code itself is returned.
    case k_vk_escape: return {static_cast<wchar_t>(vk), static_cast<wchar_t>(vk)};
    default: return {0, 0};
    }
}

std::wstring table_chars(std::uint32_t vk, const std::uint8_t* state)
{
    // A null state counts as no key held and Caps Lock off.
    auto down = [&](int key) { return state && (state[key] & 0x80) != 0; };
    const bool shift = down(k_vk_shift);
    const bool ctrl = down(k_vk_control);
    // Ctrl with Alt is AltGr, which types nothing on this layout.
    if (ctrl && down(k_vk_menu))
        return {};
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with C gives 67 - 65 + 1 = 3, whatever Shift and Caps Lock say.
        if (ctrl)
            return std::wstring(1, static_cast<wchar_t>(vk - 'A' + 1));
        const bool caps = state && (state[k_vk_capital] & 0x01) != 0;
        // Shift and Caps Lock cancel each other: exactly one of them gives the capital. With
        // neither, A (65) becomes 65 - 65 + 97 = 97, 'a'.
        return std::wstring(1, static_cast<wchar_t>(shift != caps ? vk : vk - 'A' + 'a'));
    }
    const key_chars c = us_english(vk);
    const wchar_t ch = shift ? c.shifted : c.plain;
    // Ctrl suppresses printable characters but lets control characters through, so Ctrl with Enter
    // still gives 13 while Ctrl with 1 gives nothing.
    if (!ch || (ctrl && ch >= L' '))
        return {};
    return std::wstring(1, ch);
}

}  // namespace

hkl get_keyboard_layout(std::uint32_t)
{
    return reinterpret_cast<hkl>(static_cast<std::uintptr_t>(0x04090409));
}

int to_unicode_ex(std::uint32_t virtual_key, std::uint32_t, const std::uint8_t* key_state, wchar_t* buffer,
                  int buffer_size, std::uint32_t, hkl)
{
    std::wstring chars;
    const msg* handled = detail::key_down_being_handled();
    if (handled && handled->w_param == virtual_key && !handled->text.empty())
        chars = handled->text;
    else
        chars = table_chars(virtual_key, key_state);
    if (!buffer || buffer_size <= 0)
        return 0;
    const int n = std::min(static_cast<int>(chars.size()), buffer_size);
    for (int i = 0; i < n; ++i)
        buffer[i] = chars[static_cast<std::size_t>(i)];
    // The terminator is written only when there is room; a full buffer has none, so callers must
    // go by the returned count.
    if (n < buffer_size)
        buffer[n] = L'\0';
    return n;
}

}  // namespace win32
