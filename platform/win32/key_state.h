#pragma once

// The keyboard state: which virtual keys are down. Key messages of the real
// back-end keep it current as SDL reports keys; tests set it with
// set_keyboard_state. Both generic (k_vk_shift) and sided (k_vk_lshift) codes are kept.

#include <cstdint>

namespace win32 {

// 0x8000 set while the key is down. Before the real back-end has pumped any
// event, no key is reported down (keys held as a window first shows come with its
// first pump); the lock keys' toggles are read from the
// system when the real back-end starts and whenever a window gains the focus.
std::int16_t get_async_key_state(int virtual_key);
// 0x8000 while down; bit 0 is the toggle of Caps Lock and the like.
std::int16_t get_key_state(int virtual_key);
// 256 entries, bit 0x80 down, bit 0x01 toggled.
bool get_keyboard_state(std::uint8_t (&state)[256]);
bool set_keyboard_state(const std::uint8_t (&state)[256]);

// Records a key going down or up: used by the layer's event translation.
void note_key_event(int virtual_key, bool down);
// Sets the toggle of a lock key (Caps Lock, Num Lock, Scroll Lock) as the system
// reports it, without a key event.
void note_key_toggled(int virtual_key, bool toggled);

}  // namespace win32
