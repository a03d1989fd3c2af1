/*
 * Declares the contract between code that draws through Direct3D 9 and the back-end that carries
 * it out. Control starts at direct3d_create9, whose object answers capability questions and
 * creates the device; the device then makes resources, holds the bound state, and draws and
 * presents with it. Most calls report success through an hresult and hand their results back
 * through out parameters, so a caller checks the former before using the latter.
 */
#pragma once

// The Direct3D 9 interfaces as abstract classes. Objects are reference counted:
// every creating or getting call hands out one reference, which release() returns.
// The device keeps what is bound to it (textures, buffers, targets) alive on its own.

#include <cstdint>

#include "platform/d3d9/types.h"

namespace d3d9 {

// Needed early because resource::get_device names the device before its class is defined.
class device;

class unknown {
public:
    virtual std::uint32_t add_ref() = 0;
    virtual std::uint32_t release() = 0;

protected:
    // Protected, so that callers cannot delete an object through an interface pointer and must
    // give up their reference with release() instead.
    virtual ~unknown() = default;
};

class resource : public unknown {
public:
    // Adds a reference to the device that made the resource.
    virtual hresult get_device(device** out) = 0;
    // There is no query_interface here, so this is how a caller holding a base_texture, such as
    // one from device::get_texture, learns which derived class to cast to.
    virtual resource_type get_type() = 0;
};

class surface : public resource {
public:
    virtual hresult get_desc(surface_desc& out) = 0;
    // The whole surface when area is null.
    virtual hresult lock_rect(locked_rect& out, const rect* area, std::uint32_t flags) = 0;
    // Ends the access opened by lock_rect; the pointer obtained from the lock must not be used
    // after this.
    virtual hresult unlock_rect() = 0;
};

// The common base lets device::set_texture and get_texture handle flat and cube textures through
// one pointer type.
class base_texture : public resource {
public:
    virtual std::uint32_t get_level_count() = 0;
};

class texture : public base_texture {
public:
    virtual hresult get_level_desc(std::uint32_t level, surface_desc& out) = 0;
    // The surface comes with its own reference, to be released separately from the texture's.
    virtual hresult get_surface_level(std::uint32_t level, surface** out) = 0;
    virtual hresult lock_rect(std::uint32_t level, locked_rect& out, const rect* area, std::uint32_t flags) = 0;
    virtual hresult unlock_rect(std::uint32_t level) = 0;
};

class cube_texture : public base_texture {
public:
    virtual hresult get_level_desc(std::uint32_t level, surface_desc& out) = 0;
    virtual hresult get_cube_map_surface(cube_face face, std::uint32_t level, surface** out) = 0;
    // Face and level together name the image, so unlock_rect must be given the same pair as the
    // lock it ends.
    virtual hresult lock_rect(cube_face face, std::uint32_t level, locked_rect& out, const rect* area,
                              std::uint32_t flags) = 0;
    virtual hresult unlock_rect(cube_face face, std::uint32_t level) = 0;
};

// Offsets and sizes are in bytes, not vertices: with 32-byte vertices, vertex 10 starts at offset
// 320.
class vertex_buffer : public resource {
public:
    // size 0 locks from offset to the end.
    virtual hresult lock(std::uint32_t offset, std::uint32_t size, void** out, std::uint32_t flags) = 0;
    virtual hresult unlock() = 0;
    virtual hresult get_desc(vertex_buffer_desc& out) = 0;
};

class index_buffer : public resource {
public:
    // Also in bytes: with 16-bit indices, index 100 is at offset 200.
    virtual hresult lock(std::uint32_t offset, std::uint32_t size, void** out, std::uint32_t flags) = 0;
    virtual hresult unlock() = 0;
    virtual hresult get_desc(index_buffer_desc& out) = 0;
};

// Derives from unknown rather than resource, so a declaration offers neither get_device nor
// get_type.
class vertex_declaration : public unknown {
public:
    // The elements with the closing end element; count gets their number. With a
    // null out only the number is given.
    virtual hresult get_declaration(vertex_element* out, std::uint32_t& count) = 0;
};

// Sampler states: D3DSAMP values.
enum class sampler_state : std::uint32_t {
    k_address_u = 1,
    k_address_v = 2,
    k_address_w = 3,
    k_border_color = 4,
    k_mag_filter = 5,
    k_min_filter = 6,
    k_mip_filter = 7,
    // A float passed through the 32-bit value as its bit pattern, not converted: a bias of 1.0 is
    // sent as 0x3F800000.
    k_mip_map_lod_bias = 8,
    k_max_mip_level = 9,
    k_max_anisotropy = 10,
    k_srgb_texture = 11,
};
// One more than the highest D3DSAMP value, 13, so an array of this size can be indexed by the
// state itself. Slot 0 is no state, and 12 and 13 have no enumerator above.
constexpr std::uint32_t k_sampler_state_count = 14;
// The numbers are those of D3DTEXTUREADDRESS, so the plain integer given to set_sampler_state can
// be cast to this type; renumbering would break such callers.
enum class texture_address : std::uint32_t { k_wrap = 1, k_mirror = 2, k_clamp = 3, k_border = 4, k_mirror_once = 5 };
enum class texture_filter : std::uint32_t { k_none = 0, k_point = 1, k_linear = 2, k_anisotropic = 3 };

// Texture stage states: D3DTSS values (kept; the layer's own drawing modulates stage 0).
enum class texture_stage_state : std::uint32_t {
    k_color_op = 1,
    k_color_arg1 = 2,
    k_color_arg2 = 3,
    k_alpha_op = 4,
    k_alpha_arg1 = 5,
    k_alpha_arg2 = 6,
    // The values are not contiguous: 7 to 10 and 12 to 23 have no enumerator here, so a loop over
    // the states cannot assume that each number has a name.
    k_tex_coord_index = 11,
    k_texture_transform_flags = 24,
};
// One more than the highest D3DTSS value, 32, for arrays indexed by the state.
constexpr std::uint32_t k_texture_stage_state_count = 33;

// These limits are counts, so valid stream numbers run from 0 to 15; stages and render targets
// likewise start at 0.
constexpr std::uint32_t k_max_streams = 16;
constexpr std::uint32_t k_max_texture_stages = 8;
constexpr std::uint32_t k_max_render_targets = 4;
// Counted in four-component registers, not floats: 256 registers hold 1024 floats.
constexpr std::uint32_t k_shader_constant_count = 256;

// Holds the drawing state: what the set calls store stays in force for later draws until it is
// replaced, so the order of state calls and draws matters.
class device : public unknown {
public:
    virtual hresult test_cooperative_level() = 0;
    // The parameters are not const, so the call can write back what it settled on.
    virtual hresult reset(present_parameters& params) = 0;
    // Null rectangles present the whole back buffer to the device window.
    virtual hresult present(const rect* source, const rect* dest, window_handle override_window,
                            const void* dirty_region) = 0;
    virtual hresult get_device_caps(caps& out) = 0;
    // IDirect3DDevice9::ShowCursor: shows or hides the device cursor and gives
    // whether it was shown. The device cursor starts hidden; it is not the window's
    // cursor, which this leaves alone.
    virtual bool show_cursor(bool show) = 0;
    // Hands out a reference, which the caller must release even though the device made the
    // surface.
    virtual hresult get_back_buffer(std::uint32_t swap_chain, std::uint32_t index, back_buffer_type type,
                                    surface** out) = 0;

