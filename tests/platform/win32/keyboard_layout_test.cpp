/*
 * Checks where to_unicode_ex takes its text from. Without a key being dispatched it follows a
 * fixed US English table and the key state passed in. While a key-down is being dispatched, the
 * text carried by that message wins. The second test sends such a message through peek, translate
 * and dispatch, and then looks at the order of the characters in the queue.
 */
#include "platform/win32/keyboard_layout.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window.h"

#include <gtest/gtest.h>

#include <string>

using namespace win32;

namespace {

// Bit 0x80 marks a key as held and bit 0x01 a lock key as switched on, each at the index of its
// virtual key. The returned count becomes the string's length, so it must not be negative.
std::wstring typed(int vk, std::initializer_list<int> down, std::initializer_list<int> toggled = {})
{
    std::uint8_t state[256] = {};
    for (int k : down)
        state[k] |= 0x80;
    for (int k : toggled)
        state[k] |= 0x01;
    wchar_t buffer[16] = {};
    const int n = to_unicode_ex(static_cast<std::uint32_t>(vk), 0, state, buffer, 16, 0, get_keyboard_layout(0));
    return std::wstring(buffer, static_cast<std::size_t>(n));
}

// Written by the window procedure during dispatch and read by the test afterwards.
std::wstring g_seen;

lresult typing_procedure(hwnd, std::uint32_t m, wparam wp, lparam)
{
    if (m == k_wm_keydown) {
        // No key is marked as down, so any accented text must come from the message and not from
        // the state.
        std::uint8_t state[256] = {};
        wchar_t buffer[16] = {};
        const int n = to_unicode_ex(static_cast<std::uint32_t>(wp), 1, state, buffer, 16, 0, get_keyboard_layout(0));
        g_seen.assign(buffer, static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace

TEST(keyboard_layout, keys_without_typed_text_follow_the_us_english_table)
{
    struct row {
        int vk;
        std::initializer_list<int> down;
        std::initializer_list<int> toggled;
        const wchar_t* chars;
    };
    // Shift and Caps Lock cancel each other out for letters. Ctrl with a letter gives its control
    // code, so C gives 3, while Ctrl+Alt+Q, Shift alone and F1 type nothing.
    const row rows[] = {
        {'A', {}, {}, L"a"},
        {'A', {k_vk_shift}, {}, L"A"},
        {'A', {}, {k_vk_capital}, L"A"},
        {'A', {k_vk_shift}, {k_vk_capital}, L"a"},
        {'C', {k_vk_control}, {}, L"\x03"},
        {'2', {}, {}, L"2"},
        {'2', {k_vk_shift}, {}, L"@"},
        {k_vk_oem_1, {k_vk_shift}, {}, L":"},
        {k_vk_numpad0 + 7, {}, {}, L"7"},
        {k_vk_back, {}, {}, L"\b"},
        {k_vk_escape, {}, {}, L"\x1b"},
        {'Q', {k_vk_control, k_vk_menu}, {}, L""},
        {k_vk_shift, {k_vk_shift}, {}, L""},
        {k_vk_f1, {}, {}, L""},
    };
    for (const row& r : rows)
        EXPECT_EQ(typed(r.vk, r.down, r.toggled), r.chars) << r.vk;
    // Both halves hold 0x0409, the language id of US English.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(get_keyboard_layout(0)), 0x04090409u);
}

TEST(keyboard_layout, the_key_down_being_dispatched_gives_its_text_and_its_characters_come_next)
{
    wndclassex wc;
    wc.wnd_proc = &typing_procedure;
    wc.class_name = L"keyboard_layout_test";
    const atom cls = register_class_ex(wc);
    const hwnd w = create_window_ex(0, cls, L"k", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);

    post_message(w, k_wm_keydown, 'E', 1);
    post_message(w, k_wm_char, 'z', 1);  // already queued behind the key
    msg m;
    ASSERT_TRUE(peek_message(m, w, 0, 0, k_pm_remove));
    // The text is put in by hand and differs from the 'e' of the table, so the two sources cannot
    // be confused.
    m.text = L"\u00e9\u00e8";
    translate_message(m);
    dispatch_message(m);
    EXPECT_EQ(g_seen, L"\u00e9\u00e8");
    // The two typed characters must overtake the 'z' posted earlier; if they were added at the end
    // of the queue, 'z' would come first.
    for (wparam expected : {wparam{0xE9}, wparam{0xE8}, wparam{'z'}}) {
        ASSERT_TRUE(peek_message(m, w, 0, 0, k_pm_remove));
        EXPECT_EQ(m.message, k_wm_char);
        EXPECT_EQ(m.w_param, expected);
    }
    // Outside its dispatch the key types what the table says.
    EXPECT_EQ(typed('E', {}), L"e");

    destroy_window(w);
    unregister_class(cls, nullptr);
    // Empties the queue so that messages left by the window do not reach a later test.
    while (peek_message(m, nullptr, 0, 0, k_pm_remove)) {
    }
}
