// The game screen's frames at 1024 x 768 on the real back-end, offscreen, read back
// and kept beside the test binary: level 1 at its start, in play with the HUD, the
// pause overlay, the statistics page and the achievement dialog.

#include "tests/engine/render/real_device_fixture.h"
#include "tests/game/session/game_rig.h"
#include "tests/game/session/player_script.h"

#include "engine/core/compat.h"
#include "platform/d3d9/interfaces.h"

namespace {

using namespace session_test;

class session_frames : public vask::testing::real_device_fixture {
protected:
    void SetUp() override
    {
        make(1024, 768);
        // Restarting the random sequence makes the level play the same on each run, which the
        // pixel checks at fixed frames rely on.
        vask::crt_rand_reset();
        m_rig = std::make_unique<game_rig>(*m_device);
    }
    void TearDown() override
    {
        // The rig was built on the fixture's device, so it has to go before the base class takes
        // the device down.
        m_rig.reset();
        real_device_fixture::TearDown();
    }

    // One frame of the script drawn over the application's clear and read back.
    frame shot(player_script& p, const std::string& name)
    {
        // The colour must match the one in drawn(), which takes each pixel of that colour as
        // untouched.
        m_d3d_device->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, 0xFF306090u, 1.0f, 0);
        p.frame();
        frame f = read_back_buffer();
        save_png(f, name);
        return f;
    }

    // Pixels of the frame that differ from the clear colour.
    static std::size_t drawn(const frame& f)
    {
        std::size_t n = 0;
        // The mask drops the alpha byte, so only red, green and blue are compared.
        for (std::uint32_t c : f.m_argb)
            n += (c & 0xFFFFFF) != 0x306090u;
        return n;
    }
    // Pixels lie row by row, and x and y must be inside the frame, as nothing here checks them.
    static int red(const frame& f, int x, int y) { return (f.m_argb[y * f.m_width + x] >> 16) & 0xFF; }
    static int green(const frame& f, int x, int y) { return (f.m_argb[y * f.m_width + x] >> 8) & 0xFF; }
    // The sum of the three channels, from 0 for black to 765 for white; the limit of 500 used for
    // the banner is on this scale.
    static int brightness(const frame& f, int x, int y)
    {
        const std::uint32_t c = f.m_argb[y * f.m_width + x];
        return static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF));
    }

    std::unique_ptr<game_rig> m_rig;
};

TEST_F(session_frames, the_level_the_hud_the_pause_and_the_end_of_level_pages)
{
    game_screen screen(*m_rig->m_services);
    player_script p(screen, 10 * vask::k_one_second);
    screen.enter(p.m_now);
    // About two thirds of a second at 60 frames a second, when the banner has slid in and stands
    // in the middle. The 300 further frames below carry play past its 3 seconds.
    for (int i = 0; i < 40; ++i)
        p.play_frame();
    const frame start = shot(p, "session_level_start.png");
    EXPECT_GT(drawn(start), start.m_argb.size() / 2) << "the field covers the screen";
    EXPECT_GT(red(start, 64, 40), 150) << "the first heart";
    EXPECT_LT(green(start, 64, 40), 100);
    EXPECT_GT(brightness(start, 512, 290), 500) << "the banner over the field";

    for (int i = 0; i < 300; ++i)
        p.play_frame();
    const frame play = shot(p, "session_play_hud.png");
    EXPECT_LT(brightness(play, 512, 290), 500) << "the banner has gone";
    EXPECT_GT(red(play, 480, 40), 150) << "the level icon";

    screen.on_key(session_machine::k_vk_space, true);
    const frame paused = shot(p, "session_paused.png");
    // A half-black veil halves the brightness, and the limit of two thirds leaves room for
    // rounding and movement: 300 would drop to about 150, against a limit of 200.
    EXPECT_LT(brightness(paused, 600, 300), brightness(play, 600, 300) * 2 / 3) << "the half-black veil";
    screen.on_key(session_machine::k_vk_space, true);

    screen.machine().play().m_score = 60000;
    screen.machine().award_achievement(0);
    screen.machine().pause_by_game(true);
    // The end of the level is set by hand rather than played. The award is given before the state
    // changes so that the dialog has a trophy to show.
    screen.machine().set_state(k_achievements);
    for (int i = 0; i < 200; ++i)
        p.frame();
    const frame dialog = shot(p, "session_achievement_dialog.png");
    EXPECT_LT(brightness(dialog, 512, 600), 150) << "the dialog's background over the field";

    screen.machine().set_state(k_statistics);
    // Five and a half seconds, enough for the fifth entry of the statistics to have appeared.
    for (int i = 0; i < 330; ++i)
        p.frame();
    const frame statistics = shot(p, "session_statistics.png");
    EXPECT_TRUE(screen.machine().statistics_shown()[4]);
    EXPECT_LT(green(statistics, 300, 530), 100) << "the panel over the grass";
    // The same pixel in the earlier picture of play was green, which shows that it is the panel
    // that darkened it.
    EXPECT_GT(green(play, 300, 530), 100);
}

}  // namespace
