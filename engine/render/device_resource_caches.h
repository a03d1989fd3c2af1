#pragma once

// The caches whose objects hold one reference each and are released with the
// cache, and the two kinds that follow the device through loss and reset: effects
// are told, textures are dropped and read again.

#include <cstdint>

#include "engine/core/resource_cache.h"
#include "engine/render/d3d_error.h"
#include "engine/render/device_resource.h"
#include "engine/render/dx9_device.h"
#include "platform/d3d9/types.h"

namespace vask {

// Releases every object it still holds when it goes (meshes, and the bases below).
template <class T>
class releasing_cache : public resource_cache<T> {
public:
    using resource_cache<T>::resource_cache;
    ~releasing_cache() override { release_all(); }

protected:
    void release_all()
    {
        for (auto& [key, entry] : this->entries()) {
            if (entry.m_object) {
                entry.m_object->release();
                entry.m_object = nullptr;
            }
        }
    }
};

namespace detail {
// Leaving the device's registry on a working device runs on_lost_device, which may
// throw; a destructor cannot let that out, and the failure is logged by then.
inline void leave_device_quietly(dx9_device& device, device_resource* resource) noexcept
{
    try {
        device.remove_resource(resource);
    } catch (...) {
    }
}
}  // namespace detail

// Effects keep their objects through a reset; they are told of loss and reset, in
// key order, and the first failure ends the walk.
template <class Effect>
class effect_cache final : public releasing_cache<Effect>, public device_resource {
public:
    effect_cache(dx9_device& device, resource_loader<Effect>& loader)
        : releasing_cache<Effect>(loader), m_device(&device)
    {
        m_device->add_resource(this);
    }
    ~effect_cache() override { detail::leave_device_quietly(*m_device, this); }

    void on_lost_device() override
    {
        for (auto& [key, entry] : this->entries()) {
            const d3d9::hresult hr = entry.m_object->on_lost_device();
            if (d3d9::failed(hr))
                throw_d3d_error(hr, L"Effect::OnLostDevice failed");
        }
    }

    void on_reset_device() override
    {
        for (auto& [key, entry] : this->entries()) {
            const d3d9::hresult hr = entry.m_object->on_reset_device();
            if (d3d9::failed(hr))
                throw_d3d_error(hr, L"Effect::OnResetDevice failed");
        }
    }

private:
    dx9_device* m_device;
};

// Textures and cube textures: every object is dropped on loss and read again
// through the loader on reset, under the same entries, so holders see the new one.
template <class Texture>
class texture_cache final : public releasing_cache<Texture>, public device_resource {
public:
    texture_cache(dx9_device& device, resource_loader<Texture>& loader)
        : releasing_cache<Texture>(loader), m_device(&device)
    {
        m_device->add_resource(this);
    }
    ~texture_cache() override { detail::leave_device_quietly(*m_device, this); }

    // Safe when called again before a reset: dropped entries are already null.
    void on_lost_device() override { this->release_all(); }

    // A null load ends the walk with the load-failure error; later entries stay null.
    void on_reset_device() override
    {
        for (auto& [key, entry] : this->entries()) {
            entry.m_object = this->loader().load(key.m_name, key.m_parameter);
            if (!entry.m_object)
                detail::throw_load_failure(key.m_name, key.m_parameter);
        }
    }

private:
    dx9_device* m_device;
};

}  // namespace vask
