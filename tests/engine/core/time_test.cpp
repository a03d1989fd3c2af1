/*
 * Checks time arithmetic from raw counter ticks up to fades. A stamp is a 64-bit count of 1/2^32
 * seconds, so its high word holds whole seconds and its low word the fraction. muldiv64 turns
 * ticks and a frequency into that unit, read_clock and timer report in it, and fade_timer works on
 * stamps handed in by its caller. Tests that need a clock install their own counter source in
 * place of the process-wide one and reset it afterwards.
 */
#include "engine/core/time.h"

#include "platform/win32/system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace {

using vask::k_one_second;
using vask::time_stamp;

// a x 2^32 / b in 128-bit arithmetic, truncated toward zero, low 64 bits.
std::int64_t reference_muldiv(std::int64_t a, std::int64_t b)
{
    // The magnitude is taken in unsigned arithmetic, because the smallest int64 has no positive
    // counterpart: its magnitude is 2^63.
    const unsigned __int128 ua = a < 0 ? 0 - static_cast<unsigned __int128>(a) : static_cast<unsigned __int128>(a);
    const unsigned __int128 ub = b < 0 ? 0 - static_cast<unsigned __int128>(b) : static_cast<unsigned __int128>(b);
    // The shifted value is at most 2^95, so 128 bits hold it. For -1 and 3 this is 4294967296 / 3
    // = 1431655765, negated below.
    unsigned __int128 q = (ua << 32) / ub;
    if ((a < 0) != (b < 0))
        q = 0 - q;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(q));
}

// A quarter second is 0.25 x 2^32 = 1073741824.
time_stamp seconds(double s) { return static_cast<time_stamp>(s * 4294967296.0); }

// A clock that moves only when the test says so.
class stepped_clock : public ::testing::Test {
protected:
    void install(std::int64_t frequency)
    {
        // The source reads m_counter through this, so it must be reset before the fixture is
        // destroyed; TearDown does that.
        win32::set_performance_counter_source([this] { return m_counter; }, frequency);
    }
    void TearDown() override { win32::reset_performance_counter_source(); }

    std::int64_t m_counter = 0;
};

}  // namespace

TEST(time_stamp, ms_to_time_stamp_table)
{
    struct row {
        std::uint32_t ms;
        time_stamp expected;
    };
    // The quotient is cut, not rounded: 1 ms is 4294967.296 units and gives 4294967.
    const row rows[] = {
        {0, 0},
        {1, 4294967},
        {1000, k_one_second},
        {1500, k_one_second + k_one_second / 2},
        // Past 2^31 ms the product no longer fits a signed word; the quotient still does.
        {0x80000000u, 9223372036854775},
        {0xFFFFFFFFu, static_cast<time_stamp>((static_cast<unsigned __int128>(0xFFFFFFFFu) << 32) / 1000)},
    };
    for (const row& r : rows)
        EXPECT_EQ(vask::ms_to_time_stamp(r.ms), r.expected) << r.ms;
}

TEST(time_stamp, to_seconds_reads_words_unsigned)
{
    // Bit 31 is the top bit of the fraction word, worth half a second.
    EXPECT_EQ(vask::to_seconds(k_one_second | (time_stamp(1) << 31)), 1.5);
    EXPECT_EQ(vask::to_seconds(0xFFFFFFFF), 1.0 - 1.0 / 4294967296.0);
    EXPECT_EQ(vask::to_seconds(0), 0.0);
    // A difference taken the wrong way round is huge, not negative.
    EXPECT_EQ(vask::to_seconds(-k_one_second), 4294967295.0);
    EXPECT_EQ(vask::seconds_between(3 * k_one_second, 5 * k_one_second), 2.0);
    // 3 s - 5 s is -2 s, whose high word read unsigned is 4294967294.
    EXPECT_GT(vask::seconds_between(5 * k_one_second, 3 * k_one_second), 4.29e9);
}

