#pragma once

// Scripting of the null back-end's mouse for tests: input events, loss of
// acquisition, and failures of the calls that set the device up.

#include "platform/dinput/dinput.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace dinput {

// Results the next calls give instead of doing their work (k_di_ok: no failure).
struct null_mouse_script {
    hresult create_device = k_di_ok;
    hresult set_data_format = k_di_ok;
    hresult set_cooperative_level = k_di_ok;
    hresult set_event_notification = k_di_ok;
    hresult set_property = k_di_ok;
    int acquire_failures = 0;  // this many acquisitions fail with k_dierr_otherapphasprio
};
void set_null_mouse_script(const null_mouse_script& script);

// One input event of (offset, data) records, given to every live null mouse.
void null_mouse_input(std::initializer_list<std::pair<std::uint32_t, std::int32_t>> records);
// Every live null mouse loses acquisition, as when another program takes the foreground.
void null_mouse_lose_input();
// Live null mice (not yet released).
int null_mouse_count();
// Records buffered in all live null mice and not yet read.
int null_mouse_pending_records();

}  // namespace dinput
