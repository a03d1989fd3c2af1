#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// The device of the real back-end. Every surface the code renders to is a GL
// texture attached to the device's framebuffer object, kept the way Direct3D lays
// it out in memory: row 0 is the top (ARB_clip_control with an upper-left origin
// and a 0..1 depth range). Present blits the back buffer to the window upside down
// and swaps. When the window goes before the device, its GL context goes with it
// and the device draws nothing more.

#include <SDL.h>
#include <epoxy/gl.h>

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "platform/d3d9/detail/basic_device.h"
#include "platform/d3d9/detail/gl_pipeline.h"
#include "platform/d3d9/detail/gl_program_hook.h"
#include "platform/d3d9/gl_backend.h"

namespace d3d9::gl {

class gl_device final : public basic_device {
public:
    // Takes over the context, which is current.
    gl_device(direct3d& owner, const creation_parameters& creation, const caps& c, window_handle handle,
              SDL_Window* window, SDL_GLContext context);

    hresult create(present_parameters& params);

    hresult on_surface_lock(basic_surface& s, const rect& area, std::uint32_t flags) override;
    void on_surface_unlock(basic_surface& s, const rect& area, std::uint32_t flags) override;
    void* on_buffer_lock(buffer_core& b, std::uint32_t offset, std::uint32_t size, std::uint32_t flags) override;
    void on_buffer_unlock(buffer_core& b, std::uint32_t offset, std::uint32_t size, std::uint32_t flags) override;
    void on_target_unbound(basic_surface& s) override;
    void release_backend(backend_handle& h) override;
    void forget_layout(std::uint64_t layout_id) override;

    // The hook of gl_program_hook.h.
    bool make_context_current() { return make_current(); }
    bool set_pass_program(GLuint program, std::uint32_t sampler_stages);
    const read_back_counts& read_backs() const { return m_read_backs; }

protected:
    ~gl_device() override;

    void client_size(window_handle window, std::uint32_t& width, std::uint32_t& height) override;
    format desktop_format() override;
    void switch_window_mode(const present_parameters& params) override;
    hresult build_swap_chain(const present_parameters& params) override;
    hresult do_present() override;
    hresult do_clear(const std::vector<rect>& rects, std::uint32_t flags, color c, float z,
                     std::uint32_t stencil) override;
    hresult do_draw(const draw_call& call) override;
    hresult do_get_render_target_data(basic_surface& target, basic_surface& dest) override;
    bool supports_format(format f, std::uint32_t usage, resource_type type) override;
    hresult realize_texture(texture_core& t) override;
    hresult realize_surface(basic_surface& s) override;
    hresult realize_buffer(buffer_core& b) override;

private:
    // Where each stream of a vertex array object reads from.
    struct stream_source {
        GLuint m_buffer = 0;
        std::size_t m_offset = 0;
        GLsizei m_stride = 0;
    };
    // One vertex array object per vertex layout; only buffers are rebound.
    struct layout_vao {
        GLuint m_vao = 0;
        std::array<stream_source, k_max_streams> m_streams{};
        GLuint m_indices = 0;
        bool m_pretransformed = false;
    };
    // What a texture unit holds.
    struct unit_binding {
        GLuint m_texture_2d = 0;
        GLuint m_texture_cube = 0;
        GLuint m_sampler = 0;
    };
    using sampler_key = std::array<std::uint32_t, 9>;

    // Dynamic default-pool vertex buffers: locks map the GL storage itself, and the
    // buffer keeps no memory copy.
    static bool is_mapped(const buffer_core& b);
    // False once the window is gone: then no GL call may be made.
    bool make_current();
    void on_window_destroyed();
    hresult bind_targets();
    void apply_state();
    void put_builtin(std::size_t offset, const void* data, std::size_t size);
    void update_builtins();
    void use_program(GLuint program);
    void bind_stages(std::uint32_t stages);
    GLuint sampler_for(std::uint32_t stage);
    layout_vao& vao_for(const draw_call& call);
    void bind_vao(layout_vao& v);
    void set_stream(layout_vao& v, const draw_call& call, std::uint16_t stream, GLuint buffer, std::size_t offset,
                    GLsizei stride);
    // Room for size bytes at a multiple of alignment in the streaming ring, written
    // from data; returns the offset. Waits for the frames whose data is still read.
    std::size_t stream_up(const void* data, std::size_t size, std::size_t alignment);
    void end_stream_frame();
    // Units and binding points touched outside the caches.
    void forget_unit(GLuint unit);
    void mark_targets_drawn();
    void read_image(const basic_surface& s, std::uint8_t* out, std::uint32_t pitch);
    // Reads a drawn lockable target into its pixel buffer behind a fence, so that a
    // lock later waits only for the draws made before this point.
    void start_read(basic_surface& s);
    // Brings the pending read into memory; false when it cannot be had.
    bool finish_read(basic_surface& s);
    void upload_level(basic_surface& s);

    window_handle m_handle;
    SDL_Window* m_window;
    SDL_GLContext m_context;
    GLuint m_draw_fbo = 0;
    GLuint m_read_fbo = 0;
    bool m_draw_fbo_bound = false;
    std::unique_ptr<builtin_program> m_program;
    // The attachments of m_draw_fbo, to skip rebinding the same targets.
    std::array<backend_handle, k_max_render_targets + 1> m_attached{};
    bool m_attachments_known = false;
    bool m_state_applied = false;

    GLuint m_builtins = 0;
    std::array<std::uint8_t, builtin_offset::k_size> m_builtin_data{};
    std::size_t m_builtin_dirty_begin = 0;
    std::size_t m_builtin_dirty_end = builtin_offset::k_size;

    GLuint m_program_in_use = 0;
    GLuint m_pass_program = 0;
    std::uint32_t m_pass_samplers = 0;
    std::set<GLuint> m_prepared_programs;

    std::array<unit_binding, k_max_texture_stages> m_units{};
    GLuint m_active_unit = 0;
    std::map<sampler_key, GLuint> m_sampler_objects;

    std::unordered_map<std::uint64_t, layout_vao> m_vaos;
    GLuint m_bound_vao = 0;

    GLuint m_ring = 0;
    std::size_t m_ring_size = 0;
    std::size_t m_ring_head = 0;
    std::size_t m_ring_used = 0;
    std::size_t m_ring_frame_bytes = 0;
    std::deque<std::pair<GLsync, std::size_t>> m_ring_frames;

    // The fence of each pixel buffer's read, by the buffer's name.
    std::unordered_map<GLuint, GLsync> m_read_fences;
    read_back_counts m_read_backs;
};

}  // namespace d3d9::gl
