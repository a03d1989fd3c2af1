/*
 * Runs Direct3D 9 in memory: a factory object answers adapter, mode and format queries from the
 * shared setup, and the devices it makes record draws, clears, locks and presents instead of
 * rendering. create_direct3d gives the factory, create_device checks its arguments and builds a
 * null_device, and control reaches that device's script and records. The setup is one process-wide
 * object read at the time of the call, so a change shows at once in objects that already exist; a
 * device's caps are the exception, copied when it is created. The device overrides fill in the
 * hooks of basic_device and script failures around it.
 */
#include "platform/d3d9/null_backend.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/d3d9/detail/basic_device.h"
#include "platform/d3d9/format_info.h"
#include "platform/d3d9/fvf.h"
#include "platform/win32/detail/ref_counted.h"
#include "platform/win32/window.h"

namespace d3d9::null {

namespace {

// Writes the clear colour into the surface's own memory, so a later do_get_render_target_data
// copies the cleared pixels. Only the two 32-bit formats with the byte layout of a color are
// filled; a target of another format keeps its bytes.
void fill_rects(basic_surface& target, const std::vector<rect>& rects, color c)
{
    const format f = target.desc().m_format;
    if (f != format::k_a8r8g8b8 && f != format::k_x8r8g8b8)
        return;
    auto& memory = target.memory();
    for (const rect& r : rects) {
        // Right and bottom are exclusive and are cut to the surface: {0, 0, 2000, 10} on a surface
        // 640 wide fills x from 0 to 639.
        const auto right = std::min<std::uint32_t>(static_cast<std::uint32_t>(r.m_right), target.desc().m_width);
        const auto bottom = std::min<std::uint32_t>(static_cast<std::uint32_t>(r.m_bottom), target.desc().m_height);
        for (auto y = static_cast<std::uint32_t>(r.m_top); y < bottom; ++y) {
            // Rows lie one pitch apart and a pixel takes 4 bytes, so with a pitch of 2560 pixel
            // (3, 2) starts at byte 2 * 2560 + 3 * 4 = 5132.
            for (auto x = static_cast<std::uint32_t>(r.m_left); x < right; ++x)
                std::memcpy(memory.data() + static_cast<std::size_t>(y) * target.pitch() + x * 4u, &c, 4);
        }
    }
}

class null_device final : public basic_device {
public:
    null_device(direct3d& owner, const creation_parameters& creation, const caps& c)
        : basic_device(owner, creation, c)
    {
    }

    // Second step of construction, run by create_device right after new, so that a swap chain that
    // can't be made comes back as an hresult.
    hresult create(present_parameters& params) { return init_swap_chain(params); }

    hresult test_cooperative_level() override
    {
        // The sequence goes before the level and loses one entry a call. With {lost, not reset}
        // queued and a level of k_ok, two calls give those errors and the third asks the base
        // class. The level itself doesn't change meanwhile, so do_present still succeeds.
        if (!m_control.m_cooperative_sequence.empty()) {
            const hresult hr = m_control.m_cooperative_sequence.front();
            m_control.m_cooperative_sequence.pop_front();
            return hr;
        }
        if (m_control.m_cooperative_level != k_ok)
            return m_control.m_cooperative_level;
        return basic_device::test_cooperative_level();
    }

    hresult reset(present_parameters& params) override
    {
        // Counted before the outcome is known, so failed attempts count too, while m_resets grows
        // only on success.
        ++m_control.m_reset_calls;
        // A scripted failure ends the call before the base class is reached. A scripted success
        // merely uses up its entry: the real reset below still runs and can still fail.
        if (!m_control.m_reset_results.empty()) {
            const hresult scripted = m_control.m_reset_results.front();
            m_control.m_reset_results.pop_front();
            if (failed(scripted)) {
                m_needs_reset = true;
                return scripted;
            }
        }
        const hresult hr = basic_device::reset(params);
        if (succeeded(hr)) {
            // A reset that worked ends the lost or not-reset level, so presents succeed again. The
            // parameters are recorded after the base call because it takes them by reference, so
            // the copy holds them as that call left them.
            m_control.m_cooperative_level = k_ok;
            m_control.m_resets.push_back(params);
        }
        return hr;
    }

