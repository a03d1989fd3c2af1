// Sections, each marked "[SECTION] name" below:
// - Direct3D values as GL values
// - Life: context, window modes and swap chain
// - Objects on the card: made and released
// - Contents: uploads, reads ahead of locks, lock hooks
// - Render targets and clears
// - State: render states, samplers, stages, built-ins and programs
// - Draws: vertex layouts, the streaming ring and the draw
// - Reading targets back and presenting
// - The hooks for effects and tests

#include "platform/d3d9/detail/gl_device.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/d3d9/detail/gl_formats.h"
#include "platform/d3d9/detail/gl_program_hook.h"
#include "platform/d3d9/format_info.h"
#include "platform/d3d9/fvf.h"
#include "platform/win32/detail/sdl_window.h"

namespace d3d9::gl {

// [SECTION] Direct3D values as GL values

namespace {

// The device whose context is current on this (the main) thread.
gl_device* g_current = nullptr;

// Strips and fans keep their Direct3D shape, so the vertex count from primitive_vertex_count can
// go to GL unchanged along with this mode.
GLenum primitive_mode(primitive_type t)
{
    switch (t) {
    case primitive_type::k_point_list:
        return GL_POINTS;
    case primitive_type::k_line_list:
        return GL_LINES;
    case primitive_type::k_line_strip:
        return GL_LINE_STRIP;
    case primitive_type::k_triangle_list:
        return GL_TRIANGLES;
    case primitive_type::k_triangle_strip:
        return GL_TRIANGLE_STRIP;
    case primitive_type::k_triangle_fan:
        return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

// Takes the raw render state value. A number outside the enumeration falls through to the last
// return, where the test passes.
GLenum compare_func(std::uint32_t v)
{
    switch (static_cast<cmp_func>(v)) {
    case cmp_func::k_never:
        return GL_NEVER;
    case cmp_func::k_less:
        return GL_LESS;
    case cmp_func::k_equal:
        return GL_EQUAL;
    case cmp_func::k_less_equal:
        return GL_LEQUAL;
    case cmp_func::k_greater:
        return GL_GREATER;
    case cmp_func::k_not_equal:
        return GL_NOTEQUAL;
    case cmp_func::k_greater_equal:
        return GL_GEQUAL;
    case cmp_func::k_always:
        return GL_ALWAYS;
    }
    return GL_ALWAYS;
}

// Serves colour and alpha factors alike. The two blend factor cases refer to the constant that
// apply_state sets with glBlendColor, so they depend on that call being made along with the blend
// function. An unlisted value counts as one.
GLenum blend_factor(std::uint32_t v)
{
    switch (static_cast<blend>(v)) {
    case blend::k_zero:
        return GL_ZERO;
    case blend::k_one:
        return GL_ONE;
    case blend::k_src_color:
        return GL_SRC_COLOR;
    case blend::k_inv_src_color:
        return GL_ONE_MINUS_SRC_COLOR;
    case blend::k_src_alpha:
        return GL_SRC_ALPHA;
    case blend::k_inv_src_alpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case blend::k_dest_alpha:
        return GL_DST_ALPHA;
    case blend::k_inv_dest_alpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case blend::k_dest_color:
        return GL_DST_COLOR;
    case blend::k_inv_dest_color:
        return GL_ONE_MINUS_DST_COLOR;
    case blend::k_src_alpha_sat:
        return GL_SRC_ALPHA_SATURATE;
    case blend::k_blend_factor:
        return GL_CONSTANT_COLOR;
    case blend::k_inv_blend_factor:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    }
    return GL_ONE;
}

GLenum blend_equation(std::uint32_t v)
{
    switch (static_cast<blend_op>(v)) {
    case blend_op::k_subtract:
        return GL_FUNC_SUBTRACT;
    case blend_op::k_rev_subtract:
        return GL_FUNC_REVERSE_SUBTRACT;
    case blend_op::k_min:
        return GL_MIN;
    case blend_op::k_max:
        return GL_MAX;
    case blend_op::k_add:
        break;
    }
    return GL_FUNC_ADD;
}

// The names cross over between the two interfaces: Direct3D's saturating increment is GL_INCR,
// which stops at the largest value, while its plain increment is GL_INCR_WRAP, which goes from 255
// back to 0 in an 8-bit buffer. The decrements pair up the same way.
GLenum stencil_action(std::uint32_t v)
{
    switch (static_cast<stencil_op>(v)) {
    case stencil_op::k_zero:
        return GL_ZERO;
    case stencil_op::k_replace:
        return GL_REPLACE;
    case stencil_op::k_incr_sat:
        return GL_INCR;
    case stencil_op::k_decr_sat:
        return GL_DECR;
    case stencil_op::k_invert:
        return GL_INVERT;
    case stencil_op::k_incr:
        return GL_INCR_WRAP;
    case stencil_op::k_decr:
        return GL_DECR_WRAP;
    case stencil_op::k_keep:
        break;
    }
    return GL_KEEP;
}

GLint address_mode(std::uint32_t v)
{
    switch (static_cast<texture_address>(v)) {
    case texture_address::k_mirror:
        return GL_MIRRORED_REPEAT;
    case texture_address::k_clamp:
    // OpenGL 3.3 core has no wrap mode that mirrors once, so the edge texel stands in for the
    // mirrored part.
    case texture_address::k_mirror_once:
        return GL_CLAMP_TO_EDGE;
    case texture_address::k_border:
        return GL_CLAMP_TO_BORDER;
    case texture_address::k_wrap:
        break;
    }
    return GL_REPEAT;
}

// GL packs the filter within a level and the filter between levels into one enum, so both Direct3D
// states are needed here. Filters from k_linear upwards, anisotropic ones included, count as
// linear. Without a mip filter the result is a plain filter, which makes GL sample the base level
// alone.
GLint min_filter(std::uint32_t min, std::uint32_t mip)
{
    const bool linear = static_cast<texture_filter>(min) >= texture_filter::k_linear;
    switch (static_cast<texture_filter>(mip)) {
    case texture_filter::k_none:
        return linear ? GL_LINEAR : GL_NEAREST;
    case texture_filter::k_point:
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    default:
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
}

// Adds the face number to the first face target. This holds because GL numbers its six face
// targets in a row and cube_face counts in the same order: +X, -X, +Y, -Y, +Z, -Z.
GLenum level_target(const texture_core& t, std::uint32_t face)
{
    return t.type() == resource_type::k_cube_texture ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
}

// Images are uploaded to a face target, but glBindTexture accepts just the cube map as a whole, so
// a face target is turned back into GL_TEXTURE_CUBE_MAP here.
GLenum bind_target(GLenum level_target)
{
    return level_target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
}

// The X bits of a format without alpha read back as set, as Direct3D samples them.
void make_opaque(format f, std::uint8_t* bits, std::uint32_t pitch, std::uint32_t width, std::uint32_t height)
{
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = bits + static_cast<std::size_t>(y) * pitch;
        for (std::uint32_t x = 0; x < width; ++x) {
            switch (f) {
            case format::k_x8r8g8b8:
            case format::k_x8b8g8r8:
                // In little-endian 32-bit pixels the X byte is the last of the four. In the 16-bit
                // formats below, the X bits are the top bits of the second byte: one bit (0x80) or
                // four (0xF0).
                row[x * 4 + 3] = 0xFF;
                break;
            case format::k_x1r5g5b5:
                row[x * 2 + 1] |= 0x80;
                break;
            case format::k_x4r4g4b4:
                row[x * 2 + 1] |= 0xF0;
                break;
            default:
                // Other formats have no X bits to fill, so the first pixel ends the whole walk.
                return;
            }
        }
    }
}

// Steps of a depth buffer from 0 to 1 (GL's unit of constant depth offset).
float depth_steps(const basic_surface* depth)
{
    if (!depth)
        return 0.0f;
    switch (depth->desc().m_format) {
    case format::k_d16:
    case format::k_d16_lockable:
        return 65535.0f;
    case format::k_d32:
        return 4294967295.0f;
    // The remaining depth formats count as 24 bits deep, which gives 2^24 - 1 steps.
    default:
        return 16777215.0f;
    }
}

bool is_opaque(const basic_surface& s)
{
    const gl_format* g = find_gl_format(s.desc().m_format);
    return g && g->m_opaque;
}

}  // namespace

// [SECTION] Life: context, window modes and swap chain

gl_device::gl_device(direct3d& owner, const creation_parameters& creation, const caps& c, window_handle handle,
                     SDL_Window* window, SDL_GLContext context)
    : basic_device(owner, creation, c), m_handle(handle), m_window(window), m_context(context)
{
    g_current = this;
    // The hook lets the window's destruction reach this device, which would otherwise go on using
    // a dead window and context. The destructor clears it, because the lambda holds a bare this
    // pointer.
    win32::set_destroy_hook(m_handle, [this] { on_window_destroyed(); });
}

void gl_device::on_window_destroyed()
{
    // Deleting the context frees every GL object the device still names.
    if (g_current == this || g_current == nullptr)
        SDL_GL_MakeCurrent(m_window, nullptr);
    // From here on make_current returns false. The rest of the class takes that as the sign that
    // no GL call may be made and that the GL objects are gone already.
    SDL_GL_DeleteContext(m_context);
    if (g_current == this)
        g_current = nullptr;
    m_context = nullptr;
    m_window = nullptr;
}

// Makes the GL objects that live as long as the device, then lets init_swap_chain build the parts
// that depend on params. Nothing before make_current may touch GL, as the function needs a current
// context from its first call on.
hresult gl_device::create(present_parameters& params)
{
    if (!make_current())
        return k_err_not_available;
    glGenFramebuffers(1, &m_draw_fbo);
    glGenFramebuffers(1, &m_read_fbo);
    try {
        m_program = std::make_unique<builtin_program>();
    } catch (const std::exception&) {
        return k_err_not_available;
    }
    glGenBuffers(1, &m_builtins);
    glBindBuffer(GL_UNIFORM_BUFFER, m_builtins);
    // Storage is reserved without contents. update_builtins fills it later in parts with
    // glBufferSubData, which must stay inside the size given here.
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(m_builtin_data.size()), nullptr, GL_DYNAMIC_DRAW);
    // This also leaves m_builtins on the general GL_UNIFORM_BUFFER binding, and update_builtins
    // writes through that binding without binding again. Code that puts another buffer there has
    // to restore this one.
    glBindBufferBase(GL_UNIFORM_BUFFER, k_builtin_block_binding, m_builtins);
    // One ring for every draw from user memory: frames write one after another
    // and wait only for the frame whose bytes they are about to overwrite.
    m_ring_size = std::size_t{4} << 20;
    glGenBuffers(1, &m_ring);
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_ring);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(m_ring_size), nullptr, GL_STREAM_DRAW);
    // Elements a layout lacks read these constants: white diffuse, texture (0, 0).
    glVertexAttrib4f(k_color0_location, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib4f(k_texcoord0_location, 0.0f, 0.0f, 0.0f, 1.0f);
    // GL's default alignment of 4 would expect padding after rows whose byte length is not a
    // multiple of 4. A row of three 16-bit pixels is 6 bytes, which GL would otherwise take as 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return init_swap_chain(params);
}

gl_device::~gl_device()
{
    // Comes first, while the context and m_read_fences still exist, because releasing surfaces,
    // textures and buffers goes through GL and looks up their fences.
    release_everything();
    if (!make_current()) {
        m_program->forget();  // its program went with the context
        m_program.reset();
        return;
    }
    win32::set_destroy_hook(m_handle, {});
    // The program object deletes its GL program, so it has to go before the context does. The same
    // holds for the samplers, vertex arrays, fences and buffers below.
    m_program.reset();
    for (const auto& [key, name] : m_sampler_objects)
        glDeleteSamplers(1, &name);
    for (const auto& [id, v] : m_vaos)
        glDeleteVertexArrays(1, &v.m_vao);
    for (const auto& [sync, bytes] : m_ring_frames)
        glDeleteSync(sync);
    for (const auto& [buffer, fence] : m_read_fences)
        glDeleteSync(fence);
    glDeleteBuffers(1, &m_ring);
    glDeleteBuffers(1, &m_builtins);
    glDeleteFramebuffers(1, &m_read_fbo);
    glDeleteFramebuffers(1, &m_draw_fbo);
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_DeleteContext(m_context);
    g_current = nullptr;
}

// Gate for GL work: true means that this device's context is current. g_current remembers the last
// device made current, which spares an SDL call when it has not changed. False means that the
// context went with its window, and callers then skip GL or report a lost device.
bool gl_device::make_current()
{
    if (!m_context)
        return false;
    if (g_current != this) {
        SDL_GL_MakeCurrent(m_window, m_context);
        g_current = this;
    }
    return true;
}

void gl_device::client_size(window_handle, std::uint32_t& width, std::uint32_t& height)
{
    // The context's window, in pixels.
    int w = 0;
    int h = 0;
    if (m_window)
        SDL_GL_GetDrawableSize(m_window, &w, &h);
    // At least 1 in both directions, also without a window or with a minimised one, so that a back
    // buffer sized from this never has a zero side.
    width = static_cast<std::uint32_t>(std::max(w, 1));
    height = static_cast<std::uint32_t>(std::max(h, 1));
}

format gl_device::desktop_format()
{
    SDL_DisplayMode mode{};
    // SDL returns a negative index on failure; the first display is used then. The result is the
    // 16-bit format just for a 16-bit desktop and the 32-bit one otherwise, a failed query
    // included.
    const int display = std::max(SDL_GetWindowDisplayIndex(m_window), 0);
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0 && SDL_BITSPERPIXEL(mode.format) == 16)
        return format::k_r5g6b5;
    return format::k_x8r8g8b8;
}

