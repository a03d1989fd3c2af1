/*
 * Lets tests script failures on sound buffers and drive a null device by hand, by setting counters
 * and flags that the device and buffer code acts on.
 */
#include "platform/dsound/null_sound.h"

#include "platform/dsound/detail/direct_sound.h"

namespace dsound::null {

namespace {

// Valid only for buffers this layer made, since the cast is unchecked.
detail::sound_buffer& buffer_of(direct_sound_buffer* buffer) { return *static_cast<detail::sound_buffer*>(buffer); }

}  // namespace

void fail_next_buffers(int count) { detail::script_buffer_failures(count); }

void fail_next_locks(direct_sound_buffer* buffer, int count) { buffer_of(buffer).m_lock_failures.store(count); }

void lose(direct_sound_buffer* buffer, int failing_restores)
{
    // Set before the lost flag, so a thread that sees the loss also finds the restore count.
    buffer_of(buffer).m_restore_failures.store(failing_restores);
    buffer_of(buffer).m_lost.store(true);
}

int restore_calls(direct_sound_buffer* buffer) { return buffer_of(buffer).m_restore_calls.load(); }

bool render(direct_sound8* device, std::int16_t* out, std::uint32_t frames)
{
    detail::device_core* core = detail::core_of(device);
    if (!core || !core->is_null())
        return false;
    core->render(out, frames);
    return true;
}

int live_buffers() { return detail::live_buffers(); }

// Failures scripted on single buffers stay as they are.
void reset() { detail::script_buffer_failures(0); }

}  // namespace dsound::null
