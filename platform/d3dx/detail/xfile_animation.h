#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// The readers of the animation templates of a text ".x" file: AnimTicksPerSecond
// and the top-level AnimationSets with their Animations and AnimationKeys.

#include <vector>

#include "platform/d3dx/animation.h"
#include "platform/d3dx/detail/xfile_document.h"

namespace d3dx::xfile {

struct animation_file_data {
    // The first AnimTicksPerSecond, which must be above 0.
    double m_ticks_per_second = k_default_ticks_per_second;
    std::vector<animation_set_keys> m_sets;
};

// Each Animation is named by its first `{ Frame }` reference (empty without one) and
// takes the first AnimationKey of each kind: 0 rotation (w, x, y, z in the file,
// kept as the quaternion (x, y, z, w)), 1 scale, 2 translation, 4 a matrix
// decomposed into all three. A key whose value count does not fit its kind, key
// times that go back, or a matrix that does not decompose is invalid data.
hresult read_animations(const document& doc, animation_file_data& out);

}  // namespace d3dx::xfile
