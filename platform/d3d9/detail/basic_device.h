#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// The device logic both back-ends share: reference counting, the validation and
// state every call keeps (render states, transforms, viewport, bindings), the swap
// chain's surfaces, and when a Reset may succeed and what it restores. A back-end
// adds what reaches the screen through the hooks at the end.

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/d3d9/detail/device_objects.h"
#include "platform/d3d9/interfaces.h"
#include "platform/win32/detail/ref_counted.h"

namespace d3d9 {

// D3DPRESENTFLAG_LOCKABLE_BACKBUFFER.
constexpr std::uint32_t k_present_flag_lockable_back_buffer = 0x1;

// Exactly one kind of vertex processing, and a pure device only with hardware.
bool valid_behaviour_flags(std::uint32_t flags);
// A back-buffer format a display format accepts besides itself: its alpha twin
// (A8R8G8B8 on X8R8G8B8, A1R5G5B5 on X1R5G5B5).
bool is_alpha_twin(format display, format back);

struct creation_parameters {
    std::uint32_t m_adapter = 0;
    device_type m_device_type = device_type::k_hal;
    window_handle m_focus_window = nullptr;
    std::uint32_t m_behaviour_flags = 0;
};

// A draw call as the back-end receives it, after validation.
struct draw_call {
    primitive_type m_type = primitive_type::k_triangle_list;
    std::uint32_t m_primitive_count = 0;
    std::uint32_t m_vertex_count = 0;
    bool m_indexed = false;
    // Non-indexed: first vertex. Indexed: base vertex, first index, index size in bytes.
    std::uint32_t m_start_vertex = 0;
    std::int32_t m_base_vertex = 0;
    std::uint32_t m_min_index = 0;
    std::uint32_t m_start_index = 0;
    std::uint32_t m_index_size = 2;
    // User-pointer draws: the caller's memory instead of the bound buffers.
    const void* m_user_vertices = nullptr;
    std::uint32_t m_user_stride = 0;
    const void* m_user_indices = nullptr;
    // The vertex layout in force (with the end element), and what names it for the
    // whole life of the device: the FVF with k_fvf_layout_id_bit, or the
    // declaration's serial number.
    const std::vector<vertex_element>* m_layout = nullptr;
    std::uint64_t m_layout_id = 0;
    std::uint32_t m_fvf = 0;
};

constexpr std::uint64_t k_fvf_layout_id_bit = std::uint64_t{1} << 63;

struct stream_binding {
    basic_vertex_buffer* m_buffer = nullptr;
    std::uint32_t m_offset = 0;
    std::uint32_t m_stride = 0;
};

class basic_device : public win32::ref_counted<device> {
public:
    basic_device(direct3d& owner, const creation_parameters& creation, const caps& device_caps);

    hresult test_cooperative_level() override;
    hresult reset(present_parameters& params) override;
    hresult present(const rect* source, const rect* dest, window_handle override_window,
                    const void* dirty_region) override;
    hresult get_device_caps(caps& out) override;
    bool show_cursor(bool show) override;
    hresult get_back_buffer(std::uint32_t swap_chain, std::uint32_t index, back_buffer_type type,
                            surface** out) override;

    hresult begin_scene() override;
    hresult end_scene() override;
    hresult clear(std::uint32_t count, const rect* rects, std::uint32_t flags, color c, float z,
                  std::uint32_t stencil) override;
    hresult set_viewport(const viewport& vp) override;
    hresult get_viewport(viewport& out) override;

    hresult set_transform(transform_state state, const matrix& m) override;
    hresult get_transform(transform_state state, matrix& out) override;
    hresult set_render_state(render_state state, std::uint32_t value) override;
    hresult get_render_state(render_state state, std::uint32_t& out) override;
    hresult set_sampler_state(std::uint32_t sampler, sampler_state state, std::uint32_t value) override;
    hresult get_sampler_state(std::uint32_t sampler, sampler_state state, std::uint32_t& out) override;
    hresult set_texture_stage_state(std::uint32_t stage, texture_stage_state state, std::uint32_t value) override;
    hresult get_texture_stage_state(std::uint32_t stage, texture_stage_state state, std::uint32_t& out) override;
    hresult set_software_vertex_processing(bool software) override;
    bool get_software_vertex_processing() override { return m_software_processing; }
    hresult set_vertex_shader_constant_f(std::uint32_t start, const float* data, std::uint32_t count) override;
    hresult get_vertex_shader_constant_f(std::uint32_t start, float* out, std::uint32_t count) override;
    hresult set_pixel_shader_constant_f(std::uint32_t start, const float* data, std::uint32_t count) override;
    hresult get_pixel_shader_constant_f(std::uint32_t start, float* out, std::uint32_t count) override;

