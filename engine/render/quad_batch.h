#pragma once

// The batcher of textured, coloured 2-D quads that every sprite and glyph of the
// interface goes through: screen rectangles collected in one dynamic vertex buffer
// of 128 quads and drawn with one call per run of quads on the same texture.
// Positions are viewport pixels, (0, 0) at the top left.

#include <cstdint>

#include "engine/render/com_ptr.h"
#include "engine/render/device_resource.h"
#include "engine/render/effect_scopes.h"
#include "engine/render/texture_ref.h"
#include "platform/d3d9/interfaces.h"

namespace vask {

class dx9_device;

// A destination rectangle in viewport pixels: left, top, width, height.
struct pixel_rect {
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;

    friend bool operator==(const pixel_rect&, const pixel_rect&) = default;
};

// One corner as the buffer holds it (20 bytes): position, texture coordinates,
// colour (D3DCOLOR, ARGB).
struct quad_vertex {
    float m_x;
    float m_y;
    float m_u;
    float m_v;
    std::uint32_t m_colour;
};
static_assert(sizeof(quad_vertex) == 20);

class quad_batch final : public device_resource {
public:
    static constexpr std::uint32_t k_quads = 128;
    static constexpr std::uint32_t k_buffer_bytes = k_quads * 4 * sizeof(quad_vertex);

    // Makes the declaration and the index buffer (written once here) and registers,
    // which makes the vertex buffer at once on a working device. The effect is not
    // owned; the batch draws with its current technique and never selects one.
    quad_batch(dx9_device& device, effect_entry* effect);
    ~quad_batch() override;
    quad_batch(const quad_batch&) = delete;
    quad_batch& operator=(const quad_batch&) = delete;

    void on_lost_device() override;
    void on_reset_device() override;

    // Locks the whole buffer (DISCARD) for a frame of quads. Does nothing while the
    // device is lost (there is no buffer); add_quad, flush and end then do nothing.
    void begin();
    // Appends one quad with corners (x, y), (x + w, y), (x + w, y + h), (x, y + h) and
    // UVs (u0, v0), (u1, v0), (u1, v1), (u0, v1). The pending quads are drawn first
    // when the buffer is full, or when a texture is set and this one differs; a quad
    // without a texture draws with the texture of the quads that follow it.
    void add_quad(const pixel_rect& dest, texture_entry* texture, const uv_rect& uv, std::uint32_t colour);
    void add_quad(const pixel_rect& dest, const texture_ref& image, std::uint32_t colour)
    {
        add_quad(dest, image.m_texture, image.m_uv, colour);
    }
    // Draws the pending quads and locks the rest of the buffer again (NOOVERWRITE, or
    // DISCARD from the start when it is full); nothing when none are pending. Call it
    // before anything else is drawn between begin and end.
    void flush();
    // Unlocks and draws what is pending.
    void end();

    bool in_frame() const { return m_write != nullptr; }
    std::int32_t first_quad() const { return m_first_quad; }
    std::int32_t pending_quads() const { return m_pending; }
    texture_entry* current_texture() const { return m_texture; }
    d3d9::vertex_buffer* vertex_buffer() const { return m_vertex_buffer.get(); }
    d3d9::index_buffer* index_buffer() const { return m_index_buffer.get(); }

private:
    void draw_pending();
    void lock(std::uint32_t first_quad, std::uint32_t flags);

    dx9_device* m_device;
    com_ptr<d3d9::vertex_buffer> m_vertex_buffer;
    com_ptr<d3d9::vertex_declaration> m_declaration;
    com_ptr<d3d9::index_buffer> m_index_buffer;
    effect_entry* m_effect;
    quad_vertex* m_write = nullptr;
    std::int32_t m_first_quad = 0;
    std::int32_t m_pending = 0;
    texture_entry* m_texture = nullptr;
};

}  // namespace vask
