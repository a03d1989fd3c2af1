/*
 * Draws one triangle into a small render target and locks the other target, then swaps their roles
 * for the next call. The targets exist only between on_reset_device and on_lost_device, which the
 * device reaches through the registration made in the constructor and undone in the destructor.
 */
#include "engine/render/gpu_frame_sync.h"

#include <cstring>

#include "engine/render/d3d_helpers.h"
#include "engine/render/dx9_device.h"
#include "engine/render/surface_scoped_lock.h"

namespace vask {

gpu_frame_sync::gpu_frame_sync(dx9_device& device) : m_device(device)
{
    m_device.add_resource(this);
}

gpu_frame_sync::~gpu_frame_sync()
{
    m_device.remove_resource(this);
}

void gpu_frame_sync::on_reset_device()
{
    m_targets[0] = create_render_target(m_device.device());
    m_targets[1] = create_render_target(m_device.device());
}

void gpu_frame_sync::on_lost_device()
{
    // Direct3D 9 cannot reset a device while render targets are alive, so both references go here.
    m_targets[0].reset();
    m_targets[1].reset();
}

void gpu_frame_sync::sync()
{
    // Without targets (the device is lost) there is nothing to wait for.
    if (!m_targets[0] || !m_targets[1])
        return;
    d3d9::device* device = m_device.device();
    com_ptr<d3d9::surface> saved_depth;
    com_ptr<d3d9::surface> saved_target;
    // Both getters add a reference, which the com_ptrs give back at the end of the call.
    device->get_depth_stencil_surface(saved_depth.put());
    device->get_render_target(0, saved_target.put());

    static constexpr float k_triangle[9] = {-1.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0.5f, -1.0f, -1.0f, 0.5f};
    device->begin_scene();
    device->set_render_target(0, m_targets[static_cast<std::size_t>(m_index)].get());
    device->set_depth_stencil_surface(nullptr);
    device->set_texture(0, nullptr);
    device->set_fvf(d3d9::k_fvf_xyz);
    // One triangle of three xyz vertices, 12 bytes each.
    device->draw_primitive_up(d3d9::primitive_type::k_triangle_list, 1, k_triangle, 12);
    device->end_scene();

    device->set_depth_stencil_surface(saved_depth.get());
    device->set_render_target(0, saved_target.get());

    {
        // With index 0 the triangle went into target 0 and target 1 is locked, which holds the
        // previous call's triangle.
        surface_scoped_lock lock(m_targets[static_cast<std::size_t>(1 - m_index)].get(), d3d9::k_lock_read_only);
        std::uint32_t first_pixel = 0;
        std::memcpy(&first_pixel, lock.bits(), sizeof first_pixel);
        static_cast<void>(first_pixel);
    }
    m_index = 1 - m_index;
}

}  // namespace vask
