#pragma once

// Test controls of the sound service. The null device's play cursors run on the
// performance counter, so a test that installs a stepped counter
// (win32::set_performance_counter_source) moves them by hand.

#include "platform/dsound/dsound.h"

#include <cstdint>

namespace dsound::null {

// The next `count` buffers made on a null device fail with k_dserr_outofmemory.
void fail_next_buffers(int count);
// The buffer's next `count` locks fail with k_dserr_invalidcall.
void fail_next_locks(direct_sound_buffer* buffer, int count);
// The buffer reports k_dsbstatus_bufferlost, and lock and play fail with
// k_dserr_bufferlost, until a restore succeeds; the next failing_restores
// restores fail.
void lose(direct_sound_buffer* buffer, int failing_restores);
int restore_calls(direct_sound_buffer* buffer);
// Null devices only (false otherwise): brings the clock up to now, then mixes
// `frames` stereo frames at 44,100 Hz into out as a real output would, moving
// every playing buffer on by them.
bool render(direct_sound8* device, std::int16_t* out, std::uint32_t frames);
// Buffers alive on every device.
int live_buffers();
// No scripted buffer failures.
void reset();

}  // namespace dsound::null