    virtual hresult begin_scene() = 0;
    virtual hresult end_scene() = 0;
    // The flags choose which of colour, depth and stencil are cleared, so the values for the
    // others do not matter. In Direct3D a count of 0 with null rects clears the whole viewport.
    virtual hresult clear(std::uint32_t count, const rect* rects, std::uint32_t flags, color c, float z,
                          std::uint32_t stencil) = 0;
    virtual hresult set_viewport(const viewport& vp) = 0;
    virtual hresult get_viewport(viewport& out) = 0;

    virtual hresult set_transform(transform_state state, const matrix& m) = 0;
    virtual hresult get_transform(transform_state state, matrix& out) = 0;
    // Every state travels as 32 bits; in Direct3D, states that are floats are passed by bit
    // pattern, so 0.5 is sent as 0x3F000000.
    virtual hresult set_render_state(render_state state, std::uint32_t value) = 0;
    virtual hresult get_render_state(render_state state, std::uint32_t& out) = 0;
    virtual hresult set_sampler_state(std::uint32_t sampler, sampler_state state, std::uint32_t value) = 0;
    virtual hresult get_sampler_state(std::uint32_t sampler, sampler_state state, std::uint32_t& out) = 0;
    virtual hresult set_texture_stage_state(std::uint32_t stage, texture_stage_state state,
                                            std::uint32_t value) = 0;
    virtual hresult get_texture_stage_state(std::uint32_t stage, texture_stage_state state,
                                            std::uint32_t& out) = 0;
    virtual hresult set_software_vertex_processing(bool software) = 0;
    virtual bool get_software_vertex_processing() = 0;
    // Both start and vec4_count are in registers, so data must hold four floats for each: start 4
    // with count 2 reads 8 floats and fills registers 4 and 5.
    virtual hresult set_vertex_shader_constant_f(std::uint32_t start, const float* data, std::uint32_t vec4_count) = 0;
    virtual hresult get_vertex_shader_constant_f(std::uint32_t start, float* out, std::uint32_t vec4_count) = 0;
    virtual hresult set_pixel_shader_constant_f(std::uint32_t start, const float* data, std::uint32_t vec4_count) = 0;
    virtual hresult get_pixel_shader_constant_f(std::uint32_t start, float* out, std::uint32_t vec4_count) = 0;

