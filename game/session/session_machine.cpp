/*
 * Runs a game session as a state machine that update steps once per frame, while input handlers
 * and dialog answers change its state and pause flags. A level goes from k_start_level through
 * k_play and the level-end states to the statistics; k_next_level then fades out and starts the
 * following level. m_play holds the running lives and score, and the profile gets them only once
 * the level is done. State waits and the banner use game time, which stands during a pause; fades
 * and statistics use real time, m_elapsed. enter must precede update, since it sets the stamp both
 * clocks count from.
 */
#include "game/session/session_machine.h"

#include "engine/core/log_channels.h"
#include "engine/core/string_table.h"
#include "game/store/app_config.h"
#include "game/store/session_settings.h"

#include <algorithm>

namespace {

bool owned(const profile& p, std::int32_t n) { return (p.m_achievements >> n) & 1u; }

// Signed seconds from from to to; the waits never see a negative gap as a long one.
double seconds_since(vask::time_stamp from, vask::time_stamp to)
{
    return static_cast<double>(to - from) / static_cast<double>(vask::k_one_second);
}

vask::time_stamp stamp_of(double seconds) { return static_cast<vask::time_stamp>(seconds * vask::k_one_second); }

}  // namespace

// Slides in from 1324 to 512 in half a second, holds for two, then leaves at the same speed,
// reaching -300 at t = 3. For example, t = 0.25 gives 918 and t = 2.75 gives 106.
std::int32_t banner_x(double t)
{
    double x;
    if (t < 0.5)
        x = 1324.0 * (1.0 - 2.0 * t) + 512.0 * 2.0 * t;
    else if (t < 2.5)
        x = 512.0;
    else {
        const double u = 2.0 * (t - 2.5);
        x = 512.0 * (1.0 - u) - 300.0 * u;
    }
    return static_cast<std::int32_t>(x);
}

session_machine::session_machine(session_parts& parts, app_config& config, session_settings& settings,
                                 std::function<std::int32_t(std::int32_t)> level_number)
    : m_parts(&parts), m_config(&config), m_settings(&settings), m_level_number(std::move(level_number))
{
    const profile& p = player();
    // Working copies: the profile keeps the values from the start of the level until
    // step_next_level stores new ones.
    m_play.m_lives = p.m_lives;
    m_play.m_score = p.m_score;
}

profile& session_machine::player() const { return m_config->active_profile(); }

std::int32_t session_machine::difficulty() const
{
    // The result is used as a shift count and as an index into m_max_level, so a stored value out
    // of range must not get through.
    return std::clamp(player().m_difficulty, 0, profile::k_max_difficulty);
}

void session_machine::start_first_level(const std::wstring& level_name)
{
    if (!level_name.empty())
        start_level(level_name);
    else
        start_level(level_file_name(m_level_number(player().m_current_level)));
}

void session_machine::start_level(const std::wstring& path)
{
    m_stats_shown = {};
    m_parts->build_level(path, m_game_time);
    m_parts->new_ball(m_game_time);
    // Ends the hold that the level-end pages put on the clock; a pause by the user stays in force.
    pause_by_game(false);
    m_banner_active = false;
    m_drop_armed = false;
    m_parts->reset_panel(m_elapsed);
    m_level_start = m_game_time;
    set_state(k_start_level);
}

void session_machine::enter(vask::time_stamp now)
{
    m_clock.reset();
    m_enter_stamp = now;
    m_elapsed = 0;
    m_stats_clock = 0;
    m_game_time = 0;
    m_level_start = m_game_time;
    m_parts->reset_panel(m_elapsed);
    // set_state stamps the state with m_game_time and m_elapsed, so both have to be zeroed first.
    set_state(k_start_level);
    player().m_game_interrupted = false;
    m_parts->bat_idle();
    m_parts->update_camera();
}

