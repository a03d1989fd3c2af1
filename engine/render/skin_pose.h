#pragma once

// The bone matrices of one game object's skinned model at its own animation time,
// in model space, one per bone of the model's skin_mesh.

#include <cstddef>
#include <vector>

#include "engine/core/resource_cache.h"
#include "platform/d3dx/maths.h"

namespace vask {

struct skin_bone;
class skin_model;

class skin_pose {
public:
    // Samples the model's animation at time modulo its period (the remainder keeps
    // the sign of time; a period of 0 samples at 0) and combines it into pose.
    static void update(resource_entry<skin_model>& model, float time, skin_pose& pose);
    // pose[i] = local[i] for a root, local[i] x pose[parent] otherwise.
    static void combine(skin_pose& pose, std::size_t count, const d3dx::matrix* local,
                        const std::vector<skin_bone>& bones);

    std::vector<d3dx::matrix> m_matrices;
};

}  // namespace vask