    // The length is in bytes: 200 vertices of 24 bytes need 4800.
    virtual hresult create_vertex_buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, pool p,
                                         vertex_buffer** out) = 0;
    // The format sets the width of an index and the length is in bytes, so 300 indices of 16 bits
    // need 600.
    virtual hresult create_index_buffer(std::uint32_t length, std::uint32_t usage, format f, pool p,
                                        index_buffer** out) = 0;
    // levels 0 makes the full chain down to 1 x 1.
    virtual hresult create_texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                   std::uint32_t usage, format f, pool p, texture** out) = 0;
    // A single edge is enough because all six faces are square and equal; a full chain for edge
    // 256 has nine levels, 256 down to 1.
    virtual hresult create_cube_texture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage, format f,
                                        pool p, cube_texture** out) = 0;
    virtual hresult create_render_target(std::uint32_t width, std::uint32_t height, format f,
                                         multisample_type ms, std::uint32_t quality, bool lockable,
                                         surface** out) = 0;
    virtual hresult create_depth_stencil_surface(std::uint32_t width, std::uint32_t height, format f,
                                                 multisample_type ms, std::uint32_t quality, bool discard,
                                                 surface** out) = 0;
    virtual hresult create_offscreen_plain_surface(std::uint32_t width, std::uint32_t height, format f, pool p,
                                                   surface** out) = 0;
    // No element count is passed, so the array must finish with the end element; without it the
    // reader could not tell where to stop.
    virtual hresult create_vertex_declaration(const vertex_element* elements, vertex_declaration** out) = 0;

    virtual hresult set_render_target(std::uint32_t index, surface* target) = 0;
    virtual hresult get_render_target(std::uint32_t index, surface** out) = 0;
    virtual hresult set_depth_stencil_surface(surface* depth) = 0;
    virtual hresult get_depth_stencil_surface(surface** out) = 0;
    // Copies a render target (or the back buffer) into a system-memory surface of
    // the same size and format.
    virtual hresult get_render_target_data(surface* target, surface* dest) = 0;

    // Takes a pointer to the common base, so either texture kind fits; in Direct3D a null pointer
    // unbinds the stage.
    virtual hresult set_texture(std::uint32_t stage, base_texture* t) = 0;
    virtual hresult get_texture(std::uint32_t stage, base_texture** out) = 0;
    // A vertex format code and a vertex declaration are two ways to describe the same layout; in
    // Direct3D 9 the one set last is in force.
    virtual hresult set_fvf(std::uint32_t fvf) = 0;
    virtual hresult get_fvf(std::uint32_t& out) = 0;
    virtual hresult set_vertex_declaration(vertex_declaration* decl) = 0;
    virtual hresult get_vertex_declaration(vertex_declaration** out) = 0;
    // Offset and stride are in bytes: vertex n starts at offset + n * stride, so offset 64 and
    // stride 32 put vertex 10 at 384.
    virtual hresult set_stream_source(std::uint32_t stream, vertex_buffer* vb, std::uint32_t offset,
                                      std::uint32_t stride) = 0;
    virtual hresult set_indices(index_buffer* ib) = 0;

    // The count is of primitives, not vertices: 10 triangles read 30 vertices as a list but 12 as
    // a strip.
    virtual hresult draw_primitive(primitive_type type, std::uint32_t start_vertex, std::uint32_t count) = 0;
    // The base is added to each index before the fetch, so index 5 with base 100 reads vertex 105;
    // being signed, it may also move indices down. The minimum index and vertex count describe the
    // indices before that addition.
    virtual hresult draw_indexed_primitive(primitive_type type, std::int32_t base_vertex, std::uint32_t min_index,
                                           std::uint32_t vertex_count, std::uint32_t start_index,
                                           std::uint32_t count) = 0;
    // Reads vertices from the caller's memory instead of a bound buffer, so the stride has to come
    // with the call.
    virtual hresult draw_primitive_up(primitive_type type, std::uint32_t count, const void* vertices,
                                      std::uint32_t stride) = 0;
    // No index buffer is involved, so index_format has to tell the width of the indices.
    virtual hresult draw_indexed_primitive_up(primitive_type type, std::uint32_t min_index,
                                              std::uint32_t vertex_count, std::uint32_t count,
                                              const void* indices, format index_format, const void* vertices,
                                              std::uint32_t stride) = 0;
};

