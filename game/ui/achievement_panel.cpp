/*
 * Presents a newly earned achievement as a timed sequence and then shows the owned trophies, with
 * a name fading in under the mouse. Times are kept relative to the stamp given to reset, which
 * therefore comes first. show starts a sequence or queues a switch to another one, update turns
 * the time into alphas, positions and sound requests, and draw renders from those values. draw
 * also finds the hovered trophy and calls select, whose fade the next update advances, so update
 * should precede draw in a frame.
 */
#include "game/ui/achievement_panel.h"

#include "engine/core/string_table.h"
#include "game/ui/igui_context.h"
#include "game/ui/igui_text.h"
#include "game/ui/screen_layout.h"
#include "game/ui/ui_context.h"

#include <algorithm>
#include <cmath>

namespace {

namespace igui = vask::igui;

constexpr igui::rgba k_cream{1.0f, 248.0f / 255, 208.0f / 255, 1.0f};
constexpr igui::rgba k_gold{240.0f / 255, 232.0f / 255, 160.0f / 255, 1.0f};
constexpr igui::rgba k_tooltip{1.0f, 240.0f / 255, 192.0f / 255, 1.0f};
constexpr vask::screen_point k_shadow{-1, 1};

// Progress of a ramp that lasts b seconds, held at 0 before its start and at 1 after its end. With
// a = f - 1.0 and b = 0.5, f = 1.25 gives 0.5. b must not be 0.
float clamp01(double a, double b) { return static_cast<float>(std::clamp(a / b, 0.0, 1.0)); }

double seconds(vask::time_stamp from, vask::time_stamp to) { return vask::seconds_between(from, to); }

igui::rgba with_alpha(igui::rgba colour, float alpha)
{
    colour[3] = alpha;
    return colour;
}

// Sends a rectangle of zero size through the layout's scaling and keeps its corner, so points and
// rectangles are mapped alike.
vask::screen_point scale_point(const vask::screen_layout& layout, std::int32_t x, std::int32_t y)
{
    const vask::pixel_rect r = vask::screen_layout::scale_xywh(layout, x, y, 0, 0);
    return {r.m_x, r.m_y};
}

}  // namespace

// Keeps the addresses of ui and sounds, so both must outlive the panel.
achievement_panel::achievement_panel(ui_context& ui, sound_entry* unlock, sound_entry* fly, sound_entry* placed,
                                     vask::sound_slot_map& sounds)
    : m_ui(&ui), m_sounds(&sounds), m_snd_unlock(unlock), m_snd_fly(fly), m_snd_placed(placed)
{
}

// An index of -1 means none throughout the panel. The sound flags are left alone here because show
// clears them.
void achievement_panel::reset(vask::time_stamp now)
{
    m_base = now;
    m_now = m_show_start = m_highlight_start = m_switch_start = 0;
    m_current = m_next = m_highlighted = m_next_highlight = -1;
    m_highlight_state = 0;
    m_done = m_before_five = true;
    m_switching = false;
    m_highlight_alpha = 1.0f;
    m_title_alpha = m_slide = m_trophy_alpha = m_fly = m_undim = 0.0f;
}

void achievement_panel::show(std::int32_t index, vask::time_stamp now)
{
    m_played_unlock = m_played_fly = m_played_placed = false;
    // An achievement stays current after its sequence has ended, so just the first show after a
    // reset starts at once. Later ones go through the switch, where the old picture fades first.
    // Another show during a switch replaces m_next and restarts that fade.
    if (m_current == -1) {
        m_done = false;
        m_current = index;
        m_show_start = now - m_base;
    } else {
        m_switching = true;
        m_switch_start = now - m_base;
        m_next = index;
    }
}

// Highlight states are 0 for none, 1 fading in, 2 steady and 3 fading out. A name already on
// display must fade out before update takes m_next_highlight. An index of -1 clears the highlight;
// draw passes it only while something is highlighted.
void achievement_panel::select(std::int32_t index)
{
    m_highlight_start = m_now;
    m_next_highlight = index;
    if (m_highlighted == -1) {
        m_highlighted = index;
        m_highlight_state = 1;
    } else {
        m_highlight_state = 3;
    }
}

// update reaches a sound's threshold again on each later frame, so the flag holds the request to
// one until show clears it.
void achievement_panel::request_once(bool& played, sound_entry* sound)
{
    if (played)
        return;
    played = true;
    m_sounds->request(k_sound_slot, sound);
}

