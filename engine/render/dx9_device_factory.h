#pragma once

// Chooses how the one Direct3D device of the program is made: the adapters and
// their display modes, windowed or full-screen presentation, the behaviour flags and
// the depth-stencil format; then creates the device.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/d3d9/interfaces.h"
#include "platform/win32/handles.h"

namespace vask {

class dx9_device_factory {
public:
    struct adapter_info {
        d3d9::caps m_caps;
        // Only formats with at least one mode.
        std::map<d3d9::format, std::vector<d3d9::display_mode>> m_modes;
        d3d9::adapter_identifier m_identifier;
        std::uint32_t m_format_count = 0;
    };

    // The Direct3D object is borrowed. Throws when the desktop mode cannot be read.
    explicit dx9_device_factory(d3d9::direct3d* d3d);
    ~dx9_device_factory();
    dx9_device_factory(const dx9_device_factory&) = delete;
    dx9_device_factory& operator=(const dx9_device_factory&) = delete;

    void choose_behaviour_flags();
    bool select_windowed();
    // refresh -1 takes any rate. False (parameters unchanged) when no mode fits.
    bool select_fullscreen(int width, int height, int refresh);
    // The preferred mode of that size on the first adapter; all zero when none fits.
    d3d9::display_mode find_format_by_resolution(int width, int height, int refresh);
    // False when no 16-bit depth format without stencil exists: no depth buffer then.
    bool select_depth_stencil();
    // Throws the Direct3D failure when the device cannot be made. A full-screen
    // device takes the window's frame away (style 0). The caller releases the device.
    d3d9::device* create_device(win32::hwnd window);

    // The parameters of the next CreateDevice or Reset.
    d3d9::present_parameters& present_parameters() { return m_params; }
    const d3d9::present_parameters& present_parameters() const { return m_params; }
    std::uint32_t behaviour_flags() const { return m_behaviour_flags; }
    // The capabilities of the HAL device on the first adapter.
    const d3d9::caps& caps() const { return m_caps; }
    void set_mixed_allowed(bool allowed) { m_mixed_allowed = allowed; }
    bool fullscreen() const { return m_fullscreen; }
    const d3d9::display_mode& desktop_mode() const { return m_desktop_mode; }
    const std::vector<std::unique_ptr<adapter_info>>& adapters() const { return m_adapters; }
    d3d9::direct3d* direct3d() const { return m_d3d; }

private:
    void list_adapters();
    void set_default_parameters();

    d3d9::direct3d* m_d3d;
    d3d9::device_type m_device_type = d3d9::device_type::k_hal;
    d3d9::present_parameters m_params;
    std::uint32_t m_behaviour_flags = 0;
    d3d9::caps m_caps;
    std::vector<std::unique_ptr<adapter_info>> m_adapters;
    d3d9::display_mode m_desktop_mode;
    bool m_fullscreen = false;
    bool m_mixed_allowed = false;
};

}  // namespace vask
