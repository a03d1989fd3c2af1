// Sections, each marked "[SECTION] name" below:
// - Helpers: checks and bindings
// - Life, swap chain, Reset and Present
// - Caps, scenes, clears, viewport and transforms
// - Render, sampler and texture-stage states
// - Shader constants
// - Creating buffers, textures, surfaces and declarations
// - Bindings: targets, textures, declarations, streams and indices
// - Draws

#include "platform/d3d9/detail/basic_device.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "platform/d3d9/format_info.h"
#include "platform/d3d9/fvf.h"

namespace d3d9 {

// [SECTION] Helpers: checks and bindings

namespace {

// The usage bits a creation call may carry; a bit outside this set makes the buffer and texture
// creators refuse the call. Membership alone is not enough, since the buffer creators also refuse
// the two target usages.
constexpr std::uint32_t k_valid_usage = k_usage_render_target | k_usage_depth_stencil | k_usage_write_only |
                                        k_usage_software_processing | k_usage_dont_clip | k_usage_points |
                                        0x80 | 0x100 | k_usage_dynamic | k_usage_autogen_mipmap;

std::uint32_t float_bits(float f)
{
    return std::bit_cast<std::uint32_t>(f);
}

// Whether a depth surface can be locked follows from its format, both for the automatic depth
// buffer and for surfaces made by create_depth_stencil_surface().
bool lockable_depth(format f)
{
    return f == format::k_d16_lockable || f == format::k_d32f_lockable || f == format::k_d32_lockable ||
           f == format::k_s8_lockable;
}

// The right and bottom edges are exclusive, so rectangles that merely touch do not intersect:
// 0..10 and 10..20 give left 10 and right 10, which is false. out is written in that case too and
// must not be used.
bool intersect(const rect& a, const rect& b, rect& out)
{
    out = {std::max(a.m_left, b.m_left), std::max(a.m_top, b.m_top), std::min(a.m_right, b.m_right),
           std::min(a.m_bottom, b.m_bottom)};
    return out.m_left < out.m_right && out.m_top < out.m_bottom;
}

// A device binding holds its object; a render target or depth buffer holds its
// texture too.
void hold(object_life& o)
{
    o.bind();
}
void hold(basic_surface& s)
{
    // Overload resolution picks this version when rebind() works on a surface slot. Through a
    // plain object_life reference the surface's texture would not be held.
    s.bind_use();
}
void let_go(object_life& o)
{
    o.unbind();
}
void let_go(basic_surface& s)
{
    s.unbind_use();
}

// The new object is held before the old one is let go: the old one's last binding
// may free it, and with it a texture the new one belongs to.
template <class T>
void rebind(T*& slot, std::type_identity_t<T>* value)
{
    // Binding the same object again leaves its count untouched. The type_identity_t parameter
    // takes no part in deducing T, which is what lets callers pass a plain nullptr.
    if (slot == value)
        return;
    if (value)
        hold(*value);
    T* old = slot;
    // The slot already shows the new value when the old object is let go, so code run by its
    // release does not find the old pointer here.
    slot = value;
    if (old)
        let_go(*old);
}

}  // namespace

// [SECTION] Life, swap chain, Reset and Present

bool valid_behaviour_flags(std::uint32_t flags)
{
    // Exactly one of the three processing modes must be set: software and hardware together match
    // none of the comparisons and are refused. A pure device additionally needs the hardware mode.
    const std::uint32_t vp = flags & (k_create_software_vertex_processing | k_create_hardware_vertex_processing |
                                      k_create_mixed_vertex_processing);
    if (vp != k_create_software_vertex_processing && vp != k_create_hardware_vertex_processing &&
        vp != k_create_mixed_vertex_processing)
        return false;
    return (flags & k_create_pure_device) == 0 || vp == k_create_hardware_vertex_processing;
}

// The order of the arguments matters: the display format is the one without alpha and the back
// buffer the one with it. Two equal formats are not twins and give false.
bool is_alpha_twin(format display, format back)
{
    return (display == format::k_x8r8g8b8 && back == format::k_a8r8g8b8) ||
           (display == format::k_x1r5g5b5 && back == format::k_a1r5g5b5);
}

// Each shader constant register takes four floats, hence the factor 4 in both banks. The reference
// taken on the owner here is given back in the destructor, so the owner outlives the device.
basic_device::basic_device(direct3d& owner, const creation_parameters& creation, const caps& device_caps)
    : m_direct3d(&owner), m_creation(creation), m_caps(device_caps),
      m_vs_constants(k_shader_constant_count * 4, 0.0f), m_ps_constants(k_shader_constant_count * 4, 0.0f)
{
    m_direct3d->add_ref();
    // A mixed device starts with hardware processing; set_software_vertex_processing() may switch
    // it later, and set_defaults() switches it back.
    m_software_processing = (creation.m_behaviour_flags & k_create_software_vertex_processing) != 0;
}

basic_device::~basic_device()
{
    m_direct3d->release();
}

// The back buffer and the automatic depth buffer have slots of their own besides the target and
// depth bindings, so unbind_state() alone would leave them held.
void basic_device::release_everything()
{
    unbind_state();
    rebind(m_back_buffer, nullptr);
    rebind(m_auto_depth, nullptr);
}

// Counts the device's objects that report that they stand in the way of a reset; reset() refuses
// to go on unless the count is 0.
std::size_t basic_device::reset_blockers() const
{
    return static_cast<std::size_t>(
        std::count_if(m_objects.begin(), m_objects.end(), [](const object_life* o) { return o->blocks_reset(); }));
}

// Empties every binding slot but leaves the FVF code and its layout, which set_defaults() and
// set_vertex_declaration() clear.
void basic_device::unbind_state()
{
    for (basic_surface*& t : m_targets)
        rebind(t, nullptr);
    rebind(m_depth, nullptr);
    for (texture_core*& t : m_textures)
        rebind(t, nullptr);
    for (stream_binding& s : m_streams) {
        rebind(s.m_buffer, nullptr);
        // Clears the offset and stride as well. It must follow the rebind, since overwriting the
        // pointer first would lose the buffer without letting it go.
        s = {};
    }
    rebind(m_indices, nullptr);
    rebind(m_declaration, nullptr);
}

// Fills in the parameters left open, replaces the implicit surfaces and builds the chain. The work
// is done on a copy, so a failed call leaves both the caller's parameters and m_params unchanged.
hresult basic_device::init_swap_chain(present_parameters& params)
{
    present_parameters p = params;
    // The count may be 0, which becomes 1 further down, up to 3, and the swap effect must have a
    // value from 1 to 3.
    if (p.m_back_buffer_count > 3 || static_cast<std::uint32_t>(p.m_swap_effect) < 1 ||
        static_cast<std::uint32_t>(p.m_swap_effect) > 3)
        return k_err_invalid_call;
    // The window mode is switched before the client size is read, so a size left at 0 is taken
    // from the window as it is after the switch.
    switch_window_mode(p);
    if (p.m_windowed) {
        std::uint32_t w = 0;
        std::uint32_t h = 0;
        // A windowed caller may give one dimension and leave the other at 0; just the missing one
        // is taken from the client area. The device window is preferred, and the focus window
        // stands in when none is given.
        if (p.m_back_buffer_width == 0 || p.m_back_buffer_height == 0)
            client_size(p.m_device_window ? p.m_device_window : m_creation.m_focus_window, w, h);
        if (p.m_back_buffer_width == 0)
            p.m_back_buffer_width = std::max(1u, w);
        if (p.m_back_buffer_height == 0)
            p.m_back_buffer_height = std::max(1u, h);
        if (p.m_back_buffer_format == format::k_unknown)
            p.m_back_buffer_format = desktop_format();
    } else if (p.m_back_buffer_width == 0 || p.m_back_buffer_height == 0 ||
               p.m_back_buffer_format == format::k_unknown) {
        // Full screen has no window to derive values from, so width, height and format must all be
        // given.
        return k_err_invalid_call;
    }
    if (p.m_back_buffer_count == 0)
        p.m_back_buffer_count = 1;
    // The formats are checked before the old surfaces are let go, so a refusal here leaves
    // m_back_buffer and m_auto_depth as they were.
    if (!supports_format(p.m_back_buffer_format, k_usage_render_target, resource_type::k_surface))
        return k_err_not_available;
    if (p.m_enable_auto_depth_stencil &&
        (!is_depth_format(p.m_auto_depth_stencil_format) ||
         !supports_format(p.m_auto_depth_stencil_format, k_usage_depth_stencil, resource_type::k_surface)))
        return k_err_invalid_call;

    // The bindings go first and the device's own slots after them, so the old surfaces are let go
    // before their replacements are created.
    unbind_state();
    rebind(m_back_buffer, nullptr);
    rebind(m_auto_depth, nullptr);

    basic_surface::setup colour;
    colour.m_desc = {p.m_back_buffer_format, resource_type::k_surface, k_usage_render_target, pool::k_default,
                     p.m_multi_sample_type, p.m_multi_sample_quality, p.m_back_buffer_width,
                     p.m_back_buffer_height};
    // The back buffer can be locked only when the caller asked for it with this flag.
    colour.m_lockable = (p.m_flags & k_present_flag_lockable_back_buffer) != 0;
    colour.m_implicit = true;
    // Both slots were emptied above, so the plain assignment does not overwrite a surface that is
    // still held.
    m_back_buffer = new basic_surface(*this, colour);
    hresult hr = realize_surface(*m_back_buffer);
    if (succeeded(hr) && p.m_enable_auto_depth_stencil) {
        basic_surface::setup depth;
        // The automatic depth buffer copies the back buffer's size and multisampling, because
        // Direct3D 9 needs the two to match in multisampling and the depth buffer to be at least
        // as large as the target.
        depth.m_desc = {p.m_auto_depth_stencil_format, resource_type::k_surface, k_usage_depth_stencil,
                        pool::k_default, p.m_multi_sample_type, p.m_multi_sample_quality, p.m_back_buffer_width,
                        p.m_back_buffer_height};
        depth.m_lockable = lockable_depth(p.m_auto_depth_stencil_format);
        depth.m_implicit = true;
        m_auto_depth = new basic_surface(*this, depth);
        hr = realize_surface(*m_auto_depth);
    }
    // The chain is built only when the surfaces it needs have been realized; an earlier failure
    // falls through to the clean-up below.
    if (succeeded(hr))
        hr = build_swap_chain(p);
    // By now the old surfaces are gone, so a failure leaves the device without a back buffer.
    // reset() then sets m_needs_reset, which makes present() refuse.
    if (failed(hr)) {
        rebind(m_back_buffer, nullptr);
        rebind(m_auto_depth, nullptr);
        return hr;
    }
    m_params = p;
    // The caller gets back the values really used. A windowed request of 0 x 0 with a count of 0,
    // for example, returns with the client size and a count of 1.
    params = p;
    // This has to come after both surfaces exist: the defaults bind them, size the viewport from
    // the back buffer and switch the depth test by m_auto_depth.
    set_defaults();
    return k_ok;
}

void basic_device::set_defaults()
{
    m_dirty = {};
    unbind_state();
    // States that are not named below keep the 0 written here.
    m_render_states.fill(0);
    auto rs = [this](render_state s, std::uint32_t v) { m_render_states[static_cast<std::uint32_t>(s)] = v; };
    // The depth test starts enabled only when there is an automatic depth buffer to test against.
    rs(render_state::k_z_enable, m_auto_depth ? 1 : 0);
    rs(render_state::k_fill_mode, static_cast<std::uint32_t>(fill_mode::k_solid));
    rs(render_state::k_shade_mode, 2);
    rs(render_state::k_z_write_enable, 1);
    rs(render_state::k_last_pixel, 1);
    rs(render_state::k_src_blend, static_cast<std::uint32_t>(blend::k_one));
    rs(render_state::k_dest_blend, static_cast<std::uint32_t>(blend::k_zero));
    rs(render_state::k_cull_mode, static_cast<std::uint32_t>(cull::k_ccw));
    rs(render_state::k_z_func, static_cast<std::uint32_t>(cmp_func::k_less_equal));
    rs(render_state::k_alpha_func, static_cast<std::uint32_t>(cmp_func::k_always));
    // The state table holds 32-bit integers, so float states are stored as their bit pattern: 1.0f
    // becomes 0x3F800000. A numeric conversion would store 1 instead.
    rs(render_state::k_fog_end, float_bits(1.0f));
    rs(render_state::k_fog_density, float_bits(1.0f));
    rs(render_state::k_stencil_fail, static_cast<std::uint32_t>(stencil_op::k_keep));
    rs(render_state::k_stencil_zfail, static_cast<std::uint32_t>(stencil_op::k_keep));
    rs(render_state::k_stencil_pass, static_cast<std::uint32_t>(stencil_op::k_keep));
    rs(render_state::k_stencil_func, static_cast<std::uint32_t>(cmp_func::k_always));
    rs(render_state::k_stencil_mask, 0xFFFFFFFFu);
    rs(render_state::k_stencil_write_mask, 0xFFFFFFFFu);
    rs(render_state::k_texture_factor, 0xFFFFFFFFu);
    rs(render_state::k_clipping, 1);
    rs(render_state::k_lighting, 1);
    rs(render_state::k_color_vertex, 1);
    rs(render_state::k_point_size, float_bits(1.0f));
    rs(render_state::k_multisample_antialias, 1);
    rs(render_state::k_multisample_mask, 0xFFFFFFFFu);
    rs(render_state::k_color_write_enable, 0xF);
    m_render_states[190] = m_render_states[191] = m_render_states[192] = 0xF;
    rs(render_state::k_blend_op, static_cast<std::uint32_t>(blend_op::k_add));
    rs(render_state::k_blend_factor, 0xFFFFFFFFu);
    rs(render_state::k_src_blend_alpha, static_cast<std::uint32_t>(blend::k_one));
    rs(render_state::k_dest_blend_alpha, static_cast<std::uint32_t>(blend::k_zero));
    rs(render_state::k_blend_op_alpha, static_cast<std::uint32_t>(blend_op::k_add));

    for (auto& s : m_sampler_states) {
        // As with the render states, a sampler state not set below stays 0 after this fill.
        s.fill(0);
        s[static_cast<std::uint32_t>(sampler_state::k_address_u)] = static_cast<std::uint32_t>(texture_address::k_wrap);
        s[static_cast<std::uint32_t>(sampler_state::k_address_v)] = static_cast<std::uint32_t>(texture_address::k_wrap);
        s[static_cast<std::uint32_t>(sampler_state::k_address_w)] = static_cast<std::uint32_t>(texture_address::k_wrap);
        s[static_cast<std::uint32_t>(sampler_state::k_mag_filter)] = static_cast<std::uint32_t>(texture_filter::k_point);
        s[static_cast<std::uint32_t>(sampler_state::k_min_filter)] = static_cast<std::uint32_t>(texture_filter::k_point);
        s[static_cast<std::uint32_t>(sampler_state::k_max_anisotropy)] = 1;
    }
    for (std::uint32_t stage = 0; stage < k_max_texture_stages; ++stage) {
        auto& s = m_stage_states[stage];
        s.fill(0);
        // D3DTOP_MODULATE / D3DTOP_SELECTARG1 on stage 0, D3DTOP_DISABLE after it;
        // arguments D3DTA_TEXTURE and D3DTA_CURRENT.
        s[static_cast<std::uint32_t>(texture_stage_state::k_color_op)] = stage == 0 ? 4 : 1;
        s[static_cast<std::uint32_t>(texture_stage_state::k_color_arg1)] = 2;
        s[static_cast<std::uint32_t>(texture_stage_state::k_color_arg2)] = 1;
        s[static_cast<std::uint32_t>(texture_stage_state::k_alpha_op)] = stage == 0 ? 2 : 1;
        s[static_cast<std::uint32_t>(texture_stage_state::k_alpha_arg1)] = 2;
        s[static_cast<std::uint32_t>(texture_stage_state::k_alpha_arg2)] = 1;
        // Each stage starts with the texture coordinate set of its own number, so stage 3 reads
        // set 3.
        s[static_cast<std::uint32_t>(texture_stage_state::k_tex_coord_index)] = stage;
    }

    m_view = matrix::identity();
    m_projection = matrix::identity();
    m_texture_matrices.fill(matrix::identity());
    m_world.fill(matrix::identity());
    std::fill(m_vs_constants.begin(), m_vs_constants.end(), 0.0f);
    std::fill(m_ps_constants.begin(), m_ps_constants.end(), 0.0f);
    m_fvf = 0;
    m_fvf_layout.clear();
    // Only a mixed device can have been switched, so the others keep the mode that the constructor
    // derived from the creation flags.
    if ((m_creation.m_behaviour_flags & k_create_mixed_vertex_processing) != 0)
        m_software_processing = false;

    // Slot 0 gets the back buffer, while the other targets stay empty after unbind_state().
    // m_auto_depth may be null, and then no depth buffer is bound.
    rebind(m_targets[0], m_back_buffer);
    rebind(m_depth, m_auto_depth);
    m_viewport = {0, 0, m_back_buffer->desc().m_width, m_back_buffer->desc().m_height, 0.0f, 1.0f};
    m_in_scene = false;
}

// The answer depends on the flag that reset() maintains: it is set when a reset was blocked or
// failed and cleared by one that succeeds.
hresult basic_device::test_cooperative_level()
{
    return m_needs_reset ? k_err_device_not_reset : k_ok;
}

hresult basic_device::reset(present_parameters& params)
{
    // The backend is asked first; when it refuses, the bindings and m_needs_reset stay as they
    // were.
    const hresult allowed = check_reset();
    if (failed(allowed))
        return allowed;
    // The device's own bindings are dropped before the count, because a last binding may free its
    // object, and an object held by nothing else should not block the reset.
    unbind_state();
    if (reset_blockers() > 0) {
        // The bindings are already gone here. The device stays unusable for present() until a
        // later reset succeeds, so the caller has to release the blocking objects and try again.
        m_needs_reset = true;
        return k_err_invalid_call;
    }
    const hresult hr = init_swap_chain(params);
    m_needs_reset = failed(hr);
    return hr;
}

// The rectangles, the window and the region are ignored. While a reset is due the answer is the
// lost code, whereas test_cooperative_level() reports that the device can be reset.
hresult basic_device::present(const rect*, const rect*, window_handle, const void*)
{
    if (m_needs_reset)
        return k_err_device_lost;
    return do_present();
}

// [SECTION] Caps, scenes, clears, viewport and transforms

hresult basic_device::get_device_caps(caps& out)
{
    out = m_caps;
    return k_ok;
}

bool basic_device::show_cursor(bool show)
{
    // No cursor image can be given to the device, so a shown device cursor draws
    // nothing; the window's cursor stays the window service's.
    const bool was = m_cursor_shown;
    m_cursor_shown = show;
    return was;
}

hresult basic_device::get_back_buffer(std::uint32_t swap_chain, std::uint32_t index, back_buffer_type type,
                                      surface** out)
{
    // Just buffer 0 of swap chain 0 is handed out, even when the parameters asked for more back
    // buffers. m_back_buffer is null after a failed swap chain set-up.
    if (!out || swap_chain != 0 || index != 0 || type != back_buffer_type::k_mono || !m_back_buffer)
        return k_err_invalid_call;
    // The caller gets a reference of its own and must release it; otherwise the surface would
    // still be in use at the next reset.
    m_back_buffer->add_ref();
    *out = m_back_buffer;
    return k_ok;
}

hresult basic_device::begin_scene()
{
    // Scenes do not nest. The flag also gates the draws, which validate_draw() refuses outside a
    // scene.
    if (m_in_scene)
        return k_err_invalid_call;
    m_in_scene = true;
    return k_ok;
}

hresult basic_device::end_scene()
{
    if (!m_in_scene)
        return k_err_invalid_call;
    m_in_scene = false;
    return k_ok;
}

hresult basic_device::clear(std::uint32_t count, const rect* rects, std::uint32_t flags, color c, float z,
                            std::uint32_t stencil)
{
    // A positive count needs rectangles, and at least one of the three known clear flags must be
    // set with no other bit beside them.
    if ((count > 0 && !rects) || flags == 0 || (flags & ~(k_clear_target | k_clear_zbuffer | k_clear_stencil)) != 0)
        return k_err_invalid_call;
    if ((flags & (k_clear_zbuffer | k_clear_stencil)) != 0 && !m_depth)
        return k_err_invalid_call;
    // Reads the bound depth buffer, which the check above has shown to be there whenever the
    // stencil flag is set.
    if ((flags & k_clear_stencil) != 0 && !has_stencil(m_depth->desc().m_format))
        return k_err_invalid_call;
    // A clear is confined to the viewport, here turned from origin and size into edges with an
    // exclusive right and bottom.
    const rect whole{static_cast<std::int32_t>(m_viewport.m_x), static_cast<std::int32_t>(m_viewport.m_y),
                     static_cast<std::int32_t>(m_viewport.m_x + m_viewport.m_width),
                     static_cast<std::int32_t>(m_viewport.m_y + m_viewport.m_height)};
    std::vector<rect> areas;
    if (count == 0) {
        areas.push_back(whole);
    } else {
        for (std::uint32_t i = 0; i < count; ++i) {
            rect r;
            // Each rectangle is cut to the viewport. In a viewport 640 wide, one from 600 to 700
            // clears 600 to 640, and one that starts at 640 is dropped.
            if (intersect(rects[i], whole, r))
                areas.push_back(r);
        }
        // When nothing of the rectangles lies inside the viewport, the call succeeds without
        // reaching the backend.
        if (areas.empty())
            return k_ok;
    }
    // The depth value is limited to the range of a depth buffer, so 1.5 clears to 1.0.
    return do_clear(areas, flags, c, std::clamp(z, 0.0f, 1.0f), stencil);
}

hresult basic_device::set_viewport(const viewport& vp)
{
    const basic_surface* target = m_targets[0];
    // The viewport must lie inside render target 0. The sums are taken in 64 bits: an x of
    // 0xFFFFFFFF with a width of 2 would wrap to 1 in 32 bits and pass.
    if (!target || vp.m_width == 0 || vp.m_height == 0 ||
        static_cast<std::uint64_t>(vp.m_x) + vp.m_width > target->desc().m_width ||
        static_cast<std::uint64_t>(vp.m_y) + vp.m_height > target->desc().m_height)
        return k_err_invalid_call;
    m_viewport = vp;
    // The viewport is announced to the backend through the render states' dirty flag.
    m_dirty.m_render_states = true;
    return k_ok;
}

hresult basic_device::get_viewport(viewport& out)
{
    out = m_viewport;
    return k_ok;
}

// Maps a transform state to the stored matrix: view, projection, then the texture matrices from 16
// and the world matrices from 256. An unknown state falls back to world matrix 0, so callers that
// must tell it apart check the range first, as get_transform() does.
const matrix& basic_device::transform(transform_state s) const
{
    const auto v = static_cast<std::uint32_t>(s);
    if (v == static_cast<std::uint32_t>(transform_state::k_view))
        return m_view;
    if (v == static_cast<std::uint32_t>(transform_state::k_projection))
        return m_projection;
    // State 18, for example, is texture matrix 2.
    if (v >= 16 && v < 16 + k_max_texture_stages)
        return m_texture_matrices[v - 16];
    return m_world[(v >= 256 && v < 512) ? v - 256 : 0];
}

hresult basic_device::set_transform(transform_state state, const matrix& m)
{
    const auto v = static_cast<std::uint32_t>(state);
    if (v == static_cast<std::uint32_t>(transform_state::k_view)) {
        m_view = m;
        m_dirty.m_transforms |= dirty_state::k_view_bit;
    } else if (v == static_cast<std::uint32_t>(transform_state::k_projection)) {
        m_projection = m;
        m_dirty.m_transforms |= dirty_state::k_projection_bit;
    } else if (v >= 16 && v < 16 + k_max_texture_stages) {
        // Texture matrices are stored without a dirty bit, and so are the world matrices from the
        // fifth on.
        m_texture_matrices[v - 16] = m;
    } else if (v >= 256 && v < 512) {
        m_world[v - 256] = m;
        // The first four world matrices have dirty bits 0 to 3: state 258 is world matrix 2 and
        // sets bit 2, the value 4.
        if (v < 260)
            m_dirty.m_transforms |= 1u << (v - 256);
    } else {
        return k_err_invalid_call;
    }
    return k_ok;
}

hresult basic_device::get_transform(transform_state state, matrix& out)
{
    const auto v = static_cast<std::uint32_t>(state);
    // Accepts the same ranges as set_transform(), with 2 and 3 for view and projection. Without
    // this check transform() would answer an unknown state with world matrix 0.
    const bool known = v == 2 || v == 3 || (v >= 16 && v < 16 + k_max_texture_stages) || (v >= 256 && v < 512);
    if (!known)
        return k_err_invalid_call;
    out = transform(state);
    return k_ok;
}

// [SECTION] Render, sampler and texture-stage states

namespace {

// A state's slot in a device table, or null when the state (or the stage) is out of range.
template <typename State, std::size_t N>
std::uint32_t* state_slot(std::array<std::uint32_t, N>& table, State state)
{
    // The conversion to unsigned lets one comparison cover the whole range, since a negative value
    // becomes a large one. A state equal to N is already outside.
    const auto v = static_cast<std::uint32_t>(state);
    return v < N ? &table[v] : nullptr;
}

template <typename State, std::size_t N, std::size_t Stages>
std::uint32_t* state_slot(std::array<std::array<std::uint32_t, N>, Stages>& tables, std::uint32_t stage, State state)
{
    // The stage is compared before the table is indexed; the one-table version then checks the
    // state.
    return stage < Stages ? state_slot(tables[stage], state) : nullptr;
}

hresult store_state(std::uint32_t* slot, std::uint32_t value)
{
    // A null slot is how state_slot() reports a stage or state out of range, so the setters need
    // no range check of their own.
    if (!slot)
        return k_err_invalid_call;
    *slot = value;
    return k_ok;
}

hresult load_state(const std::uint32_t* slot, std::uint32_t& out)
{
    if (!slot)
        return k_err_invalid_call;
    out = *slot;
    return k_ok;
}

}  // namespace

hresult basic_device::set_render_state(render_state state, std::uint32_t value)
{
    std::uint32_t* slot = state_slot(m_render_states, state);
    // The comparison has to come before the store, which overwrites the old value. Setting a state
    // to the value it already has raises no flag, and an unknown state is refused by
    // store_state().
    if (slot && *slot != value)
        m_dirty.m_render_states = true;
    return store_state(slot, value);
}

hresult basic_device::get_render_state(render_state state, std::uint32_t& out)
{
    return load_state(state_slot(m_render_states, state), out);
}

hresult basic_device::set_sampler_state(std::uint32_t sampler, sampler_state state, std::uint32_t value)
{
    return store_state(state_slot(m_sampler_states, sampler, state), value);
}

hresult basic_device::get_sampler_state(std::uint32_t sampler, sampler_state state, std::uint32_t& out)
{
    return load_state(state_slot(m_sampler_states, sampler, state), out);
}

hresult basic_device::set_texture_stage_state(std::uint32_t stage, texture_stage_state state, std::uint32_t value)
{
    return store_state(state_slot(m_stage_states, stage, state), value);
}

hresult basic_device::get_texture_stage_state(std::uint32_t stage, texture_stage_state state, std::uint32_t& out)
{
    return load_state(state_slot(m_stage_states, stage, state), out);
}

hresult basic_device::set_software_vertex_processing(bool software)
{
    // Only a mixed device switches; the others accept what they already do.
    if ((m_creation.m_behaviour_flags & k_create_mixed_vertex_processing) == 0)
        return software == m_software_processing ? k_ok : k_err_invalid_call;
    m_software_processing = software;
    return k_ok;
}

// [SECTION] Shader constants

namespace {

// Copies whole registers of four floats between a bank and the caller's memory, into the bank with
// store set and out of it otherwise.
hresult copy_constants(std::vector<float>& bank, std::uint32_t start, const float* data, std::uint32_t count,
                       bool store)
{
    // The sum is taken in 64 bits so that a large start cannot wrap around into the valid range. A
    // count of 0 is accepted, but data must be given even then.
    if (!data || static_cast<std::uint64_t>(start) + count > k_shader_constant_count)
        return k_err_invalid_call;
    // Register 10 starts at float 40 of the bank.
    float* slot = bank.data() + static_cast<std::size_t>(start) * 4;
    // When store is false, data is the getter's non-const output pointer passed through the const
    // parameter, which is why the const_cast below may write to it.
    if (store)
        std::memcpy(slot, data, static_cast<std::size_t>(count) * 4 * sizeof(float));
    else
        std::memcpy(const_cast<float*>(data), slot, static_cast<std::size_t>(count) * 4 * sizeof(float));
    return k_ok;
}

}  // namespace

hresult basic_device::set_vertex_shader_constant_f(std::uint32_t start, const float* data, std::uint32_t count)
{
    const hresult hr = copy_constants(m_vs_constants, start, data, count, true);
    // An empty call must not touch the dirty range, since its start would stretch the range
    // without a changed register.
    if (succeeded(hr) && count > 0) {
        // The dirty registers form one range with an exclusive end, empty while first is not below
        // end. This is worked out before first is changed, because both updates below depend on
        // it.
        const bool clean = m_dirty.m_vs_first >= m_dirty.m_vs_end;
        m_dirty.m_vs_first = clean ? start : std::min(m_dirty.m_vs_first, start);
        // The range grows to cover both writes: registers 4 to 7 followed by 10 and 11 give 4 up
        // to 12, which includes the untouched 8 and 9.
        m_dirty.m_vs_end = clean ? start + count : std::max(m_dirty.m_vs_end, start + count);
    }
    return hr;
}

hresult basic_device::get_vertex_shader_constant_f(std::uint32_t start, float* out, std::uint32_t count)
{
    return copy_constants(m_vs_constants, start, out, count, false);
}

hresult basic_device::set_pixel_shader_constant_f(std::uint32_t start, const float* data, std::uint32_t count)
{
    return copy_constants(m_ps_constants, start, data, count, true);
}

hresult basic_device::get_pixel_shader_constant_f(std::uint32_t start, float* out, std::uint32_t count)
{
    return copy_constants(m_ps_constants, start, out, count, false);
}

// [SECTION] Creating buffers, textures, surfaces and declarations

hresult basic_device::create_vertex_buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, pool p,
                                           vertex_buffer** out)
{
    // Vertex data cannot be a render target or depth buffer, nor live in the scratch pool. A
    // buffer created with an FVF must have room for at least one vertex of it, while an fvf of 0
    // skips that check.
    if (!out || length == 0 || (usage & ~k_valid_usage) != 0 ||
        (usage & (k_usage_render_target | k_usage_depth_stencil)) != 0 || p == pool::k_scratch ||
        (fvf != 0 && length < fvf_vertex_size(fvf)))
        return k_err_invalid_call;
    auto* vb = new basic_vertex_buffer(*this, length, usage, fvf, p);
    const hresult hr = realize_buffer(*vb);
    // On failure the release gives up the new object's creation reference and the caller's pointer
    // is left unwritten.
    if (failed(hr)) {
        vb->release();
        return hr;
    }
    *out = vb;
    return k_ok;
}

