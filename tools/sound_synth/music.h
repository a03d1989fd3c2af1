#pragma once

// The game's three pieces of music, written as chord changes and melodies in a small
// note notation and played by a few synthesised instruments. Every piece is a loop of
// whole bars: notes and echoes that ring past its end sound again at its start, so
// the end joins the start without a seam.

#include "tools/sound_synth/synth.h"

#include <string>
#include <vector>

struct tune {
    std::string m_name;  // the file is the music folder + m_name + ".ogg"
    int m_bpm;
    int m_bars;          // of four beats
};

// "menu", "game_theme", "win_theme".
const std::vector<tune>& tunes();

// The length of the loop in frames at synth::k_rate.
std::size_t loop_frames(const tune& t);

// The loop as interleaved stereo samples (left, right), loop_frames (t) frames.
std::vector<float> render_tune(const tune& t);

// One note of the notation: "c#5:1.5" (name, sharp or flat, octave, length in beats)
// or "r:2" for a rest. Throws std::invalid_argument for anything else.
struct written_note {
    int m_midi;  // -1 for a rest
    float m_beats;
};
written_note parse_note(const std::string& token);

// A chord symbol ("A", "F#m", "Bbm"): the pitch class of its root (0 = C) and whether
// it is minor. Throws std::invalid_argument for anything else.
struct written_chord {
    int m_root;
    bool m_minor;
};
written_chord parse_chord(const std::string& symbol);