TEST(muldiv64, table)
{
    constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t small = std::numeric_limits<std::int64_t>::min();
    struct row {
        std::int64_t a, b, expected;
    };
    // The first row is 3,000,000 ticks at 1 MHz, which is 3 seconds. In the last row 7 x 2^32 /
    // (2^33 + 1) is just under 3.5, so the result is -3.
    const row rows[] = {
        {3'000'000, 1'000'000, 3 * k_one_second},
        {-1'000'000, 1'000'000, -k_one_second},
        {1'000'000, -1'000'000, -k_one_second},
        {-1'000'000, -1'000'000, k_one_second},
        {0, 7, 0},
        {5, 1, 5 * k_one_second},
        {-5, 1, -5 * k_one_second},
        // Truncation toward zero on both sides.
        {1, 3, 1431655765},
        {-1, 3, -1431655765},
        // Months of run time: a counter near 2^50 at 3.5 GHz.
        {std::int64_t(1) << 50, 3'500'000'000, reference_muldiv(std::int64_t(1) << 50, 3'500'000'000)},
        // Divisors of 2^32 and more take the bitwise division.
        {std::int64_t(1) << 50, 10'000'000'000, reference_muldiv(std::int64_t(1) << 50, 10'000'000'000)},
        {big, big, k_one_second},
        {small, small, k_one_second},
        {small, big, reference_muldiv(small, big)},
        {-7, (std::int64_t(1) << 33) + 1, reference_muldiv(-7, (std::int64_t(1) << 33) + 1)},
    };
    for (const row& r : rows)
        EXPECT_EQ(vask::muldiv64(r.a, r.b), r.expected) << r.a << " / " << r.b;
    // A literal result, so that this case does not rest on reference_muldiv alone.
    EXPECT_EQ(vask::muldiv64(std::int64_t(1) << 50, 3'500'000'000), 1'381'629'508'131'004);
}

TEST(muldiv64, agrees_with_wide_arithmetic_on_both_division_paths)
{
    // The fixed seed gives the same 20000 pairs on each run, so a failure can be repeated.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return state;
    };
    for (int i = 0; i < 20000; ++i) {
        // Shifting by 0 to 63 bits spreads the values over all magnitudes and keeps the sign, so
        // small and large divisors both turn up.
        const std::int64_t a = static_cast<std::int64_t>(next()) >> (next() % 64);
        std::int64_t b = static_cast<std::int64_t>(next()) >> (next() % 64);
        if (b == 0)
            b = 1;
        ASSERT_EQ(vask::muldiv64(a, b), reference_muldiv(a, b)) << a << " / " << b;
    }
}

TEST_F(stepped_clock, timer_measures_from_its_construction)
{
    install(1'000'000);
    // A start away from zero shows that elapsed() subtracts the reading taken at construction.
    m_counter = 123'456'789;
    const vask::timer t;
    EXPECT_EQ(t.elapsed(), 0);
    m_counter += 500'000;
    EXPECT_EQ(t.elapsed(), k_one_second / 2);
    m_counter += 2'000'000;
    EXPECT_EQ(t.elapsed(), k_one_second * 5 / 2);
}

