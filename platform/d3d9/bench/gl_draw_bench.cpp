// The OpenGL back-end under the loads the renderers put on it, at 1024 x 768 on an
// offscreen window: a frame of 2,000 small draws alternating two textures and two
// vertex layouts, and a frame of 5,000 quads pushed through one dynamic vertex
// buffer (one DISCARD lock, then NOOVERWRITE locks). GL calls and uploaded bytes
// are counted by wrapping libepoxy's entry points; times include the graphics
// card's work (glFinish). Prints `figure NAME = VALUE UNIT` lines.

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/maths.h"
#include "platform/win32/backend.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window.h"

namespace {

// Running totals for the wrappers below. They are plain integers, zeroed in main just before a
// measured frame and read just after it.
std::uint64_t g_calls = 0;
std::uint64_t g_upload_bytes = 0;

// Slot is the address of one of epoxy's function pointers. Making it a template parameter gives
// each entry point its own type and so its own `original`; keyed on the signature alone, glEnable
// and glDisable would share one pointer.
template <auto* Slot, class Fn>
struct counted;

template <auto* Slot, class R, class... A>
struct counted<Slot, R (*)(A...)> {
    // Set by install before the slot is redirected, because call forwards through it without a
    // check.
    static inline R (*original)(A...) = nullptr;
    static R call(A... a)
    {
        ++g_calls;
        // Returning the call's result also works when R is void, so one template covers both kinds
        // of entry point.
        return original(a...);
    }
    static void install(const char* name)
    {
        // The driver's own entry point, so that epoxy's resolver is never called again.
        original = reinterpret_cast<R (*)(A...)>(SDL_GL_GetProcAddress(name));
        // When the lookup gives null, the slot keeps epoxy's own pointer: the function still
        // works, but its calls are not counted.
        if (original)
            *Slot = &call;
    }
};

// Uploads are counted in bytes as well as calls.
void (*g_buffer_sub_data)(GLenum, GLintptr, GLsizeiptr, const void*) = nullptr;
void counted_buffer_sub_data(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    // This call carries data, so its full size counts as uploaded.
    ++g_calls;
    g_upload_bytes += static_cast<std::uint64_t>(size);
    g_buffer_sub_data(target, offset, size, data);
}
void (*g_buffer_data)(GLenum, GLsizeiptr, const void*, GLenum) = nullptr;
void counted_buffer_data(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    ++g_calls;
    // A null pointer only allocates new storage, as when a buffer is orphaned, so it adds a call
    // but no bytes.
    if (data)
        g_upload_bytes += static_cast<std::uint64_t>(size);
    g_buffer_data(target, size, data, usage);
}
void* (*g_map_buffer_range)(GLenum, GLintptr, GLsizeiptr, GLbitfield) = nullptr;
void* counted_map_buffer_range(GLenum target, GLintptr offset, GLsizeiptr size, GLbitfield access)
{
    ++g_calls;
    // A mapping opened for writing counts its whole range, however much of it the caller fills; a
    // read-only mapping adds a call and no bytes.
    if (access & GL_MAP_WRITE_BIT)
        g_upload_bytes += static_cast<std::uint64_t>(size);
    return g_map_buffer_range(target, offset, size, access);
}

// epoxy defines glXxx as a macro for epoxy_glXxx. Operands of # and ## are not macro-expanded
// first, so the plain GL name reaches both the pasted slot name and the lookup string.
#define COUNT(name) counted<&epoxy_##name, decltype(epoxy_##name)>::install(#name)

// Every GL entry point the device calls.
void install_counters()
{
    // The lookups need a loaded GL library and a current context, so this runs after the device
    // exists. glFinish is left out because the benchmark itself calls it, not the device.
    COUNT(glActiveTexture); COUNT(glAttachShader); COUNT(glBindBuffer); COUNT(glBindBufferBase);
    COUNT(glBindFramebuffer); COUNT(glBindRenderbuffer); COUNT(glBindSampler); COUNT(glBindTexture);
    COUNT(glBindVertexArray); COUNT(glBlendColor); COUNT(glBlendEquationSeparate); COUNT(glBlendFuncSeparate);
    COUNT(glBlitFramebuffer); COUNT(glCheckFramebufferStatus); COUNT(glClearBufferfi); COUNT(glClearBufferfv);
    COUNT(glClearBufferiv); COUNT(glClientWaitSync); COUNT(glColorMask); COUNT(glColorMaski);
    COUNT(glCompressedTexSubImage2D); COUNT(glCullFace); COUNT(glDeleteBuffers); COUNT(glDeleteSync);
    COUNT(glDepthFunc); COUNT(glDepthMask); COUNT(glDepthRange); COUNT(glDisable); COUNT(glDrawArrays);
    COUNT(glDrawBuffer); COUNT(glDrawBuffers); COUNT(glDrawElementsBaseVertex); COUNT(glEnable);
    COUNT(glEnableVertexAttribArray); COUNT(glFenceSync); COUNT(glFramebufferRenderbuffer);
    COUNT(glFramebufferTexture2D); COUNT(glFrontFace); COUNT(glGenBuffers); COUNT(glGenSamplers);
    COUNT(glGenVertexArrays); COUNT(glGenerateMipmap); COUNT(glGetError); COUNT(glGetIntegerv);
    COUNT(glGetBufferSubData); COUNT(glGetUniformBlockIndex); COUNT(glPixelStorei); COUNT(glPointSize); COUNT(glPolygonMode);
    COUNT(glPolygonOffset); COUNT(glReadBuffer); COUNT(glReadPixels); COUNT(glSamplerParameterf);
    COUNT(glSamplerParameterfv); COUNT(glSamplerParameteri); COUNT(glScissor); COUNT(glStencilFunc);
    COUNT(glStencilMask); COUNT(glStencilOp); COUNT(glTexSubImage2D); COUNT(glUniform1i);
    COUNT(glUniformBlockBinding); COUNT(glUnmapBuffer); COUNT(glUseProgram); COUNT(glVertexAttrib4f);
    COUNT(glVertexAttribPointer); COUNT(glViewport);
    // These three have hand-written wrappers because they add to the byte total as well. The
    // driver's address is stored before the slot is redirected, since the wrapper forwards through
    // it.
    g_buffer_sub_data = reinterpret_cast<decltype(g_buffer_sub_data)>(SDL_GL_GetProcAddress("glBufferSubData"));
    epoxy_glBufferSubData = &counted_buffer_sub_data;
    g_buffer_data = reinterpret_cast<decltype(g_buffer_data)>(SDL_GL_GetProcAddress("glBufferData"));
    epoxy_glBufferData = &counted_buffer_data;
    g_map_buffer_range = reinterpret_cast<decltype(g_map_buffer_range)>(SDL_GL_GetProcAddress("glMapBufferRange"));
    epoxy_glMapBufferRange = &counted_map_buffer_range;
}

// Member order must match k_coloured_fvf: position, diffuse colour, then one pair of texture
// coordinates. That is 12 + 4 + 8 = 24 bytes, also used as the stream stride.
struct coloured_vertex {
    float x, y, z;
    d3d9::color c;
    float u, v;
};
constexpr std::uint32_t k_coloured_fvf = d3d9::k_fvf_xyz | d3d9::k_fvf_diffuse | d3d9::fvf_tex(1);

// 20 bytes without a colour. Its layout is given by the `elements` array in main, not by an FVF
// code, so the two must change together.
struct plain_vertex {
    float x, y, z;
    float u, v;
};

constexpr int k_width = 1024;
constexpr int k_height = 768;
constexpr int k_small_draws = 2000;
constexpr int k_quads = 5000;
// Must divide k_quads evenly, because each lock writes and draws a full batch: 5000 / 100 gives 50
// locks a frame.
constexpr int k_quads_per_lock = 100;

// Uses the steady clock, so adjusting the system time cannot distort a difference between two
// readings.
double now_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// For setup failures: prints SDL's last error beside the message and exits with status 1,
// releasing nothing.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "gl_draw_bench: %s (%s)\n", what, SDL_GetError());
    std::exit(1);
}

}  // namespace

