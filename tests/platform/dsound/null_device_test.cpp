/*
 * Checks the null sound device: which buffers it accepts, how they are locked, how their cursors
 * move, and what the software mixer makes of them. Time comes from m_now, which tests advance by
 * hand, so positions can be worked out exactly. The mixer is called through null::render, which
 * moves the playing buffers on by itself without the clock. Cursors and locks count in bytes,
 * clock ticks and rendering in output frames. Buffers go before the device at the end of each
 * test, and none may be left alive.
 */
#include "platform/dsound/dsound.h"
#include "platform/dsound/null_sound.h"
#include "platform/win32/backend.h"
#include "platform/win32/system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace dsound;

// The null device on a counter that counts output frames (44,100 a second).
class null_device : public testing::Test {
protected:
    void SetUp() override
    {
        win32::select_backend(win32::backend::k_null);
        // The lambda reads m_now through this, so TearDown has to take the source away again
        // before the fixture is destroyed.
        win32::set_performance_counter_source([this] { return m_now; }, 44100);
        ASSERT_EQ(direct_sound_create8(nullptr, &m_device, nullptr), k_ds_ok);
        ASSERT_TRUE(m_device->is_null_device());
    }
    void TearDown() override
    {
        // The buffers came from the device, so they are released while it still exists.
        m_buffers.clear();
        m_device->release();
        win32::reset_performance_counter_source();
        null::reset();
        EXPECT_EQ(null::live_buffers(), 0);
    }

