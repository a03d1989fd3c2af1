/*
 * Answers the Direct3D 9 questions about adapters, display modes and formats from SDL, and opens
 * the GL context that a device draws through. An adapter number is an SDL display index, so each
 * query checks it against the current display count. SDL modes pass through from_sdl, which
 * narrows their pixel formats to four Direct3D ones, and the mode and type checks compare those
 * results. create_device makes and tests a context, then hands it to a gl_device, which does the
 * rendering. The object holds a reference on SDL's video subsystem from make until its destructor.
 */
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/d3d9/detail/gl_device.h"
#include "platform/d3d9/detail/gl_formats.h"
#include "platform/d3d9/gl_backend.h"
#include "platform/win32/detail/ref_counted.h"
#include "platform/win32/detail/sdl_window.h"

namespace d3d9::gl {

namespace {

format from_sdl(std::uint32_t sdl_format)
{
    // Must come before the switch: SDL counts this format as 32 bits per pixel, so it would
    // otherwise be reported as k_x8r8g8b8.
    if (sdl_format == SDL_PIXELFORMAT_ARGB2101010)
        return format::k_a2r10g10b10;
    switch (SDL_BITSPERPIXEL(sdl_format)) {
    case 15:
        return format::k_x1r5g5b5;
    case 16:
        return format::k_r5g6b5;
    default:
        // Both 24 and 32 bits land here, whatever the channel order, so different SDL formats can
        // become the same Direct3D one.
        return format::k_x8r8g8b8;
    }
}

// SDL reports 0 Hz when the rate is unknown (virtual displays): say 60 as Windows does.
display_mode from_sdl(const SDL_DisplayMode& m)
{
    return {static_cast<std::uint32_t>(m.w), static_cast<std::uint32_t>(m.h),
            static_cast<std::uint32_t>(m.refresh_rate > 0 ? m.refresh_rate : 60), from_sdl(m.format)};
}

// Shared by get_device_caps and create_device, so a device carries the same limits that were
// reported before it existed. The values are fixed, not read from GL, and so need no context.
caps device_caps(std::uint32_t adapter, device_type type)
{
    caps c;
    c.m_device_type = type;
    c.m_adapter_ordinal = adapter;
    c.m_dev_caps = k_devcaps_pure_device | k_devcaps_hw_transform_and_light;
    c.m_presentation_intervals = k_present_interval_one | k_present_interval_immediate;
    c.m_max_texture_width = 4096;
    c.m_max_texture_height = 4096;
    c.m_max_texture_blend_stages = k_max_texture_stages;
    c.m_max_simultaneous_textures = k_max_texture_stages;
    c.m_max_vertex_blend_matrices = 4;
    c.m_max_vertex_blend_matrix_index = 255;
    c.m_max_point_size = 64.0f;
    c.m_max_primitive_count = 0xFFFFFF;
    c.m_max_vertex_index = 0xFFFFFF;
    c.m_max_streams = k_max_streams;
    c.m_max_stream_stride = 255;
    c.m_vertex_shader_version = vertex_shader_version(3, 0);
    c.m_max_vertex_shader_const = k_shader_constant_count;
    c.m_pixel_shader_version = pixel_shader_version(3, 0);
    c.m_num_simultaneous_rts = k_max_render_targets;
    return c;
}

class gl_direct3d final : public win32::ref_counted<direct3d> {
public:
    std::uint32_t get_adapter_count() override
    {
        // SDL returns a negative number on failure. Cast directly, -1 would become 4294967295 and
        // nearly any adapter number would pass the range checks.
        return static_cast<std::uint32_t>(std::max(SDL_GetNumVideoDisplays(), 0));
    }

    hresult get_adapter_identifier(std::uint32_t adapter, std::uint32_t, adapter_identifier& out) override
    {
        if (adapter >= get_adapter_count())
            return k_err_invalid_call;
        const char* name = SDL_GetDisplayName(static_cast<int>(adapter));
        out = {};
        // Windows numbers its displays from 1, so adapter 0 becomes DISPLAY1.
        out.m_device_name = "\\\\.\\DISPLAY" + std::to_string(adapter + 1);
        out.m_description = std::string("OpenGL on ") + (name ? name : "display");
        out.m_driver = std::string("SDL ") + (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "");
        return k_ok;
    }

    std::uint32_t get_adapter_mode_count(std::uint32_t adapter, format f) override
    {
        return static_cast<std::uint32_t>(modes(adapter, f).size());
    }

    hresult enum_adapter_modes(std::uint32_t adapter, format f, std::uint32_t index, display_mode& out) override
    {
        // The list is rebuilt on each call, by the same function that get_adapter_mode_count uses,
        // so the valid indices are those below that count as long as the displays stay the same.
        const std::vector<display_mode> list = modes(adapter, f);
        if (index >= list.size())
            return k_err_invalid_call;
        out = list[index];
        return k_ok;
    }

    hresult get_adapter_display_mode(std::uint32_t adapter, display_mode& out) override
    {
        SDL_DisplayMode m{};
        // The range check runs first and short-circuits the SDL call. On failure the caller's mode
        // is left unwritten.
        if (adapter >= get_adapter_count() || SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &m) != 0)
            return k_err_invalid_call;
        out = from_sdl(m);
        return k_ok;
    }

