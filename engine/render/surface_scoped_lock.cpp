/*
 * Locks a whole Direct3D surface in the constructor and unlocks it in the destructor; a failed
 * lock throws, so no unlock follows it.
 */
#include "engine/render/surface_scoped_lock.h"

#include "engine/render/d3d_error.h"

namespace vask {

surface_scoped_lock::surface_scoped_lock(d3d9::surface* surface, std::uint32_t flags) : m_surface(surface)
{
    const d3d9::hresult hr = m_surface->lock_rect(m_locked, nullptr, flags);
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"surface_scoped_lock: whole surface lock failed");
}

surface_scoped_lock::~surface_scoped_lock()
{
    m_surface->unlock_rect();
}

}  // namespace vask