void achievement_panel::update(vask::time_stamp now)
{
    m_now = now - m_base;
    if (m_current == -1) {
        m_done = true;
        m_before_five = false;
        m_undim = 1.0f;
    } else {
        if (m_switching) {
            const double s = seconds(m_switch_start, m_now);
            // The trophies fade from full to nothing in 0.8 s. Then m_next becomes current and
            // m_show_start moves to now, so the code below already computes the new sequence at f
            // = 0.
            m_undim = 1.0f - clamp01(s, 0.8);
            if (s > 0.8) {
                m_current = m_next;
                m_next = -1;
                m_switching = false;
                m_show_start = m_now;
            }
        }
        const double f = seconds(m_show_start, m_now);
        // During a switch f still belongs to the old achievement and may be far past these
        // thresholds. Since show has cleared the flags, the new sounds would otherwise play too
        // early.
        if (!m_switching) {
            if (f >= 0.3)
                request_once(m_played_unlock, m_snd_unlock);
            if (f >= 5.2)
                request_once(m_played_fly, m_snd_fly);
        }
        // The title fades in from 0.3 to 1.3 s, holds, and fades out from 5.0 to 5.4 s; at 5.2 s
        // it is at one half.
        m_title_alpha = f < 5.0 ? clamp01(f - 0.3, 1.0) : 1.0f - clamp01(f - 5.0, 0.4);
        m_done = f >= 6.2;
        m_before_five = f < 5.0;
        m_slide = clamp01(f - 1.0, 0.5);
        m_trophy_alpha = clamp01(f - 1.0, 0.4);
        // The trophy flies to its place from 5.2 to 5.9 s, and the placed sound below is timed to
        // its landing.
        m_fly = clamp01(f - 5.2, 0.7);
        if (!m_switching) {
            if (f >= 5.9)
                request_once(m_played_placed, m_snd_placed);
            // The other trophies return from 6.2 to 6.7 s, starting when m_done turns true. While
            // switching, m_undim belongs to the fade-out above and must not be overwritten.
            m_undim = clamp01(f - 6.2, 0.5);
        }
    }

    const double h = seconds(m_highlight_start, m_now);
    switch (m_highlight_state) {
    case 1:
        m_highlight_alpha = static_cast<float>(std::clamp(2.0 * h, 0.0, 1.0));
        if (h >= 0.5)
            m_highlight_state = 2;
        break;
    case 2:
        m_highlight_alpha = 1.0f;
        break;
    case 3:
        // Falls from 1 to 0 in 0.2 s; at h = 0.1 it is 0.5.
        m_highlight_alpha = static_cast<float>(std::clamp((0.2 - h) * 5.0, 0.0, 1.0));
        if (h >= 0.2) {
            m_highlighted = m_next_highlight;
            if (m_highlighted == -1) {
                m_highlight_state = 0;
            } else {
                m_next_highlight = -1;
                // The clock restarts so that the next name gets its full half-second fade-in.
                m_highlight_start = m_now;
                m_highlight_state = 1;
            }
        }
        break;
    default:
        break;
    }
}