    hresult check_device_type(std::uint32_t adapter, device_type type, format display_format, format back_format,
                              bool windowed) override
    {
        display_mode desktop;
        // Fetching the desktop mode also rejects an adapter out of range.
        if (type != device_type::k_hal || failed(get_adapter_display_mode(adapter, desktop)))
            return k_err_invalid_call;
        // A window shares the desktop, so its display format has to be the desktop's. Full screen
        // can switch modes, so one listed mode of that format is enough.
        const bool display_ok =
            windowed ? display_format == desktop.m_format : get_adapter_mode_count(adapter, display_format) > 0;
        // An unknown back buffer format is accepted only for a window; full screen has to name
        // one.
        const bool back_ok = back_format == display_format || is_alpha_twin(display_format, back_format) ||
                             (windowed && back_format == format::k_unknown);
        return display_ok && back_ok ? k_ok : k_err_not_available;
    }

    hresult check_device_format(std::uint32_t adapter, device_type type, format, std::uint32_t usage,
                                resource_type, format check_format) override
    {
        if (type != device_type::k_hal || adapter >= get_adapter_count())
            return k_err_invalid_call;
        const gl_format* g = find_gl_format(check_format);
        bool ok = false;
        // The depth usage is tested before the render target usage, so it decides when both bits
        // are set. With neither bit, any known format passes except a depth one.
        if (!g)
            ok = false;
        else if ((usage & k_usage_depth_stencil) != 0)
            ok = g->m_depth;
        else if ((usage & k_usage_render_target) != 0)
            ok = g->m_renderable && !g->m_depth && !g->m_compressed;
        else
            ok = !g->m_depth;
        return ok ? k_ok : k_err_not_available;
    }

    hresult check_depth_stencil_match(std::uint32_t adapter, device_type type, format, format,
                                      format depth_format) override
    {
        if (type != device_type::k_hal || adapter >= get_adapter_count())
            return k_err_invalid_call;
        // The adapter and render target formats play no part: a supported depth format matches
        // them all.
        return is_supported_depth(depth_format) ? k_ok : k_err_not_available;
    }

    hresult get_device_caps(std::uint32_t adapter, device_type type, caps& out) override
    {
        if (type != device_type::k_hal || adapter >= get_adapter_count())
            return k_err_invalid_call;
        out = device_caps(adapter, type);
        return k_ok;
    }

    hresult create_device(std::uint32_t adapter, device_type type, window_handle focus_window,
                          std::uint32_t behaviour_flags, present_parameters& params, device** out) override
    {
        if (!out || type != device_type::k_hal || adapter >= get_adapter_count() || !valid_behaviour_flags(behaviour_flags))
            return k_err_invalid_call;
        *out = nullptr;
        const window_handle handle = params.m_device_window ? params.m_device_window : focus_window;
        SDL_Window* window = win32::sdl_window_of(handle);
        if (!window)
            return k_err_invalid_call;

        // SDL reads these attributes when it creates the context, so they have to be set before
        // SDL_GL_CreateContext.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context)
            return k_err_not_available;
        SDL_GL_MakeCurrent(window, context);
        // The context must be current here, because epoxy asks the current one. Versions are major
        // times 10 plus minor: 4.1 gives 41, which passes only with the extension, while 45 and up
        // have glClipControl in core.
        if (epoxy_gl_version() < 33 || (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control"))) {
            // No device owns the context yet, so it is deleted here, after being detached from the
            // thread.
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
            return k_err_not_available;
        }
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);

        // From here the device owns the context. A failed create therefore goes through release,
        // the destructor being protected, and must not delete the context again.
        auto* d = new gl_device(*this, {adapter, type, focus_window, behaviour_flags}, device_caps(adapter, type),
                                handle, window, context);
        const hresult hr = d->create(params);
        if (failed(hr)) {
            d->release();
            return hr;
        }
        *out = d;
        return k_ok;
    }

    static gl_direct3d* make()
    {
        // A failed start returns before an object exists, so the destructor's SDL_QuitSubSystem
        // always pairs with a successful start.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return nullptr;
        return new gl_direct3d();
    }

private:
    gl_direct3d() = default;
    ~gl_direct3d() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    // The display's modes of one format, without duplicates; the desktop mode when
    // the display lists none (virtual displays).
    std::vector<display_mode> modes(std::uint32_t adapter, format f)
    {
        std::vector<display_mode> out;
        if (adapter >= get_adapter_count())
            return out;
        const int display = static_cast<int>(adapter);
        // A negative count, SDL's error result, skips the loop and leaves the fallback below to
        // decide.
        for (int i = 0; i < SDL_GetNumDisplayModes(display); ++i) {
            SDL_DisplayMode m{};
            if (SDL_GetDisplayMode(display, i, &m) != 0 || m.w <= 0 || m.h <= 0)
                continue;
            const display_mode mode = from_sdl(m);
            // Comparison follows the conversion, so modes that differ only in an SDL format
            // from_sdl merges are listed once.
            if (mode.m_format == f && std::find(out.begin(), out.end(), mode) == out.end())
                out.push_back(mode);
        }
        display_mode desktop;
        // The desktop mode stands in only if it has the requested format: asking for k_r5g6b5 on a
        // k_x8r8g8b8 desktop still gives an empty list, which check_device_type reads as
        // unavailable in full screen.
        if (out.empty() && succeeded(get_adapter_display_mode(adapter, desktop)) && desktop.m_format == f)
            out.push_back(desktop);
        return out;
    }
};

}  // namespace

// Returns null when SDL's video subsystem cannot start.
direct3d* create_direct3d()
{
    return gl_direct3d::make();
}

}  // namespace d3d9::gl
