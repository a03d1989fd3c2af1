#pragma once

// Event objects and the waits on them, as the kernel offers them to threads,
// and the calling thread's id.

#include "platform/win32/handles.h"

#include <cstdint>

namespace win32 {

constexpr std::uint32_t INFINITE = 0xFFFFFFFF;
constexpr std::uint32_t WAIT_OBJECT_0 = 0x00000000;
constexpr std::uint32_t WAIT_TIMEOUT = 0x00000102;
constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFF;
constexpr std::uint32_t MAXIMUM_WAIT_OBJECTS = 64;

// An auto-reset event is reset by the wait it releases; a manual-reset event
// stays signalled until reset_event. Null on failure.
handle create_event(bool manual_reset, bool initial_state);
bool set_event(handle event);
bool reset_event(handle event);
// Closing a handle another thread waits on makes that wait return WAIT_FAILED.
bool close_handle(handle object);

std::uint32_t wait_for_single_object(handle object, std::uint32_t milliseconds);
// WAIT_OBJECT_0 + index of the (first) signalled object, WAIT_TIMEOUT, or WAIT_FAILED
// for a bad handle or count.
std::uint32_t wait_for_multiple_objects(std::uint32_t count, const handle* objects, bool wait_all,
                                        std::uint32_t milliseconds);

std::uint32_t get_current_thread_id();

}  // namespace win32
