/*
 * Manages the debug drawing resources and the shared renderer that other code queues shapes and
 * text on. The renderer registers itself with the device when built and unregisters when
 * destroyed; its box and sphere meshes are dropped on device loss and created again on reset.
 */
#include "engine/render/debug_renderer.h"

#include <cmath>
#include <numbers>

#include "engine/render/d3d_error.h"
#include "engine/render/dx9_device.h"
#include "platform/d3dx/shapes.h"

namespace vask {

debug_renderer::debug_renderer(dx9_device& device, effect_entry* effect)
    : m_device(&device), m_effect(effect), m_font(std::make_unique<dx_font>(device, L"Lucida", 8))
{
    m_device->add_resource(this);
    for (std::size_t i = 0; i < k_circle_points; ++i) {
        // Steps of 1/48 turn, clockwise from the top with y up: point 0 is (0, 1, 0) and point 12
        // is about (1, 0, 0).
        const double angle = static_cast<double>(i) * 2.0 * std::numbers::pi / 48.0;
        m_circle_table[i] = {static_cast<float>(std::sin(angle)), static_cast<float>(std::cos(angle)), 0.0f};
    }
}

debug_renderer::~debug_renderer()
{
    // The font goes while the renderer is still registered, ahead of the other members.
    m_font.reset();
    m_device->remove_resource(this);
}

void debug_renderer::on_lost_device()
{
    m_box.reset();
    m_sphere.reset();
}

void debug_renderer::on_reset_device()
{
    d3d9::hresult hr = d3dx::create_box(m_device->device(), 1.0f, 1.0f, 1.0f, m_box.put());
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"Failed to create box");
    hr = d3dx::create_sphere(m_device->device(), 1.0f, 7, 7, m_sphere.put());
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"Failed to create sphere");
}

std::unique_ptr<debug_renderer>& shared_debug_renderer()
{
    // Starts out empty; the caller fills or clears it through the returned reference.
    static std::unique_ptr<debug_renderer> shared;
    return shared;
}

void queue_debug_circle(const debug_circle& circle)
{
    // With no shared renderer the circle is dropped, so callers need not check first.
    if (debug_renderer* r = shared_debug_renderer().get())
        r->add_circle(circle);
}

void queue_debug_text(const debug_text& text)
{
    if (debug_renderer* r = shared_debug_renderer().get())
        r->add_text(text);
}

}  // namespace vask