    hresult begin_scene() override
    {
        const hresult hr = basic_device::begin_scene();
        if (succeeded(hr))
            ++m_control.m_scenes;
        return hr;
    }

    // Public so that the free function control can hand out a reference to it; the reference is
    // good only while the device lives.
    device_control m_control;

protected:
    // Resources are released here because the overrides of this class still work at this point;
    // inside the base destructor a virtual call would no longer reach them.
    ~null_device() override { release_everything(); }

    // Only the lost level refuses a reset. k_err_device_not_reset passes, so a test calls lose,
    // then make_resettable, and then expects reset to work.
    hresult check_reset() override
    {
        return m_control.m_cooperative_level == k_err_device_lost ? k_err_device_lost : k_ok;
    }

    void client_size(window_handle window, std::uint32_t& width, std::uint32_t& height) override
    {
        win32::rect r;
        win32::get_client_rect(window, r);
        // A client rectangle starts at 0, 0, so its right and bottom edges are the width and
        // height. The floor of 0 keeps a negative edge from becoming a huge unsigned size.
        width = static_cast<std::uint32_t>(std::max(0, r.right));
        height = static_cast<std::uint32_t>(std::max(0, r.bottom));
    }

    format desktop_format() override
    {
        const auto& adapters = current().m_adapters;
        const std::uint32_t a = creation().m_adapter;
        // The setup may have been replaced by one with fewer adapters since this device was made,
        // hence the range check and the fallback format.
        return a < adapters.size() ? adapters[a].m_current_mode.m_format : format::k_x8r8g8b8;
    }

    hresult build_swap_chain(const present_parameters&) override { return k_ok; }

    hresult do_present() override
    {
        // Any level but k_ok fails the present, and k_err_device_not_reset is reported as lost
        // too. Failed presents are not counted.
        if (m_control.m_cooperative_level != k_ok)
            return k_err_device_lost;
        ++m_control.m_presents;
        return k_ok;
    }

    // Every clear is recorded, whatever its flags, but only a colour clear changes memory; depth
    // and stencil values exist in the record alone.
    hresult do_clear(const std::vector<rect>& rects, std::uint32_t flags, color c, float z,
                     std::uint32_t stencil) override
    {
        m_control.m_clears.push_back({flags, c, z, stencil, rects});
        if ((flags & k_clear_target) != 0) {
            // All bound targets are filled, not just target 0, and empty slots are skipped. The
            // rectangles must be spelled out: an empty list fills nothing.
            for (std::uint32_t i = 0; i < k_max_render_targets; ++i) {
                if (basic_surface* t = render_target(i))
                    fill_rects(*t, rects, c);
            }
        }
        return k_ok;
    }

    hresult on_surface_lock(basic_surface& s, const rect&, std::uint32_t flags) override
    {
        // The record holds a plain pointer and no reference, so it identifies the surface but
        // doesn't keep it alive.
        m_control.m_locks.push_back({&s, flags});
        return k_ok;
    }

    void on_buffer_unlock(buffer_core& buffer, std::uint32_t offset, std::uint32_t size,
                          std::uint32_t flags) override
    {
        // The cast crosses from the internal buffer type to the public interface, so tests can
        // compare the pointer with the buffer they hold.
        m_control.m_buffer_locks.push_back({dynamic_cast<resource*>(&buffer), offset, size, flags});
    }

