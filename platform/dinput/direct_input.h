#pragma once

// Inside the DirectInput service only: the makers of each back-end's mouse.

#include "platform/dinput/dinput.h"

namespace dinput::detail {

hresult create_null_mouse(direct_input_device8** out);
hresult create_sdl_mouse(direct_input_device8** out);

}  // namespace dinput::detail
