#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// The objects a device makes (surfaces, textures, buffers, declarations), shared by
// both back-ends. They keep their contents in memory; a back-end mirrors them on the
// graphics card through the names in backend_handle and the device's hooks.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d9/detail/index_bounds.h"
#include "platform/d3d9/interfaces.h"

namespace d3d9 {

class basic_device;

// Names a back-end gives an object (GL object names); all zero on the null back-end.
struct backend_handle {
    std::uint32_t m_texture = 0;
    std::uint32_t m_target = 0;
    std::int32_t m_level = 0;
    std::uint32_t m_renderbuffer = 0;
    std::uint32_t m_buffer = 0;
    // A pixel buffer that render-target contents are read into ahead of a lock.
    std::uint32_t m_pack_buffer = 0;
};

// Lifetime of a device object: public references (add_ref / release) and the
// device's own bindings. While it has public references it holds its device.
class object_life {
public:
    enum class kind {
        k_public,    // made with one public reference
        k_implicit,  // owned by the device (swap-chain surfaces): no public reference yet
        k_child,     // a texture level: its references are the texture's
    };
    object_life(basic_device& owner, kind k);
    virtual ~object_life();
    object_life(const object_life&) = delete;
    object_life& operator=(const object_life&) = delete;

    std::uint32_t add_public();
    std::uint32_t release_public();
    void bind();
    void unbind();

    std::uint32_t public_refs() const { return m_refs; }
    basic_device& owner() const { return *m_owner; }
    // get_device: the owner, with one more reference.
    hresult hand_out_owner(device** out) const;
    // Whether a Reset must wait until this object is released.
    virtual bool blocks_reset() const { return false; }

private:
    basic_device* m_owner;
    std::uint32_t m_refs;
    std::uint32_t m_binds;
};

class texture_core;

// One surface: a standalone target, depth buffer or plain surface, or one level
// (or cube face level) of a texture, whose references are the texture's.
class basic_surface final : public surface, public object_life {
public:
    struct setup {
        surface_desc m_desc;
        bool m_lockable = false;
        bool m_implicit = false;
    };
    // A standalone surface.
    basic_surface(basic_device& owner, const setup& s);
    // A level of a texture.
    basic_surface(texture_core& container, const setup& s, cube_face face, std::uint32_t level);
    ~basic_surface() override;

    std::uint32_t add_ref() override;
    std::uint32_t release() override;
    hresult get_device(device** out) override;
    resource_type get_type() override { return resource_type::k_surface; }
    hresult get_desc(surface_desc& out) override;
    hresult lock_rect(locked_rect& out, const rect* area, std::uint32_t flags) override;
    hresult unlock_rect() override;

    bool blocks_reset() const override;

    // Binding as a render target or depth buffer holds the surface (or its texture).
    void bind_use();
    void unbind_use();

    const surface_desc& desc() const { return m_desc; }
    texture_core* container() const { return m_container; }
    cube_face face() const { return m_face; }
    std::uint32_t level() const { return m_level; }
    bool is_locked() const { return m_locked; }
    bool lockable() const { return m_lockable; }
    std::uint32_t pitch() const { return m_pitch; }
    std::uint32_t rows() const { return m_rows; }
    std::vector<std::uint8_t>& memory() { return m_memory; }
    const std::vector<std::uint8_t>& memory() const { return m_memory; }

    backend_handle m_backend;
    // The graphics card holds newer contents than memory (the surface was drawn into).
    bool m_gpu_newer = false;
    // A read of those newer contents is under way (into m_backend.m_pack_buffer).
    bool m_read_pending = false;

private:
    void init(const setup& s);

    texture_core* m_container = nullptr;
    cube_face m_face = cube_face::k_positive_x;
    std::uint32_t m_level = 0;
    surface_desc m_desc;
    bool m_lockable = false;
    bool m_implicit = false;
    bool m_locked = false;
    rect m_lock_area;
    std::uint32_t m_lock_flags = 0;
    std::uint32_t m_pitch = 0;
    std::uint32_t m_rows = 0;
    std::vector<std::uint8_t> m_memory;
};

// What 2-D and cube textures share: their levels and their lifetime.
class texture_core : public object_life {
public:
    texture_core(basic_device& owner, resource_type type, std::uint32_t edge_w, std::uint32_t edge_h,
                 std::uint32_t levels, std::uint32_t usage, format f, pool p);
    ~texture_core() override;

    bool blocks_reset() const override { return m_pool == pool::k_default && public_refs() > 0; }

    resource_type type() const { return m_type; }
    std::uint32_t level_count() const { return m_levels; }
    std::uint32_t face_count() const { return m_type == resource_type::k_cube_texture ? 6 : 1; }
    std::uint32_t usage() const { return m_usage; }
    format texture_format() const { return m_format; }
    pool texture_pool() const { return m_pool; }
    basic_surface* level_surface(cube_face face, std::uint32_t level) const;

    // The public interface of this texture, to hand out references.
    virtual base_texture& as_base() = 0;

    backend_handle m_backend;

protected:
    hresult level_desc(std::uint32_t level, surface_desc& out) const;

private:
    resource_type m_type;
    std::uint32_t m_levels;
    std::uint32_t m_usage;
    format m_format;
    pool m_pool;
    std::vector<std::unique_ptr<basic_surface>> m_surfaces;
};

class basic_texture final : public texture, public texture_core {
public:
    basic_texture(basic_device& owner, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                  std::uint32_t usage, format f, pool p);

