#pragma once

// The building blocks of our sounds: oscillators that keep their phase through pitch
// sweeps, a repeatable noise source, one-pole filters, envelopes, and mixing of float
// sample buffers (nominal range -1..1) at one fixed rate.

#include <cstdint>
#include <vector>

namespace synth {

inline constexpr int k_rate = 44100;
inline constexpr float k_pi = 3.14159265358979f;

using buffer = std::vector<float>;

inline std::size_t frames(float seconds)
{
    return static_cast<std::size_t>(seconds * float(k_rate) + 0.5f);
}

enum class wave { k_sine, k_triangle, k_saw, k_square };

// Advances by one sample at the frequency given each step.
class oscillator {
public:
    explicit oscillator(wave shape, float phase = 0.0f) : m_shape(shape), m_phase(phase) {}
    float step(float frequency);

private:
    wave m_shape;
    float m_phase;  // 0..1
};

// White noise in -1..1, the same sequence for the same seed.
class noise {
public:
    explicit noise(std::uint32_t seed = 1) : m_state(seed ? seed : 1) {}
    float next();

private:
    std::uint32_t m_state;
};

// One-pole low-pass; the high-pass is the input minus the low-pass.
class lowpass {
public:
    float step(float in, float cutoff);

private:
    float m_state = 0.0f;
};

class highpass {
public:
    float step(float in, float cutoff) { return in - m_low.step(in, cutoff); }

private:
    lowpass m_low;
};

// Linear attack, then exponential decay with the given time constant (seconds).
float attack_decay(float t, float attack, float decay);

// 0 outside [0, length]; a linear attack and release inside.
float gate(float t, float length, float attack, float release);

// Frequency of a MIDI note number (69 = A4 = 440 Hz).
float note_frequency(float midi);

// Adds source into target from the frame offset on, scaled by gain; grows target.
void mix(buffer& target, const buffer& source, std::size_t offset, float gain);

// Scales so that the largest magnitude becomes peak.
void normalise(buffer& b, float peak);

// Short fades at both ends, so a sound starts and stops without a click.
void soften_edges(buffer& b, float seconds);

float peak_of(const buffer& b);

}  // namespace synth
