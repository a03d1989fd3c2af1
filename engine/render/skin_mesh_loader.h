#pragma once

// The loader of the skinned-mesh cache: a ".x" file's frame hierarchy, its skinned
// mesh container and its animation, read through the virtual file system into a
// skin_model. A missing or unusable file gives null, which the cache turns into its
// load-failure error.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/resource_cache.h"
#include "engine/render/com_ptr.h"
#include "engine/render/skin_mesh.h"
#include "platform/d3dx/animation.h"
#include "platform/d3dx/mesh.h"
#include "platform/d3dx/skin_info.h"

namespace vask {

class dx9_device;
class skin_model;

// What loading a file gives, alive only while the model is made.
struct skin_mesh_data {
    com_ptr<d3dx::skin_info> m_skin_info;
    com_ptr<d3dx::mesh> m_mesh;
    com_ptr<d3dx::animation_controller> m_controller;
    // The bones and their ancestors in frame order (a frame, its children, then its
    // next sibling), each with its offset, parent and skin bone index.
    std::vector<skin_bone> m_bones;
    // Three entries per face of the mesh.
    std::vector<std::uint32_t> m_adjacency;
};

// Reads the hierarchy (managed), puts each rotation track's keys into one hemisphere,
// keeps the skinned container's frames that are bones or their ancestors, and takes
// over that container's skin, mesh and adjacency. Null, after a line on "error", for
// unreadable data, no animation controller, no skinned container, or a skin bone
// that matches no frame (or one another skin bone already took).
std::unique_ptr<skin_mesh_data> load_skin_mesh_data(dx9_device& device, std::span<const std::uint8_t> bytes);

class skin_mesh_loader final : public resource_loader<skin_model> {
public:
    // folder holds the resource manager's base path in front; the device is borrowed.
    skin_mesh_loader(dx9_device& device, std::wstring folder, std::int32_t palette_size);

    // folder + name + ".x"; parameter bit 1 allows software skinning. Null when the
    // file is missing or unusable; conversion failures throw.
    skin_model* load(const std::wstring& name, std::int32_t parameter) override;

private:
    dx9_device* m_device;
    std::wstring m_folder;
    std::int32_t m_palette_size;
};

}  // namespace vask
