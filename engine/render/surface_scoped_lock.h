#pragma once

#include <cstdint>

#include "platform/d3d9/interfaces.h"

namespace vask {

// The whole surface locked for the lifetime of the object.
class surface_scoped_lock {
public:
    // Throws the Direct3D failure when the surface cannot be locked.
    surface_scoped_lock(d3d9::surface* surface, std::uint32_t flags);
    ~surface_scoped_lock();
    surface_scoped_lock(const surface_scoped_lock&) = delete;
    surface_scoped_lock& operator=(const surface_scoped_lock&) = delete;

    const d3d9::locked_rect& locked() const { return m_locked; }
    void* bits() const { return m_locked.m_bits; }
    std::int32_t pitch() const { return m_locked.m_pitch; }

private:
    d3d9::locked_rect m_locked;
    d3d9::surface* m_surface;
};

}  // namespace vask
