/*
 * Turns a point size into a pixel height, makes one D3DX font with it and registers the object
 * with the device. The device hooks, drawing and measuring all go through that font and return
 * early without it. Drawing and measuring share their format flags, so a measured extent matches
 * the drawn line.
 */
#include "engine/render/dx_font.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log_channels.h"
#include "engine/core/logging.h"
#include "platform/d3d9/error_text.h"
#include "engine/render/dx9_device.h"
#include "platform/win32/gdi.h"

namespace vask {

namespace {

std::uint32_t channel_byte(float v)
{
    if (v >= 1.0f)
        return 255;
    // NaN fails both range comparisons, so it needs its own test: converting it to an integer
    // would be undefined.
    if (v <= 0.0f || std::isnan(v))
        return 0;
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<std::uint32_t>(v * 255.0f + 0.5f);
}

constexpr std::uint32_t k_draw_format = d3dx::k_dt_singleline | d3dx::k_dt_expandtabs;

}  // namespace

d3d9::color pack_argb(const std::array<float, 4>& rgba)
{
    return d3d9::color_argb(channel_byte(rgba[3]), channel_byte(rgba[0]), channel_byte(rgba[1]),
                            channel_byte(rgba[2]));
}

dx_font::dx_font(dx9_device& device, const std::wstring& face_name, std::int32_t point_size)
    : m_device(&device), m_height(0)
{
    const win32::hdc screen = win32::get_dc(nullptr);
    const std::int32_t dpi = win32::get_device_caps(screen, win32::k_logpixelsy);
    win32::release_dc(nullptr, screen);
    // A point is 1/72 inch: 12 points at 96 pixels per inch give 16.
    m_height = dpi * point_size / 72;

    d3dx::font_desc_w desc;
    // A negative height asks for character height; a positive one would mean cell height,
    // including internal leading.
    desc.m_height = -m_height;
    desc.m_width = 0;
    desc.m_weight = d3dx::k_fw_bold;
    desc.m_mip_levels = 1;
    desc.m_italic = false;
    desc.m_char_set = d3dx::k_default_charset;
    desc.m_output_precision = d3dx::k_out_default_precis;
    desc.m_quality = d3dx::k_antialiased_quality;
    desc.m_pitch_and_family = 0;
    const std::size_t length = std::min(face_name.size(), d3dx::k_lf_facesize - 1);
    std::copy_n(face_name.begin(), length, desc.m_face_name);
    desc.m_face_name[length] = L'\0';

    const d3d9::hresult hr = d3dx::create_font_indirect(device.device(), desc, m_font.put());
    if (d3d9::failed(hr)) {
        m_font.reset();
        log_record(log_error()) << "dx_font: failed to create font '" << face_name << "' at " << point_size
                                << " points: " << d3d9::error_name(hr) << "\n";
    }
    // Registration happens even without a font, matching the unconditional removal in the
    // destructor.
    device.add_resource(this);
}

dx_font::~dx_font() { m_device->remove_resource(this); }

void dx_font::on_lost_device()
{
    if (m_font)
        m_font->on_lost_device();
}

void dx_font::on_reset_device()
{
    if (m_font)
        m_font->on_reset_device();
}

void dx_font::draw_text(const std::array<float, 4>& rgba, const d3d9::rect& area, const std::wstring& text)
{
    if (!m_font)
        return;
    // The font takes a writable rectangle, so a copy protects the caller's.
    d3d9::rect r = area;
    m_font->draw_text(text.c_str(), static_cast<std::int32_t>(text.size()), &r, k_draw_format, pack_argb(rgba));
}

void dx_font::measure_text(const std::wstring& text, d3d9::rect& area)
{
    if (!m_font)
        return;
    // With the calcrect flag nothing is drawn, so the colour is irrelevant.
    m_font->draw_text(text.c_str(), static_cast<std::int32_t>(text.size()), &area, d3dx::k_dt_calcrect | k_draw_format,
                      0);
}

}  // namespace vask
