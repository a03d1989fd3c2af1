#include "platform/win32/gdi.h"

namespace win32 {

// The screen's context carries nothing; its address is the handle.
struct hdc_tag {
};

namespace {

hdc_tag g_screen;

constexpr int k_pixels_per_inch = 96;

}  // namespace

hdc get_dc(hwnd) { return &g_screen; }

int get_device_caps(hdc context, int index)
{
    if (context != &g_screen)
        return 0;
    return index == k_logpixelsx || index == k_logpixelsy ? k_pixels_per_inch : 0;
}

int release_dc(hwnd, hdc context) { return context == &g_screen ? 1 : 0; }

}  // namespace win32
