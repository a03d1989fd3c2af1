#pragma once

// Keeps the processor at most about one frame ahead of the graphics card: each
// frame draws a tiny triangle into one of two small targets and reads back the
// other, which waits for the card to finish the previous frame's triangle.

#include <array>
#include <cstdint>

#include "engine/render/com_ptr.h"
#include "engine/render/device_resource.h"
#include "platform/d3d9/interfaces.h"

namespace vask {

class dx9_device;

class gpu_frame_sync final : public device_resource {
public:
    explicit gpu_frame_sync(dx9_device& device);
    ~gpu_frame_sync() override;
    gpu_frame_sync(const gpu_frame_sync&) = delete;
    gpu_frame_sync& operator=(const gpu_frame_sync&) = delete;

    void on_lost_device() override;
    void on_reset_device() override;

    // Called by the frame after Present.
    void sync();

    std::int32_t index() const { return m_index; }
    d3d9::surface* target(std::size_t i) const { return m_targets[i].get(); }

private:
    std::int32_t m_index = 0;
    dx9_device& m_device;
    std::array<com_ptr<d3d9::surface>, 2> m_targets;
};

}  // namespace vask
