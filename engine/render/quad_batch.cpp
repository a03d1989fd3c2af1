/*
 * Collects 2-D quads in a locked vertex buffer and draws them in runs. A non-null m_write means a
 * frame is open: begin sets it, end and on_lost_device clear it, and add_quad, flush and end
 * return early without it. m_first_quad is the slot where the current run starts and m_pending is
 * its length; draw_pending submits the run and moves the start past it. flush then locks the slots
 * that remain, or starts again at slot 0 once all 128 are used.
 */
#include "engine/render/quad_batch.h"

#include "engine/render/d3d_error.h"
#include "engine/render/d3d_helpers.h"
#include "engine/render/dx9_device.h"
#include "engine/render/screen_quads.h"

namespace vask {

namespace {

constexpr std::uint32_t k_quad_bytes = 4 * sizeof(quad_vertex);

// With mixed vertex processing both buffers live in system memory, because draw_pending then
// switches to software processing and the CPU reads the vertices.
d3d9::pool buffer_pool(const dx9_device& device, d3d9::pool otherwise)
{
    return device.mixed_vertex_processing() ? d3d9::pool::k_system_mem : otherwise;
}

}  // namespace

quad_batch::quad_batch(dx9_device& device, effect_entry* effect) : m_device(&device), m_effect(effect)
{
    using d3d9::decl_method;
    using d3d9::decl_type;
    using d3d9::decl_usage;
    // The offsets mirror quad_vertex: position at 0, texture coordinates at 8, colour at 16. A
    // change to that struct needs the same change here.
    const d3d9::vertex_element elements[] = {
        {0, 0, decl_type::k_float2, decl_method::k_default, decl_usage::k_position, 0},
        {0, 8, decl_type::k_float2, decl_method::k_default, decl_usage::k_texcoord, 0},
        {0, 16, decl_type::k_d3dcolor, decl_method::k_default, decl_usage::k_color, 0},
        d3d9::k_decl_end,
    };
    const d3d9::hresult hr = device.device()->create_vertex_declaration(elements, m_declaration.put());
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"create_vertex_declaration: failed to create vertex declaration");
    m_index_buffer =
        create_dynamic_index_buffer(device.device(), k_quads * 6, 0, buffer_pool(device, d3d9::pool::k_managed));
    // Neither pool chosen above loses its contents in a device reset, so on_reset_device has only
    // the vertex buffer to make again.
    ib_lock(m_index_buffer.get(), k_quads);
    // Registration comes last because it can call on_reset_device at once. It also means that a
    // throw earlier in the constructor, after which the destructor does not run, leaves no
    // dangling entry with the device.
    m_device->add_resource(this);
}

quad_batch::~quad_batch()
{
    m_device->remove_resource(this);
}

void quad_batch::on_lost_device()
{
    // Lost in the middle of a frame: the frame ends with the buffer.
    if (m_write)
        m_vertex_buffer->unlock();
    m_write = nullptr;
    m_first_quad = 0;
    m_pending = 0;
    m_texture = nullptr;
    // A default-pool buffer has to be released before Direct3D 9 can reset the device. The null
    // pointer also keeps begin from opening a frame until on_reset_device has run.
    m_vertex_buffer.reset();
}

void quad_batch::on_reset_device()
{
    m_vertex_buffer = create_vertex_buffer(m_device->device(), k_buffer_bytes, 0,
                                           buffer_pool(*m_device, d3d9::pool::k_default));
}

void quad_batch::begin()
{
    if (!m_vertex_buffer)
        return;
    m_first_quad = 0;
    m_pending = 0;
    lock(0, d3d9::k_lock_discard);
}

