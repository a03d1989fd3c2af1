/*
 * Reads the mouse through a buffered DirectInput device, with the work split between two threads.
 * The reader thread sleeps on two events; when the data event fires it turns the device's records
 * into mouse_event values and appends them to m_queue. The application thread calls poll() to
 * regain the device and learn whether events wait, then take_events() to drain them. m_mutex
 * guards the queue and the read buffer, and the atomic m_input_lost carries a lost acquisition
 * from the reader to poll().
 */
#include "engine/render/dinput_mouse.h"

#include "engine/core/log_channels.h"
#include "engine/core/thread_signal_stack.h"
#include "platform/win32/sync.h"

#include <cstdio>
#include <system_error>

namespace vask {

std::unique_ptr<dinput_mouse> dinput_mouse::create(dinput::direct_input8* input, win32::hwnd window)
{
    if (!input)
        return nullptr;
    dinput::direct_input_device8* device = nullptr;
    if (win32::failed(input->create_device(dinput::k_guid_sys_mouse_em, &device, nullptr)) || !device)
        return nullptr;
    if (win32::failed(device->set_data_format(&dinput::k_df_di_mouse)) ||
        win32::failed(device->set_cooperative_level(window, dinput::k_discl_exclusive | dinput::k_discl_foreground))) {
        device->release();
        return nullptr;
    }
    auto mouse = std::make_unique<dinput_mouse>(device, k_buffer_size);
    device->release();  // the reader holds its own reference
    return mouse;
}

dinput_mouse::dinput_mouse(dinput::direct_input_device8* device, std::uint32_t buffer_size) : m_device(device)
{
    m_device->add_ref();
    // read_device() stops at this capacity and take_events() keeps the storage, so push_back never
    // has to reallocate.
    m_queue.reserve(k_queue_capacity);

    m_data_event = win32::create_event(false, false);
    m_quit_event = win32::create_event(false, false);
    if (!m_data_event || !m_quit_event)
        return;
    // DirectInput accepts a new notification event or buffer size only while the device is
    // unacquired, so acquire() comes last.
    if (win32::failed(m_device->set_event_notification(m_data_event)))
        return;
    // Started in the body rather than the initialiser list, because the reader uses m_mutex and
    // m_input_lost, which are declared after m_thread.
    try {
        m_thread = std::thread(&dinput_mouse::reader, this);
    } catch (const std::system_error&) {
        // Like the other steps, a reader that cannot start leaves the mouse inert;
        // the destructor then has no thread to stop.
        m_device->set_event_notification(nullptr);
        return;
    }

    dinput::prop_dword size;
    size.data = buffer_size;
    if (win32::failed(m_device->set_property(dinput::k_diprop_buffersize, &size.header)))
        return;
    if (win32::succeeded(m_device->acquire()))
        m_input_lost = false;
}

dinput_mouse::~dinput_mouse()
{
    // Unacquired first so that the notification can be detached; the handles are closed only after
    // the join, since the reader waits on them.
    m_device->unacquire();
    m_device->set_event_notification(nullptr);
    // A reader that never started is not waited for.
    if (m_thread.joinable()) {
        win32::set_event(m_quit_event);
        m_thread.join();
    }
    if (m_data_event)
        win32::close_handle(m_data_event);
    if (m_quit_event)
        win32::close_handle(m_quit_event);
    m_device->release();
}

bool dinput_mouse::poll()
{
    if (m_input_lost) {
        // The guard ends with this branch; std::mutex is not recursive, and the queue check below
        // locks it again.
        std::lock_guard lock(m_mutex);
        if (win32::succeeded(m_device->acquire()))
            m_input_lost = false;
    } else if (win32::succeeded(m_device->acquire())) {
        m_input_lost = false;
    }
    std::lock_guard lock(m_mutex);
    return !m_queue.empty();
}

void dinput_mouse::take_events(std::vector<mouse_event>& out)
{
    std::lock_guard lock(m_mutex);
    // Copied rather than swapped, so the reserved storage stays with m_queue.
    out.assign(m_queue.begin(), m_queue.end());
    m_queue.clear();
}

void dinput_mouse::reader()
{
    const thread_signal_stack signal_stack;
    m_thread_id = win32::get_current_thread_id();
    const win32::handle events[2] = {m_data_event, m_quit_event};
    for (;;) {
        const std::uint32_t woken = win32::wait_for_multiple_objects(2, events, false, win32::k_infinite);
        if (woken == win32::k_wait_object_0) {
            std::lock_guard lock(m_mutex);
            read_device();
        } else if (woken == win32::k_wait_object_0 + 1 || woken == win32::k_wait_failed) {
            break;
        }
    }
    char id[16];
    std::snprintf(id, sizeof id, "%x", m_thread_id);
    log_record(log_debug()) << "Thread 0x" << id << " exiting normally (dinput_mouse)\n";
}

void dinput_mouse::read_device()
{
    // Goes in as the room in m_data and comes back as the number of records read, so it is set
    // again before each retry.
    m_data_count = k_buffer_size;
    win32::hresult hr = m_device->get_device_data(sizeof(dinput::device_object_data), m_data.data(),
                                                  &m_data_count, 0);
    while (hr == dinput::k_dierr_inputlost) {
        if (win32::failed(m_device->acquire())) {
            // Hands recovery to poll(), which tries to acquire again on a later frame.
            m_input_lost = true;
            return;
        }
        m_data_count = k_buffer_size;
        hr = m_device->get_device_data(sizeof(dinput::device_object_data), m_data.data(), &m_data_count, 0);
    }
    if (win32::failed(hr))
        return;
    // Records that find the queue full are dropped: with 250 events waiting, 6 of 16 records get
    // in.
    for (std::uint32_t i = 0; i < m_data_count && m_queue.size() < k_queue_capacity; ++i) {
        const auto& record = m_data[i];
        const auto data = static_cast<std::int32_t>(record.data);
        mouse_event e;
        switch (record.offset) {
        case dinput::k_dimofs_x:
            e = {data, mouse_event::k_x};
            break;
        case dinput::k_dimofs_y:
            // Negated in unsigned arithmetic, so that no delta overflows.
            e = {static_cast<std::int32_t>(0u - record.data), mouse_event::k_y};
            break;
        case dinput::k_dimofs_z:
            e = {data, mouse_event::k_wheel};
            break;
        default: {
            // Button 2 pressed gives (2 << 16) | 0x80 = 0x20080; an offset outside buttons 1 to 7
            // counts as button 0.
            const bool indexed = record.offset >= dinput::k_dimofs_button1 && record.offset <= dinput::k_dimofs_button7;
            const std::int32_t button = indexed ? static_cast<std::int32_t>(record.offset - dinput::k_dimofs_button0) : 0;
            e = {(button << 16) | (data & 0x80), mouse_event::k_button};
            break;
        }
        }
        m_queue.push_back(e);
    }
}

}  // namespace vask
