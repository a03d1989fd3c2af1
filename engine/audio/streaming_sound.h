#pragma once

// Music: a sound streamed through a ring buffer of about 1.5 s that its own
// notification thread refills every 100 ms, one eighth of the ring at most per
// tick. Stopped: no buffer, no thread. Playing: buffer, event, timer and thread.
// The main thread plays, stops and sets the volume; only the notification thread
// (and refill's callers) take the sound's lock.

#include "engine/audio/sound_device.h"
#include "engine/audio/sound_source.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/win32/handles.h"

namespace vask {

class streaming_sound {
public:
    streaming_sound(sound_device* device, std::unique_ptr<sound_source> source);
    // Stops, and so ends the thread, before anything is freed.
    ~streaming_sound();
    streaming_sound(const streaming_sound&) = delete;
    streaming_sound& operator=(const streaming_sound&) = delete;

    // From the beginning: a playing sound is stopped first. The first quarter of
    // the ring is written before the buffer starts, looping.
    void play();
    // Stops the buffer, ends the thread, forgets the ring and rewinds the source.
    // Nothing when not playing.
    void stop();
    // The attenuation plus the device's music attenuation, within [-10000, 0].
    // Nothing without a buffer.
    void set_volume(std::int32_t attenuation);
    std::int32_t get_volume() const;

    void set_loop(bool loop) { m_loop = loop; }
    bool loop() const { return m_loop; }

    // One tick of the notification thread, under the sound's lock: writes as much
    // of the space behind the play cursor as it may, source bytes until the source
    // ends and silence after. False once the end has been played. A failed lock
    // changes nothing; the next tick tries again.
    bool refill();

    // ((B x 12 / 8 - 1) | 4095) + 1 bytes for B bytes a second; 0 when that is
    // no valid buffer size.
    static std::uint32_t ring_size(const mmio::wave_format_ex& format);
    static constexpr std::uint32_t k_creation_flags = dsound::k_dsbcaps_ctrlvolume;
    static constexpr std::uint32_t k_tick_ms = 100;

    // The ring's state, for tests and the log.
    dsound::direct_sound_buffer8* buffer() const { return m_buffer; }
    std::uint32_t buffer_size() const { return m_buffer_size; }
    std::int32_t end_position() const { return m_end_position; }
    std::uint32_t write_position() const { return m_write_position; }
    std::int32_t write_laps() const { return m_write_laps; }
    std::int32_t play_laps() const { return m_play_laps; }
    bool thread_running() const { return m_thread.joinable() && !m_thread_done.load(); }

private:
    void start_thread();
    void stop_thread();
    void thread_proc();
    // Bytes the source delivered into the locked range; none when Lock failed.
    std::optional<std::uint32_t> write_chunk(std::uint32_t offset, std::uint32_t bytes, bool from_source);
    std::uint32_t read_source(std::uint8_t* out, std::uint32_t bytes);

    sound_device* m_device;
    std::unique_ptr<sound_source> m_source;
    dsound::direct_sound_buffer8* m_buffer = nullptr;
    std::uint8_t m_silence = 0;

    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_thread_done{false};
    win32::handle m_notify_event = nullptr;
    std::uint32_t m_timer = 0;

    bool m_loop = false;
    std::int32_t m_end_position = -1;
    std::uint32_t m_write_position = 0;
    std::int32_t m_write_laps = 0;
    std::int32_t m_play_laps = 0;
    std::uint32_t m_buffer_size = 0;
    std::mutex m_mutex;
};

}  // namespace vask
