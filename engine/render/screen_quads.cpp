/*
 * Draws single quads from vertices in memory, either plainly or as a depth write through an
 * effect. The two rectangle helpers lay out four corners and pass them to draw_quad_up, which sets
 * only the vertex format, so shaders, textures and states are the caller's business.
 * write_depth_rect supplies those itself: it sets the effect's parameters, opens the scopes and
 * draws once per pass.
 */
#include "engine/render/screen_quads.h"

#include "engine/render/d3d_error.h"
#include "engine/render/dx9_device.h"
#include "platform/d3dx/effect.h"

namespace vask {

namespace {

// Puts the device's software vertex processing back as it was, also when a draw
// throws.
class software_processing_scope {
public:
    // A null m_device doubles as the mark that there is nothing to restore, as on a device without
    // mixed processing.
    explicit software_processing_scope(dx9_device& device)
        : m_device(device.mixed_vertex_processing() ? device.device() : nullptr)
    {
        if (!m_device)
            return;
        // Read before the switch, so a nested scope puts back true and the outer one the original
        // value.
        m_previous = m_device->get_software_vertex_processing();
        m_device->set_software_vertex_processing(true);
    }
    ~software_processing_scope()
    {
        if (m_device)
            m_device->set_software_vertex_processing(m_previous);
    }
    software_processing_scope(const software_processing_scope&) = delete;
    software_processing_scope& operator=(const software_processing_scope&) = delete;

private:
    d3d9::device* m_device;
    bool m_previous = false;
};

}  // namespace

// For 800 by 600 the result is about {0.0025, -0.00333, -1.00125, 1.00167}: pixel x 0 lands at
// -1.00125 and x 800 at 0.99875. The second value is negative because pixel y grows downwards and
// clip y upwards. Neither size may be 0, as both are divisors.
std::array<float, 4> make_screen_params(std::uint32_t width, std::uint32_t height)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    return {2.0f / w, -2.0f / h, -1.0f - 1.0f / w, 1.0f + 1.0f / h};
}

// vertices must hold four records of stride bytes laid out as fvf says. The triangles share the
// edge from corner 1 to corner 3, so the corners have to run around the outline.
void draw_quad_up(d3d9::device* device, std::uint32_t fvf, const void* vertices, std::uint32_t stride)
{
    static constexpr std::uint16_t k_indices[] = {0, 1, 3, 1, 2, 3};
    device->set_fvf(fvf);
    const d3d9::hresult hr = device->draw_indexed_primitive_up(d3d9::primitive_type::k_triangle_list, 0, 4, 2,
                                                               k_indices, d3d9::format::k_index16, vertices, stride);
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"Failed to draw indexed primitive UP");
}

void draw_rect(const pixel_rect& rect, d3d9::device* device)
{
    const auto left = static_cast<float>(rect.m_x);
    const auto top = static_cast<float>(rect.m_y);
    const float right = left + static_cast<float>(rect.m_width);
    const float bottom = top + static_cast<float>(rect.m_height);
    const float corners[4][3] = {{left, top, 0.0f}, {right, top, 0.0f}, {right, bottom, 0.0f}, {left, bottom, 0.0f}};
    draw_quad_up(device, d3d9::k_fvf_xyz, corners, sizeof(corners[0]));
}

void draw_textured_rect(const uv_rect& uv, const pixel_rect& rect, d3d9::device* device)
{
    const auto left = static_cast<float>(rect.m_x);
    const auto top = static_cast<float>(rect.m_y);
    const float right = left + static_cast<float>(rect.m_width);
    const float bottom = top + static_cast<float>(rect.m_height);
    const float corners[4][5] = {{left, top, 0.0f, uv.m_u0, uv.m_v0},
                                 {right, top, 0.0f, uv.m_u1, uv.m_v0},
                                 {right, bottom, 0.0f, uv.m_u1, uv.m_v1},
                                 {left, bottom, 0.0f, uv.m_u0, uv.m_v1}};
    // Each corner is 20 bytes, position before UV, the order in which Direct3D reads these two FVF
    // parts.
    draw_quad_up(device, d3d9::k_fvf_xyz | d3d9::fvf_tex(1), corners, sizeof(corners[0]));
}

void write_depth_rect(dx9_device& device, const pixel_rect& rect, effect_entry* effect, float z)
{
    const d3d9::viewport& viewport = device.viewport();
    const std::array<float, 4> screen = make_screen_params(viewport.m_width, viewport.m_height);
    effect->m_object->set_float("z_value", z);
    effect->m_object->set_vector("screen_params", d3dx::vector4(screen[0], screen[1], screen[2], screen[3]));
    // Scopes unwind in reverse: the technique goes back first, then the processing mode, also when
    // draw_rect throws.
    software_processing_scope processing(device);
    technique_scope technique(effect, "t_write_z");
    for (effect_pass_scope passes(*effect); passes.more(); passes.next())
        draw_rect(rect, device.device());
}

}  // namespace vask