class direct3d : public unknown {
public:
    // Adapter numbers in the calls below run from 0 to this count minus one.
    virtual std::uint32_t get_adapter_count() = 0;
    virtual hresult get_adapter_identifier(std::uint32_t adapter, std::uint32_t flags, adapter_identifier& out) = 0;
    virtual std::uint32_t get_adapter_mode_count(std::uint32_t adapter, format f) = 0;
    // The index must be below get_adapter_mode_count for the same adapter and format, as each
    // format has its own list of modes.
    virtual hresult enum_adapter_modes(std::uint32_t adapter, format f, std::uint32_t index, display_mode& out) = 0;
    virtual hresult get_adapter_display_mode(std::uint32_t adapter, display_mode& out) = 0;
    virtual hresult check_device_type(std::uint32_t adapter, device_type type, format display_format,
                                      format back_buffer_format, bool windowed) = 0;
    virtual hresult check_device_format(std::uint32_t adapter, device_type type, format adapter_format,
                                        std::uint32_t usage, resource_type rtype, format check_format) = 0;
    // Checks the pair of formats, since a render target and a depth format that each work alone
    // may not work together.
    virtual hresult check_depth_stencil_match(std::uint32_t adapter, device_type type, format adapter_format,
                                              format render_target_format, format depth_stencil_format) = 0;
    virtual hresult get_device_caps(std::uint32_t adapter, device_type type, caps& out) = 0;
    // On success params holds the sizes the device took (a zero back-buffer size
    // becomes the window's client size).
    virtual hresult create_device(std::uint32_t adapter, device_type type, window_handle focus_window,
                                  std::uint32_t behaviour_flags, present_parameters& params, device** out) = 0;
};

// D3D_SDK_VERSION of the interfaces above.
constexpr std::uint32_t k_sdk_version = 32;

// Direct3DCreate9: the Direct3D object of the selected back-end, or null when it
// cannot be made (no video driver).
direct3d* direct3d_create9(std::uint32_t sdk_version);

}  // namespace d3d9