bool gl_device::supports_format(format f, std::uint32_t usage, resource_type)
{
    const gl_format* g = find_gl_format(f);
    if (!g)
        return false;
    // The order of the tests matters. Depth use is answered first, so that the next test can turn
    // down depth formats for other uses. Only then are render targets considered, and compressed
    // formats are left out there, as GL cannot render to them.
    if ((usage & k_usage_depth_stencil) != 0)
        return g->m_depth;
    if (g->m_depth)
        return false;
    if ((usage & k_usage_render_target) != 0)
        return g->m_renderable && !g->m_compressed;
    // Compressed formats need a GL extension, which can be asked for only with a context. Without
    // one the format is accepted, in line with realize_texture, which then keeps the texture in
    // memory only.
    if (g->m_compressed)
        return !make_current() || epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    return true;
}

void gl_device::switch_window_mode(const present_parameters& params)
{
    if (!m_window)
        return;
    // The window's own flag decides whether the mode has to change. A windowed device on a window
    // that is already windowed returns early and does not wait for a size.
    const bool full_screen = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
    int want_w = 0;
    int want_h = 0;
    if (!params.m_windowed) {
        SDL_DisplayMode mode{SDL_PIXELFORMAT_RGB888, static_cast<int>(params.m_back_buffer_width),
                             static_cast<int>(params.m_back_buffer_height),
                             static_cast<int>(params.m_full_screen_refresh_rate_in_hz), nullptr};
        // Set before the switch to full screen, so that SDL enters the wanted mode directly. It is
        // also set when the window is already full screen, where just the size or the refresh rate
        // may differ.
        SDL_SetWindowDisplayMode(m_window, &mode);
        if (!full_screen)
            SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN);
        want_w = mode.w;
        want_h = mode.h;
    } else {
        if (!full_screen)
            return;
        SDL_SetWindowFullscreen(m_window, 0);
        SDL_GetWindowSize(m_window, &want_w, &want_h);
    }
    // The window manager changes the size in its own time; the back buffer is
    // built for the size the window reaches, so wait for it (a little while at
    // most: a window manager may refuse the size).
    for (int tries = 0; tries < 100; ++tries) {
        // Size changes reach SDL as events, so without pumping them the size read below might not
        // move. A hundred rounds of 10 ms limit the wait to about one second; after that the code
        // goes on with the size the window has.
        SDL_PumpEvents();
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(m_window, &w, &h);
        if (w == want_w && h == want_h)
            return;
        SDL_Delay(10);
    }
}

hresult gl_device::build_swap_chain(const present_parameters& params)
{
    if (!make_current())
        return k_err_device_lost;
    // Immediate presentation turns the wait for vertical sync off; other intervals wait for one
    // refresh, including those that ask for more.
    SDL_GL_SetSwapInterval(params.m_presentation_interval == k_present_interval_immediate ? 0 : 1);
    // The new chain may bring other targets and other sizes, so the next draw has to attach them
    // and send its state again.
    m_attachments_known = false;
    m_state_applied = false;
    return k_ok;
}

// [SECTION] Objects on the card: made and released