hresult basic_device::create_index_buffer(std::uint32_t length, std::uint32_t usage, format f, pool p,
                                          index_buffer** out)
{
    // The same rules as for vertex buffers, with the format restricted to 16-bit or 32-bit
    // indices.
    if (!out || length == 0 || (f != format::k_index16 && f != format::k_index32) || (usage & ~k_valid_usage) != 0 ||
        (usage & (k_usage_render_target | k_usage_depth_stencil)) != 0 || p == pool::k_scratch)
        return k_err_invalid_call;
    auto* ib = new basic_index_buffer(*this, length, usage, f, p);
    const hresult hr = realize_buffer(*ib);
    if (failed(hr)) {
        ib->release();
        return hr;
    }
    *out = ib;
    return k_ok;
}

namespace {

// The checks every texture creation shares; levels is made concrete.
hresult check_texture(std::uint32_t width, std::uint32_t height, std::uint32_t& levels, std::uint32_t usage, format f,
                      pool p)
{
    // A format for which layout_of() has no size is refused, because the storage for its levels
    // could not be computed.
    if (width == 0 || height == 0 || (usage & ~k_valid_usage) != 0 || layout_of(f).m_bytes == 0)
        return k_err_invalid_call;
    const bool target = (usage & (k_usage_render_target | k_usage_depth_stencil)) != 0;
    // Render targets and depth textures must be in the default pool, and a dynamic texture cannot
    // be managed; both are rules of Direct3D 9.
    if ((target && p != pool::k_default) || ((usage & k_usage_dynamic) != 0 && p == pool::k_managed))
        return k_err_invalid_call;
    const std::uint32_t chain = full_mip_chain(width, height);
    // With generated mipmaps the caller sees a single level: 0 and 1 both become 1, and a larger
    // number is refused.
    if ((usage & k_usage_autogen_mipmap) != 0) {
        if (levels > 1)
            return k_err_invalid_call;
        levels = 1;
    } else if (levels == 0) {
        // A level count of 0 asks for the full chain down to 1 x 1, which is 9 levels for 256 x
        // 256.
        levels = chain;
    } else if (levels > chain) {
        return k_err_invalid_call;
    }
    return k_ok;
}

}  // namespace

