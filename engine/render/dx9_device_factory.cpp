/*
 * Decides how the Direct3D 9 device on adapter 0 is created, and creates it. Construction reads
 * the desktop mode, lists the full-screen modes of each adapter and fills m_params with defaults.
 * select_windowed() or select_fullscreen() then settles the back buffer, and
 * select_depth_stencil() looks for a depth format that fits it, so it has to follow them.
 * create_device() passes the collected parameters and flags to Direct3D, and dx9_device takes the
 * present parameters from the factory again for each Reset.
 */
#include "engine/render/dx9_device_factory.h"

#include <algorithm>
#include <array>

#include "engine/core/log_channels.h"
#include "engine/render/d3d_error.h"
#include "engine/render/d3d_names.h"
#include "platform/win32/window.h"

namespace vask {

namespace {

// The formats whose full-screen modes are listed, in this order.
constexpr std::array k_mode_formats{d3d9::format::k_a1r5g5b5, d3d9::format::k_a2r10g10b10,
                                    d3d9::format::k_a8r8g8b8, d3d9::format::k_r5g6b5,
                                    d3d9::format::k_x1r5g5b5, d3d9::format::k_x8r8g8b8};

// A depth format with its bit counts spelled out, so that select_depth_stencil() can rank and
// match candidates without decoding the format code.
struct depth_candidate {
    d3d9::format m_format;
    int m_depth;
    int m_stencil;
};

// The position in this table settles ties. k_d16_lockable and k_d16 both have 16 depth bits and no
// stencil; k_d16 stands later, so it sorts first and is chosen when both are supported.
constexpr std::array k_depth_candidates{
    depth_candidate{d3d9::format::k_d16_lockable, 16, 0}, depth_candidate{d3d9::format::k_d32, 32, 0},
    depth_candidate{d3d9::format::k_d15s1, 15, 1},        depth_candidate{d3d9::format::k_d24s8, 24, 8},
    depth_candidate{d3d9::format::k_d24x8, 24, 0},        depth_candidate{d3d9::format::k_d24x4s4, 24, 4},
    depth_candidate{d3d9::format::k_d24fs8, 24, 8},       depth_candidate{d3d9::format::k_d16, 16, 0},
};

const char* device_type_name(d3d9::device_type type)
{
    switch (type) {
    case d3d9::device_type::k_hal:
        return "D3DDEVTYPE_HAL";
    case d3d9::device_type::k_ref:
        return "D3DDEVTYPE_REF";
    case d3d9::device_type::k_sw:
        return "D3DDEVTYPE_SW";
    case d3d9::device_type::k_nullref:
        return "D3DDEVTYPE_NULLREF";
    }
    return "unknown";
}

}  // namespace

// The desktop mode is read first because set_default_parameters() copies its format for a windowed
// back buffer. A failed read throws, so no factory exists without it.
dx9_device_factory::dx9_device_factory(d3d9::direct3d* d3d) : m_d3d(d3d)
{
    const d3d9::hresult hr = m_d3d->get_adapter_display_mode(0, m_desktop_mode);
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"Failed to get current display mode");
    list_adapters();
    set_default_parameters();
}

dx9_device_factory::~dx9_device_factory() = default;