// 2^50 ticks times 2^32 is 2^82, far beyond 64 bits, so the product cannot be formed in one word.
TEST_F(stepped_clock, long_running_counter_does_not_overflow)
{
    install(3'500'000'000);
    m_counter = std::int64_t(1) << 50;
    EXPECT_EQ(vask::read_clock(), reference_muldiv(m_counter, 3'500'000'000));
    const vask::timer t;
    m_counter += 3'500'000'000;
    EXPECT_EQ(t.elapsed(), k_one_second);
}

TEST_F(stepped_clock, source_without_positive_frequency_is_refused)
{
    install(1000);
    m_counter = 2000;
    EXPECT_THROW(win32::set_performance_counter_source([] { return std::int64_t(1); }, 0), std::invalid_argument);
    EXPECT_THROW(win32::set_performance_counter_source([] { return std::int64_t(1); }, -5), std::invalid_argument);
    // The refused calls leave the earlier source in place: 2000 ticks at 1000 per second is 2
    // seconds.
    EXPECT_EQ(vask::read_clock(), 2 * k_one_second);
}

TEST_F(stepped_clock, fade_driven_by_the_clock)
{
    install(1000);
    const vask::timer t;
    // Half a second to fade in, a full second to fade out.
    vask::fade_timer fade(0.5f, 1.0f);
    fade.set_direction(false, t.elapsed());
    m_counter += 250;
    fade.update(t.elapsed());
    // 250 ticks at 1000 per second are 0.25 s, half of the fade in.
    EXPECT_FLOAT_EQ(fade.level(), 0.5f);
    m_counter += 10'000;
    // Nothing is read from the clock until the next update.
    EXPECT_FALSE(fade.faded_in());
    fade.update(t.elapsed());
    EXPECT_TRUE(fade.faded_in());
}

TEST(fade_timer, new_timer_fades_in_from_zero)
{
    vask::fade_timer fade(0.5f, 1.0f);
    EXPECT_EQ(fade.level(), 0.0f);
    EXPECT_FALSE(fade.fading_out());
    fade.update(seconds(0.25));
    EXPECT_FLOAT_EQ(fade.level(), 0.5f);
    EXPECT_FALSE(fade.faded_in());
    fade.update(seconds(0.5));
    EXPECT_EQ(fade.level(), 1.0f);
    EXPECT_TRUE(fade.faded_in());
    EXPECT_FALSE(fade.faded_out());
}

// Turning back at level 0.5 leaves half of the one-second fade out, so 0.25 s later the level is
// 0.25 and after 0.5 s it is 0.
TEST(fade_timer, reversing_mid_fade_continues_from_the_level)
{
    vask::fade_timer fade(0.5f, 1.0f);
    fade.update(seconds(0.25));
    ASSERT_FLOAT_EQ(fade.level(), 0.5f);
    const time_stamp now = seconds(0.25);
    fade.set_direction(true, now);
    EXPECT_TRUE(fade.fading_out());
    EXPECT_FLOAT_EQ(fade.level(), 0.5f);
    fade.update(now + seconds(0.25));
    EXPECT_FLOAT_EQ(fade.level(), 0.25f);
    EXPECT_FALSE(fade.faded_out());
    fade.update(now + seconds(0.5));
    EXPECT_EQ(fade.level(), 0.0f);
    EXPECT_TRUE(fade.faded_out());
}

// Naming the current direction again must not restart a running fade. For the row {true, 0.3} the
// fade out begins at 11 s and the call is repeated at 11.3 s. The tolerance allows for rounding.
TEST(fade_timer, same_direction_mid_fade_keeps_the_level)
{
    struct row {
        bool fading_out;
        double at;
    };
    const row rows[] = {{false, 0.1}, {false, 0.4}, {true, 0.3}, {true, 0.9}};
    for (const row& r : rows) {
        vask::fade_timer fade(0.5f, 1.0f);
        const time_stamp start = seconds(10.0);
        fade.update(start);
        if (r.fading_out) {
            fade.update(start + seconds(1.0));
            fade.set_direction(true, start + seconds(1.0));
        } else {
            fade.set_direction(false, start);
        }
        const time_stamp now = (r.fading_out ? start + seconds(1.0) : start) + seconds(r.at);
        fade.update(now);
        const float before = fade.level();
        fade.set_direction(r.fading_out, now);
        EXPECT_NEAR(fade.level(), before, 1e-6) << r.fading_out << " " << r.at;
    }
}

// Idle time after a finished fade does not count. The fade out begins at 7 s and ends at 8 s, the
// fade in begins at 11 s, and 0.25 s later it is half done.
TEST(fade_timer, finished_fade_starts_over_from_now)
{
    vask::fade_timer fade(0.5f, 1.0f);
    fade.update(seconds(3.0));
    ASSERT_TRUE(fade.faded_in());
    const time_stamp now = seconds(7.0);
    fade.set_direction(true, now);
    EXPECT_EQ(fade.level(), 1.0f);
    fade.update(now + seconds(0.5));
    EXPECT_FLOAT_EQ(fade.level(), 0.5f);
    fade.update(now + seconds(1.0));
    ASSERT_TRUE(fade.faded_out());
    fade.set_direction(false, now + seconds(4.0));
    EXPECT_EQ(fade.level(), 0.0f);
    fade.update(now + seconds(4.25));
    EXPECT_FLOAT_EQ(fade.level(), 0.5f);
}

// A zero fade time must not end in 0 / 0: the level is 1 at stamp 0, and a change of direction
// takes effect without an update.
TEST(fade_timer, zero_and_absurd_fade_times)
{
    vask::fade_timer instant(0.0f, 0.0f);
    instant.update(0);
    EXPECT_EQ(instant.level(), 1.0f);
    EXPECT_TRUE(instant.faded_in());
    instant.set_direction(true, 0);
    EXPECT_EQ(instant.level(), 0.0f);
    EXPECT_TRUE(instant.faded_out());

    // Offsets past the stamp's range saturate instead of overflowing.
    vask::fade_timer endless(1e30f, 1e30f);
    endless.update(seconds(1.0));
    endless.set_direction(true, seconds(1.0));
    EXPECT_TRUE(endless.fading_out());
    EXPECT_FALSE(endless.faded_out());
}