hresult gl_device::realize_surface(basic_surface& s)
{
    const surface_desc& d = s.desc();
    const bool target = (d.m_usage & k_usage_render_target) != 0;
    const bool depth = (d.m_usage & k_usage_depth_stencil) != 0;
    if (!target && !depth)
        return k_ok;  // plain surfaces live in memory only
    const gl_format* g = find_gl_format(d.m_format);
    if (!g)
        return k_err_invalid_call;
    // Without a window the device still makes objects, which then live in memory only.
    if (!make_current())
        return k_ok;
    // Empties GL's error queue, so that the check at the end reports just the calls made in
    // between. Otherwise an old error would look like a lack of video memory.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (depth) {
        glGenRenderbuffers(1, &s.m_backend.m_renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, s.m_backend.m_renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, g->m_internal, static_cast<GLsizei>(d.m_width),
                              static_cast<GLsizei>(d.m_height));
    } else {
        glGenTextures(1, &s.m_backend.m_texture);
        s.m_backend.m_target = GL_TEXTURE_2D;
        // The bind below goes around bind_stages. Without this its record for the active unit
        // would still name the former texture, and a later draw could skip a bind it needs.
        forget_unit(m_active_unit);
        glBindTexture(GL_TEXTURE_2D, s.m_backend.m_texture);
        // The surface has one level. GL's default maximum of 1000 would make the texture
        // incomplete under a mipmapping filter, and it would then sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, g->m_swizzle.data());
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(g->m_internal), static_cast<GLsizei>(d.m_width),
                     static_cast<GLsizei>(d.m_height), 0, g->m_transfer_format, g->m_transfer_type,
                     s.memory().data());
    }
    return glGetError() == GL_NO_ERROR ? k_ok : k_err_out_of_video_memory;
}

// Creates the GL texture for the whole chain and fills it from the levels' memory. The level
// surfaces share this one texture name and differ in target and level, so a lock, an upload or a
// render target bind can address its own image.
hresult gl_device::realize_texture(texture_core& t)
{
    // The card never samples textures of these pools directly, so they stay in memory without a GL
    // object.
    if (t.texture_pool() == pool::k_system_mem || t.texture_pool() == pool::k_scratch)
        return k_ok;
    const gl_format* g = find_gl_format(t.texture_format());
    if (!g || g->m_depth)
        return k_err_invalid_call;
    if (!make_current())
        return k_ok;
    const basic_surface* top = t.level_surface(cube_face::k_positive_x, 0);
    GLint max_size = 0;
    glGetIntegerv(t.type() == resource_type::k_cube_texture ? GL_MAX_CUBE_MAP_TEXTURE_SIZE : GL_MAX_TEXTURE_SIZE,
                  &max_size);
    if (top->desc().m_width > static_cast<std::uint32_t>(max_size) ||
        top->desc().m_height > static_cast<std::uint32_t>(max_size))
        return k_err_invalid_call;

    while (glGetError() != GL_NO_ERROR) {
    }
    const GLenum target = t.type() == resource_type::k_cube_texture ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glGenTextures(1, &t.m_backend.m_texture);
    t.m_backend.m_target = target;
    forget_unit(m_active_unit);
    glBindTexture(target, t.m_backend.m_texture);
    // An automatically generated chain exists only on the GL side.
    std::uint32_t gl_levels = t.level_count();
    // Counts a full chain down to 1 x 1 from the longer side: 256 x 64 halves eight times, which
    // gives 9 levels. The texture's own level_count may be smaller, since the extra levels have no
    // surfaces.
    if ((t.usage() & k_usage_autogen_mipmap) != 0) {
        gl_levels = 1;
        for (std::uint32_t e = std::max(top->desc().m_width, top->desc().m_height); e > 1; e >>= 1)
            ++gl_levels;
    }
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(gl_levels - 1));
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, g->m_swizzle.data());
    for (std::uint32_t face = 0; face < t.face_count(); ++face) {
        for (std::uint32_t level = 0; level < t.level_count(); ++level) {
            basic_surface* s = t.level_surface(static_cast<cube_face>(face), level);
            // Each level and face gets its own target and level next to the shared name.
            // bind_targets compares all three, so it can tell two levels of one texture apart.
            s->m_backend = {t.m_backend.m_texture, level_target(t, face), static_cast<GLint>(level), 0, 0};
            const auto w = static_cast<GLsizei>(s->desc().m_width);
            const auto h = static_cast<GLsizei>(s->desc().m_height);
            if (g->m_compressed)
                glCompressedTexImage2D(s->m_backend.m_target, static_cast<GLint>(level), g->m_internal, w, h, 0,
                                       static_cast<GLsizei>(s->memory().size()), s->memory().data());
            else
                glTexImage2D(s->m_backend.m_target, static_cast<GLint>(level), static_cast<GLint>(g->m_internal), w,
                             h, 0, g->m_transfer_format, g->m_transfer_type, s->memory().data());
        }
    }
    // Has to follow the uploads above, since GL derives the smaller levels from the base level it
    // finds.
    if (gl_levels > t.level_count())
        glGenerateMipmap(target);
    return glGetError() == GL_NO_ERROR ? k_ok : k_err_out_of_video_memory;
}

hresult gl_device::realize_buffer(buffer_core& b)
{
    if (!make_current())
        return k_ok;
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenBuffers(1, &b.m_backend.m_buffer);
    glBindBuffer(GL_COPY_WRITE_BUFFER, b.m_backend.m_buffer);
    // A dynamic buffer gets the stream hint, as its contents are replaced often. The initial
    // contents come from the buffer's memory, so that memory may be dropped only afterwards.
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(b.length()), b.memory().data(),
                 (b.usage() & k_usage_dynamic) != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    if (glGetError() != GL_NO_ERROR)
        return k_err_out_of_video_memory;
    // Locks of such a buffer hand out GL's own storage, so a second copy in memory would serve no
    // purpose.
    if (is_mapped(b))
        b.drop_memory();
    return k_ok;
}

// Picks the buffers whose locks map GL storage directly: dynamic vertex buffers of the default
// pool. Index buffers keep their memory copy, which the unlock uploads. Creation, lock and unlock
// have to agree on this choice, so it is made here alone.
bool gl_device::is_mapped(const buffer_core& b)
{
    return b.type() == resource_type::k_vertex_buffer && b.buffer_pool() == pool::k_default &&
           (b.usage() & k_usage_dynamic) != 0;
}

void gl_device::release_backend(backend_handle& h)
{
    // A handle that names nothing has nothing to release. This also makes a second release of the
    // same handle harmless, since the first one resets it.
    if (!h.m_texture && !h.m_renderbuffer && !h.m_buffer && !h.m_pack_buffer)
        return;
    // Fences are keyed by the pack buffer's name. The entry has to go with the buffer, because GL
    // may give the same name to a later buffer, which would then inherit a fence that is not its
    // own.
    const auto fence = m_read_fences.find(h.m_pack_buffer);
    if (!make_current()) {
        if (fence != m_read_fences.end())
            m_read_fences.erase(fence);
        h = {};  // freed with the context
        return;
    }
    if (fence != m_read_fences.end()) {
        glDeleteSync(fence->second);
        m_read_fences.erase(fence);
    }
    if (h.m_pack_buffer)
        glDeleteBuffers(1, &h.m_pack_buffer);
    if (h.m_texture) {
        // GL unbinds a deleted texture from every unit; its name may come back.
        for (unit_binding& u : m_units) {
            // The record follows GL's own unbinding. If it kept the old name, a new texture given
            // that name would look bound already and the draw would skip the bind.
            if (u.m_texture_2d == h.m_texture)
                u.m_texture_2d = 0;
            if (u.m_texture_cube == h.m_texture)
                u.m_texture_cube = 0;
        }
        glDeleteTextures(1, &h.m_texture);
    }
    if (h.m_renderbuffer)
        glDeleteRenderbuffers(1, &h.m_renderbuffer);
    if (h.m_buffer) {
        // A vertex array keeps reading the deleted storage, so one that names the
        // buffer is set up again before its next draw.
        for (auto& [id, v] : m_vaos) {
            for (stream_source& s : v.m_streams)
                if (s.m_buffer == h.m_buffer)
                    s = {};
            // The value ~0u matches no buffer in use, so the next indexed draw with this vertex
            // array binds its index buffer again even if the new one has the same name.
            if (v.m_indices == h.m_buffer)
                v.m_indices = ~0u;
        }
        glDeleteBuffers(1, &h.m_buffer);
    }
    h = {};
    // The released object may have been attached to the draw framebuffer. A new object under the
    // same name would compare equal to the old attachment, so bind_targets must not trust its
    // record.
    m_attachments_known = false;
}

