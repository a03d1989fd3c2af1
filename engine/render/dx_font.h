#pragma once

// The font of diagnostic text (the frame-time and message display, the debug
// renderer): a device resource around one D3DX font, sized from the screen's
// vertical pixels per inch.

#include <array>
#include <cstdint>
#include <string>

#include "engine/render/com_ptr.h"
#include "engine/render/device_resource.h"
#include "platform/d3d9/types.h"
#include "platform/d3dx/font.h"

namespace vask {

class dx9_device;

// A float RGBA colour (0..1) as D3DCOLOR ARGB: 255 at 1 or more, 0 at 0 or less,
// else trunc(channel x 255 + 0.5).
d3d9::color pack_argb(const std::array<float, 4>& rgba);

class dx_font final : public device_resource {
public:
    // A bold face of the name (cut to 31 characters) at the point size. When the
    // font cannot be made the failure is logged on "error" and the font stays
    // without one: drawing, measuring and the device hooks then do nothing.
    dx_font(dx9_device& device, const std::wstring& face_name, std::int32_t point_size);
    ~dx_font() override;
    dx_font(const dx_font&) = delete;
    dx_font& operator=(const dx_font&) = delete;

    void on_lost_device() override;
    void on_reset_device() override;

    // One line at the rectangle's left and top, clipped to it (DT_SINGLELINE |
    // DT_EXPANDTABS).
    void draw_text(const std::array<float, 4>& rgba, const d3d9::rect& area, const std::wstring& text);
    // Sets the rectangle's right and bottom to the extent of the line; leaves it as
    // it is without a font.
    void measure_text(const std::wstring& text, d3d9::rect& area);

    std::int32_t height() const { return m_height; }
    d3dx::font* font() const { return m_font.get(); }

private:
    dx9_device* m_device;
    std::int32_t m_height;
    com_ptr<d3dx::font> m_font;
};

}  // namespace vask
