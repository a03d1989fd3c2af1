#pragma once

// The system cursors and the cursor shown over the program's windows.

#include "platform/win32/handles.h"

#include <cstdint>

namespace win32 {

using resource_id = std::uint16_t;

constexpr resource_id k_idc_arrow = 32512;
constexpr resource_id k_idc_ibeam = 32513;
constexpr resource_id k_idc_wait = 32514;
constexpr resource_id k_idc_cross = 32515;
constexpr resource_id k_idc_sizeall = 32646;
constexpr resource_id k_idc_no = 32648;
constexpr resource_id k_idc_hand = 32649;

// With a null instance, the shared system cursor of that id; null for an id that
// is not a system cursor or for a module instance (no cursor resources are linked in).
hcursor load_cursor(hinstance instance, resource_id id);
// System cursors are shared, so a copy is the same cursor.
hicon copy_icon(hicon icon);
// Returns the previous cursor; null hides the cursor.
hcursor set_cursor(hcursor cursor);
hcursor get_cursor();
// Adds one to (show) or takes one from (hide) the display count and returns it;
// the cursor shows while the count is 0 or more.
int show_cursor(bool show);

}  // namespace win32
