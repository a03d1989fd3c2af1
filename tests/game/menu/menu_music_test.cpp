/*
 * Follows the volume of the menu's music while the menu fades, leaves and shows the completion
 * page. SetUp opens a null sound device and builds a cache of silent sounds; both must exist
 * before make_menu, which copies their pointers into the menu's services. The tests then advance
 * frames and read the volume back through the same cache. Volumes go down to -10000, the
 * DirectSound minimum.
 */
#include <gtest/gtest.h>

#include "engine/audio/silent_sound_source.h"
#include "engine/audio/sound_device.h"
#include "engine/audio/streaming_sound.h"
#include "game/menu/menu_scene.h"
#include "platform/dsound/null_sound.h"
#include "platform/mmio/periodic_timer.h"
#include "tests/game/menu/menu_fixture.h"

#include <memory>

namespace {

// Every music name streams silence on the null sound device; the timers are held,
// so no refill runs behind the test's back.
class menu_music_test : public menu_test::menu_fixture {
protected:
    struct silent_loader final : vask::resource_loader<vask::streaming_sound> {
        vask::sound_device* m_device = nullptr;
        vask::streaming_sound* load(const std::wstring&, std::int32_t) override
        {
            return new vask::streaming_sound(m_device, std::make_unique<vask::silent_sound_source>());
        }
    };

    void SetUp() override
    {
        menu_fixture::SetUp();
        mmio::null_timers::reset();
        mmio::null_timers::hold(true);
        m_list = std::make_unique<vask::sound_device_list>();
        m_sound_device = m_list->open(nullptr);
        ASSERT_NE(m_sound_device, nullptr);
        m_loader.m_device = m_sound_device;
        m_cache = std::make_unique<vask::deleting_cache<vask::streaming_sound>>(m_loader);
        m_music = m_cache.get();
        // Half volume: the device adds -1294 to every streaming sound.
        m_config.m_music_volume = 0.5f;
    }

    void TearDown() override
    {
        // The menu goes first, then the cache with its sounds, then the list that opened the
        // device, so that each is gone before what it refers to.
        m_menu.reset();
        m_cache.reset();
        m_list.reset();
        mmio::null_timers::reset();
        dsound::null::reset();
        menu_fixture::TearDown();
    }

    std::int32_t volume(const wchar_t* name) { return m_cache->get(name, 0)->m_object->get_volume(); }

    // The cache is built on this loader, so the loader is declared before it and outlives it.
    silent_loader m_loader;
    std::unique_ptr<vask::deleting_cache<vask::streaming_sound>> m_cache;
    std::unique_ptr<vask::sound_device_list> m_list;
};

TEST_F(menu_music_test, the_music_plays_at_full_menu_volume_and_fades_out_with_the_view_on_leaving)
{
    make_menu();
    ASSERT_NE(m_menu->music(), nullptr);
    EXPECT_TRUE(m_menu->music()->loop());
    EXPECT_EQ(volume(L"menu"), -1294);
    click(737, 627);
    frame();
    frame();
    // Two frames into the fade the music lies strictly between full and silent, which rules out a
    // sudden cut.
    const std::int32_t fading = volume(L"menu");
    EXPECT_LT(fading, -1294);
    EXPECT_GT(fading, -10000);
    while (frame() == 0) {
    }
    EXPECT_EQ(volume(L"menu"), -10000);
}

TEST_F(menu_music_test, the_completion_page_silences_the_menu_music_and_its_theme_rises_from_silence)
{
    // make_menu settles, so only the scene's restart is looked at here.
    make_menu(true, true, menu_screen::k_completion);
    ASSERT_NE(m_menu->completion(), nullptr);
    // Silence plus the device's attenuation stays at the bottom of the range.
    EXPECT_EQ(volume(L"menu"), -10000);
    EXPECT_EQ(volume(L"win_theme"), -1294);
    // Entering again starts the theme over from silence; one frame later it is partway up, and
    // within six more it is at full volume.
    m_menu->enter(m_now);
    EXPECT_EQ(volume(L"win_theme"), -10000);
    frame();
    const std::int32_t rising = volume(L"win_theme");
    EXPECT_GT(rising, -10000);
    EXPECT_LT(rising, -1294);
    for (int i = 0; i < 6; ++i)
        frame();
    EXPECT_EQ(volume(L"win_theme"), -1294);
    EXPECT_EQ(volume(L"menu"), -10000);
}

}  // namespace
