#pragma once

// The mouse, read only through DirectInput: a reader thread wakes whenever the
// device signals buffered data, turns the records into mouse events and queues
// them; the application polls once per frame and takes the whole queue.

#include "platform/dinput/dinput.h"
#include "platform/win32/handles.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vask {

struct mouse_event {
    enum kind_value : std::int32_t { k_button = 0, k_x = 1, k_y = 2, k_wheel = 3 };

    // k_button: low 16 bits 0x80 down or 0 up, high 16 bits the button index (0-7).
    // k_x, k_wheel: the device's delta; k_y: the device's delta negated (up is positive).
    std::int32_t value = 0;
    std::int32_t kind = 0;

    friend bool operator==(const mouse_event&, const mouse_event&) = default;
};

class dinput_mouse {
public:
    static constexpr std::uint32_t k_buffer_size = 16;   // records per device read
    static constexpr std::size_t k_queue_capacity = 256;  // events kept until taken

    // The emulated system mouse in buffered mode, exclusive in the foreground of
    // window. None when the device cannot be created or set up.
    static std::unique_ptr<dinput_mouse> create(dinput::direct_input8* input, win32::hwnd window);

    // Takes a reference to device and starts the reader. A failing step leaves
    // the rest undone without an error: the mouse is then inert or is acquired
    // later by poll().
    dinput_mouse(dinput::direct_input_device8* device, std::uint32_t buffer_size);
    // Stops the reader (when it runs) and releases the device.
    ~dinput_mouse();
    dinput_mouse(const dinput_mouse&) = delete;
    dinput_mouse& operator=(const dinput_mouse&) = delete;

    // Main thread, once per frame: re-acquires the device (under the lock when
    // input was lost). True when events are waiting.
    bool poll();
    // Replaces out with the queued events and empties the queue.
    void take_events(std::vector<mouse_event>& out);

    bool input_lost() const { return m_input_lost.load(); }

private:
    void reader();
    void read_device();  // under m_mutex

    dinput::direct_input_device8* m_device;
    std::array<dinput::device_object_data, k_buffer_size> m_data{};
    std::uint32_t m_data_count = k_buffer_size;
    std::vector<mouse_event> m_queue;
    win32::handle m_data_event = nullptr;
    win32::handle m_quit_event = nullptr;
    std::thread m_thread;
    std::uint32_t m_thread_id = 0;
    mutable std::mutex m_mutex;
    std::atomic<bool> m_input_lost{true};
};

}  // namespace vask
