/*
 * Runs a session_machine with no real level, sound or drawing behind it. The fake parts answer the
 * machine's questions from public fields and record its requests, while the fixture joins them to
 * a configuration, settings and a clock that moves only when a frame is run. A test sets the
 * counts, runs frames, then reads the machine's state, the profile and the records. Balls and
 * bricks do not vanish by themselves: a lost ball or a cleared level is made by setting the count
 * to 0.
 */
#pragma once

// A game screen's parts for the state machine: counts the tests set, and a record
// of what the machine asked for.

#include "engine/core/string_table.h"
#include "game/session/session_machine.h"
#include "game/store/app_config.h"
#include "game/store/session_settings.h"

#include <string>
#include <vector>

namespace session_test {

inline vask::time_stamp at(double seconds) { return static_cast<vask::time_stamp>(seconds * vask::k_one_second); }
inline double seconds(vask::time_stamp t) { return static_cast<double>(t) / static_cast<double>(vask::k_one_second); }

// The texts the machine and the statistics page format, added once per run.
inline void add_texts()
{
    // The initialiser of the static runs on the first call only, so each fixture can call this
    // without adding a text twice.
    static const bool added = [] {
        vask::string_table::add(L"start_level", L"Level %d");
        vask::string_table::add(L"game_over", L"Game over");
        for (int i = 1; i <= 5; ++i)
            vask::string_table::add(vask::wformat(L"stat_item%d", i), vask::wformat(L"item %d", i));
        vask::string_table::add(L"stat_fmt1", L"%d/%d %.0f%%");
        vask::string_table::add(L"stat_fmt2", L"%d/%d %.0f%%");
        vask::string_table::add(L"stat_fmt3", L"%d/%d %.0f%%");
        vask::string_table::add(L"stat_fmt4", L"%.2f:%05.2f");
        vask::string_table::add(L"stat_fmt5", L"%d/%d");
        return true;
    }();
    (void)added;
}

// The queries return the fields as they were last left. Actions go to m_actions, updates and drops
// to lists of their time stamps, and the calls with empty bodies leave no trace.
class fake_parts : public session_parts {
public:
    std::int32_t ball_count() const override { return m_balls; }
    std::int32_t brick_count() const override { return m_bricks; }
    std::int32_t carrier_count() const override { return m_carriers; }
    level_statistics statistics() const override { return m_statistics; }
    bool brick_shot() const override { return m_shot; }

    void build_level(const std::wstring& path, vask::time_stamp t) override
    {
        m_levels.push_back(path);
        note(L"build", t);
    }
    // Raises the count and frees the bat, so the machine's next queries see a ball in play.
    void new_ball(vask::time_stamp t) override
    {
        ++m_balls;
        m_locked = false;
        note(L"new_ball", t);
    }
    // Leaves m_balls alone, since the test has already set it to 0 to cause the loss.
    void lose_ball(vask::time_stamp t) override
    {
        m_locked = true;
        note(L"lose_ball", t);
    }
    // The new carrier stays until a test clears m_carriers, which holds up the states that wait
    // for the carriers to go.
    void drop_next_level(vask::time_stamp t) override
    {
        ++m_carriers;
        m_drops.push_back(t);
    }
    void finish_level(vask::time_stamp t) override
    {
        m_locked = true;
        note(L"finish", t);
    }
    void update_level(vask::time_stamp t) override { m_level_updates.push_back(t); }
    void update_effects(vask::time_stamp t) override { m_effect_updates.push_back(t); }

    bool bat_locked() const override { return m_locked; }
    void set_bat_control(float v) override { m_control = v; }
    // This call and the next bring no time, so they are noted with 0, as in "release@0".
    void bat_idle() override { note(L"idle", 0); }
    void release_held_balls() override { note(L"release", 0); }
    void fire_button(vask::time_stamp t, bool pressed) override { note(pressed ? L"fire" : L"unfire", t); }