    // Copies the call into a record that stays valid after the draw: user-memory vertices and
    // indices belong to the caller, who may reuse them at once. Nothing is rasterised, so the
    // target's pixels stay as they were.
    hresult do_draw(const draw_call& call) override
    {
        draw_record record;
        record.m_type = call.m_type;
        record.m_primitive_count = call.m_primitive_count;
        record.m_indexed = call.m_indexed;
        record.m_user_memory = call.m_user_vertices != nullptr;
        record.m_fvf = call.m_fvf;
        record.m_target = render_target(0);
        record.m_start_index = call.m_start_index;
        record.m_min_index = call.m_min_index;
        record.m_vertex_count = call.m_vertex_count;
        if (texture_core* t = bound_texture(0))
            record.m_texture0 = &t->as_base();
        // One shader constant register is four floats, so this takes c0 alone.
        std::copy_n(vertex_constants(), 4, record.m_vs_c0.begin());
        if (call.m_user_vertices) {
            const auto* bytes = static_cast<const std::uint8_t*>(call.m_user_vertices);
            // Vertices below the lowest index are not part of the draw and are left out. With a
            // minimum index of 2, 3 vertices and a stride of 16, bytes 32 to 79 are copied. The
            // recorded indices are not shifted to match, so index 2 means the first copied vertex.
            const std::size_t first = call.m_indexed ? call.m_min_index : 0;
            record.m_user_vertex_data.assign(bytes + first * call.m_user_stride,
                                             bytes + (first + call.m_vertex_count) * call.m_user_stride);
        }
        if (call.m_user_indices) {
            const auto* bytes = static_cast<const std::uint8_t*>(call.m_user_indices);
            for (std::uint32_t i = 0; i < primitive_vertex_count(call.m_type, call.m_primitive_count); ++i) {
                // Must start at zero: a 2-byte index fills only the low half on a little-endian
                // machine, and the upper half has to read as 0.
                std::uint32_t index = 0;
                std::memcpy(&index, bytes + static_cast<std::size_t>(i) * call.m_index_size, call.m_index_size);
                record.m_user_index_data.push_back(index);
            }
        }
        m_control.m_draws.push_back(record);
        return k_ok;
    }

    hresult do_get_render_target_data(basic_surface& target, basic_surface& dest) override
    {
        // Replaces the destination's bytes as a block, with no conversion, so both surfaces need
        // the same format and size for the result to be meaningful.
        dest.memory() = target.memory();
        return k_ok;
    }

    bool supports_format(format f, std::uint32_t usage, resource_type) override
    {
        const setup& s = current();
        // Depth-stencil usage is tested before render-target usage, in the same order as
        // check_device_format, so device and factory agree about a format.
        if ((usage & k_usage_depth_stencil) != 0)
            return s.m_depth_formats.contains(f);
        if ((usage & k_usage_render_target) != 0)
            return s.m_render_target_formats.contains(f);
        return s.m_texture_formats.contains(f);
    }
};

// Keeps no adapter data of its own; every answer comes from current(), so several of these objects
// alive together give the same answers.
class null_direct3d final : public win32::ref_counted<direct3d> {
public:
    std::uint32_t get_adapter_count() override { return static_cast<std::uint32_t>(current().m_adapters.size()); }

    hresult get_adapter_identifier(std::uint32_t adapter, std::uint32_t, adapter_identifier& out) override
    {
        const adapter_setup* a = find(adapter);
        if (!a)
            return k_err_invalid_call;
        out = a->m_identifier;
        return k_ok;
    }

    // Counts the modes of one format, so valid indices for enum_adapter_modes with that format run
    // from 0 to the count less one. A bad adapter gives 0, as the return value can't carry an
    // error.
    std::uint32_t get_adapter_mode_count(std::uint32_t adapter, format f) override
    {
        const adapter_setup* a = find(adapter);
        if (!a)
            return 0;
        return static_cast<std::uint32_t>(std::count_if(a->m_modes.begin(), a->m_modes.end(),
                                                        [f](const display_mode& m) { return m.m_format == f; }));
    }

    hresult enum_adapter_modes(std::uint32_t adapter, format f, std::uint32_t index, display_mode& out) override
    {
        const adapter_setup* a = find(adapter);
        if (!a)
            return k_err_invalid_call;
        for (const display_mode& m : a->m_modes) {
            // The format test must come first: && then lowers index only for modes of the wanted
            // format. With the default setup, R5G6B5 and index 2 pass over every X8R8G8B8 mode and
            // 640x480 at 60 and 75 Hz, and give 800x600 at 60 Hz.
            if (m.m_format == f && index-- == 0) {
                out = m;
                return k_ok;
            }
        }
        return k_err_invalid_call;
    }

