#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// Inside the DirectSound service only: the device's shared state, which its
// buffers keep alive, and the buffer object of both back-ends.

#include "platform/dsound/detail/mixer.h"
#include "platform/dsound/dsound.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace dsound::detail {

constexpr std::uint32_t k_output_rate = 44100;

class device_core {
public:
    // With the real back-end's output, when SDL gives one; else the null device.
    explicit device_core(bool try_output);
    ~device_core();
    device_core(const device_core&) = delete;
    device_core& operator=(const device_core&) = delete;

    bool is_null() const { return m_output == 0; }
    dsound::mixer& mixer() { return m_mixer; }

    // The null device's clock: moves every playing buffer on by the time passed
    // since the last call. Nothing for a real output, whose mixer does that.
    void advance();
    // The null device only: advance, then mix frames into out.
    void render(std::int16_t* out, std::uint32_t frames);

private:
    std::uint64_t frames_now() const;

    dsound::mixer m_mixer{k_output_rate};
    std::uint32_t m_output = 0;  // SDL audio device id
    std::mutex m_clock_mutex;
    std::int64_t m_clock_start = 0;
    std::uint64_t m_frames_done = 0;
};

// sdl_output.cpp: the SDL audio device that calls the mixer, or 0.
std::uint32_t open_sdl_output(dsound::mixer& m);
void close_sdl_output(std::uint32_t device);

class sound_buffer final : public direct_sound_buffer8 {
public:
    sound_buffer(std::shared_ptr<device_core> core, std::unique_ptr<voice> v);

    std::uint32_t add_ref() override { return ++m_references; }
    std::uint32_t release() override;
    hresult query_interface(const guid& interface_id, void** out) override;
    hresult get_current_position(std::uint32_t* play, std::uint32_t* write) override;
    hresult get_format(wave_format_ex* format, std::uint32_t size, std::uint32_t* written) override;
    hresult get_volume(std::int32_t* volume) override;
    hresult get_status(std::uint32_t* status) override;
    hresult lock(std::uint32_t offset, std::uint32_t bytes, void** region1, std::uint32_t* bytes1, void** region2,
                 std::uint32_t* bytes2, std::uint32_t flags) override;
    hresult play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags) override;
    hresult set_current_position(std::uint32_t offset) override;
    hresult set_volume(std::int32_t volume) override;
    hresult stop() override;
    hresult unlock(void* region1, std::uint32_t bytes1, void* region2, std::uint32_t bytes2) override;
    hresult restore() override;

    // Scripting of the null back-end's tests (null_sound.h).
    std::atomic<int> m_lock_failures{0};
    std::atomic<bool> m_lost{false};
    std::atomic<int> m_restore_failures{0};
    std::atomic<int> m_restore_calls{0};

private:
    ~sound_buffer() override;
    std::uint32_t play_cursor() const;

    std::shared_ptr<device_core> m_core;
    std::unique_ptr<voice> m_voice;
    std::atomic<std::uint32_t> m_references{1};
    std::atomic<std::int32_t> m_volume{0};
};

// The scripted creation failures of null_sound.h: true when this one fails.
bool take_buffer_failure();
void script_buffer_failures(int count);
void count_buffer(int delta);
int live_buffers();

// The shared state of a device of this service.
device_core* core_of(direct_sound8* device);

}  // namespace dsound::detail
