#include "game/app/game_app.h"
#include "game/app/start_up.h"

#include "engine/audio/sound_device.h"
#include "engine/core/open_stream.h"
#include "tests/engine/render/real_device_fixture.h"
#include "tests/game/app/app_files.h"

#include <gtest/gtest.h>

namespace {

using game_app_real = vask::testing::real_device_fixture;

// On the real back-end the running frame clears the whole back buffer to the
// background colour behind the blank screen.
TEST_F(game_app_real, a_running_frame_shows_the_background_colour)
{
    const app_testing::mounted_app_files files{app_testing::app_files()};
    vask::sound_device silent(nullptr);
    start_options options;
    options.m_config = std::make_unique<app_config>();
    game_app app(m_window->handle(), *m_device, silent, nullptr, options, make_blank_screen);
    app.on_idle();
    ASSERT_NE(app.current_screen(), nullptr);
    app.on_idle();

    const frame f = read_back_buffer();
    save_png(f, "game_app_running_frame.png");
    ASSERT_EQ(f.m_argb.size(), 160u * 120u);
    for (std::size_t i : {std::size_t{0}, f.m_argb.size() / 2, f.m_argb.size() - 1})
        EXPECT_EQ(f.m_argb[i] & 0xFFFFFF, 0x306090u) << i;
}

}  // namespace
