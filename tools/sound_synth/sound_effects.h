#pragma once

// Every static sound of the game, synthesised: ball and bat, bricks, bonuses, weapons,
// the interface and the end of a level. Each is mono at synth::k_rate.

#include "tools/sound_synth/synth.h"

#include <string>
#include <vector>

struct sound_effect {
    std::string m_name;  // the file is the sound folder + m_name + ".wav"
    synth::buffer (*m_make)();
};

// In a fixed order; every sound has its peak below full scale.
const std::vector<sound_effect>& sound_effects();