    // For stereo 16-bit at 44,100 Hz a frame is 2 * 16 / 8 = 4 bytes, which gives 176,400 bytes a
    // second.
    static wave_format_ex pcm(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
    {
        const auto align = static_cast<std::uint16_t>(channels * bits / 8);
        return {mmio::k_wave_format_pcm, channels, rate, rate * align, align, bits, 18};
    }

    // A buffer that releases itself with the test.
    direct_sound_buffer* make(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint32_t bytes)
    {
        const wave_format_ex f = pcm(channels, rate, bits);
        ds_buffer_desc desc{36, k_dsbcaps_ctrlvolume, bytes, 0, &f, {}};
        direct_sound_buffer* b = nullptr;
        EXPECT_EQ(m_device->create_sound_buffer(&desc, &b, nullptr), k_ds_ok);
        // m_buffers owns the reference and the caller just borrows the pointer, so a test must not
        // release it unless it took another reference.
        m_buffers.emplace_back(b);
        return b;
    }

    // The samples must fill the buffer exactly: 1000 of them for a buffer of 2000 bytes. Locking
    // the whole buffer from its start cannot wrap, so no second region is asked for.
    void fill(direct_sound_buffer* b, const std::vector<std::int16_t>& samples)
    {
        void* p = nullptr;
        std::uint32_t n = 0;
        ASSERT_EQ(b->lock(0, 0, &p, &n, nullptr, nullptr, k_dsblock_entirebuffer), k_ds_ok);
        ASSERT_EQ(n, samples.size() * 2);
        std::memcpy(p, samples.data(), n);
        ASSERT_EQ(b->unlock(p, n, nullptr, 0), k_ds_ok);
    }

    // Returns the play position in bytes. On this device the write position is the same, and each
    // call checks that too.
    std::uint32_t cursor(direct_sound_buffer* b)
    {
        std::uint32_t play = 0;
        std::uint32_t write = 0;
        EXPECT_EQ(b->get_current_position(&play, &write), k_ds_ok);
        EXPECT_EQ(play, write);
        return play;
    }

    std::uint32_t status(direct_sound_buffer* b)
    {
        std::uint32_t s = 0;
        EXPECT_EQ(b->get_status(&s), k_ds_ok);
        return s;
    }

    // The output is interleaved stereo, so frame i is at out[2 * i] on the left and out[2 * i + 1]
    // on the right.
    std::vector<std::int16_t> render(std::uint32_t frames)
    {
        std::vector<std::int16_t> out(frames * 2);
        EXPECT_TRUE(null::render(m_device, out.data(), frames));
        return out;
    }

    // Buffers are reference counted, so the smart pointer has to call release in place of delete.
    struct releaser {
        void operator()(direct_sound_buffer* b) const
        {
            if (b)
                b->release();
        }
    };

    // Stands still until a test changes it, so two queries in a row see the same moment.
    std::int64_t m_now = 1000;
    direct_sound8* m_device = nullptr;
    std::vector<std::unique_ptr<direct_sound_buffer, releaser>> m_buffers;
};

TEST_F(null_device, refuses_buffers_it_cannot_play)
{
    struct refusal {
        std::string what;
        ds_buffer_desc desc;
        wave_format_ex format;
        hresult expected;
    };
    const wave_format_ex good = pcm(2, 44100, 16);
    // Builds a format that differs from the good one only in what the given change touches.
    auto with = [&](auto change) {
        wave_format_ex f = good;
        change(f);
        return f;
    };
    // Where a change to channels or bits would also alter the frame size, the row adjusts
    // block_align to match, for example 3 * 16 / 8 = 6. The refusal then comes from the channel or
    // bit count and not from a wrong alignment.
    const refusal cases[] = {
        {"size 0", {36, k_dsbcaps_ctrlvolume, 0, 0, nullptr, {}}, good, k_dserr_invalidparam},
        {"null format", {36, k_dsbcaps_ctrlvolume, 4096, 0, nullptr, {}}, good, k_dserr_invalidparam},
        {"primary buffer", {36, k_dsbcaps_primarybuffer, 4096, 0, nullptr, {}}, good, k_dserr_invalidparam},
        {"wrong record size", {20, k_dsbcaps_ctrlvolume, 4096, 0, nullptr, {}}, good, k_dserr_invalidparam},
        {"smaller than a frame", {36, 0, 3, 0, nullptr, {}}, good, k_dserr_invalidparam},
        {"not PCM", {36, 0, 4096, 0, nullptr, {}}, with([](auto& f) { f.format_tag = 2; }), k_dserr_badformat},
        {"no channel", {36, 0, 4096, 0, nullptr, {}}, with([](auto& f) { f.channels = 0; f.block_align = 0; }), k_dserr_badformat},
        {"three channels", {36, 0, 4096, 0, nullptr, {}}, with([](auto& f) { f.channels = 3; f.block_align = 6; }), k_dserr_badformat},
        {"4 bits", {36, 0, 4096, 0, nullptr, {}}, with([](auto& f) { f.bits_per_sample = 4; f.block_align = 1; }), k_dserr_badformat},
        {"rate 99", {36, 0, 4096, 0, nullptr, {}}, with([](auto& f) { f.samples_per_sec = 99; }), k_dserr_badformat},
        {"wrong block align", {36, 0, 4096, 0, nullptr, {}}, with([](auto& f) { f.block_align = 16; }), k_dserr_badformat},
    };
    // Copies each row because the descriptor needs the address of the format stored beside it,
    // which is known only now. The table therefore leaves that pointer null, and the "null format"
    // row keeps it so.
    for (refusal c : cases) {
        if (c.what != "null format")
            c.desc.format = &c.format;
        // Starts as a non-null dummy, so finding null afterwards proves that the refused call
        // cleared it.
        direct_sound_buffer* b = reinterpret_cast<direct_sound_buffer*>(1);
        EXPECT_EQ(m_device->create_sound_buffer(&c.desc, &b, nullptr), c.expected) << c.what;
        EXPECT_EQ(b, nullptr) << c.what;
    }
    // One creation fails for lack of memory and the same request then succeeds.
    null::fail_next_buffers(1);
    ds_buffer_desc desc{36, k_dsbcaps_ctrlvolume, 4096, 0, &good, {}};
    direct_sound_buffer* b = nullptr;
    EXPECT_EQ(m_device->create_sound_buffer(&desc, &b, nullptr), k_dserr_outofmemory);
    EXPECT_EQ(m_device->create_sound_buffer(&desc, &b, nullptr), k_ds_ok);
    // Not made through make, so it has to be released by hand or the count of live buffers in
    // TearDown would not be zero.
    b->release();
}

TEST_F(null_device, lock_gives_the_two_regions_of_a_wrap)
{
    direct_sound_buffer* b = make(2, 44100, 16, 4096);
    // The last three fields are expected results: where the first region starts and how long both
    // regions are. In a buffer of 4096 bytes, 2048 bytes from 3072 give 4096 - 3072 = 1024 up to
    // the end and the other 1024 from the start. The flag for the entire buffer overrides both the
    // offset and the length, and an offset equal to the size is already out of range.
    struct region_case {
        std::uint32_t offset, bytes, flags;
        hresult result;
        std::uint32_t first_offset, first, second;
    };
    const region_case cases[] = {
        {0, 1024, 0, k_ds_ok, 0, 1024, 0},
        {3072, 1024, 0, k_ds_ok, 3072, 1024, 0},
        {3072, 2048, 0, k_ds_ok, 3072, 1024, 1024},
        {4095, 4096, 0, k_ds_ok, 4095, 1, 4095},
        {100, 0, k_dsblock_entirebuffer, k_ds_ok, 0, 4096, 0},
        {0, 0, 0, k_dserr_invalidparam, 0, 0, 0},
        {0, 4097, 0, k_dserr_invalidparam, 0, 0, 0},
        {4096, 4, 0, k_dserr_invalidparam, 0, 0, 0},
    };
    void* base = nullptr;
    std::uint32_t whole = 0;
    ASSERT_EQ(b->lock(0, 0, &base, &whole, nullptr, nullptr, k_dsblock_entirebuffer), k_ds_ok);
    for (const region_case& c : cases) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        // 99 is not an expected length in any row, so a refused lock must itself have written the
        // zeros.
        std::uint32_t n1 = 99;
        std::uint32_t n2 = 99;
        EXPECT_EQ(b->lock(c.offset, c.bytes, &p1, &n1, &p2, &n2, c.flags), c.result) << c.offset << " " << c.bytes;
        EXPECT_EQ(n1, c.first) << c.offset << " " << c.bytes;
        EXPECT_EQ(n2, c.second) << c.offset << " " << c.bytes;
        if (c.result == k_ds_ok) {
            EXPECT_EQ(p1, static_cast<std::uint8_t*>(base) + c.first_offset);
            // A second region always begins at the start of the buffer; without a wrap its pointer
            // is null.
            EXPECT_EQ(p2, c.second ? base : nullptr);
            EXPECT_EQ(b->unlock(p1, n1, p2, n2), k_ds_ok);
        }
    }
    // Just the next lock of this buffer fails, and the same call then works.
    null::fail_next_locks(b, 1);
    void* p1 = nullptr;
    std::uint32_t n1 = 0;
    EXPECT_EQ(b->lock(0, 16, &p1, &n1, nullptr, nullptr, 0), k_dserr_invalidcall);
    EXPECT_EQ(b->lock(0, 16, &p1, &n1, nullptr, nullptr, 0), k_ds_ok);
    // Memory that was never part of the buffer is refused on unlock.
    std::uint8_t elsewhere[16];
    EXPECT_EQ(b->unlock(elsewhere, 16, nullptr, 0), k_dserr_invalidparam);
}

