#pragma once

// The device of the real back-end. Every surface the code renders to is a GL
// texture attached to the device's framebuffer object, kept the way Direct3D lays
// it out in memory: row 0 is the top (ARB_clip_control with an upper-left origin
// and a 0..1 depth range). Present blits the back buffer to the window upside down
// and swaps. When the window goes before the device, its GL context goes with it
// and the device draws nothing more.

#include <SDL.h>
#include <epoxy/gl.h>

#include <array>
#include <memory>

#include "platform/d3d9/basic_device.h"
#include "platform/d3d9/gl_pipeline.h"

namespace d3d9::gl {

class gl_device final : public basic_device {
public:
    // Takes over the context, which is current.
    gl_device(direct3d& owner, const creation_parameters& creation, const caps& c, window_handle handle,
              SDL_Window* window, SDL_GLContext context);

    hresult create(present_parameters& params);

    hresult on_surface_lock(basic_surface& s, const rect& area, std::uint32_t flags) override;
    void on_surface_unlock(basic_surface& s, const rect& area, std::uint32_t flags) override;
    void on_buffer_unlock(buffer_core& b, std::uint32_t offset, std::uint32_t size, std::uint32_t flags) override;
    void release_backend(backend_handle& h) override;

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
    // False once the window is gone: then no GL call may be made.
    bool make_current();
    void on_window_destroyed();
    hresult bind_targets();
    void apply_state();
    void bind_textures();
    void mark_targets_drawn();
    void read_image(const basic_surface& s, std::uint8_t* out, std::uint32_t pitch);
    void upload_level(basic_surface& s);

    window_handle m_handle;
    SDL_Window* m_window;
    SDL_GLContext m_context;
    GLuint m_draw_fbo = 0;
    GLuint m_read_fbo = 0;
    GLuint m_vao = 0;
    GLuint m_user_vertices = 0;
    GLuint m_user_indices = 0;
    std::array<GLuint, k_max_texture_stages> m_samplers{};
    std::unique_ptr<builtin_program> m_program;
    // The attachments of m_draw_fbo, to skip rebinding the same targets.
    std::array<backend_handle, k_max_render_targets + 1> m_attached{};
    bool m_attachments_known = false;
};

}  // namespace d3d9::gl
