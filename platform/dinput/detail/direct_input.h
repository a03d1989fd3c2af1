#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// Inside the DirectInput service only: the makers of each back-end's mouse.

#include "platform/dinput/dinput.h"

namespace dinput::detail {

hresult create_null_mouse(direct_input_device8** out);
hresult create_sdl_mouse(direct_input_device8** out);

}  // namespace dinput::detail
