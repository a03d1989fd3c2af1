/*
 * Checks the functions that turn lives, level, score and fade level into what the screen shows,
 * mostly at the limits where a value is capped, cut or rounded.
 */
#include "game/session/hud_values.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(hud, lives_as_hearts_or_one_heart_and_the_count)
{
    struct lives_case {
        std::int32_t lives;
        std::int32_t hearts;
        const wchar_t* number;
    };
    // Up to three lives are that many hearts with no number; from four on, one heart stands beside
    // the count.
    for (const auto c : {lives_case{7, 1, L"7"}, lives_case{4, 1, L"4"}, lives_case{3, 3, L""}, lives_case{1, 1, L""},
                         lives_case{0, 0, L""}, lives_case{-1, 0, L""}, lives_case{150, 1, L"99"}}) {
        const hud_lives l = hud_lives_of(c.lives);
        EXPECT_EQ(l.m_hearts, c.hearts) << c.lives;
        EXPECT_EQ(l.m_number, c.number) << c.lives;
    }
}

TEST(hud, the_level_and_the_score_within_their_room)
{
    EXPECT_EQ(hud_level_text(0), L"1");
    EXPECT_EQ(hud_level_text(42), L"42");
    EXPECT_EQ(hud_level_text(120), L"99");
    EXPECT_EQ(hud_score_text(123456789), L"99999999");
    EXPECT_EQ(hud_score_text(5), L"5");
    EXPECT_EQ(hud_score_text(-250), L"-250") << "a score made negative is shown as it is";
    // INT_MIN is -2147483648, eleven characters with its sign, so the last digit goes.
    EXPECT_EQ(hud_score_text(INT_MIN), L"-214748364") << "cut to ten characters";
}

TEST(hud, the_fade_veil_clears_as_the_picture_fades_in)
{
    // 0.5 leaves 127.5, which rounds up to 128.
    const std::pair<float, std::uint32_t> cases[] = {{-0.5f, 255}, {0.0f, 255}, {0.5f, 128}, {0.999f, 0}, {1.0f, 0}};
    for (const auto& [level, alpha] : cases)
        EXPECT_EQ(fade_alpha(level), alpha) << level;
}

}  // namespace