// Drops the vertex array kept for a layout; the next draw with that id would build a new one. The
// entry also goes when there is no context, as the GL object has then gone with it.
void gl_device::forget_layout(std::uint64_t layout_id)
{
    const auto it = m_vaos.find(layout_id);
    if (it == m_vaos.end())
        return;
    if (make_current()) {
        // Deleting a bound vertex array makes GL fall back to array 0. The record is set to match,
        // so that a new array under the same name is really bound.
        if (m_bound_vao == it->second.m_vao) {
            glBindVertexArray(0);
            m_bound_vao = 0;
        }
        glDeleteVertexArrays(1, &it->second.m_vao);
    }
    m_vaos.erase(it);
}

void gl_device::forget_unit(GLuint unit)
{
    // Bound outside the cache: the next use binds again.
    m_units[unit].m_texture_2d = ~0u;
    m_units[unit].m_texture_cube = ~0u;
}

// [SECTION] Contents: uploads, reads ahead of locks, lock hooks

void gl_device::read_image(const basic_surface& s, std::uint8_t* out, std::uint32_t pitch)
{
    const gl_format* g = find_gl_format(s.desc().m_format);
    if (!g || g->m_compressed || g->m_depth || !s.m_backend.m_texture || !make_current())
        return;
    // The separate read framebuffer leaves the draw framebuffer and its recorded attachments
    // untouched.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_read_fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, s.m_backend.m_target, s.m_backend.m_texture,
                           s.m_backend.m_level);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // GL counts row length in pixels while the pitch is in bytes: a pitch of 1024 with 4 bytes per
    // pixel gives 256. It goes back to 0 after the read, which means rows as wide as the image.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / layout_of(s.desc().m_format).m_bytes));
    glReadPixels(0, 0, static_cast<GLsizei>(s.desc().m_width), static_cast<GLsizei>(s.desc().m_height),
                 g->m_transfer_format, g->m_transfer_type, out);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (g->m_opaque)
        make_opaque(s.desc().m_format, out, pitch, s.desc().m_width, s.desc().m_height);
}

// Sends the whole level from memory, whatever part a lock covered. For a render target this means
// that memory must hold the current picture first, which on_surface_lock sees to before handing
// the surface out.
void gl_device::upload_level(basic_surface& s)
{
    const gl_format* g = find_gl_format(s.desc().m_format);
    if (!g || !s.m_backend.m_texture || !make_current())
        return;
    const GLenum target = bind_target(s.m_backend.m_target);
    forget_unit(m_active_unit);
    glBindTexture(target, s.m_backend.m_texture);
    const auto w = static_cast<GLsizei>(s.desc().m_width);
    const auto h = static_cast<GLsizei>(s.desc().m_height);
    if (g->m_compressed)
        glCompressedTexSubImage2D(s.m_backend.m_target, s.m_backend.m_level, 0, 0, w, h, g->m_internal,
                                  static_cast<GLsizei>(s.memory().size()), s.memory().data());
    else
        glTexSubImage2D(s.m_backend.m_target, s.m_backend.m_level, 0, 0, w, h, g->m_transfer_format,
                        g->m_transfer_type, s.memory().data());
    // The generated levels derive from the one just sent, so they are renewed each time.
    if (s.container() && (s.container()->usage() & k_usage_autogen_mipmap) != 0)
        glGenerateMipmap(target);
}

// Starts a copy of the target into a pack buffer without waiting for it; finish_read collects it
// at the next lock. Nothing is started when memory is already current (m_gpu_newer is false) or
// when a read of the same picture is still under way.
void gl_device::start_read(basic_surface& s)
{
    const gl_format* g = find_gl_format(s.desc().m_format);
    if (!s.lockable() || !s.m_gpu_newer || s.m_read_pending || !g || g->m_compressed || g->m_depth ||
        !s.m_backend.m_texture || !make_current())
        return;
    const auto size = static_cast<GLsizeiptr>(s.memory().size());
    if (!s.m_backend.m_pack_buffer) {
        // Made once per surface and kept, so that reads allocate nothing.
        glGenBuffers(1, &s.m_backend.m_pack_buffer);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, s.m_backend.m_pack_buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, size, nullptr, GL_STREAM_READ);
    } else {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, s.m_backend.m_pack_buffer);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_read_fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, s.m_backend.m_target, s.m_backend.m_texture,
                           s.m_backend.m_level);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(s.pitch() / layout_of(s.desc().m_format).m_bytes));
    // With a pack buffer bound the null pointer means offset 0 in that buffer, and the call
    // returns without waiting for the pixels.
    glReadPixels(0, 0, static_cast<GLsizei>(s.desc().m_width), static_cast<GLsizei>(s.desc().m_height),
                 g->m_transfer_format, g->m_transfer_type, nullptr);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Unbound again, because read_image passes a real memory address, which GL would read as an
    // offset if a pack buffer were still bound.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    GLsync& fence = m_read_fences[s.m_backend.m_pack_buffer];
    // A fence can be left over from a read that a later draw made stale: mark_targets_drawn clears
    // the pending flag but leaves the fence in the map. The new read reuses the buffer, so the old
    // fence is deleted here.
    if (fence)
        glDeleteSync(fence);
    fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    s.m_read_pending = true;
    ++m_read_backs.m_started;
}

// Collects the read begun by start_read into the surface's memory. False means that memory was not
// filled, and on_surface_lock then reads the target at once. The pending flag is cleared first, so
// a failed read is not tried again.
bool gl_device::finish_read(basic_surface& s)
{
    s.m_read_pending = false;
    const auto fence = m_read_fences.find(s.m_backend.m_pack_buffer);
    if (fence == m_read_fences.end() || !make_current())
        return false;
    GLenum waited = GL_TIMEOUT_EXPIRED;
    // Each wait lasts up to one second and is repeated while it times out, since the buffer must
    // not be taken before the GPU has written it. The flush bit makes sure that the fence itself
    // gets to the GPU.
    while (waited == GL_TIMEOUT_EXPIRED)
        waited = glClientWaitSync(fence->second, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64{1000000000});
    glDeleteSync(fence->second);
    m_read_fences.erase(fence);
    if (waited == GL_WAIT_FAILED)
        return false;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, s.m_backend.m_pack_buffer);
    glGetBufferSubData(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(s.memory().size()), s.memory().data());
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // The pack buffer holds raw pixels, so the X bits are filled in here, just as read_image does
    // after its own read.
    if (is_opaque(s))
        make_opaque(s.desc().m_format, s.memory().data(), s.pitch(), s.desc().m_width, s.desc().m_height);
    ++m_read_backs.m_served;
    return true;
}

void gl_device::on_target_unbound(basic_surface& s)
{
    start_read(s);
}

hresult gl_device::on_surface_lock(basic_surface& s, const rect&, std::uint32_t)
{
    // Memory is refreshed only if the GPU has drawn since the last copy. A pending read is the
    // cheap way; without one, or when it fails, read_image fetches the picture now. Clearing the
    // flag afterwards lets further locks use memory directly until the next draw or clear.
    if (s.m_gpu_newer) {
        if (!s.m_read_pending || !finish_read(s)) {
            read_image(s, s.memory().data(), s.pitch());
            ++m_read_backs.m_immediate;
        }
        s.m_gpu_newer = false;
    }
    return k_ok;
}

void gl_device::on_surface_unlock(basic_surface& s, const rect&, std::uint32_t flags)
{
    // A read-only lock changes nothing, so the upload is spared.
    if ((flags & k_lock_read_only) == 0)
        upload_level(s);
}

// Maps GL storage for the buffers that is_mapped picks and returns the address of the locked
// range. Null means that no mapping was made. A size of 0 is turned away first, because
// glMapBufferRange reports an error for an empty range.
void* gl_device::on_buffer_lock(buffer_core& b, std::uint32_t offset, std::uint32_t size, std::uint32_t flags)
{
    if (!is_mapped(b) || size == 0 || !b.m_backend.m_buffer || !make_current())
        return nullptr;
    glBindBuffer(GL_COPY_WRITE_BUFFER, b.m_backend.m_buffer);
    GLbitfield access = 0;
    // Tested before the discard flag, so a lock that carries both keeps the contents it is going
    // to read.
    if ((flags & k_lock_read_only) != 0) {
        access = GL_MAP_READ_BIT;
    } else if ((flags & k_lock_discard) != 0) {
        // Fresh storage under the same name: the draws so far keep reading the old
        // one, so nothing waits for them.
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(b.length()), nullptr, GL_STREAM_DRAW);
        access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    } else if ((flags & k_lock_no_overwrite) != 0) {
        // The caller promises not to touch bytes a draw still reads; bytes it does
        // not write keep their contents.
        access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    } else {
        // A plain lock gives no promise about bytes in use, so the unsynchronized bit is left out
        // and GL waits for draws that still read them. Read access is added unless the buffer was
        // made write-only.
        access = GL_MAP_WRITE_BIT | ((b.usage() & k_usage_write_only) != 0 ? 0 : GL_MAP_READ_BIT);
    }
    return glMapBufferRange(GL_COPY_WRITE_BUFFER, offset, size, access);
}

