#pragma once

// The loader of the static-mesh cache: ".x" files from the virtual file system,
// turned to the renderer's left-handed coordinates and optimised once. A missing or
// unreadable file gives the error mesh, made once and shared.

#include <cstdint>
#include <string>

#include "engine/core/resource_cache.h"
#include "engine/render/com_ptr.h"
#include "engine/render/dx9_device.h"
#include "platform/d3dx/mesh.h"

namespace vask {

class mesh_loader final : public resource_loader<d3dx::mesh> {
public:
    // folder holds the resource manager's base path in front; the device is borrowed.
    mesh_loader(dx9_device& device, std::wstring folder);

    // folder + name + ".x"; parameter bit 0 makes a system-memory mesh instead of a
    // managed one. Null only when the error mesh cannot be made.
    d3dx::mesh* load(const std::wstring& name, std::int32_t parameter) override;

private:
    com_ptr<d3dx::mesh> m_error_mesh;
    dx9_device* m_device;
    std::wstring m_folder;
};

// Mirrors a right-handed mesh in z: z of the FLOAT3 POSITION 0 element, and of the
// FLOAT3 NORMAL 0 element when there is one, is negated in every vertex (the
// elements found by the declaration, at whatever offset), and the second and third
// index of every face swap (16 or 32 bits by the mesh's options), which keeps the
// winding. A failing lock is returned before anything changes.
d3d9::hresult convert_to_left_handed(d3dx::mesh& mesh);

}  // namespace vask
