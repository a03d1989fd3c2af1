#pragma once

// The real back-end: Direct3D 9 over OpenGL 3.3 core (with ARB_clip_control) on the
// SDL window behind a window handle.

#include "platform/d3d9/interfaces.h"

namespace d3d9::gl {

// Null when the SDL video subsystem cannot start.
direct3d* create_direct3d();

// How locks of drawn render targets got their pixels: reads started when a
// lockable target was unbound or presented, locks those reads served, and locks
// that read the target at once. All zero for a device of another back-end.
struct read_back_counts {
    std::uint64_t m_started = 0;
    std::uint64_t m_served = 0;
    std::uint64_t m_immediate = 0;
};
read_back_counts read_back_counts_of(device* d);

// Waits until the GPU has done every command given so far (a benchmark's frame
// ends here). Nothing for a device of another back-end.
void finish(device* d);

}  // namespace d3d9::gl
