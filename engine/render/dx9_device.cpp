#include "engine/render/dx9_device.h"

#include <vector>

#include "engine/core/log_channels.h"
#include "engine/render/d3d_error.h"
#include "engine/render/device_resource.h"
#include "engine/render/dx9_device_factory.h"

namespace vask {

dx9_device::dx9_device(dx9_device_factory& factory, d3d9::device* device)
    : m_factory(&factory),
      m_mixed_vertex_processing((factory.behaviour_flags() & d3d9::k_create_mixed_vertex_processing) != 0),
      m_device(device)
{
    m_device->get_viewport(m_viewport);
}

dx9_device::~dx9_device() = default;

template <class Call>
void dx9_device::for_each_resource(Call call)
{
    // A callback may add or remove resources: walk a copy and skip the ones gone.
    const std::vector<device_resource*> snapshot(m_resources.begin(), m_resources.end());
    for (device_resource* r : snapshot) {
        if (m_resources.contains(r))
            call(*r);
    }
}

void dx9_device::add_resource(device_resource* resource)
{
    if (!m_resources.insert(resource).second || m_lost)
        return;
    try {
        resource->on_reset_device();
    } catch (...) {
        // The resource's constructor fails with this exception, so its destructor
        // will never take it out of the registry.
        m_resources.erase(resource);
        throw;
    }
}

void dx9_device::remove_resource(device_resource* resource)
{
    if (m_resources.erase(resource) == 0 || m_lost)
        return;
    resource->on_lost_device();
}

void dx9_device::check_device()
{
    const d3d9::hresult level = m_device->test_cooperative_level();
    // A device may report "not reset" without having reported "lost" first: it is
    // lost all the same, and only a Reset brings it back.
    if ((level == d3d9::k_err_device_lost || level == d3d9::k_err_device_not_reset) && !m_lost) {
        log_record(log_gfx()) << "Device lost\n";
        lose_resources();
    }
    if (!m_lost)
        return;
    if (m_device->test_cooperative_level() != d3d9::k_err_device_not_reset)
        return;
    log_record(log_gfx()) << "Reseting device\n";
    reset_device();
    if (!m_lost)
        log_record(log_gfx()) << "Device restored\n";
}

void dx9_device::lose_resources()
{
    // Resources released once stay released until the next Reset.
    if (m_lost)
        return;
    m_lost = true;
    for_each_resource([](device_resource& r) { r.on_lost_device(); });
}

void dx9_device::reset_device()
{
    const d3d9::hresult hr = m_device->reset(m_factory->present_parameters());
    if (hr == d3d9::k_err_device_lost) {
        // Lost again before the Reset could happen: stay lost, check_device retries.
        log_record(log_gfx()) << "reset_device: device lost, reset postponed\n";
        return;
    }
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"Cannot reset device");
    m_device->get_viewport(m_viewport);
    log_record(log_gfx()) << "reset_device: viewport = {" << m_viewport.m_x << ", " << m_viewport.m_y << ", "
                          << m_viewport.m_width << ", " << m_viewport.m_height << ", " << m_viewport.m_min_z << ", "
                          << m_viewport.m_max_z << "}\n";
    // A resource that registers during the walk (one resource's objects making
    // another) is not called at registration while the device is lost, so the walk
    // goes on over the newcomers until none is left.
    std::set<device_resource*> done;
    for (;;) {
        std::vector<device_resource*> pending;
        for (device_resource* r : m_resources)
            if (!done.contains(r))
                pending.push_back(r);
        if (pending.empty())
            break;
        for (device_resource* r : pending) {
            if (!m_resources.contains(r))
                continue;
            done.insert(r);
            r->on_reset_device();
        }
    }
    m_lost = false;
}

void dx9_device::resize(int width, int height)
{
    d3d9::present_parameters& params = m_factory->present_parameters();
    if (static_cast<long long>(params.m_back_buffer_width) != width ||
        static_cast<long long>(params.m_back_buffer_height) != height) {
        params.m_back_buffer_width = 0;
        params.m_back_buffer_height = 0;
        lose_resources();
        reset_device();
        return;
    }
    log_record(log_gfx()) << "resize rejected, backbuffer is (" << params.m_back_buffer_width << ", "
                          << params.m_back_buffer_height << ")\n";
}

}  // namespace vask