// Bit i of owned stands for slot i. Besides drawing, this reads the mouse position and may change
// the highlight.
void achievement_panel::draw(std::uint32_t owned)
{
    igui::context& ui = m_ui->gui();
    const std::int32_t width = ui.viewport_width();
    const std::int32_t height = ui.viewport_height();
    const vask::screen_layout layout = vask::make_screen_layout(width, height);
    const vask::font_desc& title = m_ui->title_font();
    const float time = static_cast<float>(vask::to_seconds(m_now));
    const auto& slots = m_ui->achievements();

    igui::draw_custom(ui, {0, 0, width, height}, m_ui->gui_effect());

    // The background is darkened by half during a sequence and clears as the trophies return. With
    // nothing owned it stays at one half, which gives an alpha byte of 128.
    const float d = owned == 0 ? 0.5f : 0.5f * (1.0f - m_undim);
    if (ui.m_drawing) {
        const std::int32_t alpha = d >= 1.0f ? 255 : d <= 0.0f ? 0 : static_cast<std::int32_t>(255.0f * d + 0.5f);
        igui::add_sprite(ui, m_ui->black().m_texture, m_ui->black().m_uv, {0, 0, width, height},
                         static_cast<std::uint32_t>(alpha) << 24 | 0x00FFFFFFu);
    }

    if (owned == 0)
        igui::draw_centered_text(ui, vask::string_table::get(L"adlg_msg_no_ach"), scale_point(layout, 517, 329),
                                 title, k_cream);

    if (m_current != -1 && !m_done) {
        const achievement& e = slots[static_cast<std::size_t>(m_current)];
        igui::draw_centered_shadow_text_scaled(ui, vask::string_table::get(L"adlg_msg1"),
                                               scale_point(layout, 517, 72), title, with_alpha(k_gold, m_title_alpha),
                                               k_shadow, 1.8f);

        const std::wstring& text = vask::string_table::get(L"adlg_msg2");
        const std::int32_t text_width =
            title.scaled_text_width_f(text.data(), igui::make_text_scale(ui, title), text.size(), 0.75f);
        const float c = static_cast<float>(scale_point(layout, 517, 0).m_x) - static_cast<float>(text_width) / 2;
        // At a product of 0 the text starts at the right edge, and at 1 it is centred on c. With
        // width 1024 and c = 300, a product of 0.5 puts it at 662. Because m_title_alpha is a
        // factor, the text also slides back out to the right after 5 s.
        const float left = static_cast<float>(width) - (static_cast<float>(width) - c) * m_slide * m_title_alpha;
        vask::pixel_rect rect = vask::screen_layout::scale_xywh(layout, 0, 160, 1024, 100);
        rect.m_x = static_cast<std::int32_t>(left);
        igui::draw_shadow_text_scaled(ui, k_shadow, with_alpha(k_cream, m_before_five ? 1.0f : m_title_alpha), rect,
                                      text.data(), text.size(), title, 0.75f);

        igui::draw_centered_text(ui, e.m_name, scale_point(layout, 512, 320), title, with_alpha(k_gold, m_slide));

        // A slot that the configuration left empty has no trophy to show.
        if (e.m_mesh) {
            // Moves from (514, 480) to the slot's own place while the extra scale shrinks from 1.8
            // to 0. At m_fly = 1 position and size equal those used for the placed trophies below,
            // so the handover shows no jump.
            const auto x = static_cast<std::int32_t>((1.0f - m_fly) * 514) + static_cast<std::int32_t>(m_fly * e.m_x);
            const auto y = static_cast<std::int32_t>((1.0f - m_fly) * 480) + static_cast<std::int32_t>(m_fly * e.m_y);
            igui::draw_mesh(ui, scale_point(layout, x, y), m_ui->camera(), e.m_scale + 1.8f * (1.0f - m_fly),
                            e.m_material, e.m_texture, e.m_mesh, time, true, m_trophy_alpha);
        }
    }

    std::int32_t hovered = -1;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(ui_context::k_achievements); ++i) {
        if ((owned & (1u << i)) == 0)
            continue;
        const achievement& slot = slots[static_cast<std::size_t>(i)];
        if (m_done && slot.m_mesh) {
            // The achievement waiting in m_next is left out, so it does not appear among the
            // trophies before its own sequence. The one just placed stays at full alpha while the
            // others fade in around it; in a switch it fades with them.
            if (i != m_next) {
                const float alpha = i == m_current && !m_switching ? 1.0f : m_undim;
                igui::draw_mesh(ui, scale_point(layout, slot.m_x, slot.m_y), m_ui->camera(), slot.m_scale,
                                slot.m_material, slot.m_texture, slot.m_mesh, time, true, alpha);
            }
            const igui::circle_region region(
                vask::screen_layout::scale_circle(layout, {slot.m_x, slot.m_y - 40, 80}));
            if (region.contains({ui.m_mouse_x, ui.m_mouse_y}))
                hovered = i;
        }
        if (m_done && m_highlight_state != 0 && i == m_highlighted)
            igui::draw_centered_text(ui, slot.m_name, scale_point(layout, 570, 684), title,
                                     with_alpha(k_tooltip, m_highlight_alpha));
    }

    if (hovered != -1) {
        // Testing m_next_highlight as well keeps a fade-out already heading for this trophy from
        // being restarted each frame, which would hold it at its beginning.
        if (hovered != m_highlighted && hovered != m_next_highlight)
            select(hovered);
    } else if (m_highlight_state != 3 && m_highlighted != -1 && seconds(m_highlight_start, m_now) >= 1.0) {
        // With no trophy under the mouse, a name goes once a second has passed since its fade-in
        // began. State 3 is excluded so that a running fade-out is not restarted.
        select(-1);
    }
}