hresult basic_device::create_texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                     std::uint32_t usage, format f, pool p, texture** out)
{
    if (!out)
        return k_err_invalid_call;
    // levels is passed by reference and comes back concrete, so the texture below is created with
    // the real number of levels instead of 0.
    const hresult valid = check_texture(width, height, levels, usage, f, p);
    if (failed(valid))
        return valid;
    // Textures in system or scratch memory are not used by the device for drawing, so the backend
    // is asked about the format only for the other pools.
    if (p != pool::k_system_mem && p != pool::k_scratch && !supports_format(f, usage, resource_type::k_texture))
        return k_err_invalid_call;
    auto* t = new basic_texture(*this, width, height, levels, usage, f, p);
    const hresult hr = realize_texture(*t);
    if (failed(hr)) {
        t->release();
        return hr;
    }
    *out = t;
    return k_ok;
}

hresult basic_device::create_cube_texture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage, format f,
                                          pool p, cube_texture** out)
{
    if (!out)
        return k_err_invalid_call;
    // The faces are square, so the edge serves as both width and height, and the full chain
    // follows from it alone.
    const hresult valid = check_texture(edge, edge, levels, usage, f, p);
    if (failed(valid))
        return valid;
    if (p != pool::k_system_mem && p != pool::k_scratch && !supports_format(f, usage, resource_type::k_cube_texture))
        return k_err_invalid_call;
    auto* t = new basic_cube_texture(*this, edge, levels, usage, f, p);
    const hresult hr = realize_texture(*t);
    if (failed(hr)) {
        t->release();
        return hr;
    }
    *out = t;
    return k_ok;
}

