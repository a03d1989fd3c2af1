#pragma once

// The pieces of the heads-up display that the arena and the modifiers share: a
// modifier's row (its model over a depth reset and its text), the texts made from
// the language file's formats, and the look of a floating text as it ages.

#include "engine/core/time.h"
#include "game/world/modifier.h"
#include "platform/d3dx/maths.h"

#include <array>
#include <cstddef>
#include <string>

struct bonus_carrier_visual;
struct floating_text;

// The format filled with one value through the checked formatter (a conversion that
// does not fit the value prints a placeholder, never reads another argument), cut to
// what a buffer of capacity characters holds, its terminator included.
std::wstring hud_text(const std::wstring& format, double value, std::size_t capacity);
std::wstring hud_text(const std::wstring& format, int value, std::size_t capacity);

inline constexpr std::size_t k_hud_text_capacity = 80;
inline constexpr std::size_t k_guard_band_text_capacity = 16;

// One row of a modifier: a depth reset over (884, 60 + 120 n, 115, 120), the visual's
// HUD model at (941, 120 + 120 n) animated at t seconds, and the text centred at
// (944, 130 + 120 n), with n the rows' counter, which the call moves on.
void modifier_hud_entry(vask::igui::context& gui, modifier_hud_rows& rows, const bonus_carrier_visual& visual,
                        float t, const std::wstring& text);

// A floating text at now: its colour with the fading alpha and the point of the
// world it is drawn at (it wobbles sideways and rises).
struct floating_text_look {
    std::array<float, 4> m_colour{};
    d3dx::vector3 m_point;
};
floating_text_look look_of(const floating_text& text, vask::time_stamp now);
