#pragma once

#include <string_view>

#include "platform/d3d9/types.h"

namespace vask {

// A failed Direct3D call as an exception: logs message + " (" + the HRESULT's name +
// ": " + its description + ")" on "error" and throws it as the runtime error.
[[noreturn]] void throw_d3d_error(d3d9::hresult hr, std::wstring_view message);

}  // namespace vask
