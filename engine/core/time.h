#pragma once

// Game and interface time: 64-bit fixed-point seconds read from the performance
// counter, and the fade timer that drives a 0..1 level over given times.

#include <cstdint>

namespace vask {

// 32 integer and 32 fraction bits: one second is 2^32.
using time_stamp = std::int64_t;

constexpr time_stamp k_one_second = time_stamp(1) << 32;

// a x 2^32 / b, truncated toward zero, through a 128-bit intermediate that never
// overflows; the low 64 bits of the quotient are returned. b must not be 0.
std::int64_t muldiv64(std::int64_t a, std::int64_t b);

// The performance counter as a stamp. The platform's counter frequency is never 0
// (the counter is the steady clock, a test clock must have a positive frequency).
time_stamp read_clock();

// The high word as an unsigned count of seconds plus the low word as a fraction, so
// a negative stamp reads as about 4.29e9 seconds, never as a negative number.
double to_seconds(time_stamp stamp);
double seconds_between(time_stamp from, time_stamp to);

// milliseconds x 2^32 / 1000, truncated. The product is formed unsigned: every
// 32-bit input has its exact quotient, which always fits.
time_stamp ms_to_time_stamp(std::uint32_t milliseconds);

// Measures from its construction.
class timer {
public:
    timer();
    time_stamp elapsed() const;

private:
    time_stamp m_start;
};

// A level that rises from 0 to 1 over the fade-in time and falls back over the
// fade-out time; a change of direction during a fade continues from the current
// level. The level and the finished tests reflect the stamp of the last update.
class fade_timer {
public:
    fade_timer(float fade_in_seconds, float fade_out_seconds);

    void set_direction(bool fading_out, time_stamp now);
    void update(time_stamp now);

    bool faded_in() const;
    bool faded_out() const;

    float level() const { return m_level; }
    bool fading_out() const { return m_fading_out; }

private:
    bool m_fading_out = false;
    float m_fade_in;
    float m_fade_out;
    float m_level = 0.0f;
    time_stamp m_now = 0;
    time_stamp m_start = 0;
};

}  // namespace vask
