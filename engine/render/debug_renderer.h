#pragma once

// The resources of the debug visualisation: a small font, a unit box and a unit
// sphere, a circle outline and queues of debug primitives. The program keeps one, rebuilt with the
// device, but never hands it to the game code: the shared pointer the game code asks
// stays empty, so nothing is queued and nothing is drawn.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/com_ptr.h"
#include "engine/render/device_resource.h"
#include "engine/render/dx_font.h"
#include "engine/render/effect_scopes.h"
#include "platform/d3dx/mesh.h"

namespace vask {

class dx9_device;

struct debug_circle {
    std::array<float, 2> m_centre{};
    float m_radius = 0.0f;
    std::array<float, 4> m_colour{};
};

struct debug_text {
    std::array<float, 2> m_position{};
    std::wstring m_text;
    std::array<float, 4> m_colour{};
};

class debug_renderer final : public device_resource {
public:
    // 48 steps round the circle, the last point repeating the first.
    static constexpr std::size_t k_circle_points = 49;

    // Makes the font ("Lucida", 8 points) and registers with the device, which makes
    // the box and the sphere at once when it works. The effect ("vis_debug") is not
    // owned.
    debug_renderer(dx9_device& device, effect_entry* effect);
    ~debug_renderer() override;
    debug_renderer(const debug_renderer&) = delete;
    debug_renderer& operator=(const debug_renderer&) = delete;

    // Releases the box and the sphere.
    void on_lost_device() override;
    // A box of 1 x 1 x 1 and a sphere of radius 1 with 7 slices and 7 stacks; a
    // failure is the Direct3D error "Failed to create box" or "Failed to create sphere".
    void on_reset_device() override;

    void add_circle(const debug_circle& circle) { m_circles.push_back(circle); }
    void add_text(const debug_text& text) { m_texts.push_back(text); }

    const std::vector<debug_circle>& circles() const { return m_circles; }
    const std::vector<debug_text>& texts() const { return m_texts; }
    // Point i: (sin(i x 2 pi / 48), cos(i x 2 pi / 48), 0).
    const std::array<std::array<float, 3>, k_circle_points>& circle_table() const { return m_circle_table; }
    dx_font& font() const { return *m_font; }
    d3dx::mesh* box() const { return m_box.get(); }
    d3dx::mesh* sphere() const { return m_sphere.get(); }
    effect_entry* effect() const { return m_effect; }

private:
    dx9_device* m_device;
    effect_entry* m_effect;
    std::unique_ptr<dx_font> m_font;
    std::vector<debug_circle> m_circles;
    std::vector<debug_text> m_texts;
    std::array<std::array<float, 3>, k_circle_points> m_circle_table{};
    com_ptr<d3dx::mesh> m_box;
    com_ptr<d3dx::mesh> m_sphere;
};

// The program-wide debug renderer of the game code: empty for the whole run. The
// object it holds, if any, goes at exit.
std::unique_ptr<debug_renderer>& shared_debug_renderer();

// Queue on the shared debug renderer; nothing without one.
void queue_debug_circle(const debug_circle& circle);
void queue_debug_text(const debug_text& text);

}  // namespace vask