// Builds one adapter_info per adapter, in adapter order, so m_adapters.front() is adapter 0, the
// one the select and create methods work with.
void dx9_device_factory::list_adapters()
{
    const std::uint32_t count = m_d3d->get_adapter_count();
    for (std::uint32_t a = 0; a < count; ++a) {
        auto info = std::make_unique<adapter_info>();
        m_d3d->get_device_caps(a, d3d9::device_type::k_hal, info->m_caps);
        m_d3d->get_adapter_identifier(a, 0, info->m_identifier);
        for (d3d9::format f : k_mode_formats) {
            std::vector<d3d9::display_mode> modes;
            const std::uint32_t n = m_d3d->get_adapter_mode_count(a, f);
            for (std::uint32_t i = 0; i < n; ++i) {
                d3d9::display_mode mode;
                // A mode that cannot be read is skipped, so the list may be shorter than the count
                // n.
                if (d3d9::succeeded(m_d3d->enum_adapter_modes(a, f, i, mode)))
                    modes.push_back(mode);
            }
            // A format without modes gets no entry, so m_format_count counts just the formats that
            // offer at least one.
            if (!modes.empty())
                info->m_modes.emplace(f, std::move(modes));
        }
        info->m_format_count = static_cast<std::uint32_t>(info->m_modes.size());

        const d3d9::caps& c = info->m_caps;
        log_record(log_gfx()) << "Adapter " << a << ": " << info->m_identifier.m_device_name << '\n';
        log_record(log_gfx()) << "  Description: " << info->m_identifier.m_description << '\n';
        log_record(log_gfx()) << "  Driver: " << info->m_identifier.m_driver << '\n';
        log_record(log_gfx()) << "  Vertex Shader: " << d3d9::shader_version_major(c.m_vertex_shader_version) << '.'
                              << d3d9::shader_version_minor(c.m_vertex_shader_version) << '\n';
        log_record(log_gfx()) << "  Pixel Shader: " << d3d9::shader_version_major(c.m_pixel_shader_version) << '.'
                              << d3d9::shader_version_minor(c.m_pixel_shader_version) << '\n';
        log_record(log_gfx()) << "  Fullscreen Formats: " << info->m_format_count << '\n';
        if (log_gfx().enabled(1000)) {
            for (const auto& [f, modes] : info->m_modes) {
                log_record(log_gfx()) << format_name(f) << ":\n";
                // Twelve modes to a row, each row its own log record: 30 modes give rows of 12, 12
                // and 6.
                for (std::size_t first = 0; first < modes.size(); first += 12) {
                    log_record line(log_gfx());
                    line << "       ";
                    for (std::size_t i = first; i < std::min(first + 12, modes.size()); ++i) {
                        if (i > first)
                            line << ", ";
                        line << modes[i].m_width << 'x' << modes[i].m_height << '@' << modes[i].m_refresh_rate;
                    }
                    line << '\n';
                }
            }
        }
        m_adapters.push_back(std::move(info));
    }
}

// Starts the parameters afresh for adapter 0. m_fullscreen is read here but not changed, so it
// decides which set of back buffer defaults applies.
void dx9_device_factory::set_default_parameters()
{
    m_d3d->get_device_caps(0, d3d9::device_type::k_hal, m_caps);
    m_device_type = d3d9::device_type::k_hal;
    m_behaviour_flags = d3d9::k_create_hardware_vertex_processing | d3d9::k_create_pure_device;
    m_params = {};
    // Cleared before the flags are chosen, which rules out the mixed branch: the defaults end as
    // pure hardware or software vertex processing.
    m_mixed_allowed = false;
    choose_behaviour_flags();
    if (m_fullscreen) {
        m_params.m_back_buffer_width = 800;
        m_params.m_back_buffer_height = 600;
        m_params.m_back_buffer_format = d3d9::format::k_x8r8g8b8;
    } else {
        // In windowed mode Direct3D takes a size of 0 from the client area of the window.
        m_params.m_back_buffer_width = 0;
        m_params.m_back_buffer_height = 0;
        m_params.m_back_buffer_format = m_desktop_mode.m_format;
    }
    m_params.m_back_buffer_count = 1;
    // With the discard effect the back buffer's contents are undefined after a Present, so each
    // frame has to be drawn in full.
    m_params.m_swap_effect = d3d9::swap_effect::k_discard;
    // Present does not wait for the vertical retrace.
    m_params.m_presentation_interval = d3d9::k_present_interval_immediate;
    m_params.m_windowed = !m_fullscreen;
}

// Picks exactly one vertex processing mode from m_caps, which must be filled beforehand. A device
// with hardware transform that is not pure, or lacks vertex shaders, gets mixed processing if
// m_mixed_allowed is set and software processing otherwise.
void dx9_device_factory::choose_behaviour_flags()
{
    const bool pure = (m_caps.m_dev_caps & d3d9::k_devcaps_pure_device) != 0;
    // The low 16 bits hold the major version in the high byte and the minor in the low byte.
    // Version 1.1 gives 0x101 and passes; a device without vertex shaders gives 0 and does not.
    const bool shaders = (m_caps.m_vertex_shader_version & 0xFFFF) >= 0x100;
    if (pure && shaders)
        m_behaviour_flags = d3d9::k_create_hardware_vertex_processing | d3d9::k_create_pure_device;
    else if (m_mixed_allowed && (m_caps.m_dev_caps & d3d9::k_devcaps_hw_transform_and_light) != 0)
        m_behaviour_flags = d3d9::k_create_mixed_vertex_processing;
    else
        m_behaviour_flags = d3d9::k_create_software_vertex_processing;
}

