#pragma once

// The dynamic vertex buffer every particle emitter writes its quads into and the
// index buffer with the quad pattern they are drawn through. Both live in the
// default pool (system memory under mixed vertex processing) and are made again
// after a reset.

#include <cstdint>

#include "engine/render/com_ptr.h"
#include "engine/render/device_resource.h"
#include "platform/d3d9/interfaces.h"

namespace vask {

class dx9_device;

// Position, diffuse colour, a four-float and a two-float texture set: 40 bytes.
constexpr std::uint32_t k_particle_fvf = 0x20242;

class particle_buffers final : public device_resource {
public:
    // Registers with the device, which makes the buffers at once unless it is lost.
    // quad_capacity: quads the vertex buffer holds, 1..16384.
    particle_buffers(dx9_device& device, std::int32_t quad_capacity);
    ~particle_buffers() override;
    particle_buffers(const particle_buffers&) = delete;
    particle_buffers& operator=(const particle_buffers&) = delete;

    void on_lost_device() override;
    // Vertex buffer, then index buffer, then its quad pattern.
    void on_reset_device() override;

    std::int32_t quad_capacity() const { return m_quad_capacity; }
    dx9_device& device() const { return m_device; }
    // Null while the device is lost.
    d3d9::vertex_buffer* vertex_buffer() const { return m_vertices.get(); }
    d3d9::index_buffer* index_buffer() const { return m_indices.get(); }

private:
    std::int32_t m_quad_capacity;
    dx9_device& m_device;
    com_ptr<d3d9::vertex_buffer> m_vertices;
    com_ptr<d3d9::index_buffer> m_indices;
};

}  // namespace vask
