/*
 * Turns plain values and ages into what the screen shows, and keeps no state between calls except
 * the row counter that the caller owns. Text goes through the formatter first and is cut
 * afterwards. A modifier's row is drawn back to front in the layout's own units, which are scaled
 * to pixels at the last moment. A floating text's look is computed afresh from its stamp and the
 * current time.
 */
#include "game/world/arena_hud.h"

#include "engine/core/compat.h"
#include "game/ui/igui_text.h"
#include "game/ui/screen_layout.h"
#include "game/world/arena.h"
#include "game/world/bonus.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr vask::igui::rgba k_hud_cream{1.0f, 0.941177f, 0.752941f, 1.0f};
constexpr double k_max_age = 1.2;

std::wstring cut(std::wstring text, std::size_t capacity)
{
    // Tested first because capacity - 1 would wrap round to a huge number; a capacity of 80 keeps
    // 79 characters.
    if (capacity == 0)
        return {};
    if (text.size() > capacity - 1)
        text.resize(capacity - 1);
    return text;
}

vask::screen_point scaled_point(const vask::screen_layout& layout, std::int32_t x, std::int32_t y)
{
    const vask::pixel_rect r = vask::screen_layout::scale_xywh(layout, x, y, 0, 0);
    return {r.m_x, r.m_y};
}

}  // namespace

std::wstring hud_text(const std::wstring& format, double value, std::size_t capacity)
{
    return cut(vask::wformat(format, value), capacity);
}

std::wstring hud_text(const std::wstring& format, int value, std::size_t capacity)
{
    return cut(vask::wformat(format, value), capacity);
}

void modifier_hud_entry(vask::igui::context& gui, modifier_hud_rows& rows, const bonus_carrier_visual& visual,
                        float t, const std::wstring& text)
{
    // Moves on before the layout is checked, so a call that draws nothing still uses up its row.
    const int n = rows.m_row++;
    if (!rows.m_layout)
        return;
    const vask::screen_layout& layout = *rows.m_layout;
    vask::igui::draw_custom(gui, vask::screen_layout::scale_xywh(layout, 884, 60 + 120 * n, 115, 120),
                            rows.m_depth_effect);
    if (rows.m_model_camera)
        vask::igui::draw_mesh(gui, scaled_point(layout, 941, 120 + 120 * n), *rows.m_model_camera, 1.6f,
                              visual.m_attached_material, visual.m_attached_texture, visual.m_attached_skin_model, t,
                              false, 1.0f);
    if (rows.m_font)
        vask::igui::draw_centered_text(gui, text, scaled_point(layout, 944, 130 + 120 * n), *rows.m_font,
                                       k_hud_cream);
}

floating_text_look look_of(const floating_text& text, vask::time_stamp now)
{
    // Held at 1.2 seconds, so the fade ends at exactly 0.
    const double age = std::min(vask::seconds_between(text.m_stamp, now), k_max_age);
    // The phase comes from the creation time, so texts made at different moments need not sway
    // together.
    const double phase = std::fmod(vask::to_seconds(text.m_stamp) * 60.0, 4.0 * d3dx::k_pi);
    const double wobble = 0.7 * std::sin(phase + 4.0 * age);
    // The clamp delays the visible fade to 0.96 seconds; at 1.05 the alpha is 0.15 * 10 / 3 = 0.5.
    const double alpha = age < 0.9 ? 0.8 : std::clamp((k_max_age - age) * 10.0 / 3.0, 0.0, 0.8);
    const double rise = text.m_score_blob ? 1.0 : 0.5;
    floating_text_look look;
    look.m_colour = text.m_score_blob ? std::array<float, 4>{1.0f, 1.0f, 1.0f, static_cast<float>(alpha)}
                                      : std::array<float, 4>{0.8f, 1.0f, 0.8f, static_cast<float>(alpha)};
    look.m_point = {static_cast<float>(text.m_x + wobble), static_cast<float>(1.0 + rise * age * age), text.m_y};
    return look;
}
