#pragma once

// The object of the skinned-mesh cache: one ".x" file's animation and its drawable
// skinned mesh.

#include <cstdint>
#include <memory>

#include "engine/render/skel_anim.h"
#include "engine/render/skin_mesh.h"

namespace vask {

class dx9_device;
struct skin_mesh_data;

class skin_model {
public:
    // Reference count 1. Throws when the mesh cannot be converted.
    skin_model(dx9_device& device, const skin_mesh_data& data, std::int32_t palette_size, std::uint32_t mode);
    skin_model(const skin_model&) = delete;
    skin_model& operator=(const skin_model&) = delete;

    std::int32_t add_ref() { return ++m_refs; }
    // Destroys the model at zero.
    std::int32_t release();

    skel_anim& anim() const { return *m_anim; }
    skin_mesh& mesh() const { return *m_mesh; }

private:
    ~skin_model();

    std::int32_t m_refs = 1;
    std::unique_ptr<skel_anim> m_anim;
    std::unique_ptr<skin_mesh> m_mesh;
};

}  // namespace vask
