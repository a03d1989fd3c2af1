/*
 * Caps the session's level, lives and score and formats them as text for the display, and turns a
 * fade level into an alpha value.
 */
#include "game/session/hud_values.h"

#include "engine/core/compat.h"

#include <algorithm>

namespace {

// "%d" into at most size - 1 characters.
std::wstring number_text(std::int32_t n, std::size_t size)
{
    std::wstring s = vask::wformat(L"%d", n);
    if (s.size() > size - 1)
        s.resize(size - 1);
    return s;
}

}  // namespace

std::wstring hud_level_text(std::int32_t level) { return number_text(std::clamp(level, 1, 99), 8); }

hud_lives hud_lives_of(std::int32_t lives)
{
    if (lives >= 4)
        return {1, number_text(std::min(lives, 99), 8)};
    return {std::max(lives, 0), {}};
}

std::wstring hud_score_text(std::int32_t score)
{
    std::wstring s = number_text(std::min(score, 99999999), 16);
    // The cap leaves at most eight digits, so only scores of -1,000,000,000 and below lose a
    // character here.
    if (s.size() > 10)
        s.resize(10);
    return s;
}

std::uint32_t fade_alpha(float level)
{
    if (level <= 0.0f)
        return 255;
    if (level >= 1.0f)
        return 0;
    // Adding 0.5 rounds to the nearest step: level 0.5 gives 128.
    return static_cast<std::uint32_t>((1.0f - level) * 255.0f + 0.5f);
}