void gl_device::on_buffer_unlock(buffer_core& b, std::uint32_t offset, std::uint32_t size, std::uint32_t flags)
{
    if (!b.m_backend.m_buffer || !make_current())
        return;
    // The caller wrote straight into GL storage, so unmapping completes the lock and nothing is
    // copied. Draws may use the buffer only after this, as GL refuses to draw from a buffer that
    // is mapped.
    if (b.lock_mapped()) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, b.m_backend.m_buffer);
        glUnmapBuffer(GL_COPY_WRITE_BUFFER);
        return;
    }
    if ((flags & k_lock_read_only) != 0 || size == 0)
        return;
    glBindBuffer(GL_COPY_WRITE_BUFFER, b.m_backend.m_buffer);
    const bool dynamic = (b.usage() & k_usage_dynamic) != 0;
    const std::uint8_t* bytes = b.memory().data() + offset;
    // Both flags are tested together, so that a lock with discard and no-overwrite takes the
    // discard path below. If the mapping fails, the code also goes on to the uploads below, which
    // give the same contents.
    if (dynamic && (flags & (k_lock_discard | k_lock_no_overwrite)) == k_lock_no_overwrite) {
        // Written into bytes no draw reads: copied in without waiting for the draws.
        if (void* p = glMapBufferRange(GL_COPY_WRITE_BUFFER, offset, size,
                                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT)) {
            std::memcpy(p, bytes, size);
            glUnmapBuffer(GL_COPY_WRITE_BUFFER);
            return;
        }
    }
    // Discarding lets the driver hand out fresh storage instead of waiting for draws
    // that still read the old contents. The whole memory goes in, so that the GL
    // side never holds indices other than those the draws were checked against.
    if (dynamic && (flags & k_lock_discard) != 0)
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(b.length()), b.memory().data(), GL_STREAM_DRAW);
    else
        glBufferSubData(GL_COPY_WRITE_BUFFER, offset, size, bytes);
}

// [SECTION] Render targets and clears

hresult gl_device::bind_targets()
{
    if (!make_current())
        return k_err_device_lost;
    if (!m_draw_fbo_bound) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_draw_fbo);
        m_draw_fbo_bound = true;
    }
    // One slot for each render target and a last one for the depth surface. Empty slots stay
    // zeroed, so an unbound target differs from a bound one in the comparison below.
    std::array<backend_handle, k_max_render_targets + 1> wanted{};
    for (std::uint32_t i = 0; i < k_max_render_targets; ++i) {
        if (basic_surface* t = render_target(i))
            wanted[i] = t->m_backend;
    }
    basic_surface* depth = depth_stencil();
    if (depth)
        wanted[k_max_render_targets] = depth->m_backend;
    // Leaves out the buffer names of the handle. A pack buffer made by start_read therefore does
    // not count as a change of target.
    const auto same = [](const backend_handle& a, const backend_handle& b) {
        return a.m_texture == b.m_texture && a.m_target == b.m_target && a.m_level == b.m_level &&
               a.m_renderbuffer == b.m_renderbuffer;
    };
    if (m_attachments_known && std::equal(wanted.begin(), wanted.end(), m_attached.begin(), same))
        return k_ok;

    std::array<GLenum, k_max_render_targets> buffers{};
    for (std::uint32_t i = 0; i < k_max_render_targets; ++i) {
        const backend_handle& h = wanted[i];
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, h.m_texture ? h.m_target : GL_TEXTURE_2D,
                               h.m_texture, h.m_level);
        // The list keeps its gaps: a missing target gets GL_NONE in its own place, so that shader
        // output i still goes to render target i.
        buffers[i] = h.m_texture ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    }
    glDrawBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    const GLuint rb = depth ? depth->m_backend.m_renderbuffer : 0;
    const bool stencil = depth && has_stencil(depth->desc().m_format);
    // Clears both the depth and the stencil attachment first. Without it, going from a
    // depth-stencil surface to one with depth alone would leave the old stencil attached next to
    // the new depth.
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, rb);
    m_attached = wanted;
    m_attachments_known = true;
    // The colour masks follow the targets' formats.
    m_state_applied = false;
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Forgetting the attachments makes the next call attach and check again, instead of taking
        // the incomplete set for a valid one.
        m_attachments_known = false;
        return k_err_invalid_call;
    }
    return k_ok;
}

// Called after draws and colour clears. It marks memory copies of the bound targets as out of
// date, which on_surface_lock and start_read act on later.
void gl_device::mark_targets_drawn()
{
    for (std::uint32_t i = 0; i < k_max_render_targets; ++i) {
        if (basic_surface* t = render_target(i)) {
            t->m_gpu_newer = true;
            t->m_read_pending = false;  // a read under way misses this
        }
    }
}

hresult gl_device::do_clear(const std::vector<rect>& rects, std::uint32_t flags, color c, float z,
                            std::uint32_t stencil)
{
    const hresult hr = bind_targets();
    if (failed(hr))
        return hr;
    // glClearBuffer obeys the write masks, which may still be limited by the last draw. They are
    // opened here so that the clear reaches all channels and bits.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glEnable(GL_SCISSOR_TEST);
    // A Direct3D colour has alpha in the top byte, then red, green and blue: 0x80FF0000 becomes
    // (1, 0, 0, 0.502). Targets without alpha use the second set, whose alpha is 1.
    const GLfloat rgba[4] = {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                             ((c >> 24) & 0xFF) / 255.0f};
    const GLfloat opaque[4] = {rgba[0], rgba[1], rgba[2], 1.0f};
    const basic_surface* depth = depth_stencil();
    const bool stencil_format = depth && has_stencil(depth->desc().m_format);
    for (const rect& r : rects) {
        // Rows are stored top first, so a rectangle's top can serve as the scissor's lower edge
        // with no flip. The rectangle's right and bottom lie outside it, hence the plain
        // differences.
        glScissor(r.m_left, r.m_top, r.m_right - r.m_left, r.m_bottom - r.m_top);
        if ((flags & k_clear_target) != 0) {
            for (std::uint32_t i = 0; i < k_max_render_targets; ++i) {
                if (const basic_surface* t = render_target(i))
                    glClearBufferfv(GL_COLOR, static_cast<GLint>(i), is_opaque(*t) ? opaque : rgba);
            }
        }
        const bool clear_z = (flags & k_clear_zbuffer) != 0;
        const bool clear_s = (flags & k_clear_stencil) != 0 && stencil_format;
        const auto s = static_cast<GLint>(stencil & 0xFF);
        // When both parts are wanted they go in one call, which sets depth and stencil together;
        // on their own, each has a call that leaves the other part alone.
        if (clear_z && clear_s)
            glClearBufferfi(GL_DEPTH_STENCIL, 0, z, s);
        else if (clear_z)
            glClearBufferfv(GL_DEPTH, 0, &z);
        else if (clear_s)
            glClearBufferiv(GL_STENCIL, 0, &s);
    }
    glDisable(GL_SCISSOR_TEST);
    m_state_applied = false;  // the masks above are the draws' state too
    if ((flags & k_clear_target) != 0)
        mark_targets_drawn();
    return k_ok;
}

// [SECTION] State: render states, samplers, stages, built-ins and programs