    hresult create_vertex_buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, pool p,
                                 vertex_buffer** out) override;
    hresult create_index_buffer(std::uint32_t length, std::uint32_t usage, format f, pool p,
                                index_buffer** out) override;
    hresult create_texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                           format f, pool p, texture** out) override;
    hresult create_cube_texture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage, format f, pool p,
                                cube_texture** out) override;
    hresult create_render_target(std::uint32_t width, std::uint32_t height, format f, multisample_type ms,
                                 std::uint32_t quality, bool lockable, surface** out) override;
    hresult create_depth_stencil_surface(std::uint32_t width, std::uint32_t height, format f, multisample_type ms,
                                         std::uint32_t quality, bool discard, surface** out) override;
    hresult create_offscreen_plain_surface(std::uint32_t width, std::uint32_t height, format f, pool p,
                                           surface** out) override;
    hresult create_vertex_declaration(const vertex_element* elements, vertex_declaration** out) override;

    hresult set_render_target(std::uint32_t index, surface* target) override;
    hresult get_render_target(std::uint32_t index, surface** out) override;
    hresult set_depth_stencil_surface(surface* depth) override;
    hresult get_depth_stencil_surface(surface** out) override;
    hresult get_render_target_data(surface* target, surface* dest) override;

    hresult set_texture(std::uint32_t stage, base_texture* t) override;
    hresult get_texture(std::uint32_t stage, base_texture** out) override;
    hresult set_fvf(std::uint32_t fvf) override;
    hresult get_fvf(std::uint32_t& out) override;
    hresult set_vertex_declaration(vertex_declaration* decl) override;
    hresult get_vertex_declaration(vertex_declaration** out) override;
    hresult set_stream_source(std::uint32_t stream, vertex_buffer* vb, std::uint32_t offset,
                              std::uint32_t stride) override;
    hresult set_indices(index_buffer* ib) override;

    hresult draw_primitive(primitive_type type, std::uint32_t start_vertex, std::uint32_t count) override;
    hresult draw_indexed_primitive(primitive_type type, std::int32_t base_vertex, std::uint32_t min_index,
                                   std::uint32_t vertex_count, std::uint32_t start_index,
                                   std::uint32_t count) override;
    hresult draw_primitive_up(primitive_type type, std::uint32_t count, const void* vertices,
                              std::uint32_t stride) override;
    hresult draw_indexed_primitive_up(primitive_type type, std::uint32_t min_index, std::uint32_t vertex_count,
                                      std::uint32_t count, const void* indices, format index_format,
                                      const void* vertices, std::uint32_t stride) override;

    // Object registry (called by the objects themselves).
    void track(object_life* o) { m_objects.insert(o); }
    void untrack(object_life* o) { m_objects.erase(o); }
    // Objects that keep a Reset from succeeding (default-pool resources and swap-chain
    // surfaces with references left).
    std::size_t reset_blockers() const;

    // Back-end hooks.
    virtual hresult on_surface_lock(basic_surface&, const rect&, std::uint32_t) { return k_ok; }
    virtual void on_surface_unlock(basic_surface&, const rect&, std::uint32_t) {}
    // A back-end's own storage for a buffer lock (offset, size, flags), or null for
    // the buffer's memory. Index buffers are always locked in memory: draws read them.
    virtual void* on_buffer_lock(buffer_core&, std::uint32_t, std::uint32_t, std::uint32_t) { return nullptr; }
    virtual void on_buffer_unlock(buffer_core&, std::uint32_t, std::uint32_t, std::uint32_t) {}
    // A render target stops being one (it may be read back next).
    virtual void on_target_unbound(basic_surface&) {}
    // A vertex declaration goes; layout_id was its m_layout_id.
    virtual void forget_layout(std::uint64_t) {}
    virtual void release_backend(backend_handle&) {}

    const present_parameters& params() const { return m_params; }
    const creation_parameters& creation() const { return m_creation; }
    basic_surface* back_buffer() const { return m_back_buffer; }
    basic_surface* auto_depth_stencil() const { return m_auto_depth; }
    basic_surface* render_target(std::uint32_t index) const { return m_targets[index]; }
    basic_surface* depth_stencil() const { return m_depth; }
    const viewport& current_viewport() const { return m_viewport; }
    std::uint32_t state(render_state s) const { return m_render_states[static_cast<std::uint32_t>(s)]; }
    std::uint32_t sampler(std::uint32_t stage, sampler_state s) const
    {
        return m_sampler_states[stage][static_cast<std::uint32_t>(s)];
    }
    const matrix& transform(transform_state s) const;
    texture_core* bound_texture(std::uint32_t stage) const { return m_textures[stage]; }
    const stream_binding& stream(std::uint32_t index) const { return m_streams[index]; }
    basic_index_buffer* indices() const { return m_indices; }
    const float* vertex_constants() const { return m_vs_constants.data(); }
    const float* pixel_constants() const { return m_ps_constants.data(); }
    bool in_scene() const { return m_in_scene; }

