/*
 * Plays a source of any length through a looping ring buffer that is refilled while it sounds.
 * play makes the ring, writes its first quarter and starts a periodic timer, whose event wakes a
 * thread that calls refill. refill follows the play cursor and writes source data behind it, then
 * silence once the source has ended, until the cursor reaches the recorded end. The write
 * position, end position and lap counters are shared between these steps; stop resets them after
 * joining the thread. A thread that ends by itself leaves the buffer, timer and event for stop or
 * the destructor.
 */
#include "engine/audio/streaming_sound.h"

#include "engine/core/log_channels.h"
#include "engine/core/thread_signal_stack.h"
#include "platform/mmio/periodic_timer.h"
#include "platform/win32/sync.h"

#include <algorithm>
#include <cstring>
#include <future>

namespace vask {

streaming_sound::streaming_sound(sound_device* device, std::unique_ptr<sound_source> source)
    : m_device(device), m_source(std::move(source))
{
}

streaming_sound::~streaming_sound()
{
    stop();
    // Covers the case where stop returned early for lack of a buffer; after a full stop it finds
    // nothing left to free.
    stop_thread();
}

std::uint32_t streaming_sound::ring_size(const mmio::wave_format_ex& format)
{
    const std::int64_t per_second =
        std::int64_t{format.bits_per_sample} * format.channels * format.samples_per_sec / 8;
    // One and a half seconds, rounded up to a multiple of 4096. For 16-bit stereo at 44100 Hz,
    // 176400 x 12 / 8 = 264600 becomes 266240, which is 65 x 4096. An empty format gives (-1 |
    // 4095) + 1 = 0 and is rejected below.
    const std::int64_t size = ((per_second * 12 / 8 - 1) | 4095) + 1;
    if (size <= 0 || size > dsound::k_dsbsize_max)
        return 0;
    return static_cast<std::uint32_t>(size);
}

void streaming_sound::play()
{
    if (m_buffer)
        stop();
    // Cleared before start_thread, which moves it past the data written in advance; clearing it
    // later would make refill overwrite that data.
    m_write_position = 0;
    start_thread();
    if (m_buffer) {
        set_volume(0);
        // Looping makes the cursor wrap around the ring. The buffer never stops by itself, so the
        // end is detected in refill.
        m_buffer->play(0, 0, dsound::k_dsbplay_looping);
    }
}

void streaming_sound::stop()
{
    if (!m_buffer)
        return;
    m_buffer->stop();
    // The join comes before the resets and the seek, because the thread uses these fields and the
    // source.
    stop_thread();
    m_end_position = -1;
    m_write_position = 0;
    m_write_laps = 0;
    m_play_laps = 0;
    m_buffer_size = 0;
    m_source->seek(0, sound_source::k_milliseconds);
}

void streaming_sound::set_volume(std::int32_t attenuation)
{
    if (!m_buffer)
        return;
    if (win32::failed(m_buffer->set_volume(summed_attenuation(attenuation, m_device->m_music_attenuation))))
        log_record(log_error()) << "Failed to set strm buffer volume\n";
}

std::int32_t streaming_sound::get_volume() const
{
    std::int32_t volume = 0;
    if (m_buffer)
        m_buffer->get_volume(&volume);
    return volume;
}

// Expects no buffer and no running thread. On failure it leaves m_buffer null, which tells play
// not to start.
void streaming_sound::start_thread()
{
    const mmio::wave_format_ex* format = m_source->format();
    if (!format)
        return;
    const std::uint32_t size = ring_size(*format);
    log_record(log_sound()) << "Buffer: " << size << " bytes\n";
    m_buffer = create_sound_buffer(format->channels, format->samples_per_sec, k_creation_flags, size,
                                   format->bits_per_sample, m_device->direct_sound());
    if (!m_buffer) {
        log_record(log_sound()) << "No stream buffer: the device refused " << size << " bytes, " << format->channels
                                << " channels, " << format->samples_per_sec << " Hz, " << format->bits_per_sample
                                << " bits\n";
        return;
    }
    m_buffer_size = size;
    m_silence = silence_byte(*format);
    set_volume(0);

    // Without its event or its timer the stream would never be refilled (or a
    // thread would spin on a failing wait): it stays silent instead.
    m_notify_event = win32::create_event(false, false);
    if (!m_notify_event) {
        log_record(log_sound()) << "CreateEvent failed\n";
        stop_thread();
        m_buffer_size = 0;
        return;
    }

    m_write_laps = 0;
    // A quarter of the ring is ready before playback starts: 66560 of 266240 bytes, about 0.38 s
    // of 16-bit stereo at 44100 Hz. A shorter delivery means the source is already exhausted, and
    // its byte count becomes the end position.
    const std::uint32_t quarter = size / 4;
    if (const std::optional<std::uint32_t> delivered = write_chunk(0, quarter, true)) {
        m_write_position = *delivered;
        if (*delivered < quarter)
            m_end_position = static_cast<std::int32_t>(*delivered);
    }

    // The timer signals the event directly, so its tick only wakes the thread and the refilling
    // happens there.
    m_timer = mmio::time_set_event(k_tick_ms, 50, m_notify_event,
                                   mmio::k_time_periodic | mmio::k_time_callback_event_set);
    if (m_timer == 0) {
        log_record(log_sound()) << "timeSetEvent failed\n";
        stop_thread();
        m_buffer_size = 0;
        m_write_position = 0;
        m_end_position = -1;
        return;
    }

    // Reset before the thread exists, since a flag left from an earlier run would end it at its
    // first wake.
    m_quit = false;
    m_thread_done = false;
    std::promise<std::uint32_t> started;
    std::future<std::uint32_t> id = started.get_future();
    m_thread = std::thread([this, &started] {
        const thread_signal_stack signal_stack;
        started.set_value(win32::get_current_thread_id());
        thread_proc();
    });
    // Waits until the new thread has reported its id for the log.
    const std::uint32_t thread_id = id.get();
    log_record(log_sound()) << "  Notification thread: " << thread_id << " (handle: " << m_thread.native_handle()
                            << ")\n";
}

void streaming_sound::thread_proc()
{
    const std::uint32_t id = win32::get_current_thread_id();
    for (;;) {
        if (win32::wait_for_single_object(m_notify_event, win32::k_infinite) != win32::k_wait_object_0)
            break;
        // stop_thread signals the same event as the timer, so the flag is what tells a request to
        // quit from a tick.
        if (m_quit.load())
            break;
        if (!refill())
            break;
    }
    // Stopped but not released: stop_thread releases the buffer after the join.
    m_buffer->stop();
    // Logged before the thread reports itself done, so that whoever sees it done
    // also finds its last line.
    log_record(log_debug()) << "Thread " << id << " exiting normally (streaming sound)\n";
    m_thread_done = true;
}

// Frees in dependency order: the thread uses the event and the buffer, and the timer signals the
// event. Each handle is cleared once freed, so repeated calls are harmless. It must not be called
// with m_mutex held, because the thread may be waiting for that lock in refill and the join would
// never return.
void streaming_sound::stop_thread()
{
    if (m_thread.joinable()) {
        // Set before the event, or the thread could wake, see no request and wait again.
        m_quit = true;
        win32::set_event(m_notify_event);
        // No time limit: nothing below may be freed while the thread still runs,
        // and it never waits for more than one tick.
        m_thread.join();
    }
    if (m_timer) {
        if (mmio::time_kill_event(m_timer) != mmio::k_timerr_noerror)
            log_record(log_error()) << "timeKillEvent failed\n";
        m_timer = 0;
    }
    if (m_notify_event) {
        if (!win32::close_handle(m_notify_event))
            log_record(log_error()) << "CloseHandle( m_notify_event ) failed\n";
        m_notify_event = nullptr;
    }
    if (m_buffer) {
        m_buffer->release();
        m_buffer = nullptr;
    }
}

// Returns false when there is nothing more to play, which ends the thread. A failed position query
// or lock returns true with the write position unchanged, so the same place is tried at the next
// tick.
bool streaming_sound::refill()
{
    std::lock_guard lock(m_mutex);
    if (!m_buffer || m_buffer_size == 0)
        return false;
    std::uint32_t play = 0;
    if (win32::failed(m_buffer->get_current_position(&play, nullptr)))
        return true;
    const std::uint32_t size = m_buffer_size;
    std::uint32_t free = 0;
    // In a ring of 1000 with the writer at 300 and the cursor at 700, 400 bytes are free; with the
    // two swapped, 1000 - 700 + 300 = 600. Equal positions count as a wholly free ring.
    if (play > m_write_position) {
        free = play - m_write_position;
    } else {
        free = size - m_write_position + play;
        // The cursor is at or behind the writer although the writer has wrapped once more, so the
        // cursor has wrapped too.
        if (m_write_laps > m_play_laps)
            ++m_play_laps;
    }
    // At most an eighth of the ring per call, which bounds the decoding done under the lock. Calls
    // must therefore come more often than an eighth takes to play.
    const std::uint32_t chunk = std::min(free, size / 8);

    if (m_end_position == -1) {
        if (chunk > 0) {
            const std::optional<std::uint32_t> delivered = write_chunk(m_write_position, chunk, true);
            if (!delivered)
                return true;
            // Tested before the modulo hides the wrap. Landing exactly on the ring's size counts,
            // as the position then becomes 0.
            if (m_write_position + chunk >= size)
                ++m_write_laps;
            m_write_position = (m_write_position + chunk) % size;
            // The end is the end of the chunk, silent padding included: writing 125 bytes at 500
            // with only 40 delivered puts it at 625.
            if (*delivered < chunk)
                m_end_position = static_cast<std::int32_t>(m_write_position);
        }
        return true;
    }
    if (chunk > 0) {
        if (!write_chunk(m_write_position, chunk, false))
            return true;
        // Laps are not counted here, so m_write_laps stays the lap on which the end position lies.
        m_write_position = (m_write_position + chunk) % size;
    }
    // Finished once the cursor is on the end's lap and at or past it; without the lap test, an end
    // at 625 would match a cursor at 700 one lap too early.
    return !(m_play_laps == m_write_laps && play >= static_cast<std::uint32_t>(m_end_position));
}

// Returns the bytes that came from the source, so 0 for silence; nullopt means that the lock
// failed and nothing was read.
std::optional<std::uint32_t> streaming_sound::write_chunk(std::uint32_t offset, std::uint32_t bytes, bool from_source)
{
    void* region[2] = {};
    std::uint32_t count[2] = {};
    // A range that crosses the ring's end comes back in two parts: 100 bytes at 950 of 1000 are 50
    // at the end and 50 at the start.
    if (win32::failed(m_buffer->lock(offset, bytes, &region[0], &count[0], &region[1], &count[1], 0))) {
        log_record(log_sound()) << "  Failed to lock buffer: " << offset << ", " << bytes << '\n';
        return std::nullopt;
    }
    std::uint32_t delivered[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (!region[i])
            continue;
        auto* out = static_cast<std::uint8_t*>(region[i]);
        if (from_source)
            delivered[i] = read_source(out, count[i]);
        else
            std::memset(out, m_silence, count[i]);
    }
    m_buffer->unlock(region[0], delivered[0], region[1], delivered[1]);
    return delivered[0] + delivered[1];
}

std::uint32_t streaming_sound::read_source(std::uint8_t* out, std::uint32_t bytes)
{
    std::int32_t got = m_source->read(out, bytes);
    if (got < 0)
        got = 0;
    auto delivered = static_cast<std::uint32_t>(got);
    // A looping source that runs out is rewound once and read again: 300 of 1000 bytes are
    // followed by up to 700 from its start. Without looping, the short count is what tells the
    // callers that the source has ended.
    if (delivered < bytes && m_loop) {
        m_source->seek(0, sound_source::k_milliseconds);
        const std::int32_t more = m_source->read(out + delivered, bytes - delivered);
        if (more > 0)
            delivered += static_cast<std::uint32_t>(more);
    }
    // Whatever the source did not fill is silence, never older ring contents.
    std::memset(out + delivered, m_silence, bytes - delivered);
    return delivered;
}

}  // namespace vask
