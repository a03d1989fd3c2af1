#pragma once

// The multimedia timer of Windows (timeSetEvent / timeKillEvent) as the
// streaming sounds use it: a periodic timer that sets an event. Each timer is one
// thread that sleeps until its next deadline, sets the event and goes on; a late
// tick moves the schedule on instead of catching up in a burst. Killing a timer
// stops its thread and joins it, so the event is never set afterwards.
//
// Under the null back-end tests can hold the timers (null_timers): a held timer
// has no thread and sets its event only when a test fires it.

#include "platform/win32/handles.h"

#include <cstdint>

namespace mmio {

constexpr std::uint32_t k_time_oneshot = 0x0000;
constexpr std::uint32_t k_time_periodic = 0x0001;
constexpr std::uint32_t k_time_callback_event_set = 0x0010;

constexpr std::uint32_t k_timerr_noerror = 0;
constexpr std::uint32_t k_mmsyserr_invalparam = 11;

// Only periodic event-setting timers exist here: any other flags, a zero delay
// or a null event give 0 (no timer). The resolution is accepted and not used.
std::uint32_t time_set_event(std::uint32_t delay_ms, std::uint32_t resolution_ms, win32::handle event,
                             std::uint32_t flags);
// k_timerr_noerror, or k_mmsyserr_invalparam for an id that names no live timer.
std::uint32_t time_kill_event(std::uint32_t id);

namespace null_timers {

// While held, timers made under the null back-end do not tick by themselves.
void hold(bool held);
// Sets the event of every live held timer once; returns how many there were.
int fire();
// The next `count` timers made under the null back-end fail to start (0 result).
void fail_next(int count);
// The number of live timers, held or not, of either back-end.
int live_count();
// Back to the defaults: not held, no scripted failures.
void reset();

}  // namespace null_timers

}  // namespace mmio