TEST_F(null_device, cursors_run_with_the_clock)
{
    // 22,050 Hz mono 16-bit: half an output frame per counter tick; 1000 frames.
    direct_sound_buffer* once = make(1, 22050, 16, 2000);
    // 4000 bytes at 4 bytes a frame are 1000 frames, as many as the slow buffer holds in 2000
    // bytes.
    direct_sound_buffer* looping = make(2, 44100, 16, 4000);
    EXPECT_EQ(once->play(0, 0, 0), k_ds_ok);
    EXPECT_EQ(looping->play(0, 0, k_dsbplay_looping), k_ds_ok);
    EXPECT_EQ(status(once), k_dsbstatus_playing);
    EXPECT_EQ(status(looping), k_dsbstatus_playing | k_dsbstatus_looping);

    // Cursors stop on whole frames: 500.5 becomes 500 frames of 2 bytes, so 1000. The looping
    // buffer is one frame past its wrap, which is 4 bytes.
    m_now += 1001;  // 500.5 frames of the slow buffer, 1001 of the fast one
    EXPECT_EQ(cursor(once), 1000u);
    EXPECT_EQ(cursor(looping), 4u);  // wrapped after 1000 frames
    // 1998 ticks in all are 999 slow frames, so the buffer is on its last one. Two more ticks
    // finish it.
    m_now += 997;
    EXPECT_EQ(cursor(once), 1998u);
    m_now += 2;
    EXPECT_EQ(status(once), 0u);  // ended, back at the start
    EXPECT_EQ(cursor(once), 0u);

    EXPECT_EQ(looping->stop(), k_ds_ok);
    const std::uint32_t stopped_at = cursor(looping);
    // Time that passes while a buffer is stopped must not count towards its position.
    m_now += 5000;
    EXPECT_EQ(cursor(looping), stopped_at);
    // 1003 is rounded down to a multiple of the 4-byte frame. The size itself, 4000, is refused
    // and not wrapped to zero.
    EXPECT_EQ(looping->set_current_position(1003), k_ds_ok);
    EXPECT_EQ(cursor(looping), 1000u);  // frame aligned
    EXPECT_EQ(looping->set_current_position(4000), k_dserr_invalidparam);
}