    hresult get_adapter_display_mode(std::uint32_t adapter, display_mode& out) override
    {
        const adapter_setup* a = find(adapter);
        if (!a)
            return k_err_invalid_call;
        // The scripted failure comes after the adapter check, so a bad adapter number still gives
        // k_err_invalid_call.
        if (failed(current().m_display_mode_result))
            return current().m_display_mode_result;
        out = a->m_current_mode;
        return k_ok;
    }

    hresult check_device_type(std::uint32_t adapter, device_type type, format display_format, format back_format,
                              bool windowed) override
    {
        if (!find(adapter) || !known_type(type))
            return k_err_invalid_call;
        const auto& formats = windowed ? current().m_windowed_formats : current().m_fullscreen_formats;
        if (!formats.contains(display_format))
            return k_err_not_available;
        // A back buffer may match the display format, be its alpha twin or, in a window only, be
        // k_unknown. R5G6B5 on an X8R8G8B8 display is therefore not available.
        if (back_format != display_format && !is_alpha_twin(display_format, back_format) &&
            !(windowed && back_format == format::k_unknown))
            return k_err_not_available;
        return k_ok;
    }

    hresult check_device_format(std::uint32_t adapter, device_type type, format, std::uint32_t usage,
                                resource_type, format check_format) override
    {
        if (!find(adapter) || !known_type(type))
            return k_err_invalid_call;
        const setup& s = current();
        bool ok = false;
        if ((usage & k_usage_depth_stencil) != 0)
            ok = s.m_depth_formats.contains(check_format);
        else if ((usage & k_usage_render_target) != 0)
            ok = s.m_render_target_formats.contains(check_format);
        else
            ok = s.m_texture_formats.contains(check_format);
        return ok ? k_ok : k_err_not_available;
    }

    hresult check_depth_stencil_match(std::uint32_t adapter, device_type type, format, format,
                                      format depth_format) override
    {
        if (!find(adapter) || !known_type(type))
            return k_err_invalid_call;
        const setup& s = current();
        // The second set lets a test offer a depth format that check_device_format accepts and
        // this call refuses. The adapter and render-target formats have no say.
        return (s.m_depth_formats.contains(depth_format) && !s.m_unmatched_depth_formats.contains(depth_format))
                   ? k_ok
                   : k_err_not_available;
    }

    hresult get_device_caps(std::uint32_t adapter, device_type type, caps& out) override
    {
        const adapter_setup* a = find(adapter);
        if (!a || !known_type(type))
            return k_err_invalid_call;
        // The stored caps serve both device types, so the type and ordinal of the query are put on
        // the copy.
        out = a->m_caps;
        out.m_device_type = type;
        out.m_adapter_ordinal = adapter;
        return k_ok;
    }

    hresult create_device(std::uint32_t adapter, device_type type, window_handle focus_window,
                          std::uint32_t behaviour_flags, present_parameters& params, device** out) override
    {
        const adapter_setup* a = find(adapter);
        // The device window is optional. The focus window stands in for a null one, and whichever
        // is picked must be a live window.
        const window_handle window = params.m_device_window ? params.m_device_window : focus_window;
        // These checks come before *out is written, so k_err_invalid_call from here leaves it
        // untouched; a failure after them leaves it null.
        if (!out || !a || !known_type(type) || !valid_behaviour_flags(behaviour_flags) || !win32::is_window(window))
            return k_err_invalid_call;
        *out = nullptr;
        if (failed(current().m_create_device_result))
            return current().m_create_device_result;
        caps c = a->m_caps;
        c.m_device_type = type;
        c.m_adapter_ordinal = adapter;
        auto* d = new null_device(*this, {adapter, type, focus_window, behaviour_flags}, c);
        const hresult hr = d->create(params);
        if (failed(hr)) {
            // The destructor is protected, so a device whose swap chain failed is given up through
            // release.
            d->release();
            return hr;
        }
        *out = d;
        return k_ok;
    }

private:
    ~null_direct3d() override = default;

    // Gives null for an ordinal out of range, which callers turn into a failure or a count of 0.
    // The pointer leads into the live setup, so don't keep it across a change of the adapter list.
    static const adapter_setup* find(std::uint32_t adapter)
    {
        const auto& adapters = current().m_adapters;
        return adapter < adapters.size() ? &adapters[adapter] : nullptr;
    }