std::int32_t session_machine::update(vask::time_stamp now)
{
    const vask::time_stamp delta = now - m_enter_stamp - m_elapsed;
    const vask::time_stamp cap = stamp_of(k_max_frame_seconds);
    // Time beyond the cap is taken out of the game clock, so a long frame cannot make the game
    // jump: a gap of cap plus 3 seconds advances it by the cap alone. A paused clock already
    // leaves the gap out.
    if (!m_clock.paused() && delta >= cap)
        m_clock.skip(delta - cap);
    m_elapsed = now - m_enter_stamp;
    m_game_time = m_clock.game_time(m_elapsed);

    m_parts->begin_gui(now);
    m_parts->update_camera();
    m_leave = false;
    m_level_started = false;
    step_state();
    // Asked again after step_state, which may have paused or resumed the clock in this frame.
    if (!m_clock.paused())
        m_parts->update_level(m_game_time);
    profile& p = player();
    if (m_parts->brick_shot())
        p.m_last_brick_level = p.m_current_level;
    // Latched, because the lives can change again before award_level_end reads the flag.
    if (!owned(p, achievement_id::k_ten_lives) && m_play.m_lives == 10)
        m_ten_lives = true;
    if (m_banner_active) {
        const double t = seconds_since(m_banner_start, m_game_time);
        const std::int32_t x = banner_x(t);
        if (t > k_banner_seconds)
            m_banner_active = false;
        m_parts->draw_banner(m_banner_text, x);
    }
    m_parts->set_music_level(m_fade.level());
    if (!m_clock.paused())
        m_parts->update_effects(m_game_time);
    m_parts->draw_hud();
    m_parts->run_gui();
    // After a level start the fade is left alone for this frame; k_start_level turns it in the
    // next one.
    if (!m_level_started)
        m_fade.update(m_elapsed);
    m_parts->update_sounds();
    return m_leave ? 1 : 0;
}

void session_machine::set_state(std::int32_t state)
{
    m_state = state;
    // The game stamp times waits that must stand during a pause; the real stamp times the
    // statistics, which run while the game holds the clock.
    m_state_stamp = m_game_time;
    m_state_real_stamp = m_elapsed;
}

void session_machine::set_banner(const std::wstring& text)
{
    m_banner_text = text;
    m_banner_active = true;
    m_banner_start = m_game_time;
}

void session_machine::pause_by_user(bool paused)
{
    // While the game also holds the clock, a resume by the user only clears the user's flag;
    // pause_by_game mirrors this.
    if (paused || !m_paused_by_game)
        m_clock.set_paused(m_elapsed, paused);
    m_paused_by_user = paused;
}

void session_machine::pause_by_game(bool paused)
{
    if (paused)
        m_clock.set_paused(m_elapsed, true);
    else if (!m_paused_by_user)
        m_clock.set_paused(m_elapsed, false);
    m_paused_by_game = paused;
}

void session_machine::step_state()
{
    const double since_entry = seconds_since(m_state_stamp, m_game_time);
    profile& p = player();
    switch (m_state) {
    case k_start_level:
        m_fade.set_direction(false, m_elapsed);
        set_banner(vask::string_table::format(L"start_level", p.m_current_level));
        set_state(k_play);
        break;
    case k_play: step_play(); break;
    case k_next_level: step_next_level(); break;
    case k_level_end:
        if (m_parts->carrier_count() == 0) {
            m_parts->finish_level(m_game_time);
            set_state(k_level_end_wait);
        }
        break;
    case k_level_end_wait:
        if (m_parts->carrier_count() == 0 && since_entry >= k_level_end_seconds) {
            // The awards come first because an empty list skips the achievements page. The pause
            // also stops update_level in this same frame.
            award_level_end();
            pause_by_game(true);
            set_state(m_new_achievements.empty() ? k_statistics : k_achievements);
        }
        break;
    case k_new_ball:
        if (since_entry >= k_new_ball_seconds) {
            set_state(k_play);
            m_parts->new_ball(m_game_time);
            vask::log_record(vask::log_game()) << "New BALL. Left: " << m_play.m_lives << "\n";
        }
        break;
    case k_achievements: m_parts->update_panel(m_elapsed); break;
    case k_game_over:
        p.m_game_interrupted = false;
        if (m_fade.faded_in() && m_parts->carrier_count() == 0 && since_entry >= k_game_over_seconds) {
            check_hiscore(*m_config, p, m_play.m_score, *m_settings);
            m_fade.set_direction(true, m_elapsed);
        }
        if (m_fade.faded_out())
            m_leave = true;
        break;
    case k_quit:
        p.m_game_interrupted = true;
        if (m_fade.faded_in())
            m_fade.set_direction(true, m_elapsed);
        if (m_fade.faded_out())
            m_leave = true;
        break;
    // k_statistics needs no step: it lasts until statistics_ok moves it on.
    default: break;
    }
}

