#pragma once

namespace vask {

// An owner of Direct3D objects that a Reset destroys. It registers with the
// dx9_device when constructed (dx9_device::add_resource) and leaves when destroyed
// (dx9_device::remove_resource).
class device_resource {
public:
    virtual ~device_resource() = default;
    // Release the objects (the device is lost or the resource leaves).
    virtual void on_lost_device() = 0;
    // Create them (the device works again, or the resource joins a working device).
    virtual void on_reset_device() = 0;
};

}  // namespace vask
