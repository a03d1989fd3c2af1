/*
 * Drives real SDL windows on the offscreen video driver and checks the win32 messages that come
 * out. A test pushes SDL events, and the next peek_message turns them into queued messages; pump()
 * then translates and dispatches them to the window procedure, which records them in g_received.
 * Some tests take messages straight from peek_message instead, to see them before dispatch. The
 * fixture makes one window per test, clears the record once the window is shown, and goes back to
 * the null backend at the end.
 */
#include "platform/win32/backend.h"
#include "platform/win32/detail/sdl_window.h"
#include "platform/win32/key_state.h"
#include "platform/win32/keyboard_layout.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window.h"
#include "tests/support/sdl_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace win32;
using namespace quillent_test;

namespace {

// Holds what the window procedure received, in order, whether it was queued or came directly from
// another call.
std::vector<msg> g_received;

lresult keeping_procedure(hwnd w, std::uint32_t m, wparam wp, lparam lp)
{
    msg copy;
    copy.window = w;
    copy.message = m;
    copy.w_param = wp;
    copy.l_param = lp;
    // Recording comes before the default handling because that can call back in here: a close
    // destroys the window, and its destroy message would otherwise be listed first.
    g_received.push_back(copy);
    return def_window_proc(w, m, wp, lp);
}

// An SDL window on the offscreen video driver, so that no display is needed.
class real_window : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The final 0 keeps a driver that is already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The backend must be chosen before the window is created, since the tests need an SDL
        // window behind it.
        select_backend(backend::k_real);
        wndclassex wc;
        wc.wnd_proc = &keeping_procedure;
        wc.class_name = L"real_window_test";
        m_class = register_class_ex(wc);
        m_window = create_window_ex(0, m_class, L"Quillent \u00e9", k_ws_caption | k_ws_sysmenu, 0, 0, 320, 240,
                                    get_desktop_window(), nullptr, nullptr);
        // A fatal failure here skips the test body, but TearDown still runs, with m_window null.
        if (!m_window)
            FAIL() << "no SDL window could be made on the offscreen driver: " << SDL_GetError();
        show_window(m_window, k_sw_showdefault);
        // Creating and showing the window causes messages of its own; they are delivered and then
        // dropped, so that a test sees only what it caused.
        pump();
        g_received.clear();
    }
    void TearDown() override
    {
        // Tests that destroy the window themselves set m_window to null, which keeps it from being
        // destroyed twice.
        if (m_window)
            destroy_window(m_window);
        // The window goes first, because a class cannot be unregistered while a window still uses
        // it.
        unregister_class(m_class, nullptr);
        select_backend(backend::k_null);
        pump();
    }

    static void pump()
    {
        msg m;
        // The null window and the zero range take messages for any window, so the loop ends only
        // when the queue is empty.
        while (peek_message(m, nullptr, 0, 0, k_pm_remove)) {
            translate_message(m);
            dispatch_message(m);
        }
    }

    std::vector<std::uint32_t> ids() const
    {
        std::vector<std::uint32_t> out;
        for (const auto& m : g_received)
            out.push_back(m.message);
        return out;
    }

    atom m_class = 0;
    hwnd m_window = nullptr;
};

}  // namespace

TEST_F(real_window, has_an_opengl_sdl_window_with_the_title)
{
    SDL_Window* sdl = sdl_window_of(m_window);
    ASSERT_NE(sdl, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);
    // SDL takes titles as UTF-8, so U+00E9 has to arrive as the two bytes C3 A9.
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Quillent \xc3\xa9");
    // The lookup must work in both directions, because SDL events name their window only by id.
    EXPECT_EQ(window_from_sdl_id(SDL_GetWindowID(sdl)), m_window);
    rect client;
    get_client_rect(m_window, client);
    EXPECT_GT(client.right, 0);
}

