#include "engine/render/skin_pose.h"

#include <array>
#include <cmath>
#include <vector>

#include "engine/render/skin_model.h"

namespace vask {

namespace {

// Bones of the local matrices kept on the stack; larger skeletons take the heap.
constexpr std::size_t k_stack_bones = 64;

}  // namespace

void skin_pose::update(resource_entry<skin_model>& model, float time, skin_pose& pose)
{
    skin_model& m = *model.m_object;
    const auto n = static_cast<std::size_t>(m.mesh().bone_count());
    std::array<d3dx::matrix, k_stack_bones> on_stack;
    std::vector<d3dx::matrix> on_heap;
    d3dx::matrix* local = on_stack.data();
    if (n > k_stack_bones) {
        on_heap.resize(n);
        local = on_heap.data();
    }
    // A period of 0 has no remainder: every track then holds its first key.
    const float period = m.anim().period();
    const float t = period > 0 ? std::fmod(time, period) : 0.0f;
    m.anim().sample(t, local);
    combine(pose, n, local, m.mesh().bones());
}

void skin_pose::combine(skin_pose& pose, std::size_t count, const d3dx::matrix* local,
                        const std::vector<skin_bone>& bones)
{
    pose.m_matrices.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t parent = bones[i].m_parent;
        pose.m_matrices[i] = parent < 0 ? local[i] : local[i] * pose.m_matrices[static_cast<std::size_t>(parent)];
    }
}

}  // namespace vask
