#pragma once

// Texts of Direct3D values for logs: format names, behaviour flags, display modes.

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/d3d9/types.h"

namespace vask {

// The D3DFORMAT enumerator's own name ("D3DFMT_X8R8G8B8"); "D3DFMT_UNKNOWN" for any
// value outside the list.
std::wstring format_name(d3d9::format f);

// The names of the set D3DCREATE flags joined by "|".
std::string behaviour_flag_names(std::uint32_t flags);

// width "x" height "@" refresh ":" format name ":".
std::ostream& write_display_mode(std::ostream& out, const d3d9::display_mode& mode);

}  // namespace vask
