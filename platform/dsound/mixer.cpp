/*
 * Adds up the playing voices in float, each resampled to the mixer's rate, and turns the sum into
 * interleaved 16-bit stereo. mix works in blocks and walks the voice slots; mix_voice cuts a
 * voice's block at its end or loop point, and render_run adds each piece into the shared
 * accumulator. Slots, cursors and states are atomics that the mixing side reads without the edit
 * mutex. Calls of mix must not overlap: they share the accumulator, and remove relies on the
 * parity of m_mixing to tell whether one is running.
 */
#include "platform/dsound/detail/mixer.h"

#include "platform/dsound/dsound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace dsound {

namespace {

// One frame in 32.32 fixed point: the high word of a position is the frame index, the low word the
// fraction towards the next frame.
constexpr std::uint64_t k_one = std::uint64_t{1} << 32;

// One sample as a 16-bit value in float.
template <int Bits>
float sample_at(const std::uint8_t* p)
{
    // 8-bit values 0, 128 and 255 become -32768, 0 and 32512, so both widths share one scale in
    // the accumulator.
    if constexpr (Bits == 8) {
        return static_cast<float>((static_cast<int>(p[0]) - 128) * 256);
    } else {
        std::int16_t s;
        std::memcpy(&s, p, sizeof s);
        return static_cast<float>(s);
    }
}

// Output frames [0, n) of one voice from pos while every frame index stays below
// the voice's frame count; the frame after the last one is the first when looping,
// else the last once more.
template <int Channels, int Bits>
void render_run(const voice& v, float* acc, std::uint32_t n, std::uint64_t pos, std::uint64_t step, float gain,
                bool looping)
{
    constexpr std::uint32_t bytes = Bits / 8;
    constexpr std::uint32_t block = Channels * bytes;
    const std::uint8_t* data = v.m_bytes.get();
    const std::uint32_t last = v.m_frames - 1;
    // At equal rates and from a whole frame, each step lands exactly on a frame, so interpolation
    // is skipped.
    if (step == k_one && (pos & (k_one - 1)) == 0) {
        const std::uint8_t* p = data + (pos >> 32) * block;
        for (std::uint32_t i = 0; i < n; ++i, p += block) {
            const float l = sample_at<Bits>(p) * gain;
            const float r = Channels == 2 ? sample_at<Bits>(p + bytes) * gain : l;
            acc[2 * i] += l;
            acc[2 * i + 1] += r;
        }
        return;
    }
    constexpr float k_scale = 1.0f / 4294967296.0f;
    for (std::uint32_t i = 0; i < n; ++i, pos += step) {
        // Linear interpolation: position 2.25 gives frame 2 plus a quarter of the difference to
        // frame 3.
        const auto index = static_cast<std::uint32_t>(pos >> 32);
        const float t = static_cast<float>(pos & (k_one - 1)) * k_scale;
        const std::uint32_t next = index < last ? index + 1 : (looping ? 0 : last);
        const std::uint8_t* a = data + index * block;
        const std::uint8_t* b = data + next * block;
        const float a0 = sample_at<Bits>(a);
        const float l = (a0 + (sample_at<Bits>(b) - a0) * t) * gain;
        float r = l;
        if constexpr (Channels == 2) {
            const float a1 = sample_at<Bits>(a + bytes);
            r = (a1 + (sample_at<Bits>(b + bytes) - a1) * t) * gain;
        }
        acc[2 * i] += l;
        acc[2 * i + 1] += r;
    }
}

// Picks the format once per run, which keeps format tests out of the sample loops. Channels other
// than 1 are read as 2, bits other than 8 as 16.
void render_any(const voice& v, float* acc, std::uint32_t n, std::uint64_t pos, std::uint64_t step, float gain,
                bool looping)
{
    if (v.m_channels == 1)
        v.m_bits == 8 ? render_run<1, 8>(v, acc, n, pos, step, gain, looping)
                      : render_run<1, 16>(v, acc, n, pos, step, gain, looping);
    else
        v.m_bits == 8 ? render_run<2, 8>(v, acc, n, pos, step, gain, looping)
                      : render_run<2, 16>(v, acc, n, pos, step, gain, looping);
}

}  // namespace

// Bytes after the last whole frame are never played: 10 bytes of 16-bit stereo make 2 frames.
// Channels and bits must give a block of at least one byte, as it is the divisor.
voice::voice(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate, std::uint32_t bytes)
    : m_channels(channels),
      m_bits(bits),
      m_rate(rate),
      m_block_align(static_cast<std::uint32_t>(channels) * bits / 8),
      m_size(bytes),
      m_frames(bytes / m_block_align),
      m_bytes(new std::uint8_t[bytes])
{
    // Silence in the buffer's own format: 8-bit PCM is unsigned around 0x80.
    std::memset(m_bytes.get(), bits == 8 ? 0x80 : 0, bytes);
}