    std::uint32_t add_ref() override { return add_public(); }
    std::uint32_t release() override { return release_public(); }
    hresult get_device(device** out) override;
    resource_type get_type() override { return resource_type::k_texture; }
    std::uint32_t get_level_count() override { return level_count(); }
    hresult get_level_desc(std::uint32_t level, surface_desc& out) override { return level_desc(level, out); }
    hresult get_surface_level(std::uint32_t level, surface** out) override;
    hresult lock_rect(std::uint32_t level, locked_rect& out, const rect* area, std::uint32_t flags) override;
    hresult unlock_rect(std::uint32_t level) override;
    base_texture& as_base() override { return *this; }
};

class basic_cube_texture final : public cube_texture, public texture_core {
public:
    basic_cube_texture(basic_device& owner, std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                       format f, pool p);

    std::uint32_t add_ref() override { return add_public(); }
    std::uint32_t release() override { return release_public(); }
    hresult get_device(device** out) override;
    resource_type get_type() override { return resource_type::k_cube_texture; }
    std::uint32_t get_level_count() override { return level_count(); }
    hresult get_level_desc(std::uint32_t level, surface_desc& out) override { return level_desc(level, out); }
    hresult get_cube_map_surface(cube_face face, std::uint32_t level, surface** out) override;
    hresult lock_rect(cube_face face, std::uint32_t level, locked_rect& out, const rect* area,
                      std::uint32_t flags) override;
    hresult unlock_rect(cube_face face, std::uint32_t level) override;
    base_texture& as_base() override { return *this; }
};

// Vertex and index buffers: memory with one lock at a time, unless the back-end
// hands out its own storage for a lock (then memory may be empty).
class buffer_core : public object_life {
public:
    buffer_core(basic_device& owner, resource_type type, std::uint32_t length, std::uint32_t usage, pool p);
    ~buffer_core() override;

    bool blocks_reset() const override { return m_pool == pool::k_default && public_refs() > 0; }

    resource_type type() const { return m_type; }
    std::uint32_t length() const { return m_length; }
    std::uint32_t usage() const { return m_usage; }
    pool buffer_pool() const { return m_pool; }
    bool is_locked() const { return m_locked; }
    // Whether the lock in progress (or the last one) was the back-end's storage.
    bool lock_mapped() const { return m_lock_mapped; }
    const std::vector<std::uint8_t>& memory() const { return m_memory; }
    // For a back-end that keeps the contents itself; a later lock that it does not
    // serve brings the memory back, zero-filled.
    void drop_memory() { std::vector<std::uint8_t>().swap(m_memory); }

    backend_handle m_backend;

protected:
    hresult lock_range(std::uint32_t offset, std::uint32_t size, void** out, std::uint32_t flags);
    hresult unlock_range();
    std::uint32_t lock_offset() const { return m_lock_offset; }
    std::uint32_t lock_size() const { return m_lock_size; }
    std::uint32_t lock_flags() const { return m_lock_flags; }

private:
    resource_type m_type;
    std::uint32_t m_length;
    std::uint32_t m_usage;
    pool m_pool;
    bool m_locked = false;
    bool m_lock_mapped = false;
    std::uint32_t m_lock_offset = 0;
    std::uint32_t m_lock_size = 0;
    std::uint32_t m_lock_flags = 0;
    std::vector<std::uint8_t> m_memory;
};

// The interface side of a vertex or index buffer: references, device and locks.
template <class Interface, resource_type Type>
class buffer_of : public Interface, public buffer_core {
public:
    std::uint32_t add_ref() override { return add_public(); }
    std::uint32_t release() override { return release_public(); }
    hresult get_device(device** out) override { return hand_out_owner(out); }
    resource_type get_type() override { return Type; }
    hresult lock(std::uint32_t offset, std::uint32_t size, void** out, std::uint32_t flags) override
    {
        return lock_range(offset, size, out, flags);
    }
    hresult unlock() override { return unlock_range(); }

protected:
    buffer_of(basic_device& owner, std::uint32_t length, std::uint32_t usage, pool p)
        : buffer_core(owner, Type, length, usage, p)
    {
    }
};

class basic_vertex_buffer final : public buffer_of<vertex_buffer, resource_type::k_vertex_buffer> {
public:
    basic_vertex_buffer(basic_device& owner, std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, pool p);

    hresult get_desc(vertex_buffer_desc& out) override;

private:
    std::uint32_t m_fvf;
};

class basic_index_buffer final : public buffer_of<index_buffer, resource_type::k_index_buffer> {
public:
    basic_index_buffer(basic_device& owner, std::uint32_t length, std::uint32_t usage, format f, pool p);

    // Brings the index bounds of the written range up to date.
    hresult unlock() override;
    hresult get_desc(index_buffer_desc& out) override;
    format index_format() const { return m_format; }
    std::uint32_t index_size() const { return m_format == format::k_index32 ? 4 : 2; }
    // The lowest and highest of indices [first, end) (within the buffer),
    // without reading them all.
    index_range bounds(std::uint32_t first, std::uint32_t end) const
    {
        return m_bounds.query(memory().data(), first, end);
    }

private:
    format m_format;
    index_bounds m_bounds;
};

class basic_vertex_declaration final : public vertex_declaration, public object_life {
public:
    basic_vertex_declaration(basic_device& owner, std::vector<vertex_element> elements);
    ~basic_vertex_declaration() override;

    std::uint32_t add_ref() override { return add_public(); }
    std::uint32_t release() override { return release_public(); }
    hresult get_declaration(vertex_element* out, std::uint32_t& count) override;
    // The elements with the end element.
    const std::vector<vertex_element>& elements() const { return m_elements; }
    // Unique among the declarations of the process.
    std::uint64_t serial() const { return m_serial; }

private:
    std::vector<vertex_element> m_elements;
    std::uint64_t m_serial;
};

}  // namespace d3d9