    static bool known_type(device_type type) { return type == device_type::k_hal || type == device_type::k_ref; }
};

}  // namespace

// Builds a new value at each call, so a caller can alter its copy and then assign it to current().
setup default_setup()
{
    setup s;
    adapter_setup a;
    a.m_identifier.m_driver = "null";
    a.m_identifier.m_description = "Null Direct3D 9 adapter";
    a.m_identifier.m_device_name = "\\\\.\\DISPLAY1";
    a.m_caps.m_dev_caps = k_devcaps_pure_device | k_devcaps_hw_transform_and_light;
    a.m_caps.m_presentation_intervals = k_present_interval_one | k_present_interval_immediate;
    a.m_caps.m_max_texture_width = 4096;
    a.m_caps.m_max_texture_height = 4096;
    a.m_caps.m_max_texture_blend_stages = 8;
    a.m_caps.m_max_simultaneous_textures = 8;
    a.m_caps.m_max_vertex_blend_matrices = 4;
    a.m_caps.m_max_vertex_blend_matrix_index = 255;
    a.m_caps.m_max_point_size = 64.0f;
    a.m_caps.m_max_primitive_count = 0xFFFFF;
    a.m_caps.m_max_vertex_index = 0xFFFFFF;
    a.m_caps.m_max_streams = 16;
    a.m_caps.m_max_stream_stride = 255;
    a.m_caps.m_vertex_shader_version = vertex_shader_version(3, 0);
    a.m_caps.m_max_vertex_shader_const = 256;
    a.m_caps.m_pixel_shader_version = pixel_shader_version(3, 0);
    a.m_caps.m_num_simultaneous_rts = 4;
    a.m_current_mode = {1024, 768, 60, format::k_x8r8g8b8};
    // Two formats, four sizes and two rates make 16 modes, 8 for each format, grouped by format
    // with the sizes growing.
    for (format f : {format::k_x8r8g8b8, format::k_r5g6b5}) {
        for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}, {1280u, 1024u}}) {
            a.m_modes.push_back({w, h, 60, f});
            a.m_modes.push_back({w, h, 75, f});
        }
    }
    s.m_adapters.push_back(a);
    s.m_windowed_formats = {format::k_x8r8g8b8, format::k_r5g6b5};
    s.m_fullscreen_formats = {format::k_x8r8g8b8, format::k_r5g6b5};
    // m_unmatched_depth_formats stays empty, so each of these passes the depth-stencil match as
    // well.
    s.m_depth_formats = {format::k_d16, format::k_d24s8, format::k_d24x8, format::k_d32};
    s.m_render_target_formats = {format::k_a8r8g8b8,      format::k_x8r8g8b8, format::k_r5g6b5,
                                 format::k_a16b16g16r16f, format::k_r32f};
    s.m_texture_formats = {format::k_a8r8g8b8, format::k_x8r8g8b8, format::k_r5g6b5, format::k_a1r5g5b5,
                           format::k_x1r5g5b5, format::k_a4r4g4b4, format::k_a8,      format::k_l8,
                           format::k_a8l8,     format::k_dxt1,     format::k_dxt3,    format::k_dxt5,
                           format::k_a16b16g16r16f, format::k_r32f};
    return s;
}

setup& current()
{
    // Built on first use, so it is ready even for code that runs during static initialisation.
    // Later changes have no lock around them; threads that share the setup must coordinate.
    static setup s = default_setup();
    return s;
}

void restore_default()
{
    // Assigns into the existing object: references from current() stay valid, but pointers to its
    // adapters don't. Devices already made keep their caps, scripts and records.
    current() = default_setup();
}

device_control& control(device& d)
{
    auto* n = dynamic_cast<null_device*>(&d);
    if (!n)
        throw std::invalid_argument("not a null Direct3D device");
    return n->m_control;
}

direct3d* create_direct3d()
{
    // Affects new objects only; factories and devices that already exist go on working.
    if (current().m_direct3d_unavailable)
        return nullptr;
    return new null_direct3d();
}

}  // namespace d3d9::null
