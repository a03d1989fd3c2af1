#pragma once

// The interface is laid out on a virtual 1024 x 768 screen and scaled to the
// viewport just before each widget call, coordinate by coordinate with an integer
// multiply, then a truncating divide; and the hit shapes other than rectangles.

#include <cstdint>

#include "engine/render/quad_batch.h"

namespace vask {

struct screen_point {
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;

    friend bool operator==(const screen_point&, const screen_point&) = default;
};

struct screen_circle {
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::int32_t m_radius = 0;

    friend bool operator==(const screen_circle&, const screen_circle&) = default;
};

struct screen_layout {
    static constexpr std::int32_t k_ref_width = 1024;
    static constexpr std::int32_t k_ref_height = 768;

    std::int32_t m_ref_w = k_ref_width;
    std::int32_t m_ref_h = k_ref_height;
    std::int32_t m_real_w = k_ref_width;
    std::int32_t m_real_h = k_ref_height;

    // The products are formed in 64 bits, so large coordinates do not wrap.
    static pixel_rect scale_rect(const screen_layout& layout, const pixel_rect& rect);
    static pixel_rect scale_xywh(const screen_layout& layout, std::int32_t x, std::int32_t y, std::int32_t w,
                                 std::int32_t h);
    // The radius follows the horizontal factor.
    static screen_circle scale_circle(const screen_layout& layout, const screen_circle& circle);
};

// The layout of a viewport of that size.
screen_layout make_screen_layout(std::int32_t real_w, std::int32_t real_h);

// x <= px < x + w and y <= py < y + h.
bool rect_contains(const pixel_rect& rect, const screen_point& p);

namespace igui {

class hit_region {
public:
    virtual bool contains(const screen_point& p) const = 0;
    virtual ~hit_region() = default;
};

// Boundary inclusive, in integer arithmetic.
class circle_region final : public hit_region {
public:
    explicit circle_region(const screen_circle& circle) : m_circle(circle) {}
    bool contains(const screen_point& p) const override;

private:
    screen_circle m_circle;
};

}  // namespace igui
}  // namespace vask