// The support check only feeds the log: the windowed parameters are set and true is returned
// whatever it reports.
bool dx9_device_factory::select_windowed()
{
    m_fullscreen = false;
    m_params.m_back_buffer_width = 0;
    m_params.m_back_buffer_height = 0;
    m_params.m_back_buffer_format = m_desktop_mode.m_format;
    if (d3d9::failed(m_d3d->check_device_type(0, d3d9::device_type::k_hal, m_desktop_mode.m_format,
                                              m_desktop_mode.m_format, true)))
        log_record(log_gfx()) << format_name(m_desktop_mode.m_format) << " not supported for windowed\n";
    // Direct3D requires a refresh rate of 0 for a windowed device, so a rate left by
    // select_fullscreen() has to be cleared.
    m_params.m_full_screen_refresh_rate_in_hz = 0;
    m_params.m_windowed = true;
    return true;
}

// Finds a full-screen mode of exactly this size on adapter 0. refresh is an upper limit, and -1
// lifts it: with 75, modes at 60 and 75 Hz qualify, one at 85 does not, and 75 is preferred.
d3d9::display_mode dx9_device_factory::find_format_by_resolution(int width, int height, int refresh)
{
    std::vector<d3d9::display_mode> candidates;
    if (!m_adapters.empty()) {
        for (const auto& [f, modes] : m_adapters.front()->m_modes) {
            // Drops formats that the hardware device cannot both display and use as a full-screen
            // back buffer.
            if (d3d9::failed(m_d3d->check_device_type(0, d3d9::device_type::k_hal, f, f, false)))
                continue;
            for (const d3d9::display_mode& m : modes) {
                // Both sides are widened so that the signed arguments and the mode's fields
                // compare by value; a negative size then matches nothing instead of wrapping to a
                // large number.
                if (static_cast<long long>(m.m_width) == width && static_cast<long long>(m.m_height) == height &&
                    (refresh == -1 || static_cast<long long>(m.m_refresh_rate) <= refresh))
                    candidates.push_back(m);
            }
        }
    }
    log_record(log_gfx()) << "dx9_device_factory::find_format_by_resolution(" << 0 << "): " << width << " x "
                          << height << " @ " << refresh << " : " << candidates.size() << '\n';
    if (candidates.empty())
        return {};

    // The lowest format code wins, then the highest rate within it.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return static_cast<std::uint32_t>(a.m_format) < static_cast<std::uint32_t>(b.m_format);
    });
    // Taken as a copy, because erase_if moves the elements about while the lambda still compares
    // with it. If 800 x 600 comes as X8R8G8B8 (code 22) at 60 and 75 Hz and as R5G6B5 (code 23) at
    // 85 Hz, the result is X8R8G8B8 at 75.
    const d3d9::format best = candidates.front().m_format;
    std::erase_if(candidates, [best](const auto& m) { return m.m_format != best; });
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.m_refresh_rate > b.m_refresh_rate; });
    return candidates.front();
}

bool dx9_device_factory::select_fullscreen(int width, int height, int refresh)
{
    const d3d9::display_mode mode = find_format_by_resolution(width, height, refresh);
    // k_unknown stands for no match. Returning before any assignment leaves the earlier selection
    // intact, so a caller can try another size.
    if (mode.m_format == d3d9::format::k_unknown)
        return false;
    m_fullscreen = true;
    m_params.m_windowed = false;
    m_params.m_back_buffer_format = mode.m_format;
    m_params.m_back_buffer_width = mode.m_width;
    m_params.m_back_buffer_height = mode.m_height;
    m_params.m_full_screen_refresh_rate_in_hz = mode.m_refresh_rate;
    if (log_record rec{log_gfx()}) {
        rec << "Fullscreen selected: ";
        write_display_mode(*rec.stream(), mode);
        rec << '\n';
    }
    return true;
}