TEST_F(null_device, volume_is_kept_within_its_range)
{
    direct_sound_buffer* b = make(1, 44100, 16, 64);
    // Starts at a value outside the range, so the 0 read back must come from the buffer and is its
    // default.
    std::int32_t v = 1;
    EXPECT_EQ(b->get_volume(&v), k_ds_ok);
    EXPECT_EQ(v, 0);
    // Volumes are hundredths of a decibel from -10000 to 0. The two refused values lie one step
    // outside each end and leave -600 in force.
    EXPECT_EQ(b->set_volume(-600), k_ds_ok);
    EXPECT_EQ(b->set_volume(-10001), k_dserr_invalidparam);
    EXPECT_EQ(b->set_volume(1), k_dserr_invalidparam);
    EXPECT_EQ(b->get_volume(&v), k_ds_ok);
    EXPECT_EQ(v, -600);

    wave_format_ex f{};
    std::uint32_t written = 0;
    EXPECT_EQ(b->get_format(&f, sizeof f, &written), k_ds_ok);
    EXPECT_EQ(written, 18u);
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.samples_per_sec, 44100u);
    EXPECT_EQ(f.bits_per_sample, 16);

    void* as8 = nullptr;
    EXPECT_EQ(b->query_interface(k_iid_idirect_sound_buffer8, &as8), k_ds_ok);
    // The cast to direct_sound_buffer8 comes before the one to void, so the comparison holds even
    // if the two interfaces have different addresses in one object.
    EXPECT_EQ(as8, static_cast<void*>(static_cast<direct_sound_buffer8*>(b)));
    // query_interface added a reference; giving it back leaves the one that m_buffers holds.
    EXPECT_EQ(b->release(), 1u);
}

TEST_F(null_device, lost_buffers_fail_until_restored)
{
    direct_sound_buffer* b = make(1, 44100, 16, 64);
    // The second argument is the number of restore calls that still fail, so the first one below
    // is refused and the second succeeds.
    null::lose(b, 1);
    EXPECT_EQ(status(b), k_dsbstatus_bufferlost);
    EXPECT_EQ(b->play(0, 0, 0), k_dserr_bufferlost);
    EXPECT_EQ(b->restore(), k_dserr_bufferlost);
    EXPECT_EQ(b->restore(), k_ds_ok);
    EXPECT_EQ(null::restore_calls(b), 2);
    // A restored buffer is stopped, so it has to be played again.
    EXPECT_EQ(status(b), 0u);
    EXPECT_EQ(b->play(0, 0, 0), k_ds_ok);
}

