/*
 * Builds a model's animation and drawable mesh from the same loaded data, and destroys both when
 * the last reference is released.
 */
#include "engine/render/skin_model.h"

#include "engine/render/skin_mesh_loader.h"

namespace vask {

skin_model::skin_model(dx9_device& device, const skin_mesh_data& data, std::int32_t palette_size, std::uint32_t mode)
    : m_anim(std::make_unique<skel_anim>(data)),
      m_mesh(std::make_unique<skin_mesh>(device, data, palette_size, mode))
{
}

skin_model::~skin_model() = default;

std::int32_t skin_model::release()
{
    // Kept in a local because m_refs no longer exists once the object is deleted.
    const std::int32_t left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

}  // namespace vask
