#pragma once

// The fourteen trophies at their slots and the unlocking of one achievement: a
// title and a text slide in, the trophy shows up large in the middle, flies to its
// slot and lands while three sounds play; hovering over an owned trophy shows its
// name. Times are relative to the panel's base, set by reset.

#include "engine/audio/sound_slot_map.h"
#include "engine/core/time.h"

#include <cstdint>

class ui_context;

class achievement_panel {
public:
    using sound_entry = vask::sound_slot_map::entry;

    // The slot the panel's sounds are requested in.
    static constexpr std::int32_t k_sound_slot = 10;

    achievement_panel(ui_context& ui, sound_entry* unlock, sound_entry* fly, sound_entry* placed,
                      vask::sound_slot_map& sounds);

    void reset(vask::time_stamp now);
    // Starts the unlock of the index, or, while one runs, fades it out for this one.
    void show(std::int32_t index, vask::time_stamp now);
    void update(vask::time_stamp now);
    // Draws through the UI context's GUI and runs the hover logic; owned is the
    // profile's achievement mask.
    void draw(std::uint32_t owned);
    // Highlights the index (-1: none), after the current highlight has faded out.
    void select(std::int32_t index);

    std::int32_t current() const { return m_current; }
    std::int32_t next() const { return m_next; }
    std::int32_t highlighted() const { return m_highlighted; }
    std::int32_t highlight_state() const { return m_highlight_state; }
    bool done() const { return m_done; }
    bool before_five() const { return m_before_five; }
    bool switching() const { return m_switching; }
    float highlight_alpha() const { return m_highlight_alpha; }
    float title_alpha() const { return m_title_alpha; }
    float slide() const { return m_slide; }
    float trophy_alpha() const { return m_trophy_alpha; }
    float fly() const { return m_fly; }
    float undim() const { return m_undim; }

private:
    void request_once(bool& played, sound_entry* sound);

    vask::time_stamp m_base = 0;
    vask::time_stamp m_now = 0;
    vask::time_stamp m_show_start = 0;
    vask::time_stamp m_highlight_start = 0;
    vask::time_stamp m_switch_start = 0;
    ui_context* m_ui;
    vask::sound_slot_map* m_sounds;
    sound_entry* m_snd_unlock;
    sound_entry* m_snd_fly;
    sound_entry* m_snd_placed;
    std::int32_t m_current = -1;
    std::int32_t m_next = -1;
    std::int32_t m_highlighted = -1;
    std::int32_t m_next_highlight = -1;
    std::int32_t m_highlight_state = 0;
    bool m_done = true;
    bool m_before_five = true;
    bool m_switching = false;
    bool m_played_unlock = false;
    bool m_played_fly = false;
    bool m_played_placed = false;
    float m_highlight_alpha = 1.0f;
    float m_title_alpha = 0.0f;
    float m_slide = 0.0f;
    float m_trophy_alpha = 0.0f;
    float m_fly = 0.0f;
    float m_undim = 0.0f;
};