void quad_batch::add_quad(const pixel_rect& dest, texture_entry* texture, const uv_rect& uv, std::uint32_t colour)
{
    if (!m_write)
        return;
    // Drawn and pending quads both occupy slots. With 100 drawn and 28 pending the buffer is full,
    // so the next quad first draws those 28 and then goes into slot 0.
    if (m_first_quad + m_pending >= static_cast<std::int32_t>(k_quads))
        flush();
    else if (m_texture && texture != m_texture)
        flush();

    const float left = static_cast<float>(dest.m_x);
    const float top = static_cast<float>(dest.m_y);
    // Each term is converted before the addition, so a large position plus a width cannot overflow
    // the integer type.
    const float right = static_cast<float>(dest.m_x) + static_cast<float>(dest.m_width);
    const float bottom = static_cast<float>(dest.m_y) + static_cast<float>(dest.m_height);
    m_write[0] = {left, top, uv.m_u0, uv.m_v0, colour};
    m_write[1] = {right, top, uv.m_u1, uv.m_v0, colour};
    m_write[2] = {right, bottom, uv.m_u1, uv.m_v1, colour};
    m_write[3] = {left, bottom, uv.m_u0, uv.m_v1, colour};
    // Keeps m_write at slot m_first_quad + m_pending, the next free one.
    m_write += 4;
    ++m_pending;
    m_texture = texture;
}

void quad_batch::flush()
{
    if (!m_write || m_pending == 0)
        return;
    m_vertex_buffer->unlock();
    // Out of the frame until the lock below succeeds, so a failed draw leaves no
    // pointer into an unlocked buffer.
    m_write = nullptr;
    draw_pending();
    m_texture = nullptr;
    if (m_first_quad < static_cast<std::int32_t>(k_quads)) {
        // draw_pending has already advanced m_first_quad, so this covers only unused slots.
        // NOOVERWRITE promises that vertices already submitted stay untouched, which lets the
        // driver skip waiting for them. After 28 quads, writing resumes at byte 28 x 80 = 2240.
        lock(static_cast<std::uint32_t>(m_first_quad), d3d9::k_lock_no_overwrite);
    } else {
        m_first_quad = 0;
        lock(0, d3d9::k_lock_discard);
    }
}

void quad_batch::end()
{
    if (!m_write)
        return;
    m_vertex_buffer->unlock();
    m_write = nullptr;
    if (m_pending > 0)
        draw_pending();
    m_first_quad = 0;
    m_pending = 0;
    m_texture = nullptr;
}

// first_quad must be below k_quads: at 128 the size would come out as 0, which is no longer a
// range of free slots.
void quad_batch::lock(std::uint32_t first_quad, std::uint32_t flags)
{
    void* bits = nullptr;
    const d3d9::hresult hr =
        m_vertex_buffer->lock(first_quad * k_quad_bytes, (k_quads - first_quad) * k_quad_bytes, &bits, flags);
    // When flush is the caller, m_write is already null, so a throw here leaves the batch outside
    // a frame until begin locks again.
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"lock failed");
    m_write = static_cast<quad_vertex*>(bits);
}

// The results of these calls are not checked: a failed draw loses a few quads of
// one frame and nothing else.
void quad_batch::draw_pending()
{
    d3d9::device* device = m_device->device();
    const bool mixed = m_device->mixed_vertex_processing();
    if (mixed)
        device->set_software_vertex_processing(true);

    const d3d9::viewport& viewport = m_device->viewport();
    const std::array<float, 4> screen = make_screen_params(viewport.m_width, viewport.m_height);
    device->set_vertex_declaration(m_declaration.get());
    device->set_stream_source(0, m_vertex_buffer.get(), 0, sizeof(quad_vertex));
    device->set_indices(m_index_buffer.get());
    // Set before the pass begins, since a D3DX effect parameter changed inside a pass does not
    // reach the device without CommitChanges.
    m_effect->m_object->set_texture("tex_0", m_texture ? m_texture->m_object : nullptr);

    const auto first = static_cast<std::uint32_t>(m_first_quad);
    const auto count = static_cast<std::uint32_t>(m_pending);
    for (effect_pass_scope passes(*m_effect); passes.more(); passes.next()) {
        // After BeginPass, so that the viewport's parameters win over the pass's c0.
        device->set_vertex_shader_constant_f(0, screen.data(), 1);
        // A quad takes 4 vertices, 6 indices and 2 triangles. For first 10 and count 3 this draws
        // vertices 40 to 51 from index 60 on, as 6 triangles.
        device->draw_indexed_primitive(d3d9::primitive_type::k_triangle_list, 0, first * 4, count * 4, first * 6,
                                       count * 2);
    }

    // Moved only after the loop, because each pass draws the same range.
    m_first_quad += m_pending;
    m_pending = 0;
    if (mixed)
        device->set_software_vertex_processing(false);
}

}  // namespace vask
