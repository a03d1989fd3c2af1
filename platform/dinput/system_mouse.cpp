/*
 * Implements the buffered mouse device that both back-ends derive from. A client sets the format,
 * and usually the cooperative level, buffer size and event, then acquires; from then on input()
 * queues records and get_device_data() hands them out oldest first. Loss of acquisition empties
 * the queue and is reported to the next read. Device state is guarded by m_mutex, since the
 * feeding and the reading thread may differ, and the event is signalled after that mutex is
 * released.
 */
#include "platform/dinput/detail/system_mouse.h"

#include "platform/win32/sync.h"
#include "platform/win32/window.h"

namespace dinput::detail {

hresult system_mouse::set_data_format(const data_format* format)
{
    std::lock_guard lock(m_mutex);
    if (m_acquired)
        return k_dierr_acquired;
    // Identity, not content, is compared; this is the one layout the records are produced in.
    if (format != &k_df_di_mouse)
        return k_dierr_invalidparam;
    m_format_set = true;
    return k_di_ok;
}

hresult system_mouse::set_cooperative_level(win32::hwnd window, std::uint32_t flags)
{
    const bool exclusive = flags & k_discl_exclusive, nonexclusive = flags & k_discl_nonexclusive;
    const bool foreground = flags & k_discl_foreground, background = flags & k_discl_background;
    // Exactly one of each pair, and a window for foreground or exclusive use.
    if (exclusive == nonexclusive || foreground == background)
        return k_dierr_invalidparam;
    // Nonexclusive background use skips this test, so its window may be null; sdl_mouse then takes
    // events from any window.
    if ((exclusive || foreground) && !win32::is_window(window))
        return k_dierr_invalidparam;
    std::lock_guard lock(m_mutex);
    m_window = window;
    m_level = flags;
    return k_di_ok;
}

hresult system_mouse::set_event_notification(win32::handle event)
{
    std::lock_guard lock(m_mutex);
    if (m_acquired)
        return k_dierr_acquired;
    m_event = event;
    return k_di_ok;
}

hresult system_mouse::set_property(property_id property, const prop_header* header)
{
    if (property != k_diprop_buffersize || !header || header->size != sizeof(prop_dword) ||
        header->header_size != sizeof(prop_header) || header->how != k_diph_device || header->object != 0)
        return k_dierr_invalidparam;
    std::lock_guard lock(m_mutex);
    if (m_acquired)
        return k_dierr_acquired;
    // The size check above is what allows the cast to prop_dword. The value is a number of
    // records, and 0 turns buffering off: input() then drops everything and get_device_data()
    // fails.
    m_buffer_size = reinterpret_cast<const prop_dword*>(header)->data;
    m_buffer.clear();
    return k_di_ok;
}

hresult system_mouse::get_property(property_id property, prop_header* header)
{
    if (property != k_diprop_buffersize || !header || header->size != sizeof(prop_dword) ||
        header->header_size != sizeof(prop_header) || header->how != k_diph_device)
        return k_dierr_invalidparam;
    std::lock_guard lock(m_mutex);
    reinterpret_cast<prop_dword*>(header)->data = m_buffer_size;
    return k_di_ok;
}

hresult system_mouse::acquire()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_format_set)
            return k_dierr_invalidparam;
        if (m_acquired)
            return k_di_noeffect;
        if ((m_level & k_discl_foreground) && win32::get_foreground_window() != m_window)
            return k_dierr_otherapphasprio;
    }
    // Asked with the mutex released, because an override may take a lock of its own, as null_mouse
    // does with the script's.
    const hresult refusal = may_acquire();
    if (win32::failed(refusal))
        return refusal;
    std::lock_guard lock(m_mutex);
    m_acquired = true;
    // A fresh acquisition starts clean: an unreported loss, old records and an old overflow are
    // all forgotten.
    m_loss_pending = false;
    m_buffer.clear();
    m_overflow = false;
    return k_di_ok;
}

hresult system_mouse::unacquire()
{
    std::lock_guard lock(m_mutex);
    if (!m_acquired)
        return k_di_noeffect;
    // Unlike lose(), a voluntary release leaves m_loss_pending alone and signals no event, so the
    // next read reports k_dierr_notacquired.
    m_acquired = false;
    m_buffer.clear();
    return k_di_ok;
}

