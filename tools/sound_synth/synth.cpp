/*
 * Generates float samples one at a time and shapes whole buffers of them. Oscillators, noise and
 * filters are stepped once per output sample and carry state between calls, while the envelopes
 * depend only on the time passed in. Finished buffers can then be layered, scaled to a peak and
 * faded at the ends.
 */
#include "tools/sound_synth/synth.h"

#include <algorithm>
#include <cmath>

namespace synth {

float oscillator::step(float frequency)
{
    // The old phase gives this sample and the frequency only moves the next one, so a pitch sweep
    // causes no jump in phase.
    const float p = m_phase;
    m_phase += frequency / float(k_rate);
    m_phase -= std::floor(m_phase);
    switch (m_shape) {
    case wave::k_sine:
        return std::sin(2.0f * k_pi * p);
    case wave::k_triangle:
        return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
    case wave::k_saw:
        return 2.0f * p - 1.0f;
    case wave::k_square:
        return p < 0.5f ? 1.0f : -1.0f;
    }
    return 0.0f;
}

float noise::next()
{
    // Xorshift would stay at zero for good from a zero state, hence the constructor's replacement
    // of seed 0.
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return float(m_state >> 8) / float(1u << 23) - 1.0f;
}

float lowpass::step(float in, float cutoff)
{
    const float a = 1.0f - std::exp(-2.0f * k_pi * std::min(cutoff, float(k_rate) / 2.0f) / float(k_rate));
    m_state += a * (in - m_state);
    return m_state;
}

float attack_decay(float t, float attack, float decay)
{
    if (t < 0.0f)
        return 0.0f;
    if (t < attack)
        return t / attack;
    return std::exp(-(t - attack) / decay);
}

float gate(float t, float length, float attack, float release)
{
    if (t < 0.0f || t > length)
        return 0.0f;
    return std::min({1.0f, t / attack, (length - t) / release});
}

float note_frequency(float midi)
{
    return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f);
}

void mix(buffer& target, const buffer& source, std::size_t offset, float gain)
{
    if (target.size() < offset + source.size())
        target.resize(offset + source.size(), 0.0f);
    for (std::size_t i = 0; i < source.size(); ++i)
        target[offset + i] += source[i] * gain;
}

float peak_of(const buffer& b)
{
    float peak = 0.0f;
    for (float s : b)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

void normalise(buffer& b, float peak)
{
    const float current = peak_of(b);
    // A silent or empty buffer stays as it is, which avoids dividing by zero.
    if (current <= 0.0f)
        return;
    for (float& s : b)
        s *= peak / current;
}

void soften_edges(buffer& b, float seconds)
{
    // At most half the buffer, so the two fades never overlap in a short sound.
    const std::size_t n = std::min(frames(seconds), b.size() / 2);
    for (std::size_t i = 0; i < n; ++i) {
        const float g = float(i) / float(n);
        b[i] *= g;
        b[b.size() - 1 - i] *= g;
    }
}

}  // namespace synth
