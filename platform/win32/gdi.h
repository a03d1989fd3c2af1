#pragma once

// The device context of the screen and its capabilities (GetDC, GetDeviceCaps,
// ReleaseDC): only what turns point sizes into font heights.

#include "platform/win32/handles.h"

namespace win32 {

struct hdc_tag;
using hdc = hdc_tag*;  // a device context

// GetDeviceCaps indexes.
constexpr int k_logpixelsx = 88;
constexpr int k_logpixelsy = 90;

// The screen's context: every window here draws on the one screen, so any window
// (or null, the whole screen) gives the same context.
hdc get_dc(hwnd window);
// LOGPIXELSX / LOGPIXELSY are 96 on both back-ends (Windows' 100 % scale); any
// other index, or a context get_dc did not give, is 0.
int get_device_caps(hdc context, int index);
// 1 for the screen's context, 0 for anything else.
int release_dc(hwnd window, hdc context);

}  // namespace win32
