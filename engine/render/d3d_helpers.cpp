/*
 * Wraps common Direct3D resource calls so that a failed HRESULT becomes a logged exception and
 * callers get an owning com_ptr without checking codes. It also writes the index pattern for quads
 * and picks the clear flags that suit the device's depth format.
 */
#include "engine/render/d3d_helpers.h"

#include "engine/core/string_convert.h"
#include "engine/render/d3d_error.h"
#include "engine/render/dx9_device.h"
#include "engine/render/dx9_device_factory.h"

namespace vask {

com_ptr<d3d9::vertex_buffer> create_vertex_buffer(d3d9::device* device, std::uint32_t length, std::uint32_t fvf,
                                                  d3d9::pool pool)
{
    com_ptr<d3d9::vertex_buffer> vb;
    const d3d9::hresult hr =
        device->create_vertex_buffer(length, d3d9::k_usage_dynamic | d3d9::k_usage_write_only, fvf, pool, vb.put());
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"create_vertex_buffer: cannot create buffer");
    return vb;
}

com_ptr<d3d9::index_buffer> create_dynamic_index_buffer(d3d9::device* device, std::uint32_t index_count,
                                                        std::uint32_t usage, d3d9::pool pool)
{
    com_ptr<d3d9::index_buffer> ib;
    // The size is in bytes, two for each 16-bit index: 6 indices take 12 bytes. The usage goes
    // through unchanged, so the buffer is dynamic only if the caller passes that flag.
    const d3d9::hresult hr =
        device->create_index_buffer(index_count * 2, usage, d3d9::format::k_index16, pool, ib.put());
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"create_dynamic_index_buffer: cannot create buffer");
    return ib;
}

// Rewrites the buffer from its start and leaves what lies past the last quad alone. Indices fit 16
// bits up to 16384 quads, whose last vertex is 4 * 16383 + 3 = 65535.
void ib_lock(d3d9::index_buffer* buffer, std::uint32_t quad_count)
{
    d3d9::index_buffer_desc desc;
    buffer->get_desc(desc);
    // Six 16-bit indices a quad: more quads than the buffer holds would write past it.
    if (static_cast<std::uint64_t>(quad_count) * 12 > desc.m_size)
        throw_runtime_error(L"ib_lock: index buffer too small for the quads");

    void* bits = nullptr;
    // Offset 0 and size 0 lock the whole buffer.
    const d3d9::hresult hr = buffer->lock(0, 0, &bits, 0);
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"ib_lock: Failed to lock index buffer");
    // Declared only after the lock has succeeded, so a failed lock is not followed by an unlock.
    struct unlock_on_exit {
        d3d9::index_buffer* m_buffer;
        ~unlock_on_exit() { m_buffer->unlock(); }
    } unlock{buffer};

    auto* out = static_cast<std::uint16_t*>(bits);
    for (std::uint32_t q = 0; q < quad_count; ++q) {
        // Quad 2 starts at vertex 8 and gets 8, 9, 10, 8, 10, 11; both triangles share the
        // diagonal from 8 to 10.
        const auto first = static_cast<std::uint16_t>(4 * q);
        *out++ = first;
        *out++ = static_cast<std::uint16_t>(first + 1);
        *out++ = static_cast<std::uint16_t>(first + 2);
        *out++ = first;
        *out++ = static_cast<std::uint16_t>(first + 2);
        *out++ = static_cast<std::uint16_t>(first + 3);
    }
}

com_ptr<d3d9::surface> create_render_target(d3d9::device* device)
{
    com_ptr<d3d9::surface> target;
    // The true argument makes the target lockable, so the CPU can read it.
    const d3d9::hresult hr = device->create_render_target(2, 2, d3d9::format::k_a8r8g8b8,
                                                          d3d9::multisample_type::k_none, 0, true, target.put());
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"Failed to create render target");
    return target;
}

std::uint32_t get_clear_flags(const dx9_device& device)
{
    const d3d9::present_parameters& params = device.factory().present_parameters();
    std::uint32_t flags = d3d9::k_clear_target;
    // Direct3D 9 fails a Clear that names a depth or stencil buffer the device does not have, so
    // flags are added only for what exists.
    if (!params.m_enable_auto_depth_stencil)
        return flags;
    flags |= d3d9::k_clear_zbuffer;
    // These formats carry stencil bits. A D24S8 buffer yields target, z-buffer and stencil; a D16
    // one stops at the z-buffer.
    switch (params.m_auto_depth_stencil_format) {
    case d3d9::format::k_d15s1:
    case d3d9::format::k_d24s8:
    case d3d9::format::k_d24x4s4:
    case d3d9::format::k_d24fs8:
        flags |= d3d9::k_clear_stencil;
        break;
    default:
        break;
    }
    return flags;
}

}  // namespace vask
