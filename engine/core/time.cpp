/*
 * Keeps time as 64-bit fixed-point stamps, with whole seconds in the upper 32 bits and the
 * fraction in the lower 32. Performance-counter ticks become stamps through muldiv64, which works
 * on a 128-bit product in integers. Timers and fades hold a start stamp and subtract it with
 * wraparound. A fade derives its level from that start, so set_direction moves the start to
 * reverse a running fade without a jump.
 */
#include "engine/core/time.h"

#include "platform/win32/system.h"

#include <cassert>
#include <limits>

namespace vask {

namespace {

struct uint128 {
    std::uint64_t m_high;
    std::uint64_t m_low;
};

// 64 x 64 bits from four 32 x 32 partial products with their carries.
uint128 multiply(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
    const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Cannot overflow: three terms below 2^32 sum to less than 3 * 2^32. The upper half is the
    // carry into the high word.
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (p00 & 0xFFFFFFFFu) | (middle << 32)};
}

// Four chained 32-bit divisions, top word first.
uint128 divide_by_word(uint128 n, std::uint32_t d)
{
    const std::uint32_t words[4] = {static_cast<std::uint32_t>(n.m_high >> 32), static_cast<std::uint32_t>(n.m_high),
                                    static_cast<std::uint32_t>(n.m_low >> 32), static_cast<std::uint32_t>(n.m_low)};
    std::uint32_t q[4] = {};
    std::uint64_t remainder = 0;
    for (int i = 0; i < 4; ++i) {
        // The remainder is below d, so current is below d * 2^32: it fits 64 bits and its quotient
        // fits 32.
        const std::uint64_t current = (remainder << 32) | words[i];
        q[i] = static_cast<std::uint32_t>(current / d);
        remainder = current % d;
    }
    return {(std::uint64_t(q[0]) << 32) | q[1], (std::uint64_t(q[2]) << 32) | q[3]};
}

// Bitwise restoring division; the bit shifted out of the remainder's top is kept
// as a carry, so the remainder never needs more than 64 bits of storage.
uint128 divide_restoring(uint128 n, std::uint64_t d)
{
    uint128 q {0, 0};
    std::uint64_t remainder = 0;
    for (int bit = 127; bit >= 0; --bit) {
        const bool carry = (remainder >> 63) != 0;
        const std::uint64_t word = bit >= 64 ? n.m_high : n.m_low;
        remainder = (remainder << 1) | ((word >> (bit & 63)) & 1u);
        if (carry || remainder >= d) {
            // With carry set the true remainder is 2^64 more than stored; it is below 2 * d, so
            // the wrapped subtraction gives the right result.
            remainder -= d;
            if (bit >= 64)
                q.m_high |= std::uint64_t(1) << (bit - 64);
            else
                q.m_low |= std::uint64_t(1) << bit;
        }
    }
    return q;
}

std::uint64_t magnitude(std::int64_t v)
{
    const std::uint64_t u = static_cast<std::uint64_t>(v);
    return v < 0 ? 0 - u : u;
}

// Stamp sums and differences wrap as two's-complement words.
time_stamp wrapping_add(time_stamp a, time_stamp b)
{
    return static_cast<time_stamp>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

time_stamp wrapping_sub(time_stamp a, time_stamp b)
{
    return static_cast<time_stamp>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

// Truncation toward zero; values past the 64-bit range (absurd fade times) saturate
// and NaN gives 0, where a plain conversion would be undefined.
time_stamp truncate_to_stamp(double value)
{
    // This is 2^63, exact as a double. The largest stamp, 2^63 - 1, is not, hence the >= test.
    constexpr double limit = 9223372036854775808.0;
    if (value != value)
        return 0;
    if (value >= limit)
        return std::numeric_limits<time_stamp>::max();
    if (value <= -limit)
        return std::numeric_limits<time_stamp>::min();
    return static_cast<time_stamp>(value);
}

}  // namespace

// Gives a * 2^32 / b, truncated toward zero because magnitudes are divided and the sign is put
// back last. For a = 3 and b = 2 the result is 0x180000000, the stamp for 1.5 seconds. b must not
// be zero.
std::int64_t muldiv64(std::int64_t a, std::int64_t b)
{
    assert(b != 0);
    constexpr std::uint64_t multiplier = std::uint64_t(1) << 32;
    const bool negative = (a < 0) != (b < 0);
    const std::uint64_t divisor = magnitude(b);
    uint128 q = multiply(magnitude(a), multiplier);
    if ((divisor >> 32) == 0) {
        if (divisor != 1)
            q = divide_by_word(q, static_cast<std::uint32_t>(divisor));
    } else {
        q = divide_restoring(q, divisor);
    }
    if (negative) {
        q.m_low = ~q.m_low + 1;
        q.m_high = ~q.m_high + (q.m_low == 0 ? 1 : 0);
    }
    // Keeps the low 64 bits, so a quotient outside the signed range wraps.
    return static_cast<std::int64_t>(q.m_low);
}

time_stamp read_clock()
{
    const std::int64_t counter = win32::query_performance_counter();
    return muldiv64(counter, win32::query_performance_frequency());
}

double to_seconds(time_stamp stamp)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(stamp);
    return static_cast<double>(static_cast<std::uint32_t>(bits >> 32))
           + static_cast<double>(static_cast<std::uint32_t>(bits)) / 4294967296.0;
}

double seconds_between(time_stamp from, time_stamp to) { return to_seconds(wrapping_sub(to, from)); }

time_stamp ms_to_time_stamp(std::uint32_t milliseconds)
{
    // Widened before the shift, so the largest argument still fits; 1500 ms gives 0x180000000.
    return static_cast<time_stamp>((static_cast<std::uint64_t>(milliseconds) << 32) / 1000u);
}

timer::timer() : m_start(read_clock()) {}

time_stamp timer::elapsed() const { return wrapping_sub(read_clock(), m_start); }

fade_timer::fade_timer(float fade_in_seconds, float fade_out_seconds)
    : m_fade_in(fade_in_seconds), m_fade_out(fade_out_seconds)
{
}

void fade_timer::set_direction(bool fading_out, time_stamp now)
{
    // Tested with the old direction and the last update's time, so it must come before both
    // change. After a completed fade the new one starts now.
    if (faded_in() || faded_out()) {
        m_start = now;
    } else if (!fading_out) {
        const double offset = static_cast<double>(m_level) * static_cast<double>(m_fade_in) * 4294967296.0;
        // Backdates the start so that update finds the current level again: level 0.25 of a
        // 2-second fade-in puts it 0.5 seconds back.
        m_start = wrapping_sub(now, truncate_to_stamp(offset));
    } else {
        // The level falls from 1, so the offset is negative: level 0.25 of a 2-second fade-out
        // gives -1.5 seconds, and 1 - 1.5 / 2 is 0.25.
        const double offset = (static_cast<double>(m_level) - 1.0) * static_cast<double>(m_fade_out) * 4294967296.0;
        m_start = wrapping_add(now, truncate_to_stamp(offset));
    }
    m_fading_out = fading_out;
    update(now);
}

void fade_timer::update(time_stamp now)
{
    m_now = now;
    const double elapsed = seconds_between(m_start, now);
    if (!m_fading_out) {
        const double time = m_fade_in;
        // A zero fade time fails the comparison, which gives the final level at once and avoids
        // dividing by zero.
        m_level = static_cast<float>(elapsed < time ? elapsed * (1.0 / time) : 1.0);
    } else {
        const double time = m_fade_out;
        m_level = static_cast<float>(elapsed < time ? 1.0 - elapsed * (1.0 / time) : 0.0);
    }
}

bool fade_timer::faded_in() const { return !m_fading_out && seconds_between(m_start, m_now) >= m_fade_in; }

bool fade_timer::faded_out() const { return m_fading_out && seconds_between(m_start, m_now) >= m_fade_out; }

}  // namespace vask