int main()
{
    // The final 0 keeps a value already in the environment, so another video driver can be chosen
    // from outside.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    win32::select_backend(win32::backend::k_real);
    win32::wndclassex wc;
    wc.wnd_proc = &win32::def_window_proc;
    wc.class_name = L"gl_draw_bench";
    const win32::atom cls = win32::register_class_ex(wc);
    const win32::hwnd window =
        win32::create_window_ex(0, cls, L"bench", 0, 0, 0, k_width, k_height, nullptr, nullptr, nullptr);
    if (!window)
        fail("no offscreen window");
    d3d9::direct3d* d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
    if (!d3d)
        fail("no Direct3D");
    d3d9::present_parameters p;
    p.m_windowed = true;
    p.m_swap_effect = d3d9::swap_effect::k_discard;
    p.m_enable_auto_depth_stencil = true;
    p.m_auto_depth_stencil_format = d3d9::format::k_d24s8;
    // Present does not wait for the vertical blank; otherwise the frame times would be rounded up
    // to the refresh rate.
    p.m_presentation_interval = d3d9::k_present_interval_immediate;
    d3d9::device* dev = nullptr;
    if (d3d9::failed(d3d->create_device(0, d3d9::device_type::k_hal, window,
                                        d3d9::k_create_hardware_vertex_processing, p, &dev)))
        fail("no device");

    // Two textures, two layouts each with its own static buffer of one quad.
    d3d9::texture* textures[2] = {};
    for (int i = 0; i < 2; ++i) {
        dev->create_texture(16, 16, 1, 0, d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed, &textures[i]);
        d3d9::locked_rect lr;
        textures[i]->lock_rect(0, lr, nullptr, 0);
        // m_pitch is the row length in bytes, so it is divided by 4 to step in 32-bit texels. With
        // a pitch of 64, texel x = 3, y = 2 is at index 2 * 64 / 4 + 3 = 35. Texture 0 becomes
        // light red and texture 1 light green.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                static_cast<std::uint32_t*>(lr.m_bits)[y * lr.m_pitch / 4 + x] = i ? 0xFF80FF80u : 0xFFFF8080u;
        textures[i]->unlock_rect(0);
    }
    d3d9::vertex_buffer* coloured = nullptr;
    dev->create_vertex_buffer(4 * sizeof(coloured_vertex), d3d9::k_usage_write_only, k_coloured_fvf,
                              d3d9::pool::k_managed, &coloured);
    void* bits = nullptr;
    coloured->lock(0, 0, &bits, 0);
    // Corners run top left, top right, bottom left, bottom right, the zigzag a triangle strip
    // needs. No view or projection is set, so the sizes are in clip space: 0.02 across is about 10
    // pixels of 1024.
    const coloured_vertex cq[4] = {{-0.01f, 0.01f, 0.5f, 0xFFFFFFFFu, 0, 0},
                                   {0.01f, 0.01f, 0.5f, 0xFFFFFFFFu, 1, 0},
                                   {-0.01f, -0.01f, 0.5f, 0xFFFFFFFFu, 0, 1},
                                   {0.01f, -0.01f, 0.5f, 0xFFFFFFFFu, 1, 1}};
    std::memcpy(bits, cq, sizeof cq);
    coloured->unlock();
    d3d9::vertex_buffer* plain = nullptr;
    // FVF 0, since the vertex declaration below describes this buffer's layout.
    dev->create_vertex_buffer(4 * sizeof(plain_vertex), d3d9::k_usage_write_only, 0, d3d9::pool::k_managed, &plain);
    plain->lock(0, 0, &bits, 0);
    const plain_vertex pq[4] = {
        {-0.01f, 0.01f, 0.5f, 0, 0}, {0.01f, 0.01f, 0.5f, 1, 0}, {-0.01f, -0.01f, 0.5f, 0, 1}, {0.01f, -0.01f, 0.5f, 1, 1}};
    std::memcpy(bits, pq, sizeof pq);
    plain->unlock();
    // The texture coordinates start at byte 12, right after the three position floats of
    // plain_vertex. k_decl_end terminates the list.
    const d3d9::vertex_element elements[] = {
        {0, 0, d3d9::decl_type::k_float3, d3d9::decl_method::k_default, d3d9::decl_usage::k_position, 0},
        {0, 12, d3d9::decl_type::k_float2, d3d9::decl_method::k_default, d3d9::decl_usage::k_texcoord, 0},
        d3d9::k_decl_end};
    d3d9::vertex_declaration* declaration = nullptr;
    dev->create_vertex_declaration(elements, &declaration);

    // The dynamic buffer of the quad renderers and its quad indices.
    d3d9::vertex_buffer* dynamic = nullptr;
    const std::uint32_t quad_bytes = 4 * sizeof(coloured_vertex);
    // Must hold a whole frame, as the quads frame never wraps around: 5000 quads of 96 bytes take
    // 480,000 of the 491,520 bytes.
    dev->create_vertex_buffer(491520, d3d9::k_usage_dynamic | d3d9::k_usage_write_only, k_coloured_fvf,
                              d3d9::pool::k_default, &dynamic);
    d3d9::index_buffer* quad_indices = nullptr;
    dev->create_index_buffer(k_quads_per_lock * 6 * 2, d3d9::k_usage_write_only, d3d9::format::k_index16,
                             d3d9::pool::k_managed, &quad_indices);
    quad_indices->lock(0, 0, &bits, 0);
    // One batch of indices serves all batches, because the draw call adds a base vertex. Quad q
    // becomes triangles (0, 1, 2) and (0, 2, 3) offset by 4q; the last quad ends at 4 * 99 + 3 =
    // 399, well within 16 bits.
    for (std::uint16_t q = 0; q < k_quads_per_lock; ++q) {
        const std::uint16_t i[6] = {static_cast<std::uint16_t>(4 * q), static_cast<std::uint16_t>(4 * q + 1),
                                    static_cast<std::uint16_t>(4 * q + 2), static_cast<std::uint16_t>(4 * q),
                                    static_cast<std::uint16_t>(4 * q + 2), static_cast<std::uint16_t>(4 * q + 3)};
        std::memcpy(static_cast<std::uint16_t*>(bits) + 6 * q, i, sizeof i);
    }
    quad_indices->unlock();
    // Lighting is on by default in Direct3D 9, but neither vertex layout has normals to light
    // with.
    dev->set_render_state(d3d9::render_state::k_lighting, 0);
    // With culling off, the winding of the strips and of the indexed quads does not matter.
    dev->set_render_state(d3d9::render_state::k_cull_mode, static_cast<std::uint32_t>(d3d9::cull::k_none));

    auto small_draws_frame = [&] {
        dev->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
        dev->begin_scene();
        for (int i = 0; i < k_small_draws; ++i) {
            // Lays the draws out in 50 columns and 40 rows. Draw 125 is column 25, row 2, giving x
            // = 0 and y = -0.855.
            const float x = -0.95f + 1.9f * static_cast<float>(i % 50) / 50.0f;
            const float y = -0.95f + 1.9f * static_cast<float>(i / 50) / 40.0f;
            // A new matrix for each draw means the transform really changes every time and has to
            // reach the shader again.
            dev->set_transform(d3d9::world_matrix(0), d3dx::matrix_translation(x, y, 0.0f));
            dev->set_texture(0, textures[i % 2]);
            // Even draws take the FVF path and odd ones the declaration path, so texture, layout
            // and stream all change between neighbouring draws and none can be skipped as
            // redundant.
            if (i % 2 == 0) {
                dev->set_fvf(k_coloured_fvf);
                dev->set_stream_source(0, coloured, 0, sizeof(coloured_vertex));
            } else {
                dev->set_vertex_declaration(declaration);
                dev->set_stream_source(0, plain, 0, sizeof(plain_vertex));
            }
            dev->draw_primitive(d3d9::primitive_type::k_triangle_strip, 0, 2);
        }
        dev->end_scene();
        dev->present(nullptr, nullptr, nullptr, nullptr);
        // Waits until the card has finished; without it the timer would cover little more than the
        // submission of commands.
        glFinish();
    };

    auto dynamic_quads_frame = [&] {
        dev->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, 0xFF000000u, 1.0f, 0);
        dev->begin_scene();
        // The small draws leave their last translation set, which would shift these quads. The
        // layout is set again below for the same reason: that frame ends on the declaration.
        dev->set_transform(d3d9::world_matrix(0), d3dx::matrix_identity());
        dev->set_texture(0, textures[0]);
        dev->set_fvf(k_coloured_fvf);
        dev->set_stream_source(0, dynamic, 0, sizeof(coloured_vertex));
        dev->set_indices(quad_indices);
        for (int first = 0; first < k_quads; first += k_quads_per_lock) {
            void* out = nullptr;
            // Batches follow one another without overlap: first = 100 starts at byte 9,600 and
            // covers the next 9,600.
            const std::uint32_t offset = static_cast<std::uint32_t>(first) * quad_bytes;
            // DISCARD at the start of the frame gives up the old contents, so offset 0 can be
            // rewritten while the card may still read last frame's data. NOOVERWRITE then promises
            // not to touch ranges already drawn from, which holds because the offset only grows.
            dynamic->lock(offset, k_quads_per_lock * quad_bytes, &out,
                          first == 0 ? d3d9::k_lock_discard : d3d9::k_lock_no_overwrite);
            auto* v = static_cast<coloured_vertex*>(out);
            for (int q = 0; q < k_quads_per_lock; ++q) {
                const int n = first + q;
                // 100 columns by 50 rows, so one lock fills one row. Quad 150 is column 50, row 1:
                // x = 0, y = -0.96. Columns are 0.02 apart and quads 0.015 wide, so they do not
                // overlap.
                const float x = -1.0f + 2.0f * static_cast<float>(n % 100) / 100.0f;
                const float y = -1.0f + 2.0f * static_cast<float>(n / 100) / 50.0f;
                const float s = 0.015f;
                // Corners go round the quad, unlike the zigzag of the static strips, to match the
                // index pattern 0, 1, 2, 0, 2, 3.
                v[4 * q + 0] = {x, y + s, 0.5f, 0xFFFFFFFFu, 0, 0};
                v[4 * q + 1] = {x + s, y + s, 0.5f, 0xFFFFFFFFu, 1, 0};
                v[4 * q + 2] = {x + s, y, 0.5f, 0xFFFFFFFFu, 1, 1};
                v[4 * q + 3] = {x, y, 0.5f, 0xFFFFFFFFu, 0, 1};
            }
            dynamic->unlock();
            // The base vertex first * 4 moves the shared indices 0 to 399 onto the batch just
            // written; for first = 100 they address vertices 400 to 799. Two triangles a quad give
            // 200 primitives.
            dev->draw_indexed_primitive(d3d9::primitive_type::k_triangle_list, first * 4, 0, k_quads_per_lock * 4,
                                        0, k_quads_per_lock * 2);
        }
        dev->end_scene();
        dev->present(nullptr, nullptr, nullptr, nullptr);
        glFinish();
    };

    // A frame of each before counting, so that every object exists and every entry
    // point is resolved.
    small_draws_frame();
    dynamic_quads_frame();
    // Both lambdas call through epoxy's slots, so the frames below pass through the wrappers
    // without any change to them.
    install_counters();

    constexpr int k_frames = 20;
    std::vector<double> small_ms;
    std::vector<double> quads_ms;
    std::uint64_t small_calls = 0;
    std::uint64_t quad_bytes_uploaded = 0;
    for (int f = 0; f < k_frames; ++f) {
        // Each counter is reset just before the frame it belongs to, so calls come from the small
        // draws alone and bytes from the quads alone.
        g_calls = 0;
        double start = now_ms();
        small_draws_frame();
        small_ms.push_back(now_ms() - start);
        small_calls += g_calls;
        g_upload_bytes = 0;
        start = now_ms();
        dynamic_quads_frame();
        quads_ms.push_back(now_ms() - start);
        quad_bytes_uploaded += g_upload_bytes;
    }
    // Sorted to report the median, which one slow frame hardly moves. With 20 samples, index 10 is
    // the upper of the two middle values.
    std::sort(small_ms.begin(), small_ms.end());
    std::sort(quads_ms.begin(), quads_ms.end());
    // The clear, scene and present calls are included, spread over the 2,000 draws of each frame.
    std::printf("figure gl_calls_per_draw = %.2f calls\n",
                static_cast<double>(small_calls) / (static_cast<double>(k_frames) * k_small_draws));
    std::printf("figure small_draws_2000_ms = %.2f ms\n", small_ms[small_ms.size() / 2]);
    std::printf("figure dynamic_quads_5000_ms = %.2f ms\n", quads_ms[quads_ms.size() / 2]);
    // A result near quad_bytes, 96, means little beyond the vertices was uploaded; a larger one
    // shows extra data or ranges sent more than once.
    std::printf("figure dynamic_upload_bytes_per_quad = %.1f bytes (the quad holds %u)\n",
                static_cast<double>(quad_bytes_uploaded) / (static_cast<double>(k_frames) * k_quads), quad_bytes);

    // Resources go before the device that made them, the device before its Direct3D object, and
    // the window last, since the device presents to it.
    declaration->release();
    quad_indices->release();
    dynamic->release();
    plain->release();
    coloured->release();
    textures[0]->release();
    textures[1]->release();
    dev->release();
    d3d->release();
    win32::destroy_window(window);
    win32::unregister_class(cls, nullptr);
    return 0;
}
