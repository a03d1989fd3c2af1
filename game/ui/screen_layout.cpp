/*
 * Converts layout coordinates to viewport pixels and tests points against rectangles and circles.
 * All scaling goes through one integer helper; x, widths and radii follow the width ratio, y and
 * heights the height ratio. A point tested against a scaled shape must itself be in viewport
 * pixels.
 */
#include "game/ui/screen_layout.h"

namespace vask {
namespace {

// Truncates toward zero: 100 x 1920 / 1024 is 187.5 and gives 187. A zero reference size gives 0
// instead of a division by zero.
std::int32_t scale(std::int32_t v, std::int32_t real, std::int32_t ref)
{
    if (ref == 0)
        return 0;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(v) * real / ref);
}

}  // namespace

pixel_rect screen_layout::scale_rect(const screen_layout& layout, const pixel_rect& rect)
{
    return scale_xywh(layout, rect.m_x, rect.m_y, rect.m_width, rect.m_height);
}

pixel_rect screen_layout::scale_xywh(const screen_layout& layout, std::int32_t x, std::int32_t y, std::int32_t w,
                                     std::int32_t h)
{
    return {scale(x, layout.m_real_w, layout.m_ref_w), scale(y, layout.m_real_h, layout.m_ref_h),
            scale(w, layout.m_real_w, layout.m_ref_w), scale(h, layout.m_real_h, layout.m_ref_h)};
}

screen_circle screen_layout::scale_circle(const screen_layout& layout, const screen_circle& circle)
{
    return {scale(circle.m_x, layout.m_real_w, layout.m_ref_w), scale(circle.m_y, layout.m_real_h, layout.m_ref_h),
            scale(circle.m_radius, layout.m_real_w, layout.m_ref_w)};
}

screen_layout make_screen_layout(std::int32_t real_w, std::int32_t real_h)
{
    return {screen_layout::k_ref_width, screen_layout::k_ref_height, real_w, real_h};
}

bool rect_contains(const pixel_rect& rect, const screen_point& p)
{
    // The far edges are summed in 64 bits so they cannot wrap. A zero width or height contains no
    // point.
    return rect.m_x <= p.m_x && static_cast<std::int64_t>(p.m_x) < static_cast<std::int64_t>(rect.m_x) + rect.m_width &&
           rect.m_y <= p.m_y && static_cast<std::int64_t>(p.m_y) < static_cast<std::int64_t>(rect.m_y) + rect.m_height;
}

namespace igui {

bool circle_region::contains(const screen_point& p) const
{
    const std::int64_t dx = static_cast<std::int64_t>(p.m_x) - m_circle.m_x;
    const std::int64_t dy = static_cast<std::int64_t>(p.m_y) - m_circle.m_y;
    const std::int64_t r = m_circle.m_radius;
    // Comparing squares avoids a root: radius 5 takes the offset (3, 4), as 25 <= 25, but not (4,
    // 4), which gives 32.
    return dx * dx + dy * dy <= r * r;
}

}  // namespace igui
}  // namespace vask
