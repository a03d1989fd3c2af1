/*
 * Surfaces, textures, buffers and vertex declarations live by two counts, public references and
 * binds, and are deleted once both are zero. While an object has public references it holds one
 * reference on its device, however many callers share it. The surfaces inside a texture pass both
 * counts on to the texture, which owns them. A lock checks its range, tells the device through a
 * hook and records range and flags, so that the matching unlock can hand the same values back to
 * the device.
 */
#include "platform/d3d9/detail/device_objects.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/d3d9/detail/basic_device.h"
#include "platform/d3d9/format_info.h"

namespace d3d9 {

// A public object starts with its creator's reference, an implicit one with a bind, so the latter
// exists without keeping the device alive. A child has neither and is not tracked, because its
// container carries the counts.
object_life::object_life(basic_device& owner, kind k)
    : m_owner(&owner), m_refs(k == kind::k_public ? 1 : 0), m_binds(k == kind::k_implicit ? 1 : 0)
{
    if (k == kind::k_child)
        return;
    m_owner->track(this);
    if (m_refs > 0)
        m_owner->add_ref();
}

object_life::~object_life()
{
    m_owner->untrack(this);
}

std::uint32_t object_life::add_public()
{
    // The count can rise from zero again: an object released by its last caller while still bound
    // lives on, and when it is handed out anew it has to take its device reference back.
    if (m_refs++ == 0)
        m_owner->add_ref();
    return m_refs;
}

std::uint32_t object_life::release_public()
{
    // One release too many returns 0 instead of wrapping the count.
    if (m_refs == 0)
        return 0;
    const std::uint32_t left = --m_refs;
    if (left == 0) {
        // The pointer is copied because m_owner is gone after the delete. The device is released
        // last, since the destructor still calls it to untrack the object.
        basic_device* owner = m_owner;
        if (m_binds == 0)
            delete this;
        owner->release();
    }
    return left;
}

void object_life::bind()
{
    ++m_binds;
}

void object_life::unbind()
{
    // No device reference is dropped here: that happened when the public count reached zero. Each
    // call must match an earlier bind or the initial bind of an implicit object.
    if (--m_binds == 0 && m_refs == 0)
        delete this;
}

hresult object_life::hand_out_owner(device** out) const
{
    if (!out)
        return k_err_invalid_call;
    // The caller gets a reference of its own and has to release it.
    m_owner->add_ref();
    *out = m_owner;
    return k_ok;
}

basic_surface::basic_surface(basic_device& owner, const setup& s)
    : object_life(owner, s.m_implicit ? kind::k_implicit : kind::k_public)
{
    init(s);
}

basic_surface::basic_surface(texture_core& container, const setup& s, cube_face face, std::uint32_t level)
    : object_life(container.owner(), kind::k_child), m_container(&container), m_face(face), m_level(level)
{
    init(s);
}

void basic_surface::init(const setup& s)
{
    m_desc = s.m_desc;
    m_lockable = s.m_lockable;
    m_implicit = s.m_implicit;
    m_pitch = row_pitch(m_desc.m_format, m_desc.m_width);
    m_rows = row_count(m_desc.m_format, m_desc.m_height);
    // For example, a 64 x 64 DXT1 surface has a pitch of 128 and 16 rows of blocks, so 2048 bytes.
    // A format without a memory layout has pitch 0 and leaves the memory empty, which lock_rect
    // refuses.
    m_memory.assign(static_cast<std::size_t>(m_pitch) * m_rows, 0);
}

basic_surface::~basic_surface()
{
    // A surface inside a texture leaves this to the texture, whose destructor releases the
    // texture's own back-end object.
    if (!m_container)
        owner().release_backend(m_backend);
}

std::uint32_t basic_surface::add_ref()
{
    // Holding one level surface keeps the whole texture alive, and the count returned is the
    // texture's.
    return m_container ? m_container->add_public() : add_public();
}

std::uint32_t basic_surface::release()
{
    return m_container ? m_container->release_public() : release_public();
}

void basic_surface::bind_use()
{
    if (m_container)
        m_container->bind();
    else
        bind();
}

void basic_surface::unbind_use()
{
    if (m_container)
        m_container->unbind();
    else
        unbind();
}

bool basic_surface::blocks_reset() const
{
    // Binds do not count here, only references held by callers. An implicit surface is judged
    // whatever its pool. A surface inside a texture has its references counted on the texture, so
    // its own count does not rise through add_ref.
    if (m_implicit)
        return public_refs() > 0;
    return m_desc.m_pool == pool::k_default && public_refs() > 0;
}

hresult basic_surface::get_device(device** out)
{
    return hand_out_owner(out);
}

hresult basic_surface::get_desc(surface_desc& out)
{
    out = m_desc;
    return k_ok;
}

hresult basic_surface::lock_rect(locked_rect& out, const rect* area, std::uint32_t flags)
{
    if (!m_lockable || m_locked || m_memory.empty())
        return k_err_invalid_call;
    rect r{0, 0, static_cast<std::int32_t>(m_desc.m_width), static_cast<std::int32_t>(m_desc.m_height)};
    if (area) {
        // Empty and inverted areas are refused as well as those that reach outside the surface.
        if (area->m_left < 0 || area->m_top < 0 || area->m_left >= area->m_right || area->m_top >= area->m_bottom ||
            area->m_right > r.m_right || area->m_bottom > r.m_bottom)
            return k_err_invalid_call;
        const bool block = layout_of(m_desc.m_format).m_block_compressed;
        // A pointer can only address whole 4 x 4 blocks, so the left and top edges must fall on a
        // block corner.
        if (block && (area->m_left % 4 != 0 || area->m_top % 4 != 0))
            return k_err_invalid_call;
        r = *area;
    }
    // The device is asked before any lock state is set, so a refusal leaves the surface unlocked.
    const hresult hr = owner().on_surface_lock(*this, r, flags);
    if (failed(hr))
        return hr;
    const bool block = layout_of(m_desc.m_format).m_block_compressed;
    const std::uint32_t row = block ? static_cast<std::uint32_t>(r.m_top) / 4 : static_cast<std::uint32_t>(r.m_top);
    // The pitch of the pixels to the left is the byte offset within the row. With DXT1 and an area
    // at left 8, top 4, the column is 2 blocks x 8 = 16 bytes and the row is 1, so the bits start
    // at pitch + 16.
    const std::uint32_t column = row_pitch(m_desc.m_format, static_cast<std::uint32_t>(r.m_left));
    out.m_pitch = static_cast<std::int32_t>(m_pitch);
    out.m_bits = m_memory.data() + static_cast<std::size_t>(row) * m_pitch + column;
    m_locked = true;
    m_lock_area = r;
    m_lock_flags = flags;
    return k_ok;
}

hresult basic_surface::unlock_rect()
{
    if (!m_locked)
        return k_err_invalid_call;
    m_locked = false;
    owner().on_surface_unlock(*this, m_lock_area, m_lock_flags);
    return k_ok;
}

texture_core::texture_core(basic_device& owner, resource_type type, std::uint32_t width, std::uint32_t height,
                           std::uint32_t levels, std::uint32_t usage, format f, pool p)
    : object_life(owner, kind::k_public), m_type(type), m_levels(levels), m_usage(usage), m_format(f), m_pool(p)
{
    const bool dynamic = (usage & k_usage_dynamic) != 0;
    const bool target = (usage & (k_usage_render_target | k_usage_depth_stencil)) != 0;
    // Render targets and depth surfaces cannot be locked through a texture, and the default pool
    // allows it only with dynamic usage.
    const bool lockable = !target && (p != pool::k_default || dynamic);
    for (std::uint32_t face = 0; face < face_count(); ++face) {
        for (std::uint32_t level = 0; level < levels; ++level) {
            basic_surface::setup s;
            s.m_desc.m_format = f;
            s.m_desc.m_type = resource_type::k_surface;
            s.m_desc.m_usage = usage;
            s.m_desc.m_pool = p;
            // Each edge halves per level but stops at 1: level 7 of a 256 x 64 texture is 2 x 1.
            s.m_desc.m_width = std::max(1u, width >> level);
            s.m_desc.m_height = std::max(1u, height >> level);
            s.m_lockable = lockable;
            m_surfaces.push_back(
                std::make_unique<basic_surface>(*this, s, static_cast<cube_face>(face), level));
        }
    }
}

texture_core::~texture_core()
{
    owner().release_backend(m_backend);
}

basic_surface* texture_core::level_surface(cube_face face, std::uint32_t level) const
{
    const auto f = static_cast<std::uint32_t>(face);
    if (f >= face_count() || level >= m_levels)
        return nullptr;
    // Surfaces are stored face by face, in the order the constructor adds them: with 9 levels,
    // level 3 of face 2 is at 2 x 9 + 3 = 21.
    return m_surfaces[f * m_levels + level].get();
}

hresult texture_core::level_desc(std::uint32_t level, surface_desc& out) const
{
    const basic_surface* s = level_surface(cube_face::k_positive_x, level);
    if (!s)
        return k_err_invalid_call;
    out = s->desc();
    return k_ok;
}

namespace {

hresult hand_out_surface(basic_surface* s, surface** out)
{
    // A null surface stands for a face or level out of range, so the callers pass the lookup's
    // result on unchecked.
    if (!out || !s)
        return k_err_invalid_call;
    s->add_ref();
    *out = s;
    return k_ok;
}

}  // namespace

basic_texture::basic_texture(basic_device& owner, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                             std::uint32_t usage, format f, pool p)
    : texture_core(owner, resource_type::k_texture, width, height, levels, usage, f, p)
{
}

hresult basic_texture::get_device(device** out)
{
    return hand_out_owner(out);
}

hresult basic_texture::get_surface_level(std::uint32_t level, surface** out)
{
    return hand_out_surface(level_surface(cube_face::k_positive_x, level), out);
}

hresult basic_texture::lock_rect(std::uint32_t level, locked_rect& out, const rect* area, std::uint32_t flags)
{
    basic_surface* s = level_surface(cube_face::k_positive_x, level);
    return s ? s->lock_rect(out, area, flags) : k_err_invalid_call;
}

hresult basic_texture::unlock_rect(std::uint32_t level)
{
    basic_surface* s = level_surface(cube_face::k_positive_x, level);
    return s ? s->unlock_rect() : k_err_invalid_call;
}

basic_cube_texture::basic_cube_texture(basic_device& owner, std::uint32_t edge, std::uint32_t levels,
                                       std::uint32_t usage, format f, pool p)
    : texture_core(owner, resource_type::k_cube_texture, edge, edge, levels, usage, f, p)
{
}

hresult basic_cube_texture::get_device(device** out)
{
    return hand_out_owner(out);
}

hresult basic_cube_texture::get_cube_map_surface(cube_face face, std::uint32_t level, surface** out)
{
    return hand_out_surface(level_surface(face, level), out);
}

hresult basic_cube_texture::lock_rect(cube_face face, std::uint32_t level, locked_rect& out, const rect* area,
                                      std::uint32_t flags)
{
    basic_surface* s = level_surface(face, level);
    return s ? s->lock_rect(out, area, flags) : k_err_invalid_call;
}

hresult basic_cube_texture::unlock_rect(cube_face face, std::uint32_t level)
{
    basic_surface* s = level_surface(face, level);
    return s ? s->unlock_rect() : k_err_invalid_call;
}

buffer_core::buffer_core(basic_device& owner, resource_type type, std::uint32_t length, std::uint32_t usage, pool p)
    : object_life(owner, kind::k_public), m_type(type), m_length(length), m_usage(usage), m_pool(p),
      m_memory(length, 0)
{
}

buffer_core::~buffer_core()
{
    owner().release_backend(m_backend);
}

hresult buffer_core::lock_range(std::uint32_t offset, std::uint32_t size, void** out, std::uint32_t flags)
{
    const std::uint32_t total = m_length;
    if (!out || m_locked || offset > total)
        return k_err_invalid_call;
    // Size 0 means the rest of the buffer: offset 40 of 100 bytes locks 60.
    if (size == 0)
        size = total - offset;
    // Comparing with the remainder avoids offset + size, which could wrap in 32 bits.
    if (size > total - offset)
        return k_err_invalid_call;
    m_locked = true;
    m_lock_offset = offset;
    m_lock_size = size;
    m_lock_flags = flags;
    // The device may supply the pointer itself; null means that the buffer's own memory is used,
    // restored zero-filled if its size no longer matches the length.
    void* mapped = owner().on_buffer_lock(*this, offset, size, flags);
    m_lock_mapped = mapped != nullptr;
    if (!mapped) {
        if (m_memory.size() != m_length)
            m_memory.assign(m_length, 0);
        mapped = m_memory.data() + offset;
    }
    *out = mapped;
    return k_ok;
}

hresult buffer_core::unlock_range()
{
    if (!m_locked)
        return k_err_invalid_call;
    m_locked = false;
    owner().on_buffer_unlock(*this, m_lock_offset, m_lock_size, m_lock_flags);
    return k_ok;
}

basic_vertex_buffer::basic_vertex_buffer(basic_device& owner, std::uint32_t length, std::uint32_t usage,
                                         std::uint32_t fvf, pool p)
    : buffer_of(owner, length, usage, p), m_fvf(fvf)
{
}

hresult basic_vertex_buffer::get_desc(vertex_buffer_desc& out)
{
    out = {format::k_vertex_data, resource_type::k_vertex_buffer, usage(), buffer_pool(), length(), m_fvf};
    return k_ok;
}

basic_index_buffer::basic_index_buffer(basic_device& owner, std::uint32_t length, std::uint32_t usage, format f,
                                       pool p)
    : buffer_of(owner, length, usage, p),
      m_format(f),
      m_bounds(index_size(), length / index_size())
{
}

hresult basic_index_buffer::unlock()
{
    // This has to come before unlock_range, after which the buffer no longer counts as locked.
    // Read-only locks change no index and skip the update.
    if (is_locked() && (lock_flags() & k_lock_read_only) == 0) {
        const std::uint32_t size = index_size();
        // The end rounds up so that partly covered indices are included: 2 bytes at offset 3 of
        // 16-bit indices give the run [1, 3).
        m_bounds.update(memory().data(), lock_offset() / size, (lock_offset() + lock_size() + size - 1) / size);
    }
    return unlock_range();
}

hresult basic_index_buffer::get_desc(index_buffer_desc& out)
{
    out = {m_format, resource_type::k_index_buffer, usage(), buffer_pool(), length()};
    return k_ok;
}

namespace {
// Serials start at 1 and are shared by all devices; being atomic, the counter gives declarations
// made on different threads different numbers.
std::atomic<std::uint64_t> g_next_declaration{1};
}  // namespace

basic_vertex_declaration::basic_vertex_declaration(basic_device& owner, std::vector<vertex_element> elements)
    : object_life(owner, kind::k_public), m_elements(std::move(elements)), m_serial(g_next_declaration++)
{
}

basic_vertex_declaration::~basic_vertex_declaration()
{
    // The layout is dropped by serial number, which a later declaration does not take over as it
    // might a freed address.
    owner().forget_layout(m_serial);
}

hresult basic_vertex_declaration::get_declaration(vertex_element* out, std::uint32_t& count)
{
    // The count is output only. A caller may pass null first to learn it, then an array with room
    // for that many elements.
    count = static_cast<std::uint32_t>(m_elements.size());
    if (out)
        std::copy(m_elements.begin(), m_elements.end(), out);
    return k_ok;
}

}  // namespace d3d9
