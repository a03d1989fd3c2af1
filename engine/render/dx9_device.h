#pragma once

// The shared Direct3D device: the registry of device resources, loss detection and
// the Reset that rebuilds them.

#include <set>

#include "platform/d3d9/interfaces.h"

namespace vask {

class device_resource;
class dx9_device_factory;

class dx9_device {
public:
    // Both are borrowed: start-up releases the device and destroys the factory.
    dx9_device(dx9_device_factory& factory, d3d9::device* device);
    // Forgets the registry without calling the resources.
    ~dx9_device();
    dx9_device(const dx9_device&) = delete;
    dx9_device& operator=(const dx9_device&) = delete;

    // Registers; a working device creates the resource's objects at once.
    void add_resource(device_resource* resource);
    // Leaves; a working device releases the resource's objects at once.
    void remove_resource(device_resource* resource);

    // Called before every frame: notices loss and resets once the device allows it.
    void check_device();
    // Marks the device lost and has every resource release its objects (once).
    void lose_resources();
    // Reset with the factory's parameters, then every resource creates its objects.
    void reset_device();
    // The size the window reports; a change resets the device at the window's size.
    void resize(int width, int height);

    bool lost() const { return m_lost; }
    bool mixed_vertex_processing() const { return m_mixed_vertex_processing; }
    d3d9::device* device() const { return m_device; }
    const d3d9::viewport& viewport() const { return m_viewport; }
    dx9_device_factory& factory() const { return *m_factory; }

private:
    template <class Call>
    void for_each_resource(Call call);

    std::set<device_resource*> m_resources;
    dx9_device_factory* m_factory;
    bool m_lost = false;
    bool m_mixed_vertex_processing;
    d3d9::device* m_device;
    d3d9::viewport m_viewport;
};

}  // namespace vask