protected:
    ~basic_device() override;

    // Builds the swap chain for the present parameters and puts every state back
    // to its default. Used by creation and Reset.
    hresult init_swap_chain(present_parameters& params);
    // Drops every binding and the swap chain; back-ends call it first in their
    // destructor, while their own objects still exist.
    void release_everything();

    // Back-end parts of the calls above.
    virtual hresult check_reset() { return k_ok; }
    // Puts the window into the mode of the parameters (full screen or windowed)
    // before the client size is read for a zero back-buffer size.
    virtual void switch_window_mode(const present_parameters&) {}
    // The client area of the window a swap chain presents to.
    virtual void client_size(window_handle window, std::uint32_t& width, std::uint32_t& height) = 0;
    virtual format desktop_format() = 0;
    virtual hresult build_swap_chain(const present_parameters& params) = 0;
    virtual hresult do_present() = 0;
    virtual hresult do_clear(const std::vector<rect>& rects, std::uint32_t flags, color c, float z,
                             std::uint32_t stencil) = 0;
    virtual hresult do_draw(const draw_call& call) = 0;
    virtual hresult do_get_render_target_data(basic_surface& target, basic_surface& dest) = 0;
    virtual bool supports_format(format f, std::uint32_t usage, resource_type type) = 0;
    // Gives a new object its graphics-card side; a failure destroys the object.
    virtual hresult realize_texture(texture_core&) { return k_ok; }
    virtual hresult realize_surface(basic_surface&) { return k_ok; }
    virtual hresult realize_buffer(buffer_core&) { return k_ok; }

    // Set when a Reset failed: the device then waits for a successful Reset.
    bool m_needs_reset = false;

    // What the setters changed since a back-end last took it into account: render
    // states (with the viewport and render target 0), transforms (bit n world
    // matrix n for n < 4, bit 4 view, bit 5 projection) and a range of vertex
    // shader constant registers. Everything is dirty after creation and Reset.
    struct dirty_state {
        bool m_render_states = true;
        std::uint32_t m_transforms = k_all_transforms;
        std::uint32_t m_vs_first = 0;
        std::uint32_t m_vs_end = k_shader_constant_count;
        static constexpr std::uint32_t k_view_bit = 1u << 4;
        static constexpr std::uint32_t k_projection_bit = 1u << 5;
        static constexpr std::uint32_t k_all_transforms = 0x3F;
    };
    dirty_state m_dirty;

private:
    void set_defaults();
    void unbind_state();
    hresult validate_draw(const draw_call& call, bool user_memory) const;
    hresult finish_surface(basic_surface* s, surface** out);

    direct3d* m_direct3d;
    creation_parameters m_creation;
    caps m_caps;
    present_parameters m_params;
    std::set<object_life*> m_objects;

    basic_surface* m_back_buffer = nullptr;
    basic_surface* m_auto_depth = nullptr;

    bool m_in_scene = false;
    bool m_software_processing = false;
    bool m_cursor_shown = false;
    viewport m_viewport;
    std::array<std::uint32_t, k_render_state_count> m_render_states{};
    std::array<std::array<std::uint32_t, k_sampler_state_count>, k_max_texture_stages> m_sampler_states{};
    std::array<std::array<std::uint32_t, k_texture_stage_state_count>, k_max_texture_stages> m_stage_states{};
    matrix m_view;
    matrix m_projection;
    std::array<matrix, k_max_texture_stages> m_texture_matrices;
    std::array<matrix, 256> m_world;
    std::vector<float> m_vs_constants;
    std::vector<float> m_ps_constants;

    std::array<basic_surface*, k_max_render_targets> m_targets{};
    basic_surface* m_depth = nullptr;
    std::array<texture_core*, k_max_texture_stages> m_textures{};
    std::array<stream_binding, k_max_streams> m_streams{};
    basic_index_buffer* m_indices = nullptr;
    basic_vertex_declaration* m_declaration = nullptr;
    std::uint32_t m_fvf = 0;
    std::vector<vertex_element> m_fvf_layout;
};

}  // namespace d3d9