// Takes over the new surface from its creator: on success its reference passes to the caller, on
// failure it is released here and out stays unwritten.
hresult basic_device::finish_surface(basic_surface* s, surface** out)
{
    const hresult hr = realize_surface(*s);
    if (failed(hr)) {
        s->release();
        return hr;
    }
    *out = s;
    return k_ok;
}

hresult basic_device::create_render_target(std::uint32_t width, std::uint32_t height, format f, multisample_type ms,
                                           std::uint32_t quality, bool lockable, surface** out)
{
    // A depth format is refused before the backend is asked, since a colour target must not have
    // one.
    if (!out || width == 0 || height == 0 || is_depth_format(f) || layout_of(f).m_bytes == 0 ||
        !supports_format(f, k_usage_render_target, resource_type::k_surface))
        return k_err_invalid_call;
    basic_surface::setup s;
    s.m_desc = {f, resource_type::k_surface, k_usage_render_target, pool::k_default, ms, quality, width, height};
    s.m_lockable = lockable;
    return finish_surface(new basic_surface(*this, s), out);
}

hresult basic_device::create_depth_stencil_surface(std::uint32_t width, std::uint32_t height, format f,
                                                   multisample_type ms, std::uint32_t quality, bool,
                                                   surface** out)
{
    // The mirror image of the colour target check: the format has to be a depth format that the
    // backend supports. The unnamed flag has no effect.
    if (!out || width == 0 || height == 0 || !is_depth_format(f) ||
        !supports_format(f, k_usage_depth_stencil, resource_type::k_surface))
        return k_err_invalid_call;
    basic_surface::setup s;
    s.m_desc = {f, resource_type::k_surface, k_usage_depth_stencil, pool::k_default, ms, quality, width, height};
    s.m_lockable = lockable_depth(f);
    return finish_surface(new basic_surface(*this, s), out);
}