void gl_device::apply_state()
{
    const viewport& vp = current_viewport();
    glViewport(static_cast<GLint>(vp.m_x), static_cast<GLint>(vp.m_y), static_cast<GLsizei>(vp.m_width),
               static_cast<GLsizei>(vp.m_height));
    glDepthRange(vp.m_min_z, vp.m_max_z);
    glDisable(GL_SCISSOR_TEST);

    // Without a depth surface the test is off whatever the state says. GL also writes no depth
    // while the test is off, so the write mask below has no effect then.
    const bool depth = depth_stencil() != nullptr && state(render_state::k_z_enable) != 0;
    if (depth)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthFunc(compare_func(state(render_state::k_z_func)));
    glDepthMask(state(render_state::k_z_write_enable) != 0 ? GL_TRUE : GL_FALSE);

    // Rows are stored top first, which mirrors the picture: what Direct3D sees as
    // clockwise on screen GL sees as counter-clockwise.
    switch (static_cast<cull>(state(render_state::k_cull_mode))) {
    case cull::k_none:
        glDisable(GL_CULL_FACE);
        break;
    case cull::k_cw:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        break;
    case cull::k_ccw:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        break;
    }

    switch (static_cast<fill_mode>(state(render_state::k_fill_mode))) {
    case fill_mode::k_point:
        glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
        break;
    case fill_mode::k_wireframe:
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        break;
    case fill_mode::k_solid:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        break;
    }

    if (state(render_state::k_alpha_blend_enable) != 0) {
        glEnable(GL_BLEND);
        // Unless separate alpha blending is on, alpha takes the colour factors and the colour
        // operation. The alpha states are ignored then, even if they hold other values.
        const bool separate = state(render_state::k_separate_alpha_blend_enable) != 0;
        const std::uint32_t src = state(render_state::k_src_blend);
        const std::uint32_t dst = state(render_state::k_dest_blend);
        const std::uint32_t op = state(render_state::k_blend_op);
        glBlendFuncSeparate(blend_factor(src), blend_factor(dst),
                            blend_factor(separate ? state(render_state::k_src_blend_alpha) : src),
                            blend_factor(separate ? state(render_state::k_dest_blend_alpha) : dst));
        glBlendEquationSeparate(blend_equation(op),
                                blend_equation(separate ? state(render_state::k_blend_op_alpha) : op));
        const color f = state(render_state::k_blend_factor);
        glBlendColor(((f >> 16) & 0xFF) / 255.0f, ((f >> 8) & 0xFF) / 255.0f, (f & 0xFF) / 255.0f,
                     ((f >> 24) & 0xFF) / 255.0f);
    } else {
        glDisable(GL_BLEND);
    }

    const std::uint32_t mask = state(render_state::k_color_write_enable);
    for (std::uint32_t i = 0; i < k_max_render_targets; ++i) {
        const basic_surface* t = render_target(i);
        // A target without alpha keeps its alpha at one, so that blending with the
        // destination alpha sees what Direct3D sees.
        const bool alpha = (mask & 8) != 0 && !(t && is_opaque(*t));
        glColorMaski(i, (mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, alpha);
    }

    // The state alone is not enough: the depth surface also has to hold stencil bits, or the test
    // stays off.
    if (state(render_state::k_stencil_enable) != 0 && depth_stencil() &&
        has_stencil(depth_stencil()->desc().m_format)) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(compare_func(state(render_state::k_stencil_func)),
                      static_cast<GLint>(state(render_state::k_stencil_ref)), state(render_state::k_stencil_mask));
        glStencilOp(stencil_action(state(render_state::k_stencil_fail)),
                    stencil_action(state(render_state::k_stencil_zfail)),
                    stencil_action(state(render_state::k_stencil_pass)));
        glStencilMask(state(render_state::k_stencil_write_mask));
    } else {
        glDisable(GL_STENCIL_TEST);
    }

    // Render states are stored as 32-bit integers. States that are floats in meaning keep their
    // bit pattern, so they are reinterpreted here; a numeric conversion would give a huge number
    // instead.
    const float slope = std::bit_cast<float>(state(render_state::k_slope_scale_depth_bias));
    const float bias = std::bit_cast<float>(state(render_state::k_depth_bias));
    // An example for the offset: a bias of 0.0001 on a 16-bit depth buffer becomes 0.0001 * 65535,
    // about 6.55 steps. Without a depth surface depth_steps gives 0 and the constant part
    // vanishes.
    if (slope != 0.0f || bias != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Direct3D's bias is in depth units; GL's in the smallest steps of the depth
        // buffer in use.
        glPolygonOffset(slope, bias * depth_steps(depth_stencil()));
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // GL rejects a point size of zero or less and would keep the former one, so 1 is the lower
    // limit.
    glPointSize(std::max(1.0f, std::bit_cast<float>(state(render_state::k_point_size))));

    // The built-ins that follow render states and the viewport.
    const float viewport_data[4] = {static_cast<float>(vp.m_x), static_cast<float>(vp.m_y),
                                    static_cast<float>(vp.m_width), static_cast<float>(vp.m_height)};
    put_builtin(builtin_offset::k_viewport, viewport_data, sizeof viewport_data);
    // Direct3D 9 puts pixel centres on integer coordinates, half a pixel off from
    // GL: clip positions move by that half pixel, less 1/128, so that an edge
    // through pixel centres falls just above and left of them and Direct3D's
    // top-left fill rule decides which pixels it covers.
    constexpr float k_centre_shift = 63.0f / 64.0f;
    // Clip space is 2 wide, so a pixel measures 2 / width and half of one 1 / width. At a width of
    // 640 the shift is 0.984375 / 640, about 0.00154. In y the sign turns, because clip space
    // counts upwards while rows count downwards.
    const float fixup[2] = {k_centre_shift / viewport_data[2], -k_centre_shift / viewport_data[3]};
    put_builtin(builtin_offset::k_pos_fixup, fixup, sizeof fixup);
    const std::uint32_t blend = state(render_state::k_vertex_blend);
    // Values 1 to 3 are the number of blend weights. Anything else counts as no blending, which
    // includes Direct3D's special modes above that range.
    const std::int32_t blend_count = blend >= 1 && blend <= 3 ? static_cast<std::int32_t>(blend) : 0;
    put_builtin(builtin_offset::k_vertex_blend_count, &blend_count, sizeof blend_count);
    // Core OpenGL has no alpha test, so the comparison goes to the shaders as a number. With the
    // test off they get 8, Direct3D's value for a comparison that passes.
    const std::int32_t alpha_func =
        state(render_state::k_alpha_test_enable) != 0 ? static_cast<std::int32_t>(state(render_state::k_alpha_func)) : 8;
    put_builtin(builtin_offset::k_alpha_func, &alpha_func, sizeof alpha_func);
    const float alpha_ref = static_cast<float>(state(render_state::k_alpha_ref) & 0xFF) / 255.0f;
    put_builtin(builtin_offset::k_alpha_ref, &alpha_ref, sizeof alpha_ref);
}

// Finds the sampler object for the stage's current settings. The key holds the raw state values,
// so stages with equal settings share one object. Objects stay in the map until the device is
// destroyed, which keeps the names recorded in m_units valid.
GLuint gl_device::sampler_for(std::uint32_t stage)
{
    const sampler_key key = {sampler(stage, sampler_state::k_address_u),    sampler(stage, sampler_state::k_address_v),
                             sampler(stage, sampler_state::k_address_w),    sampler(stage, sampler_state::k_border_color),
                             sampler(stage, sampler_state::k_mag_filter),   sampler(stage, sampler_state::k_min_filter),
                             sampler(stage, sampler_state::k_mip_filter),   sampler(stage, sampler_state::k_mip_map_lod_bias),
                             sampler(stage, sampler_state::k_max_mip_level)};
    const auto it = m_sampler_objects.find(key);
    if (it != m_sampler_objects.end())
        return it->second;
    // One sampler object per set of settings, made the first time it is needed.
    GLuint s = 0;
    glGenSamplers(1, &s);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, address_mode(key[0]));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, address_mode(key[1]));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, address_mode(key[2]));
    const color b = key[3];
    const GLfloat border[4] = {((b >> 16) & 0xFF) / 255.0f, ((b >> 8) & 0xFF) / 255.0f, (b & 0xFF) / 255.0f,
                               ((b >> 24) & 0xFF) / 255.0f};
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
    const bool mag_linear = static_cast<texture_filter>(key[4]) >= texture_filter::k_linear;
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, mag_linear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, min_filter(key[5], key[6]));
    // The bias is a float stored as its bits, so it is reinterpreted, not converted.
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, std::bit_cast<float>(key[7]));
    // Direct3D names the largest level it may use, which is GL's lowest level of detail: a value
    // of 2 keeps levels 0 and 1 from being sampled.
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, static_cast<float>(key[8]));
    m_sampler_objects.emplace(key, s);
    return s;
}