TEST_F(null_device, the_mix_applies_gain_sums_and_clips)
{
    struct mix_case {
        std::string what;
        std::vector<std::int32_t> volumes;  // one 16-bit mono buffer of 10000 each
        std::int16_t expected;
    };
    // -600 is -6 dB, a factor of 10^(-6/20) = 0.5012, so 10000 becomes 5012. Two buffers add up to
    // 15012, and four at full volume would make 40000, which is clipped to the largest 16-bit
    // value.
    const mix_case cases[] = {
        {"full volume", {0}, 10000},
        {"-6 dB is about half", {-600}, 5012},
        {"silence", {-10000}, 0},
        {"two sum", {0, -600}, 15012},
        {"four clip", {0, 0, 0, 0}, 32767},
    };
    for (const mix_case& c : cases) {
        std::vector<direct_sound_buffer*> playing;
        for (std::int32_t v : c.volumes) {
            // The buffers loop and are 1000 frames long, far more than the 64 rendered, so the
            // level is constant over the whole output.
            direct_sound_buffer* b = make(1, 44100, 16, 2000);
            fill(b, std::vector<std::int16_t>(1000, 10000));
            b->set_volume(v);
            b->play(0, 0, k_dsbplay_looping);
            playing.push_back(b);
        }
        const std::vector<std::int16_t> out = render(64);
        // One step of tolerance leaves room for rounding in the gain.
        EXPECT_NEAR(out[0], c.expected, 1) << c.what;
        // A mono buffer goes to both channels alike; index 127 is the right sample of the last of
        // the 64 frames.
        EXPECT_EQ(out[1], out[0]) << c.what;
        EXPECT_EQ(out[127], out[0]) << c.what;
        // The buffers live until the end of the test, so without stopping them they would be mixed
        // into the next case.
        for (direct_sound_buffer* b : playing)
            b->stop();
    }
}

TEST_F(null_device, the_mix_converts_formats_and_resamples)
{
    // Stereo 8-bit: 0x80 is zero, 0xC0 is +64 x 256.
    direct_sound_buffer* eight = make(2, 44100, 8, 4);
    void* p = nullptr;
    std::uint32_t n = 0;
    ASSERT_EQ(eight->lock(0, 4, &p, &n, nullptr, nullptr, 0), k_ds_ok);
    const std::uint8_t frames8[4] = {0xC0, 0x80, 0xC0, 0x80};
    std::memcpy(p, frames8, 4);
    eight->unlock(p, 4, nullptr, 0);
    eight->play(0, 0, 0);
    // Asks for twice as many frames as the buffer holds, so the second half must be silence and
    // the buffer must have stopped.
    std::vector<std::int16_t> out = render(4);
    EXPECT_EQ(out[0], 64 * 256);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 64 * 256);
    EXPECT_EQ(out[4], 0);  // ended after its two frames
    EXPECT_EQ(status(eight), 0u);

    // 22,050 Hz: every other output frame lies half way between two samples.
    direct_sound_buffer* slow = make(1, 22050, 16, 8);
    fill(slow, {0, 1000, 2000, 3000});
    slow->play(0, 0, 0);
    out = render(6);
    // The buffer advances half a frame per output frame, so output 1 lies between 0 and 1000 and
    // gives 500, and output 5 at position 2.5 gives 2500.
    const std::int16_t expected[] = {0, 500, 1000, 1500, 2000, 2500};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[2 * i], expected[i]) << i;
    // Six output frames are three source frames of 2 bytes. m_now has not changed, so it was
    // rendering that moved the cursor.
    EXPECT_EQ(cursor(slow), 6u);
}

}  // namespace
