/*
 * Moves a camera by mouse offsets measured from where the drag started. begin_drag keeps a pointer
 * to the camera and a copy of it; each update_drag works out the new pose from that copy, so
 * rounding does not build up over many small moves. A non-null camera pointer marks a drag in
 * progress, and the camera has to outlive it. Cancelling or accepting clears the pointer, after
 * which updates do nothing.
 */
#include "engine/render/camera_drag.h"

#include "engine/core/log_channels.h"
#include "engine/core/vector_math.h"

namespace vask {

void camera_drag_controller::begin_drag(camera& target, int mode)
{
    m_camera = &target;
    // Copies the whole camera, so a cancel also restores its field of view and aspect.
    m_start = target;
    m_mode = mode;
    m_started = false;
    log_record(log_debug()) << "Begin drag (" << mode << ")\n";
}

void camera_drag_controller::update_drag(float x, float y)
{
    if (!m_camera)
        return;
    if (!m_started) {
        log_record(log_debug()) << "Drag started " << x << "," << y << '\n';
        m_start_x = x;
        m_start_y = y;
        m_started = true;
    }
    // Offsets are totals since the start, not steps since the last call: repeating the same x and
    // y gives the same pose.
    const float dx = x - m_start_x;
    const float dy = y - m_start_y;
    const d3dx::vector3& position = m_start->position();
    const d3dx::quaternion& orientation = m_start->orientation();
    switch (m_mode) {
    case k_pan:
        // Moves in the camera's own plane: unturned, dx = 2 and dy = 1 shift it by (-2, 1, 0).
        m_camera->set_position(position + rotate_by_quaternion(orientation, {-dx, dy, 0}));
        break;
    case k_dolly:
        m_camera->set_position(position + rotate_by_quaternion(orientation, {0, 0, dx + dy}));
        break;
    case k_turn: {
        // Yaw about the world's vertical, then pitch about the camera's right
        // axis as the yaw leaves it; the camera turns where it stands.
        const d3dx::quaternion yaw = d3dx::quaternion_rotation_axis({0, 1, 0}, dx);
        const d3dx::vector3 pitch_axis = rotate_by_quaternion(yaw, rotate_by_quaternion(orientation, {1, 0, 0}));
        const d3dx::quaternion pitch = d3dx::quaternion_rotation_axis(pitch_axis, dy);
        const d3dx::quaternion turn = d3dx::quaternion_multiply(pitch, yaw);
        m_camera->set_orientation(d3dx::quaternion_multiply(turn, orientation));
        break;
    }
    default:
        break;
    }
}

void camera_drag_controller::cancel_drag()
{
    log_record(log_debug()) << "Cancel drag" << m_start_x << "," << m_start_y << '\n';
    // Without a drag in progress there may be no saved pose, so nothing is restored.
    if (m_camera)
        *m_camera = *m_start;
    m_camera = nullptr;
}

void camera_drag_controller::accept_drag()
{
    log_record(log_debug()) << "Accept drag" << m_start_x << "," << m_start_y << '\n';
    m_camera = nullptr;
}

}  // namespace vask