TEST_F(real_window, sdl_key_events_become_key_messages_and_key_state)
{
    const Uint32 id = SDL_GetWindowID(sdl_window_of(m_window));
    push_key(id, true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    push_key(id, false, SDL_SCANCODE_A, SDLK_a, KMOD_NONE);

    msg m;
    // The range lets only keyboard messages through, so other messages of the window cannot come
    // first. Nothing is dispatched, so the test sees the message as it was queued.
    ASSERT_TRUE(peek_message(m, nullptr, k_wm_keydown, k_wm_syskeyup, k_pm_remove));
    EXPECT_EQ(m.message, k_wm_syskeydown);  // an Alt chord
    EXPECT_EQ(m.w_param, static_cast<wparam>(k_vk_return));
    EXPECT_TRUE(hiword(static_cast<std::uintptr_t>(m.l_param)) & k_kf_altdown);
    // Taking the message is enough to update the key state; no dispatch is needed.
    EXPECT_NE(get_async_key_state(k_vk_return), 0);
    ASSERT_TRUE(peek_message(m, nullptr, k_wm_keydown, k_wm_syskeyup, k_pm_remove));
    EXPECT_EQ(m.message, k_wm_keyup);
    EXPECT_EQ(m.w_param, static_cast<wparam>('A'));
    // The A key was never reported as pressed, and its release must still come through with the up
    // bit set.
    EXPECT_TRUE(hiword(static_cast<std::uintptr_t>(m.l_param)) & k_kf_up);
    pump();
}

TEST_F(real_window, text_mouse_and_size_events_become_messages)
{
    std::vector<int> sizes;
    set_client_size_hook(m_window, [&](int width, int) { sizes.push_back(width); });
    const Uint32 id = SDL_GetWindowID(sdl_window_of(m_window));

    push_text(id, "\xd0\x96");  // U+0416
    push_mouse_button(id, true, SDL_BUTTON_RIGHT, 5, 6);
    push_window_event(id, SDL_WINDOWEVENT_SIZE_CHANGED, 300, 200);
    push_window_event(id, SDL_WINDOWEVENT_CLOSE, 300, 200);
    pump();

    // The messages keep the order of the pushed events. The last one has no SDL event of its own:
    // it follows from the default handling of the close message.
    const std::vector<std::uint32_t> expected = {k_wm_char, k_wm_rbuttondown, k_wm_size, k_wm_close, k_wm_destroy};
    EXPECT_EQ(ids(), expected);
    // The two UTF-8 bytes arrive as one character message holding the code point.
    EXPECT_EQ(g_received[0].w_param, 0x0416u);
    EXPECT_EQ(g_received[1].l_param, make_lparam(5, 6));
    EXPECT_EQ(g_received[2].l_param, make_lparam(300, 200));
    EXPECT_EQ(sizes, std::vector<int>{300});
    EXPECT_FALSE(is_window(m_window));  // closing destroyed it
    // Tells TearDown that there is no window left to destroy.
    m_window = nullptr;
}

TEST_F(real_window, event_hooks_see_the_pump_and_every_event)
{
    struct counting : sdl_event_hook {
        int pumps = 0;
        int user_events = 0;
        void on_pump() override { ++pumps; }
        // The comparison adds 1 for a user event and 0 for the others, so events from the window
        // itself do not disturb the count.
        void on_sdl_event(const SDL_Event& e) override { user_events += e.type == SDL_USEREVENT; }
    } hook;
    add_sdl_event_hook(&hook);
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
    msg m;
    // Even a peek that removes nothing fetches the waiting SDL events, and this is what calls the
    // hook.
    peek_message(m, nullptr, 0, 0, k_pm_noremove);
    // The hook is a local object registered by address, so it must be removed before the test
    // returns.
    remove_sdl_event_hook(&hook);
    SDL_PushEvent(&e);
    peek_message(m, nullptr, 0, 0, k_pm_noremove);
    // The second event and the second peek came after the removal, so both counts stay at 1.
    EXPECT_EQ(hook.pumps, 1);
    EXPECT_EQ(hook.user_events, 1);
}

TEST_F(real_window, destroy_hook_runs_before_the_sdl_window_goes)
{
    bool had_window = false;
    // The hook must still find the SDL window, so that cleanup that depends on it can run; the
    // flag starts as false and would also show a hook that was never called.
    set_destroy_hook(m_window, [&] { had_window = sdl_window_of(m_window) != nullptr; });
    destroy_window(m_window);
    m_window = nullptr;
    EXPECT_TRUE(had_window);
}

namespace {

std::vector<std::wstring> g_typed;  // to_unicode_ex of each key-down as it is dispatched

lresult typing_procedure(hwnd w, std::uint32_t m, wparam wp, lparam lp)
{
    if (m == k_wm_keydown) {
        // The state is left empty on purpose: the text has to come from the key-down being
        // dispatched.
        std::uint8_t state[256] = {};
        wchar_t buffer[16] = {};
        const int n = to_unicode_ex(static_cast<std::uint32_t>(wp), 0, state, buffer, 16, 0, get_keyboard_layout(0));
        g_typed.emplace_back(buffer, static_cast<std::size_t>(n));
    }
    // Passing the message on keeps g_received filled, so the test can compare the messages and the
    // typed text.
    return keeping_procedure(w, m, wp, lp);
}

}  // namespace

TEST_F(real_window, typed_characters_follow_their_key_down)
{
    // Only this window's procedure is replaced; the class keeps the recording one.
    set_window_long_ptr(m_window, k_gwlp_wndproc, reinterpret_cast<std::intptr_t>(&typing_procedure));
    g_typed.clear();
    const Uint32 id = SDL_GetWindowID(sdl_window_of(m_window));
    // "a", Backspace, "c" and a non-ASCII letter, all in one pump.
    push_typed_key(id, SDL_SCANCODE_A, SDLK_a, KMOD_NONE, "a");
    // Backspace comes without a text event, yet it must still give character 8.
    push_typed_key(id, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, nullptr);
    push_typed_key(id, SDL_SCANCODE_C, SDLK_c, KMOD_NONE, "c");
    // The key-down stays '2', the virtual key, while the character is the accented letter; the US
    // table would have typed a 2.
    push_typed_key(id, SDL_SCANCODE_2, SDLK_2, KMOD_NONE, "\xc3\xa9");  // U+00E9 on a French layout
    // With all keys waiting at once, each text must find its own key-down instead of gathering
    // behind the last one.
    pump();

    std::vector<std::pair<std::uint32_t, wparam>> got;
    // Other messages, such as key releases, are left out because only the pairing of keys and
    // characters matters here.
    for (const msg& m : g_received)
        if (m.message == k_wm_keydown || m.message == k_wm_char)
            got.emplace_back(m.message, m.w_param);
    const std::vector<std::pair<std::uint32_t, wparam>> expected = {
        {k_wm_keydown, 'A'}, {k_wm_char, 'a'},  {k_wm_keydown, k_vk_back}, {k_wm_char, 8},
        {k_wm_keydown, 'C'}, {k_wm_char, 'c'},  {k_wm_keydown, '2'},       {k_wm_char, 0xE9}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(g_typed, (std::vector<std::wstring>{L"a", L"\b", L"c", L"\u00e9"}));
}

TEST_F(real_window, chords_with_ctrl_are_ordinary_keys_and_alt_alone_makes_system_keys)
{
    struct row {
        std::uint16_t mod;
        std::uint32_t message;
        bool alt_bit;
    };
    const Uint32 id = SDL_GetWindowID(sdl_window_of(m_window));
    // Ctrl with Alt is how AltGr often appears, and it must type like an ordinary key. So both
    // mixed rows expect a plain key-down without the Alt bit, and only Alt by itself gives a
    // system key.
    for (const row& r : {row{KMOD_LCTRL | KMOD_LALT, k_wm_keydown, false}, row{KMOD_RALT | KMOD_LCTRL, k_wm_keydown, false},
                         row{KMOD_LALT, k_wm_syskeydown, true}, row{KMOD_LCTRL, k_wm_keydown, false}}) {
        push_key(id, true, SDL_SCANCODE_Q, SDLK_q, r.mod);
        msg m;
        ASSERT_TRUE(peek_message(m, nullptr, k_wm_keydown, k_wm_syskeyup, k_pm_remove)) << r.mod;
        EXPECT_EQ(m.message, r.message) << r.mod;
        EXPECT_EQ((hiword(static_cast<std::uintptr_t>(m.l_param)) & k_kf_altdown) != 0, r.alt_bit) << r.mod;
        // No release event is pushed, so the key is marked as up by hand; otherwise it would still
        // count as held in the next row.
        note_key_event('Q', false);
    }
    pump();
}

TEST_F(real_window, one_pump_reports_one_size_with_the_last_size)
{
    std::vector<int> sizes;
    set_client_size_hook(m_window, [&](int width, int) { sizes.push_back(width); });
    const Uint32 id = SDL_GetWindowID(sdl_window_of(m_window));
    // The sizes are 0 by 0, 640 by 480 and 800 by 600, all waiting before a single pump.
    for (int width : {0, 640, 800}) {
        push_window_event(id, SDL_WINDOWEVENT_SIZE_CHANGED, width, width * 3 / 4);
    }
    pump();
    std::vector<lparam> reported;
    for (const msg& m : g_received)
        if (m.message == k_wm_size)
            reported.push_back(m.l_param);
    // Only the last size may reach the window, so neither the empty size nor the one in between is
    // seen.
    EXPECT_EQ(reported, std::vector<lparam>{make_lparam(800, 600)});
    // Only the final call of the hook is checked; earlier calls with other widths would be
    // allowed.
    EXPECT_EQ(sizes.back(), 800);
}

TEST_F(real_window, lock_keys_follow_the_system_when_the_window_gains_the_focus)
{
    const Uint32 id = SDL_GetWindowID(sdl_window_of(m_window));
    // Both locks are switched on and then off again, so the second round shows that an old state
    // is cleared as well.
    for (const SDL_Keymod mods : {static_cast<SDL_Keymod>(KMOD_CAPS | KMOD_NUM), KMOD_NONE}) {
        // This changes what SDL reports without any key event, as if the lock had been pressed in
        // another program.
        SDL_SetModState(mods);
        push_window_event(id, SDL_WINDOWEVENT_FOCUS_GAINED);
        pump();
        // The lowest bit is the lock's state.
        EXPECT_EQ(get_key_state(k_vk_capital) & 1, (mods & KMOD_CAPS) ? 1 : 0);
        EXPECT_EQ(get_key_state(k_vk_numlock) & 1, (mods & KMOD_NUM) ? 1 : 0);
        // The high bit means that the key is held down; taking over the lock state must not make
        // Caps Lock look pressed.
        EXPECT_EQ(get_key_state(k_vk_capital) & 0x8000, 0);
    }
}