// Tests the candidates against the current back buffer format, so a change of that format calls
// for a new selection. Returns false, with the automatic depth buffer switched off, when no 16-bit
// format without stencil passes.
bool dx9_device_factory::select_depth_stencil()
{
    // Carries the table index along, since sorting loses the position that breaks ties.
    struct supported {
        depth_candidate m_candidate;
        std::size_t m_order;
    };
    std::vector<supported> found;
    const d3d9::format back = m_params.m_back_buffer_format;
    for (std::size_t i = 0; i < k_depth_candidates.size(); ++i) {
        const depth_candidate& c = k_depth_candidates[i];
        // Two separate questions: whether the format can serve as a depth-stencil surface at all,
        // and whether it can be paired with a render target of the back buffer's format.
        if (d3d9::succeeded(m_d3d->check_device_format(0, d3d9::device_type::k_hal, back, d3d9::k_usage_depth_stencil,
                                                       d3d9::resource_type::k_surface, c.m_format)) &&
            d3d9::succeeded(m_d3d->check_depth_stencil_match(0, d3d9::device_type::k_hal, back, back, c.m_format)))
            found.push_back({c, i});
    }
    // Most depth bits first, then most stencil bits; among equals the later entry first.
    std::sort(found.begin(), found.end(), [](const supported& a, const supported& b) {
        if (a.m_candidate.m_depth != b.m_candidate.m_depth)
            return a.m_candidate.m_depth > b.m_candidate.m_depth;
        if (a.m_candidate.m_stencil != b.m_candidate.m_stencil)
            return a.m_candidate.m_stencil > b.m_candidate.m_stencil;
        // Indices are unique, so no two entries compare equal and the result does not depend on
        // std::sort being stable.
        return a.m_order > b.m_order;
    });
    if (log_record rec{log_gfx()}) {
        rec << "   Z/Stencil: ";
        for (const supported& s : found)
            rec << format_name(s.m_candidate.m_format) << " ";
        rec << '\n';
    }

    // Takes the first 16-bit entry without stencil, however many deeper formats rank above it.
    // From k_d24s8, k_d16, k_d16_lockable it picks k_d16; the rest of the ranking shows only in
    // the log.
    const auto chosen = std::find_if(found.begin(), found.end(), [](const supported& s) {
        return s.m_candidate.m_depth == 16 && s.m_candidate.m_stencil == 0;
    });
    if (chosen == found.end()) {
        m_params.m_enable_auto_depth_stencil = false;
        return false;
    }
    log_record(log_gfx()) << "Z/Stencil selected: " << format_name(chosen->m_candidate.m_format) << '\n';
    m_params.m_auto_depth_stencil_format = chosen->m_candidate.m_format;
    m_params.m_enable_auto_depth_stencil = true;
    return true;
}

// Creates the device from the current selection and throws if Direct3D refuses. The caller
// receives the reference and has to release it; the factory keeps no pointer to the device.
d3d9::device* dx9_device_factory::create_device(win32::hwnd window)
{
    // Full screen clears the window's style bits, frame and caption included; windowed mode makes
    // sure of the zero refresh rate Direct3D asks for.
    if (m_fullscreen)
        win32::set_window_long(window, win32::k_gwl_style, 0);
    else
        m_params.m_full_screen_refresh_rate_in_hz = 0;
    // Written before the attempt, so the settings are in the log even when creation throws;
    // "Device created" below marks success.
    log_record(log_gfx()) << "Created device: "
                          << "fullscreen:" << m_fullscreen << " "
                          << "type:" << device_type_name(m_device_type) << " "
                          << "hwnd:" << window << " "
                          << "behaviour_flags_:" << behaviour_flag_names(m_behaviour_flags) << '\n';
    d3d9::device* device = nullptr;
    const d3d9::hresult hr = m_d3d->create_device(0, m_device_type, window, m_behaviour_flags, m_params, &device);
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"Cannot create Direct3D9 device");
    log_record(log_gfx()) << "Device created\n";
    return device;
}

}  // namespace vask
