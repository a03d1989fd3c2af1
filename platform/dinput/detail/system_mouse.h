#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// Inside the DirectInput service only: the system mouse device that both
// back-ends share. It keeps the buffered records of the acquired device, the
// notification event and the acquisition state under one lock; a back-end feeds
// it through input() and lose() and may refuse acquisition.

#include "platform/dinput/dinput.h"
#include "platform/win32/detail/ref_counted.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <utility>

namespace dinput::detail {

class system_mouse : public win32::ref_counted<direct_input_device8> {
public:
    hresult set_data_format(const data_format* format) override;
    hresult set_cooperative_level(win32::hwnd window, std::uint32_t flags) override;
    hresult set_event_notification(win32::handle event) override;
    hresult set_property(property_id property, const prop_header* header) override;
    hresult get_property(property_id property, prop_header* header) override;
    hresult acquire() override;
    hresult unacquire() override;
    hresult get_device_data(std::uint32_t object_data_size, device_object_data* data, std::uint32_t* count,
                            std::uint32_t flags) override;

    // One input event of (offset, data) records sharing a sequence number;
    // buffered only while acquired, and signals the event.
    void input(std::initializer_list<std::pair<std::uint32_t, std::int32_t>> records, std::uint32_t timestamp);
    // Loses acquisition involuntarily (another program took the foreground).
    void lose();

    bool acquired() const;
    std::size_t pending() const;
    // Records the buffer can still take before it overflows.
    std::size_t room() const;
    bool exclusive() const;
    win32::hwnd window() const;

protected:
    system_mouse() = default;
    ~system_mouse() override = default;
    // A back-end's own refusal of an acquisition; k_di_ok lets it go on.
    virtual hresult may_acquire() { return k_di_ok; }

private:
    mutable std::mutex m_mutex;
    std::deque<device_object_data> m_buffer;
    std::uint32_t m_buffer_size = 0;
    bool m_overflow = false;
    bool m_format_set = false;
    bool m_acquired = false;
    bool m_loss_pending = false;
    win32::handle m_event = nullptr;
    win32::hwnd m_window = nullptr;
    std::uint32_t m_level = k_discl_nonexclusive | k_discl_background;
    std::uint32_t m_sequence = 0;
};

}  // namespace dinput::detail