hresult system_mouse::get_device_data(std::uint32_t object_data_size, device_object_data* data,
                                      std::uint32_t* count, std::uint32_t flags)
{
    if (object_data_size != sizeof(device_object_data) || !count)
        return k_dierr_invalidparam;
    std::lock_guard lock(m_mutex);
    if (!m_acquired) {
        // A loss is reported once; further reads get k_dierr_notacquired until the device is
        // acquired again.
        if (m_loss_pending) {
            m_loss_pending = false;
            return k_dierr_inputlost;
        }
        return k_dierr_notacquired;
    }
    if (m_buffer_size == 0)
        return k_dierr_notbuffered;
    const bool peek = flags & k_digdd_peek;
    std::uint32_t n = 0;
    // Without a data array nothing is copied, but records are still removed unless peeking. With 5
    // records queued, a count of 3 drops the oldest three and returns 3, while k_infinite drops
    // all five and returns 5.
    if (!data) {
        // A flush (with win32::k_infinite) or a count of what is pending.
        n = static_cast<std::uint32_t>(m_buffer.size());
        if (*count != win32::k_infinite && n > *count)
            n = *count;
        if (!peek)
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + n);
    } else {
        while (n < *count && n < m_buffer.size()) {
            data[n] = m_buffer[n];
            ++n;
        }
        if (!peek)
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + n);
    }
    *count = n;
    // Read before it is cleared, so the overflow is returned by this call; a peek leaves it set
    // for the next one.
    const bool overflow = m_overflow;
    if (!peek)
        m_overflow = false;
    return overflow ? k_di_bufferoverflow : k_di_ok;
}

void system_mouse::input(std::initializer_list<std::pair<std::uint32_t, std::int32_t>> records,
                         std::uint32_t timestamp)
{
    win32::handle event = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (!m_acquired || m_buffer_size == 0)
            return;
        // One number per call, shared by its records, so a reader can tell that an X and a Y
        // belong to the same movement.
        const std::uint32_t sequence = ++m_sequence;
        for (const auto& [offset, value] : records) {
            // With a size of 16 and 15 records queued, an X/Y pair keeps its X and loses its Y.
            if (m_buffer.size() >= m_buffer_size) {
                // The newest records are the ones lost, as DirectInput does.
                m_overflow = true;
                continue;
            }
            device_object_data d;
            d.offset = offset;
            d.data = static_cast<std::uint32_t>(value);
            d.timestamp = timestamp;
            d.sequence = sequence;
            m_buffer.push_back(d);
        }
        // Copied under the lock and signalled after it, so that a woken reader does not run
        // straight into a mutex still held here. The event is signalled even when the records were
        // dropped, which lets the reader learn of the overflow.
        event = m_event;
    }
    if (event)
        win32::set_event(event);
}

void system_mouse::lose()
{
    win32::handle event = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (!m_acquired)
            return;
        m_acquired = false;
        // Together with the event below, this lets a reader waiting for input wake up and find out
        // that it must acquire again.
        m_loss_pending = true;
        m_buffer.clear();
        event = m_event;
    }
    if (event)
        win32::set_event(event);
}

bool system_mouse::acquired() const
{
    std::lock_guard lock(m_mutex);
    return m_acquired;
}

std::size_t system_mouse::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_buffer.size();
}

std::size_t system_mouse::room() const
{
    std::lock_guard lock(m_mutex);
    // The comparison keeps the unsigned subtraction from wrapping. A size of 16 with 14 records
    // queued leaves 2; a size of 0 leaves 0.
    return m_buffer.size() < m_buffer_size ? m_buffer_size - m_buffer.size() : 0;
}

bool system_mouse::exclusive() const
{
    std::lock_guard lock(m_mutex);
    return (m_level & k_discl_exclusive) != 0;
}

win32::hwnd system_mouse::window() const
{
    std::lock_guard lock(m_mutex);
    return m_window;
}

}  // namespace dinput::detail
