/*
 * Turns Direct3D values into text for logs. The wide format name and the display mode text both go
 * through one narrow lookup, so an unlisted format reads the same in either.
 */
#include "engine/render/d3d_names.h"

#include <array>
#include <utility>

#include "engine/core/string_convert.h"
#include "platform/d3d9/format_info.h"

namespace vask {

namespace {

const char* narrow_format_name(d3d9::format f)
{
    // The lookup gives null for a format it does not know, and a null must not reach widen or the
    // stream.
    const char* name = d3d9::format_name(f);
    return name ? name : "D3DFMT_UNKNOWN";
}

}  // namespace

std::wstring format_name(d3d9::format f)
{
    return widen(narrow_format_name(f));
}

std::string behaviour_flag_names(std::uint32_t flags)
{
    // The table's order sets the order of the output, whatever the bit values. Bits without an
    // entry here are left out silently.
    static constexpr std::array<std::pair<std::uint32_t, const char*>, 10> k_names{{
        {d3d9::k_create_adapter_group_device, "D3DCREATE_ADAPTERGROUP_DEVICE"},
        {d3d9::k_create_disable_driver_management, "D3DCREATE_DISABLE_DRIVER_MANAGEMENT"},
        {d3d9::k_create_disable_driver_management_ex, "D3DCREATE_DISABLE_DRIVER_MANAGEMENT_EX"},
        {d3d9::k_create_fpu_preserve, "D3DCREATE_FPU_PRESERVE"},
        {d3d9::k_create_hardware_vertex_processing, "D3DCREATE_HARDWARE_VERTEXPROCESSING"},
        {d3d9::k_create_mixed_vertex_processing, "D3DCREATE_MIXED_VERTEXPROCESSING"},
        {d3d9::k_create_multithreaded, "D3DCREATE_MULTITHREADED"},
        {d3d9::k_create_no_window_changes, "D3DCREATE_NOWINDOWCHANGES"},
        {d3d9::k_create_pure_device, "D3DCREATE_PUREDEVICE"},
        {d3d9::k_create_software_vertex_processing, "D3DCREATE_SOFTWARE_VERTEXPROCESSING"},
    }};
    std::string out;
    for (const auto& [flag, name] : k_names) {
        if ((flags & flag) == 0)
            continue;
        // The separator goes before every name but the first, so no flags give an empty string and
        // one flag gives its bare name.
        if (!out.empty())
            out += '|';
        out += name;
    }
    return out;
}

std::ostream& write_display_mode(std::ostream& out, const d3d9::display_mode& mode)
{
    // A 1024 x 768 mode at 60 Hz in X8R8G8B8 reads "1024x768@60:D3DFMT_X8R8G8B8:".
    return out << mode.m_width << 'x' << mode.m_height << '@' << mode.m_refresh_rate << ':'
               << narrow_format_name(mode.m_format) << ':';
}

}  // namespace vask