// Binds texture and sampler for the stages whose bit is set, with m_units as the record of what GL
// holds. Other stages keep what they have. A mask of 5 handles stages 0 and 2.
void gl_device::bind_stages(std::uint32_t stages)
{
    for (std::uint32_t stage = 0; stage < k_max_texture_stages; ++stage) {
        if ((stages & (1u << stage)) == 0)
            continue;
        const texture_core* t = bound_texture(stage);
        const GLuint name = t ? t->m_backend.m_texture : 0;
        // At most one of these two is non-zero, since a texture is either flat or a cube. An empty
        // stage has both at 0, which clears both targets of the unit.
        const GLuint flat = t && t->type() == resource_type::k_texture ? name : 0;
        const GLuint cube = t && t->type() == resource_type::k_cube_texture ? name : 0;
        unit_binding& u = m_units[stage];
        auto activate = [&] {
            // Selecting the unit is put off until a bind is really needed, so a stage with nothing
            // new costs no GL call. Samplers are bound by unit number and do not need it.
            if (m_active_unit != stage) {
                glActiveTexture(GL_TEXTURE0 + stage);
                m_active_unit = stage;
            }
        };
        // A unit keeps what the other target holds unless this stage needs it gone.
        if (u.m_texture_2d != flat && (flat != 0 || t == nullptr || u.m_texture_2d == ~0u)) {
            activate();
            glBindTexture(GL_TEXTURE_2D, flat);
            u.m_texture_2d = flat;
        }
        if (u.m_texture_cube != cube && (cube != 0 || t == nullptr || u.m_texture_cube == ~0u)) {
            activate();
            glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
            u.m_texture_cube = cube;
        }
        const GLuint s = sampler_for(stage);
        if (u.m_sampler != s) {
            glBindSampler(stage, s);
            u.m_sampler = s;
        }
    }
}

// Writes into the memory copy of the uniform block and widens the dirty range. Equal bytes are
// dropped, so setting the same value again causes no upload. The GPU sees the change when
// update_builtins runs.
void gl_device::put_builtin(std::size_t offset, const void* data, std::size_t size)
{
    if (std::memcmp(m_builtin_data.data() + offset, data, size) == 0)
        return;
    std::memcpy(m_builtin_data.data() + offset, data, size);
    // An empty range is replaced, otherwise the two are merged into one span. Writes at 0 to 64
    // and 256 to 272 upload bytes 0 to 272; the bytes between are sent again unchanged from the
    // memory copy.
    if (m_builtin_dirty_begin >= m_builtin_dirty_end) {
        m_builtin_dirty_begin = offset;
        m_builtin_dirty_end = offset + size;
    } else {
        m_builtin_dirty_begin = std::min(m_builtin_dirty_begin, offset);
        m_builtin_dirty_end = std::max(m_builtin_dirty_end, offset + size);
    }
}

// Gathers changed matrices and vertex constants into the block, then uploads the dirty span in one
// call. Values that apply_state put there go out with the same upload, which is why do_draw calls
// this one second.
void gl_device::update_builtins()
{
    auto put = [this](std::size_t offset, const void* data, std::size_t size) { put_builtin(offset, data, size); };
    if (m_dirty.m_transforms != 0) {
        // The low four bits of the mask stand for the four world matrices, which lie one after
        // another in the block, 64 bytes each (16 floats).
        for (std::uint32_t i = 0; i < 4; ++i)
            if ((m_dirty.m_transforms & (1u << i)) != 0)
                put(builtin_offset::k_world + 64 * i, &transform(world_matrix(i)).m[0][0], 64);
        if ((m_dirty.m_transforms & dirty_state::k_view_bit) != 0)
            put(builtin_offset::k_view, &transform(transform_state::k_view).m[0][0], 64);
        if ((m_dirty.m_transforms & dirty_state::k_projection_bit) != 0)
            put(builtin_offset::k_projection, &transform(transform_state::k_projection).m[0][0], 64);
        m_dirty.m_transforms = 0;
    }
    // The range is half open and counts registers of four floats. With first 10 and end 12, 32
    // bytes are copied from byte 160 of the constants; the source pointer counts floats, hence the
    // factor 4 there and 16 here.
    if (m_dirty.m_vs_first < m_dirty.m_vs_end) {
        put(builtin_offset::k_vertex_constants + 16 * std::size_t{m_dirty.m_vs_first},
            vertex_constants() + 4 * std::size_t{m_dirty.m_vs_first},
            16 * std::size_t{m_dirty.m_vs_end - m_dirty.m_vs_first});
        m_dirty.m_vs_first = m_dirty.m_vs_end = 0;
    }
    if (m_builtin_dirty_begin < m_builtin_dirty_end) {
        glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(m_builtin_dirty_begin),
                        static_cast<GLsizeiptr>(m_builtin_dirty_end - m_builtin_dirty_begin),
                        m_builtin_data.data() + m_builtin_dirty_begin);
        m_builtin_dirty_begin = m_builtin_dirty_end = 0;
    }
}

void gl_device::use_program(GLuint program)
{
    if (m_program_in_use == program)
        return;
    glUseProgram(program);
    m_program_in_use = program;
}

// Makes later draws use the given program and sampler stages instead of the built-in program; a
// program of 0 returns to the built-in one. The choice is remembered, as do_draw picks its program
// and stages from it on each draw. False means that the context is gone and nothing was changed.
bool gl_device::set_pass_program(GLuint program, std::uint32_t sampler_stages)
{
    if (!make_current())
        return false;
    m_pass_program = program;
    m_pass_samplers = sampler_stages;
    // The insert succeeds just the first time a program name is seen, so the uniform block is
    // looked up and tied to its binding point once. A program that does not use the block reports
    // GL_INVALID_INDEX and needs no binding.
    if (program != 0 && m_prepared_programs.insert(program).second) {
        const GLuint block = glGetUniformBlockIndex(program, k_builtin_block_name);
        if (block != GL_INVALID_INDEX)
            glUniformBlockBinding(program, block, k_builtin_block_binding);
    }
    use_program(program != 0 ? program : m_program->name());
    return true;
}

// [SECTION] Draws: vertex layouts, the streaming ring and the draw

void gl_device::bind_vao(layout_vao& v)
{
    if (m_bound_vao == v.m_vao)
        return;
    glBindVertexArray(v.m_vao);
    m_bound_vao = v.m_vao;
}

// Returns the vertex array kept under the layout's id and makes it on first use. A hit does not
// compare the elements, so an id must stand for the same elements as long as its entry exists;
// forget_layout ends that.
gl_device::layout_vao& gl_device::vao_for(const draw_call& call)
{
    auto [it, made] = m_vaos.try_emplace(call.m_layout_id);
    layout_vao& v = it->second;
    if (made) {
        glGenVertexArrays(1, &v.m_vao);
        // Enabling attributes changes the array that is bound, so the new one has to be bound
        // first. Attributes not enabled here read the constants set in create.
        bind_vao(v);
        for (const vertex_element& e : *call.m_layout) {
            if (is_decl_end(e))
                break;
            const int location = attribute_location(e.m_usage, e.m_usage_index);
            if (location >= 0)
                glEnableVertexAttribArray(static_cast<GLuint>(location));
            // A position already in screen space anywhere in the layout marks the whole layout.
            // do_draw hands this to the built-in program.
            v.m_pretransformed = v.m_pretransformed || e.m_usage == decl_usage::k_position_t;
        }
    }
    return v;
}

// Points the layout's attributes of one stream at a buffer. The vertex array v must be bound
// already, as the pointers are stored in it. The last source of the stream is kept in v, so a
// repeated draw from the same place skips the calls.
void gl_device::set_stream(layout_vao& v, const draw_call& call, std::uint16_t stream, GLuint buffer,
                           std::size_t offset, GLsizei stride)
{
    stream_source& s = v.m_streams[stream];
    if (s.m_buffer == buffer && s.m_offset == offset && s.m_stride == stride)
        return;
    // glVertexAttribPointer takes its buffer from this binding at the moment of the call, so the
    // bind has to come before the loop.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (const vertex_element& e : *call.m_layout) {
        if (is_decl_end(e))
            break;
        const int location = attribute_location(e.m_usage, e.m_usage_index);
        if (location < 0 || e.m_stream != stream)
            continue;
        // The pointer argument is a byte offset into the buffer here: the stream's own offset plus
        // that of the element inside the vertex.
        const attribute_format f = attribute_format_of(e.m_type);
        glVertexAttribPointer(static_cast<GLuint>(location), f.m_size, f.m_type, f.m_normalized, stride,
                              reinterpret_cast<const void*>(offset + e.m_offset));
    }
    s = {buffer, offset, stride};
}

