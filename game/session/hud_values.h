#pragma once

// What the session's heads-up display shows: the level number, the lives as hearts
// or one heart and a number, the score, and the fade's black veil.

#include <cstdint>
#include <string>

struct hud_lives {
    std::int32_t m_hearts = 0;  // hearts drawn side by side
    std::wstring m_number;      // beside a single heart, or empty
};

// 1..99.
std::wstring hud_level_text(std::int32_t level);
// Four or more: one heart and the count up to 99; one to three hearts; none at 0 or
// below.
hud_lives hud_lives_of(std::int32_t lives);
// At most 99,999,999, and at most ten characters.
std::wstring hud_score_text(std::int32_t score);
// The veil's alpha at the fade level: opaque at 0, clear at 1.
std::uint32_t fade_alpha(float level);