hresult basic_device::create_offscreen_plain_surface(std::uint32_t width, std::uint32_t height, format f, pool p,
                                                     surface** out)
{
    // A plain surface may be in the default, system or scratch pool but not in the managed one.
    // Its usage is 0, so set_render_target() will not accept it later.
    if (!out || width == 0 || height == 0 || p == pool::k_managed || is_depth_format(f) ||
        layout_of(f).m_bytes == 0)
        return k_err_invalid_call;
    basic_surface::setup s;
    s.m_desc = {f, resource_type::k_surface, 0, p, multisample_type::k_none, 0, width, height};
    // Plain surfaces can be locked whatever their pool or format.
    s.m_lockable = true;
    return finish_surface(new basic_surface(*this, s), out);
}

hresult basic_device::create_vertex_declaration(const vertex_element* elements, vertex_declaration** out)
{
    if (!out || !elements)
        return k_err_invalid_call;
    std::vector<vertex_element> list;
    // A declaration holds at most 64 elements before its end element.
    for (std::uint32_t i = 0;; ++i) {
        // Index 64 may still be the end element after 64 real ones, so the refusal begins at 65.
        // It also stops the loop on a list that has no end element.
        if (i > 64)
            return k_err_invalid_call;
        const vertex_element& e = elements[i];
        // The end element has to be recognised before the checks below, because its stream number
        // is out of range and would be refused.
        if (is_decl_end(e))
            break;
        // The stream must exist, type and usage must be known values, and offsets must be
        // multiples of 4.
        if (e.m_stream >= k_max_streams || e.m_type >= decl_type::k_unused || e.m_usage > decl_usage::k_sample ||
            e.m_offset % 4 != 0)
            return k_err_invalid_call;
        list.push_back(e);
    }
    // The end element is stored with the list, so an empty declaration has a size of 1.
    // validate_draw() relies on this when it asks for at least 2.
    list.push_back(k_decl_end);
    *out = new basic_vertex_declaration(*this, std::move(list));
    return k_ok;
}

