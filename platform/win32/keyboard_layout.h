#pragma once

// The keyboard layout and the translation of a key into the characters it types
// (GetKeyboardLayout, ToUnicodeEx).

#include <cstdint>

namespace win32 {

struct hkl_tag;
using hkl = hkl_tag*;  // a keyboard layout

// The layout the characters come from: 0x04090409 (US English), whose table
// to_unicode_ex falls back on; under the real back-end the characters a key
// typed come from the system's own layout through SDL's text input.
hkl get_keyboard_layout(std::uint32_t thread_id);

// The characters of virtual_key with the given key state (256 entries, 0x80 down,
// 0x01 toggled), written to buffer (at most buffer_size units); returns their
// number, 0 when the key types none. While dispatch_message runs the key-down of
// virtual_key, they are the text the player typed with it (any language);
// otherwise, and for a key-down without text, they follow the US English table
// (letters with Shift and Caps Lock, Ctrl with a letter its control character,
// digits and punctuation with Shift, the numeric keypad, Backspace, Tab, Enter and
// Escape). Scan code, flags and layout are not read.
int to_unicode_ex(std::uint32_t virtual_key, std::uint32_t scan_code, const std::uint8_t* key_state,
                  wchar_t* buffer, int buffer_size, std::uint32_t flags, hkl layout);

}  // namespace win32
