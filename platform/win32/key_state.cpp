/*
 * Keeps one byte per virtual key, bit 0x80 for down and bit 0x01 for toggled, in an array of
 * atomics. note_key_event and note_key_toggled change single keys, set_keyboard_state replaces all
 * of them, and the getters read the same bytes back in the form their Windows counterparts use.
 * Out-of-range codes read as 0 and are ignored when noted.
 */
#include "platform/win32/key_state.h"

#include "platform/win32/virtual_keys.h"

#include <array>
#include <atomic>

namespace win32 {

namespace {

std::array<std::atomic<std::uint8_t>, 256>& keys()
{
    static std::array<std::atomic<std::uint8_t>, 256> k{};
    return k;
}

constexpr std::uint8_t k_down = 0x80;
constexpr std::uint8_t k_toggled = 0x01;

bool down(int vk) { return (keys()[static_cast<std::size_t>(vk)].load() & k_down) != 0; }

void set_down(int vk, bool is_down)
{
    auto& k = keys()[static_cast<std::size_t>(vk)];
    std::uint8_t v = k.load();
    // The toggle flips only when the key goes from up to down, so auto-repeat leaves it alone:
    // from 0x00 a press gives 0x81, a repeat 0x81, the release 0x01 and the next press 0x80.
    if (is_down && !(v & k_down))
        v ^= k_toggled;
    v = static_cast<std::uint8_t>(is_down ? (v | k_down) : (v & ~k_down));
    k.store(v);
}

}  // namespace

std::int16_t get_async_key_state(int virtual_key)
{
    if (virtual_key < 0 || virtual_key > 255)
        return 0;
    return down(virtual_key) ? static_cast<std::int16_t>(0x8000) : 0;
}

std::int16_t get_key_state(int virtual_key)
{
    if (virtual_key < 0 || virtual_key > 255)
        return 0;
    const std::uint8_t v = keys()[static_cast<std::size_t>(virtual_key)].load();
    // As a signed 16-bit value 0x8000 is negative, so a caller may test for a result below 0.
    return static_cast<std::int16_t>(((v & k_down) ? 0x8000 : 0) | (v & k_toggled));
}

bool get_keyboard_state(std::uint8_t (&state)[256])
{
    for (std::size_t i = 0; i < 256; ++i)
        state[i] = keys()[i].load();
    return true;
}

bool set_keyboard_state(const std::uint8_t (&state)[256])
{
    for (std::size_t i = 0; i < 256; ++i)
        keys()[i].store(state[i]);
    return true;
}

void note_key_toggled(int virtual_key, bool toggled)
{
    if (virtual_key <= 0 || virtual_key > 255)
        return;
    auto& k = keys()[static_cast<std::size_t>(virtual_key)];
    const std::uint8_t v = k.load();
    k.store(static_cast<std::uint8_t>(toggled ? (v | k_toggled) : (v & ~k_toggled)));
}

void note_key_event(int virtual_key, bool is_down)
{
    if (virtual_key <= 0 || virtual_key > 255)
        return;
    set_down(virtual_key, is_down);
    // The generic code of a sided key is down while either side is.
    auto generic = [](int vk, int left, int right) {
        // Runs after the sided key was updated: releasing left Shift while right Shift is held
        // leaves k_vk_shift down.
        set_down(vk, down(left) || down(right));
    };
    switch (virtual_key) {
    case k_vk_lshift:
    case k_vk_rshift:
        generic(k_vk_shift, k_vk_lshift, k_vk_rshift);
        break;
    case k_vk_lcontrol:
    case k_vk_rcontrol:
        generic(k_vk_control, k_vk_lcontrol, k_vk_rcontrol);
        break;
    case k_vk_lmenu:
    case k_vk_rmenu:
        generic(k_vk_menu, k_vk_lmenu, k_vk_rmenu);
        break;
    default:
        break;
    }
}

}  // namespace win32