// [SECTION] Bindings: targets, textures, declarations, streams and indices

hresult basic_device::set_render_target(std::uint32_t index, surface* target)
{
    // The limit is the smaller of the table size and what the caps report, but at least 1, so
    // target 0 can be set even if the caps say 0. Target 0 can be replaced but not emptied.
    if (index >= std::min<std::uint32_t>(k_max_render_targets, std::max(1u, m_caps.m_num_simultaneous_rts)) ||
        (index == 0 && !target))
        return k_err_invalid_call;
    auto* s = dynamic_cast<basic_surface*>(target);
    // The cast gives null both for no target and for a surface of another implementation; testing
    // target as well tells the two apart. A surface of another device, or one not created as a
    // render target, is refused.
    if (target && (!s || &s->owner() != this || (s->desc().m_usage & k_usage_render_target) == 0))
        return k_err_invalid_call;
    // The backend is told while the old target is still bound, because the rebind after it may
    // free the surface.
    if (m_targets[index] != s && m_targets[index])
        on_target_unbound(*m_targets[index]);
    rebind(m_targets[index], s);
    // A new target 0 resets the viewport to its whole area, so a caller that wants a smaller
    // viewport must set it afterwards. s cannot be null here, since index 0 without a target was
    // refused above.
    if (index == 0)
        m_viewport = {0, 0, s->desc().m_width, s->desc().m_height, 0.0f, 1.0f};
    m_dirty.m_render_states = true;
    return k_ok;
}

hresult basic_device::get_render_target(std::uint32_t index, surface** out)
{
    if (!out || index >= k_max_render_targets)
        return k_err_invalid_call;
    // An empty slot is reported as not found, and the caller's pointer is set to null as well.
    if (!m_targets[index]) {
        *out = nullptr;
        return k_err_not_found;
    }
    m_targets[index]->add_ref();
    *out = m_targets[index];
    return k_ok;
}

hresult basic_device::set_depth_stencil_surface(surface* depth)
{
    auto* s = dynamic_cast<basic_surface*>(depth);
    // Null is allowed and unbinds the depth buffer. clear() then refuses the depth and stencil
    // flags.
    if (depth && (!s || &s->owner() != this || (s->desc().m_usage & k_usage_depth_stencil) == 0))
        return k_err_invalid_call;
    rebind(m_depth, s);
    m_dirty.m_render_states = true;
    return k_ok;
}

