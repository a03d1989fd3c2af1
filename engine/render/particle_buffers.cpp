/*
 * Ties two Direct3D buffers to the device's loss and reset cycle. Construction checks the capacity
 * and registers the object, the reset callback creates and fills, the loss callback releases, and
 * destruction withdraws the registration.
 */
#include "engine/render/particle_buffers.h"

#include "engine/render/d3d_helpers.h"
#include "engine/render/dx9_device.h"

#include <stdexcept>

namespace vask {

namespace {

constexpr std::uint32_t k_vertex_size = 40;

d3d9::pool pool_for(const dx9_device& device)
{
    return device.mixed_vertex_processing() ? d3d9::pool::k_system_mem : d3d9::pool::k_default;
}

}  // namespace

particle_buffers::particle_buffers(dx9_device& device, std::int32_t quad_capacity)
    : m_quad_capacity(quad_capacity), m_device(device)
{
    // 16-bit indices reach 16384 quads; emitters draw in chunks of at least one quad.
    if (quad_capacity < 1 || quad_capacity > 16384)
        throw std::invalid_argument("particle_buffers: quad capacity outside 1..16384");
    // Registration follows the range check: a throwing constructor runs no destructor, so an
    // earlier registration would leave the device a dangling pointer.
    m_device.add_resource(this);
}

particle_buffers::~particle_buffers()
{
    m_device.remove_resource(this);
}

void particle_buffers::on_reset_device()
{
    const auto quads = static_cast<std::uint32_t>(m_quad_capacity);
    const d3d9::pool pool = pool_for(m_device);
    m_vertices = create_vertex_buffer(m_device.device(), quads * 4 * k_vertex_size, k_particle_fvf, pool);
    m_indices = create_dynamic_index_buffer(m_device.device(), quads * 6,
                                            d3d9::k_usage_dynamic | d3d9::k_usage_write_only, pool);
    // A new index buffer has no contents, so the pattern is written after every creation.
    ib_lock(m_indices.get(), quads);
}

void particle_buffers::on_lost_device()
{
    // Direct3D 9 refuses a reset while default-pool resources exist.
    m_vertices.reset();
    m_indices.reset();
}

}  // namespace vask