// Copies user memory into the ring and returns the byte offset where it went. The alignment must
// not be 0 and need not be a power of two, since do_draw passes the vertex stride. m_ring_used
// counts bytes of frames not yet known to be finished, skipped ones included.
std::size_t gl_device::stream_up(const void* data, std::size_t size, std::size_t alignment)
{
    // Rounds up by division: with the head at 100 and an alignment of 24, 123 / 24 * 24 gives 120,
    // and 20 bytes are skipped.
    std::size_t at = (m_ring_head + alignment - 1) / alignment * alignment;
    std::size_t skipped = at - m_ring_head;
    if (at + size > m_ring_size) {
        // A block is not split across the end. With 304 bytes left and 1000 wanted, the 304 count
        // as skipped, the block starts at 0 and 1304 bytes are needed. Counting the rest keeps the
        // sum right when the frame is given back.
        skipped = m_ring_size - m_ring_head;  // the end of the ring stays unused
        at = 0;
    }
    const std::size_t needed = skipped + size;
    while (m_ring_used + needed > m_ring_size && !m_ring_frames.empty()) {
        // The oldest frame still being read holds the bytes wanted.
        glClientWaitSync(m_ring_frames.front().first, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64{1000000000});
        glDeleteSync(m_ring_frames.front().first);
        m_ring_used -= m_ring_frames.front().second;
        m_ring_frames.pop_front();
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_ring);
    if (m_ring_used + needed > m_ring_size) {
        // This frame alone fills the ring: fresh storage, while the draws so far
        // keep the old.
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(m_ring_size), nullptr, GL_STREAM_DRAW);
        m_ring_used = 0;
        m_ring_frame_bytes = 0;
        at = 0;
    } else {
        m_ring_used += needed;
        m_ring_frame_bytes += needed;
    }
    void* p = glMapBufferRange(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(size),
                               GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (p) {
        std::memcpy(p, data, size);
        glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    }
    m_ring_head = at + size;
    return at;
}

// Closes the frame's share of the ring with a fence. stream_up gives the bytes back once it has
// waited for that fence. A frame that streamed nothing gets no fence, so the queue holds no empty
// entries.
void gl_device::end_stream_frame()
{
    if (m_ring_frame_bytes == 0)
        return;
    m_ring_frames.emplace_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_ring_frame_bytes);
    m_ring_frame_bytes = 0;
}

// Carries out one draw in an order that matters: targets, render states, built-ins, program,
// textures, vertex array, then vertex and index sources. bind_targets goes first because it makes
// the context current and may clear m_state_applied.
hresult gl_device::do_draw(const draw_call& call)
{
    const hresult hr = bind_targets();
    if (failed(hr))
        return hr;
    if (m_dirty.m_render_states || !m_state_applied) {
        apply_state();
        m_dirty.m_render_states = false;
        m_state_applied = true;
    }
    update_builtins();

    layout_vao& v = vao_for(call);
    const bool pass = m_pass_program != 0;
    use_program(pass ? m_pass_program : m_program->name());
    const texture_core* t0 = bound_texture(0);
    if (!pass)
        m_program->set_inputs(v.m_pretransformed,
                              t0 && t0->type() == resource_type::k_texture && t0->m_backend.m_texture != 0);
    // The built-in program samples stage 0 alone, so its mask is 1.
    bind_stages(pass ? m_pass_samplers : 1u);
    // Has to come before the sources below: attribute pointers and the index buffer binding are
    // stored in the bound vertex array.
    bind_vao(v);

    const bool user = call.m_user_vertices != nullptr;
    const std::uint32_t index_count = primitive_vertex_count(call.m_type, call.m_primitive_count);
    const GLenum mode = primitive_mode(call.m_type);
    const GLenum index_type = call.m_index_size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    if (user) {
        // Vertices at a multiple of their stride, so that the array stays set up
        // and the draw names its first vertex.
        const std::size_t stride = call.m_user_stride;
        // User indices count from the start of the user's array, so the vertices below the
        // smallest index are sent as well. With a smallest index of 10 and 20 vertices, 30 are
        // copied.
        const std::uint32_t vertices = call.m_indexed ? call.m_min_index + call.m_vertex_count : call.m_vertex_count;
        const std::size_t at = stream_up(call.m_user_vertices, std::size_t{vertices} * stride, stride);
        set_stream(v, call, 0, m_ring, 0, static_cast<GLsizei>(stride));
        // The division leaves no remainder, because stream_up placed the data at a multiple of the
        // stride.
        const auto first = static_cast<GLint>(at / stride);
        if (!call.m_indexed) {
            glDrawArrays(mode, first, static_cast<GLsizei>(index_count));
        } else {
            const std::size_t index_at =
                stream_up(call.m_user_indices, std::size_t{index_count} * call.m_index_size, call.m_index_size);
            // The index binding belongs to the vertex array, so it is recorded per array, not once
            // for the device.
            if (v.m_indices != m_ring) {
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ring);
                v.m_indices = m_ring;
            }
            glDrawElementsBaseVertex(mode, static_cast<GLsizei>(index_count), index_type,
                                     reinterpret_cast<const void*>(index_at), first);
        }
    } else {
        for (std::uint16_t stream = 0; stream < k_max_streams; ++stream) {
            // A size of 0 means that the layout reads nothing from the stream, so it may be
            // without a buffer. A stream that the layout does read must have one by now, as its
            // handle is used directly.
            if (declaration_vertex_size(*call.m_layout, stream) == 0)
                continue;
            const stream_binding& s = this->stream(stream);
            set_stream(v, call, stream, s.m_buffer->m_backend.m_buffer, s.m_offset,
                       static_cast<GLsizei>(s.m_stride));
        }
        if (!call.m_indexed) {
            glDrawArrays(mode, static_cast<GLint>(call.m_start_vertex), static_cast<GLsizei>(index_count));
        } else {
            const GLuint ib = indices()->m_backend.m_buffer;
            if (v.m_indices != ib) {
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib);
                v.m_indices = ib;
            }
            glDrawElementsBaseVertex(mode, static_cast<GLsizei>(index_count), index_type,
                                     reinterpret_cast<const void*>(static_cast<std::size_t>(call.m_start_index) *
                                                                   call.m_index_size),
                                     call.m_base_vertex);
        }
    }
    // Comes after the draw, so that reads started earlier are dropped and the next lock fetches
    // the new picture.
    mark_targets_drawn();
    return k_ok;
}

// [SECTION] Reading targets back and presenting

hresult gl_device::do_get_render_target_data(basic_surface& target, basic_surface& dest)
{
    // Reads straight into the destination's memory with the destination's pitch. The target's own
    // memory copy and its m_gpu_newer flag stay as they are, so a later lock of the target still
    // fetches its pixels.
    read_image(target, dest.memory().data(), dest.pitch());
    return k_ok;
}

// Copies the back buffer to the window and swaps. It borrows the draw framebuffer binding and
// changes masks, so the records are reset at the end and the next draw sets everything up again.
hresult gl_device::do_present()
{
    const basic_surface* back = back_buffer();
    if (!make_current())
        return k_err_device_lost;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_read_fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, back->m_backend.m_texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    // The scissor test would also cut the copy, so it is turned off first.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    const auto bw = static_cast<GLint>(back->desc().m_width);
    const auto bh = static_cast<GLint>(back->desc().m_height);
    // The window's framebuffer has its origin at the bottom: the copy turns the rows over.
    glBlitFramebuffer(0, 0, bw, bh, 0, h, w, 0, GL_COLOR_BUFFER_BIT, (bw == w && bh == h) ? GL_NEAREST : GL_LINEAR);
    // Started now so that a lock in the next frame may find the pixels ready. start_read itself
    // does nothing for a back buffer that is not lockable.
    start_read(*back_buffer());
    SDL_GL_SwapWindow(m_window);
    // The window's framebuffer is now the draw target. Without these resets the next draw would
    // take the old binding for granted and go to the window.
    m_attachments_known = false;
    m_draw_fbo_bound = false;
    m_state_applied = false;
    end_stream_frame();
    return k_ok;
}

}  // namespace d3d9::gl

// [SECTION] The hooks for effects and tests

namespace d3d9::gl {

// The cast gives null for a null pointer and for a device of another back-end, and the result is
// then false. The hooks below test the same way.
bool make_device_context_current(device* d)
{
    auto* g = dynamic_cast<gl_device*>(d);
    return g && g->make_context_current();
}

bool set_pass_program(device* d, GLuint program, std::uint32_t sampler_stages)
{
    auto* g = dynamic_cast<gl_device*>(d);
    return g && g->set_pass_program(program, sampler_stages);
}

read_back_counts read_back_counts_of(device* d)
{
    auto* g = dynamic_cast<gl_device*>(d);
    return g ? g->read_backs() : read_back_counts{};
}

void finish(device* d)
{
    // glFinish waits for the context that is current, so this device's context is made current
    // first. If that fails there is nothing to wait for.
    if (dynamic_cast<gl_device*>(d) && make_device_context_current(d))
        glFinish();
}

}  // namespace d3d9::gl