hresult basic_device::get_depth_stencil_surface(surface** out)
{
    if (!out)
        return k_err_invalid_call;
    if (!m_depth) {
        *out = nullptr;
        return k_err_not_found;
    }
    m_depth->add_ref();
    *out = m_depth;
    return k_ok;
}

hresult basic_device::get_render_target_data(surface* target, surface* dest)
{
    auto* src = dynamic_cast<basic_surface*>(target);
    auto* dst = dynamic_cast<basic_surface*>(dest);
    // The copy neither scales nor converts: size and format must be equal, the source must be a
    // render target, and the destination must be an unlocked surface in system memory.
    if (!src || !dst || &src->owner() != this || &dst->owner() != this ||
        (src->desc().m_usage & k_usage_render_target) == 0 || dst->desc().m_pool != pool::k_system_mem ||
        src->desc().m_width != dst->desc().m_width || src->desc().m_height != dst->desc().m_height ||
        src->desc().m_format != dst->desc().m_format || dst->is_locked())
        return k_err_invalid_call;
    return do_get_render_target_data(*src, *dst);
}

hresult basic_device::set_texture(std::uint32_t stage, base_texture* t)
{
    if (stage >= k_max_texture_stages)
        return k_err_invalid_call;
    auto* core = dynamic_cast<texture_core*>(t);
    // A texture in system or scratch memory cannot be sampled by the device, so binding it is
    // refused; null unbinds the stage.
    if (t && (!core || &core->owner() != this || core->texture_pool() == pool::k_system_mem ||
              core->texture_pool() == pool::k_scratch))
        return k_err_invalid_call;
    rebind(m_textures[stage], core);
    return k_ok;
}

hresult basic_device::get_texture(std::uint32_t stage, base_texture** out)
{
    if (!out || stage >= k_max_texture_stages)
        return k_err_invalid_call;
    *out = nullptr;
    if (m_textures[stage]) {
        // The returned pointer counts as a reference of the caller, apart from the hold that the
        // binding has through rebind().
        m_textures[stage]->add_public();
        *out = &m_textures[stage]->as_base();
    }
    return k_ok;
}

hresult basic_device::set_fvf(std::uint32_t fvf)
{
    // An FVF and a declaration exclude each other. The draws prefer a declaration, so one left
    // bound here would hide the new FVF.
    rebind(m_declaration, nullptr);
    m_fvf = fvf;
    // The layout is worked out once here; the draws then point to it instead of expanding the code
    // again.
    m_fvf_layout = fvf_declaration(fvf);
    return k_ok;
}

hresult basic_device::get_fvf(std::uint32_t& out)
{
    out = m_fvf;
    return k_ok;
}

hresult basic_device::set_vertex_declaration(vertex_declaration* decl)
{
    auto* d = dynamic_cast<basic_vertex_declaration*>(decl);
    if (decl && (!d || &d->owner() != this))
        return k_err_invalid_call;
    rebind(m_declaration, d);
    // Clearing the FVF even for a null declaration leaves the device without a layout, and
    // validate_draw() refuses draws until one is set again.
    m_fvf = 0;
    m_fvf_layout.clear();
    return k_ok;
}

hresult basic_device::get_vertex_declaration(vertex_declaration** out)
{
    if (!out)
        return k_err_invalid_call;
    *out = m_declaration;
    // Having no declaration is not an error here: the caller gets null and k_ok, unlike the target
    // and depth getters.
    if (m_declaration)
        m_declaration->add_public();
    return k_ok;
}

hresult basic_device::set_stream_source(std::uint32_t stream, vertex_buffer* vb, std::uint32_t offset,
                                        std::uint32_t stride)
{
    if (stream >= k_max_streams)
        return k_err_invalid_call;
    auto* b = dynamic_cast<basic_vertex_buffer*>(vb);
    // The offset must be a multiple of 4, but it is checked only when there is a buffer; unbinding
    // accepts whatever offset comes with it.
    if (vb && (!b || &b->owner() != this || offset % 4 != 0))
        return k_err_invalid_call;
    rebind(m_streams[stream].m_buffer, b);
    // An unbound stream gets offset and stride 0, so no old values remain for a later reader.
    m_streams[stream].m_offset = b ? offset : 0;
    m_streams[stream].m_stride = b ? stride : 0;
    return k_ok;
}

hresult basic_device::set_indices(index_buffer* ib)
{
    auto* b = dynamic_cast<basic_index_buffer*>(ib);
    if (ib && (!b || &b->owner() != this))
        return k_err_invalid_call;
    rebind(m_indices, b);
    return k_ok;
}

// [SECTION] Draws

hresult basic_device::validate_draw(const draw_call& call, bool user_memory) const
{
    // Draws need an open scene and a layout with at least one element besides the end element.
    if (!m_in_scene || !call.m_layout || call.m_layout->size() < 2)
        return k_err_invalid_call;
    if (user_memory) {
        if (!call.m_user_vertices || call.m_user_stride == 0)
            return k_err_invalid_call;
        // Indices must stay inside the vertices the caller named.
        if (call.m_indexed) {
            // The end is exclusive and kept in 64 bits so that it cannot wrap. A minimum of 10
            // with 4 vertices allows the indices 10 to 13.
            const std::uint64_t end = static_cast<std::uint64_t>(call.m_min_index) + call.m_vertex_count;
            const auto* bytes = static_cast<const std::uint8_t*>(call.m_user_indices);
            const std::uint32_t n = primitive_vertex_count(call.m_type, call.m_primitive_count);
            for (std::uint32_t i = 0; i < n; ++i) {
                std::uint32_t index = 0;
                // Two or four bytes are copied into a zeroed 32-bit value, so one loop serves both
                // index sizes. The copy also works when the caller's memory is not aligned for the
                // index type.
                std::memcpy(&index, bytes + static_cast<std::size_t>(i) * call.m_index_size, call.m_index_size);
                if (index < call.m_min_index || index >= end)
                    return k_err_invalid_call;
            }
        }
        return k_ok;
    }

    // Every stream the layout reads must hold the vertices the call reaches.
    std::uint32_t first = call.m_start_vertex;
    // first is included and last is one past the end: start 6 with 3 vertices covers 6 to 8, with
    // last at 9.
    std::uint64_t last = static_cast<std::uint64_t>(call.m_start_vertex) + call.m_vertex_count;
    if (call.m_indexed) {
        if (!m_indices || m_indices->is_locked())
            return k_err_invalid_call;
        // The end of the index range in bytes: starting at index 6, two listed triangles of 16-bit
        // indices end at (6 + 6) * 2 = 24. The first operand's 64-bit type carries through the sum
        // and the product.
        const std::uint64_t end = (static_cast<std::uint64_t>(call.m_start_index) +
                                   primitive_vertex_count(call.m_type, call.m_primitive_count)) *
                                  call.m_index_size;
        if (end > m_indices->length())
            return k_err_invalid_call;
        // The vertices the indices really reach, whatever the call claims.
        const index_range reach =
            m_indices->bounds(call.m_start_index, static_cast<std::uint32_t>(end / call.m_index_size));
        const std::uint32_t highest = reach.m_highest;
        const std::uint32_t lowest = reach.m_lowest;
        // The base vertex may be negative, so the sums are signed and 64 bits wide. A base of -10
        // with a lowest index of 10 reaches vertex 0 and is valid, while a lowest index of 9 is
        // refused.
        const std::int64_t top = static_cast<std::int64_t>(call.m_base_vertex) + highest;
        const std::int64_t bottom = static_cast<std::int64_t>(call.m_base_vertex) + lowest;
        if (bottom < 0 || top < 0)
            return k_err_invalid_call;
        first = static_cast<std::uint32_t>(bottom);
        // One past the highest vertex: base 100 with indices 0 to 23 gives first 100 and last 124.
        last = static_cast<std::uint64_t>(top) + 1;
    }
    for (std::uint16_t stream = 0; stream < k_max_streams; ++stream) {
        // The number of bytes the layout reads per vertex from this stream. At 0 the stream is not
        // used, so it needs no buffer.
        const std::uint32_t size = declaration_vertex_size(*call.m_layout, stream);
        if (size == 0)
            continue;
        const stream_binding& s = m_streams[stream];
        if (!s.m_buffer || s.m_stride == 0 || s.m_buffer->is_locked())
            return k_err_invalid_call;
        // The last vertex needs only the bytes the layout reads, not a full stride: 10 vertices of
        // stride 32 and size 24 need 9 * 32 + 24 = 312 bytes. An empty range skips the test, which
        // also keeps last - 1 from wrapping at 0.
        if (last > first &&
            s.m_offset + (last - 1) * s.m_stride + size > static_cast<std::uint64_t>(s.m_buffer->length()))
            return k_err_invalid_call;
    }
    return k_ok;
}