    void begin_gui(vask::time_stamp) override {}
    void update_camera() override {}
    void draw_banner(const std::wstring& text, std::int32_t x) override
    {
        m_banner = text;
        m_banner_x = x;
    }
    void set_music_level(float level) override { m_music = level; }
    void draw_hud() override {}
    void run_gui() override {}
    void update_sounds() override {}
    void request_statistics_sound() override { ++m_stats_sounds; }

    void reset_panel(vask::time_stamp) override { m_panel_current = -1; }
    void update_panel(vask::time_stamp) override {}
    void show_achievement(std::int32_t index, vask::time_stamp) override
    {
        m_panel_current = index;
        m_shown.push_back(index);
    }
    bool panel_done() const override { return m_panel_done; }
    std::int32_t panel_current() const override { return m_panel_current; }

    // "name@seconds" of every action, in order.
    void note(const std::wstring& name, vask::time_stamp t)
    {
        // The number is in hundredths of a second, rounded: 0.02 s gives "fire@2".
        m_actions.push_back(name + L"@" + std::to_wstring(static_cast<int>(seconds(t) * 100 + 0.5)));
    }

    std::int32_t m_balls = 0;
    // Not zero, so that play does not end the level before a test clears the bricks.
    std::int32_t m_bricks = 10;
    std::int32_t m_carriers = 0;
    level_statistics m_statistics;
    bool m_shot = false;
    bool m_locked = false;
    // Outside the 0 to 1 of the bat's control, so a value never set can be told from a real one.
    float m_control = -1.0f;
    float m_music = -1.0f;
    std::wstring m_banner;
    std::int32_t m_banner_x = 0;
    int m_stats_sounds = 0;
    std::int32_t m_panel_current = -1;
    // A test sets this to false to hold the achievement dialog back.
    bool m_panel_done = true;
    std::vector<std::int32_t> m_shown;
    std::vector<std::wstring> m_levels;
    std::vector<std::wstring> m_actions;
    std::vector<vask::time_stamp> m_drops;
    std::vector<vask::time_stamp> m_level_updates;
    std::vector<vask::time_stamp> m_effect_updates;
};

// A machine over the fake with one active profile, entered at 100 s and driven in
// frames of its own time.
struct session_fixture {
    // The profile must be in the configuration and made active before the machine enters. m_now is
    // declared last but has its value already, because member initialisers run before this body.
    session_fixture(profile p = default_profile())
    {
        add_texts();
        m_config.m_profiles.push_back(std::move(p));
        m_config.m_active_profile = 0;
        m_machine = std::make_unique<session_machine>(m_parts, m_config, m_settings,
                                                      [](std::int32_t index) { return index; });
        m_machine->start_first_level(L"");
        m_machine->enter(m_now);
    }
    static profile default_profile()
    {
        profile p;
        p.m_name = L"Ann";
        p.m_lives = 3;
        p.m_current_level = 1;
        return p;
    }

    // One frame dt seconds after the last.
    std::int32_t frame(double dt = 0.02)
    {
        m_now += at(dt);
        return m_machine->update(m_now);
    }
    // Frames of dt until the condition holds or the seconds run out.
    template <class F>
    bool run_until(F condition, double limit, double dt = 0.02)
    {
        // The condition is looked at after a frame, so one frame runs even when it holds from the
        // start. A condition that never holds simply lets the time pass.
        for (double t = 0; t < limit; t += dt) {
            frame(dt);
            if (condition())
                return true;
        }
        return false;
    }

    profile& player() { return m_config.active_profile(); }
    session_machine& machine() { return *m_machine; }

    // The machine is declared after the parts, the configuration and the settings it is built
    // over, so it is destroyed before them.
    fake_parts m_parts;
    app_config m_config;
    session_settings m_settings{&m_config, L"config.stream"};
    std::unique_ptr<session_machine> m_machine;
    vask::time_stamp m_now = at(100.0);
};

}  // namespace session_test