void session_machine::step_play()
{
    profile& p = player();
    if (m_parts->ball_count() == 0) {
        m_parts->lose_ball(m_game_time);
        p.m_last_ball_lost_level = p.m_current_level;
        m_play.m_lives -= 1;
        // The lives count balls in reserve: a loss at 1 leaves 0 and play goes on, while a loss at
        // 0 gives -1 and ends the game.
        if (m_play.m_lives < 0) {
            set_state(k_game_over);
            set_banner(vask::string_table::get(L"game_over"));
            vask::log_record(vask::log_game()) << "GAME OVER\n";
            // Without this return, a field with no bricks would replace k_game_over with
            // k_level_end below.
            return;
        }
        set_state(k_new_ball);
    }
    // Also reached after a lost ball: if the bricks are gone too, k_level_end replaces k_new_ball,
    // though the life stays spent.
    if (m_parts->brick_count() == 0) {
        set_state(k_level_end);
        m_level_end = m_game_time;
    }
    const std::int32_t bricks = m_parts->brick_count();
    // Arms once per level, when few bricks remain and a ball is in play; start_level disarms it.
    if (!m_drop_armed && bricks >= 1 && bricks <= k_drop_bricks && m_parts->ball_count() >= 1) {
        m_drop_stamp = m_game_time;
        m_drop_armed = true;
    }
    if (m_drop_armed && seconds_since(m_drop_stamp, m_game_time) >= k_drop_seconds) {
        // Restarting the wait makes the drop repeat every k_drop_seconds while play lasts.
        m_drop_stamp = m_game_time;
        m_parts->drop_next_level(m_game_time);
    }
}

bool session_machine::campaign_complete()
{
    profile& p = player();
    check_hiscore(*m_config, p, m_play.m_score, *m_settings);
    p.m_lives = m_play.m_lives;
    p.m_game_interrupted = true;
    const bool first = (p.m_game_complete & 1u) == 0;
    if (first) {
        vask::log_record(vask::log_game()) << "SHOW CREDITS!\n";
        m_settings->m_show_completion = true;
    } else {
        vask::log_record(vask::log_game()) << "Game finished (again)\n";
    }
    // The bit must be set before the next line raises the difficulty, since difficulty() reads
    // that field. Finishing at difficulty 2 sets bit 2.
    p.m_game_complete |= 1u << difficulty();
    p.m_difficulty = std::min(difficulty() + 1, profile::k_max_difficulty);
    if (first)
        return true;
    // step_next_level adds 1 afterwards, so a repeated campaign restarts at level 1. A first
    // completion leaves the screen instead.
    p.m_current_level = 0;
    return false;
}

void session_machine::step_next_level()
{
    // Takes several frames: the first starts the fade-out, later ones wait, and the level loads
    // once the picture is fully faded. The fade advances although the clock is paused, as it uses
    // real time.
    if (m_fade.faded_in()) {
        m_fade.set_direction(true, m_elapsed);
        return;
    }
    if (!m_fade.faded_out())
        return;
    profile& p = player();
    if (p.m_current_level >= k_campaign_levels && campaign_complete()) {
        m_leave = true;
        return;
    }
    p.m_lives = m_play.m_lives;
    p.m_score = m_play.m_score;
    p.m_current_level += 1;
    // After a repeated completion, difficulty() already gives the raised value, so that
    // difficulty's entry is updated.
    auto& max_level = p.m_max_level[static_cast<std::size_t>(difficulty())];
    if (max_level < p.m_current_level)
        max_level = p.m_current_level;
    vask::log_record(vask::log_game()) << "LOADING LEVEL: " << p.m_current_level << "; Max: " << max_level << "\n";
    start_level(level_file_name(m_level_number(p.m_current_level)));
    m_parts->update_level(m_game_time);
    m_parts->update_effects(m_game_time);
    m_level_started = true;
}

void session_machine::award_level_end()
{
    const profile& p = player();
    award_input in;
    in.m_owned = p.m_achievements;
    in.m_level = p.m_current_level;
    in.m_score = m_play.m_score;
    in.m_last_ball_lost_level = p.m_last_ball_lost_level;
    in.m_ten_lives = m_ten_lives;
    in.m_statistics = m_parts->statistics();
    for (std::int32_t n : end_of_level_awards(in))
        award_achievement(n);
}

void session_machine::award_achievement(std::int32_t n)
{
    if (!owned(player(), n))
        m_new_achievements.push_back(n);
}

bool session_machine::take_next_achievement()
{
    profile& p = player();
    while (!m_new_achievements.empty()) {
        // Taken from the back, so the achievement queued last is shown first.
        const std::int32_t n = m_new_achievements.back();
        m_new_achievements.pop_back();
        // An achievement can be queued twice; the profile bit set when it is first shown drops the
        // second.
        if (owned(p, n))
            continue;
        p.m_achievements |= 1u << n;
        m_parts->show_achievement(n, m_elapsed);
        m_parts->update_panel(m_elapsed);
        return true;
    }
    return false;
}

