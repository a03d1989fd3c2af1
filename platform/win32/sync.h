#pragma once

// Event objects and the waits on them, as the kernel offers them to threads,
// and the calling thread's id.

#include "platform/win32/handles.h"

#include <cstdint>

namespace win32 {

constexpr std::uint32_t k_infinite = 0xFFFFFFFF;
constexpr std::uint32_t k_wait_object_0 = 0x00000000;
constexpr std::uint32_t k_wait_timeout = 0x00000102;
constexpr std::uint32_t k_wait_failed = 0xFFFFFFFF;
constexpr std::uint32_t k_maximum_wait_objects = 64;

// An auto-reset event is reset by the wait it releases; a manual-reset event
// stays signalled until reset_event. Null on failure.
handle create_event(bool manual_reset, bool initial_state);
bool set_event(handle event);
bool reset_event(handle event);
// Closing a handle another thread waits on makes that wait return k_wait_failed.
bool close_handle(handle object);

std::uint32_t wait_for_single_object(handle object, std::uint32_t milliseconds);
// k_wait_object_0 + index of the (first) signalled object, k_wait_timeout, or k_wait_failed
// for a bad handle or count.
std::uint32_t wait_for_multiple_objects(std::uint32_t count, const handle* objects, bool wait_all,
                                        std::uint32_t milliseconds);

std::uint32_t get_current_thread_id();

}  // namespace win32