hresult basic_device::draw_primitive(primitive_type type, std::uint32_t start_vertex, std::uint32_t count)
{
    draw_call call;
    call.m_type = type;
    call.m_primitive_count = count;
    // The vertex count follows from the primitive type: 4 triangles of a list make 12 vertices.
    call.m_vertex_count = primitive_vertex_count(type, count);
    call.m_start_vertex = start_vertex;
    // Points at the device's own element list without copying it, so the call must not outlive the
    // current binding.
    call.m_layout = m_declaration ? &m_declaration->elements() : &m_fvf_layout;
    // Identifies the layout by the declaration's serial number, or by the FVF code marked with its
    // own bit.
    call.m_layout_id = m_declaration ? m_declaration->serial() : k_fvf_layout_id_bit | m_fvf;
    call.m_fvf = m_fvf;
    const hresult hr = validate_draw(call, false);
    // An empty draw is validated like any other, so a missing scene or buffer is still reported,
    // but the backend is not called for it.
    if (failed(hr) || count == 0)
        return hr;
    return do_draw(call);
}

hresult basic_device::draw_indexed_primitive(primitive_type type, std::int32_t base_vertex, std::uint32_t min_index,
                                             std::uint32_t vertex_count, std::uint32_t start_index,
                                             std::uint32_t count)
{
    draw_call call;
    call.m_type = type;
    call.m_primitive_count = count;
    call.m_vertex_count = vertex_count;
    call.m_indexed = true;
    call.m_base_vertex = base_vertex;
    call.m_min_index = min_index;
    call.m_start_index = start_index;
    // Without an index buffer the size falls back to 2, which has no effect because
    // validate_draw() refuses the call.
    call.m_index_size = (m_indices && m_indices->index_format() == format::k_index32) ? 4 : 2;
    call.m_layout = m_declaration ? &m_declaration->elements() : &m_fvf_layout;
    call.m_layout_id = m_declaration ? m_declaration->serial() : k_fvf_layout_id_bit | m_fvf;
    call.m_fvf = m_fvf;
    // The caller's minimum and vertex count are passed on as claimed; validation uses the range
    // found in the index buffer instead.
    const hresult hr = validate_draw(call, false);
    if (failed(hr) || count == 0)
        return hr;
    return do_draw(call);
}

hresult basic_device::draw_primitive_up(primitive_type type, std::uint32_t count, const void* vertices,
                                        std::uint32_t stride)
{
    draw_call call;
    call.m_type = type;
    call.m_primitive_count = count;
    call.m_vertex_count = primitive_vertex_count(type, count);
    // The vertices are read from the caller's memory, so the bound streams are left out of the
    // validation.
    call.m_user_vertices = vertices;
    call.m_user_stride = stride;
    call.m_layout = m_declaration ? &m_declaration->elements() : &m_fvf_layout;
    call.m_layout_id = m_declaration ? m_declaration->serial() : k_fvf_layout_id_bit | m_fvf;
    call.m_fvf = m_fvf;
    hresult hr = validate_draw(call, true);
    if (succeeded(hr) && count > 0)
        hr = do_draw(call);
    // A user-memory draw leaves stream 0 unset.
    set_stream_source(0, nullptr, 0, 0);
    return hr;
}

hresult basic_device::draw_indexed_primitive_up(primitive_type type, std::uint32_t min_index,
                                                std::uint32_t vertex_count, std::uint32_t count,
                                                const void* indices, format index_format, const void* vertices,
                                                std::uint32_t stride)
{
    // validate_draw() reads the indices without testing the pointer, so null must be refused here.
    // A call refused at this point leaves stream 0 and the index buffer bound.
    if (!indices || (index_format != format::k_index16 && index_format != format::k_index32))
        return k_err_invalid_call;
    draw_call call;
    call.m_type = type;
    call.m_primitive_count = count;
    call.m_vertex_count = vertex_count;
    call.m_indexed = true;
    call.m_min_index = min_index;
    // The index size comes from the caller's format and not from the bound index buffer, which
    // this draw does not read.
    call.m_index_size = index_format == format::k_index32 ? 4 : 2;
    call.m_user_vertices = vertices;
    call.m_user_stride = stride;
    call.m_user_indices = indices;
    call.m_layout = m_declaration ? &m_declaration->elements() : &m_fvf_layout;
    call.m_layout_id = m_declaration ? m_declaration->serial() : k_fvf_layout_id_bit | m_fvf;
    call.m_fvf = m_fvf;
    hresult hr = validate_draw(call, true);
    if (succeeded(hr) && count > 0)
        hr = do_draw(call);
    // Stream 0 and the index buffer are unset as Direct3D 9 prescribes, even after a failed
    // validation or draw. A caller that mixes this with buffer draws must bind both again.
    set_stream_source(0, nullptr, 0, 0);
    set_indices(nullptr);
    return hr;
}

}  // namespace d3d9