void session_machine::show_next_achievement(bool force)
{
    if (m_parts->panel_done() || force)
        take_next_achievement();
}

void session_machine::achievement_dialog_tick()
{
    // Starts the queue when the panel is idle and shows nothing; later ones follow through
    // achievement_ok.
    if (m_parts->panel_current() == -1 && m_parts->panel_done() && !m_new_achievements.empty())
        take_next_achievement();
}

bool session_machine::achievement_ok()
{
    if (m_new_achievements.empty())
        return false;
    // Forced, so that OK moves on even while the panel is still animating.
    show_next_achievement(true);
    return true;
}

void session_machine::on_event(std::int32_t code)
{
    // Counts as a pause by the user, so it lasts until a key ends it.
    if (code == 0)
        pause_by_user(true);
}

void session_machine::on_mouse_move(std::int32_t dx, std::int32_t)
{
    if (m_clock.paused())
        return;
    const bool locked = m_parts->bat_locked();
    // Movement during a lock is dropped rather than stored, so the bat does not jump when the lock
    // ends.
    if (!locked)
        m_bat_x += dx;
    m_bat_x = std::clamp(m_bat_x, 0, k_bat_range);
    // The factor is 1/600: a position of 300 gives 0.5, and 600 or more gives 1.
    if (!locked)
        m_parts->set_bat_control(std::clamp(static_cast<float>(m_bat_x) * 0.0016666667f, 0.0f, 1.0f));
}

void session_machine::on_mouse_button(std::int32_t button, bool pressed)
{
    if (m_clock.paused() || button != 1)
        return;
    if (pressed && m_state != k_level_end_wait && m_state != k_statistics)
        m_parts->release_held_balls();
    // Releases are passed on as well as presses, unlike for held balls, which need a press.
    if (m_state != k_new_ball)
        m_parts->fire_button(m_game_time, pressed);
}

void session_machine::on_key(std::uint32_t virtual_key, bool down)
{
    if (!down)
        return;
    if (virtual_key == k_vk_escape) {
        // Escape undoes one thing at a time: first the user's pause, then the open dialog; only
        // with neither does it open the dialog.
        if (m_paused_by_user) {
            pause_by_user(false);
        } else if (m_menu_dialog_open) {
            m_menu_dialog_open = false;
            m_paused_by_user = false;
            m_clock.set_paused(m_elapsed, false);
        } else if (m_state == k_start_level || m_state == k_play || m_state == k_level_end_wait ||
                   m_state == k_new_ball || m_state == k_quit) {
            m_menu_dialog_open = true;
            m_clock.set_paused(m_elapsed, true);
        }
    } else if (virtual_key == k_vk_pause || virtual_key == k_vk_space) {
        pause_by_user(!m_paused_by_user);
    }
}

void session_machine::answer_menu_dialog(bool yes)
{
    m_menu_dialog_open = false;
    pause_by_game(false);
    // A fade-out already under way leads to another level or out of the screen, and must not be
    // diverted.
    if (yes && !m_fade.fading_out())
        set_state(k_quit);
}

void session_machine::statistics_ok()
{
    if (!m_fade.fading_out())
        set_state(k_next_level);
}

double session_machine::statistics_tick()
{
    // The statistics clock moves in steps of at least 0.1 seconds, not with each frame.
    if (seconds_since(m_stats_clock, m_elapsed) >= 0.1)
        m_stats_clock = m_elapsed;
    // The clock may still hold a time from before the page opened, which would give a negative
    // value.
    const double t = std::max(0.0, seconds_since(m_state_real_stamp, m_stats_clock));
    for (std::size_t i = 0; i < k_statistics_items; ++i) {
        // Item i is due i seconds after the page opens and sounds once per level: at t = 2.3,
        // items 0, 1 and 2 have sounded.
        if (!m_stats_shown[i] && t >= static_cast<double>(i)) {
            m_parts->request_statistics_sound();
            m_stats_shown[i] = true;
        }
    }
    return t;
}

statistics_input session_machine::statistics() const
{
    statistics_input in;
    in.m_seconds = std::max(0.0, seconds_since(m_state_real_stamp, m_stats_clock));
    in.m_statistics = m_parts->statistics();
    // Both stamps are game time, so pauses do not count as play.
    in.m_play_seconds = seconds_since(m_level_start, m_level_end);
    in.m_score = m_play.m_score;
    // The profile still holds the score from the level's start: 5200 now against 4000 stored gives
    // 1200.
    in.m_level_score = m_play.m_score - player().m_score;
    return in;
}