// -2000 gives 0.1 and -600 about 0.5. The minimum gives exactly 0, which mix_voice tests to skip
// rendering.
float gain_of_volume(std::int32_t volume)
{
    if (volume <= k_dsbvolume_min)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

mixer::mixer(std::uint32_t rate) : m_rate(rate), m_accumulator(std::size_t{k_block_frames} * k_channels) {}

// Takes the first free slot, or returns false when all are taken. m_used only grows, so mix scans
// up to the highest slot ever filled and skips the empty ones.
bool mixer::add(voice* v)
{
    std::lock_guard lock(m_edit_mutex);
    for (std::size_t i = 0; i < k_max_voices; ++i) {
        if (!m_slots[i].load()) {
            m_slots[i].store(v);
            if (i >= m_used.load())
                m_used.store(i + 1);
            return true;
        }
    }
    return false;
}

// Once this returns, no mix reads the voice any more, so its owner may free it.
void mixer::remove(voice* v)
{
    std::lock_guard lock(m_edit_mutex);
    const std::size_t used = m_used.load();
    for (std::size_t i = 0; i < used; ++i) {
        if (m_slots[i].load() == v) {
            m_slots[i].store(nullptr);
            break;
        }
    }
    // A mix that began before the slot was cleared may still read the voice.
    const std::uint64_t seen = m_mixing.load();
    // Odd means a mix is running; after an even value, a later mix finds the slot already empty.
    // Waiting for any change, not for an even value, keeps a following mix from prolonging the
    // wait.
    if (seen & 1) {
        while (m_mixing.load() == seen)
            std::this_thread::yield();
    }
}

// Moves one voice on by `frames` output frames and, when rendering, adds its sound to the
// accumulator. The new cursor is published once, at the end.
void mixer::mix_voice(voice& v, std::uint32_t frames, bool render)
{
    const std::uint32_t state = v.m_state.load();
    if (!(state & voice::k_playing) || v.m_frames == 0)
        return;
    const bool looping = (state & voice::k_looping) != 0;
    const std::uint64_t start = v.m_position.load();
    // Source frames per output frame: 22,050 Hz into 44,100 Hz gives 2^31, half a frame.
    const std::uint64_t step = (std::uint64_t{v.m_rate} << 32) / m_rate;
    const std::uint64_t length = std::uint64_t{v.m_frames} << 32;
    std::uint64_t pos = start;
    bool ended = false;
    // With nothing to hear, the cursor still moves as if the voice had been rendered, in one
    // calculation.
    if (!render || v.m_gain.load() == 0.0f) {
        const std::uint64_t total = pos + step * frames;
        if (total < length)
            pos = total;
        else if (looping)
            pos = total % length;
        else
            ended = true;
    } else {
        const float gain = v.m_gain.load();
        std::uint32_t done = 0;
        while (done < frames) {
            if (pos >= length) {
                if (!looping) {
                    ended = true;
                    break;
                }
                pos %= length;
            }
            // Output frames until the cursor reaches the end, rounded up: with 0.75 of a frame
            // left and a step of 0.5, that is 2. render_run therefore never starts a frame beyond
            // the data.
            const std::uint64_t left = (length - pos + step - 1) / step;
            const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames - done, left));
            render_any(v, m_accumulator.data() + std::size_t{done} * k_channels, n, pos, step, gain, looping);
            pos += step * n;
            done += n;
        }
        // The last run may finish on or past the end; wrapping here keeps the stored cursor below
        // the length.
        if (!ended && pos >= length) {
            if (looping)
                pos %= length;
            else
                ended = true;
        }
    }
    // A cursor moved or a state changed by another thread meanwhile wins.
    std::uint64_t expected = start;
    // A finished voice rewinds to 0 and stops. If the cursor was moved meanwhile it plays on from
    // there, and if only the state changed, the new state stands.
    if (v.m_position.compare_exchange_strong(expected, ended ? 0 : pos) && ended) {
        std::uint32_t playing = state;
        v.m_state.compare_exchange_strong(playing, 0);
    }
}

void mixer::mix(std::int16_t* out, std::uint32_t frames)
{
    // Odd from here until the matching increment at the end.
    m_mixing.fetch_add(1);
    while (frames > 0) {
        // Cursor-only advances take long steps; 2^24 frames keep the fixed point in range.
        const std::uint32_t n = std::min(frames, out ? k_block_frames : std::uint32_t{1} << 24);
        if (out)
            std::fill_n(m_accumulator.begin(), std::size_t{n} * k_channels, 0.0f);
        const std::size_t used = m_used.load();
        for (std::size_t i = 0; i < used; ++i) {
            if (voice* v = m_slots[i].load())
                mix_voice(*v, n, out != nullptr);
        }
        if (out) {
            for (std::size_t i = 0; i < std::size_t{n} * k_channels; ++i) {
                // Clamped only after all voices are summed, so loud voices can cancel out and an
                // overflow saturates instead of wrapping.
                const float x = std::clamp(m_accumulator[i], -32768.0f, 32767.0f);
                *out++ = static_cast<std::int16_t>(std::lrint(x));
            }
        }
        frames -= n;
    }
    m_mixing.fetch_add(1);
}

}  // namespace dsound
