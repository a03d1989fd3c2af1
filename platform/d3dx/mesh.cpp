/*
 * Builds an indexed triangle mesh on a Direct3D 9 device, draws it by attribute, reorders it,
 * clones it to another vertex layout and loads it from .x data. Creation funnels through
 * create_mesh, which checks counts and declaration before constructing a basic_mesh and calling
 * its create; a mesh whose create failed is only released. Indices pass through 32-bit vectors via
 * read_indices and write_indices, so the algorithms need not care about the stored width. The
 * per-face attributes and the attribute table are shared state: draw_subset trusts the table when
 * there is one, so changes to faces or attributes must clear or rebuild it.
 */
#include "platform/d3dx/mesh.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <string_view>
#include <vector>

#include "platform/d3d9/fvf.h"
#include "platform/win32/detail/ref_counted.h"
#include "platform/d3dx/errors.h"
#include "platform/d3dx/detail/mesh_geometry.h"
#include "platform/d3dx/detail/xfile_document.h"
#include "platform/d3dx/detail/xfile_mesh.h"

namespace d3dx {

namespace {

// A mesh with 16-bit indices may have up to 65535 vertices, so its highest valid index is 65534
// and 0xFFFF stays out of use.
constexpr std::uint32_t k_max_16bit_vertices = 0xFFFF;

// Every field counts, the offset included, so two layouts with the same elements but different
// padding do not match.
bool same_element(const d3d9::vertex_element& a, const d3d9::vertex_element& b)
{
    return a.m_stream == b.m_stream && a.m_offset == b.m_offset && a.m_type == b.m_type &&
           a.m_method == b.m_method && a.m_usage == b.m_usage && a.m_usage_index == b.m_usage_index;
}

// D3DXFVFFromDeclarator: the code whose declaration is exactly this one, else 0.
std::uint32_t fvf_of(const std::vector<d3d9::vertex_element>& elements)
{
    using d3d9::decl_type;
    using d3d9::decl_usage;
    // The loop only gathers a candidate code and tolerates imprecise matches; the comparison at
    // the end rejects whatever the code cannot express exactly.
    std::uint32_t fvf = 0;
    std::uint32_t sets = 0;
    for (const d3d9::vertex_element& e : elements) {
        if (d3d9::is_decl_end(e))
            break;
        switch (e.m_usage) {
        case decl_usage::k_position:
            fvf |= e.m_type == decl_type::k_float4 ? d3d9::k_fvf_xyzw : d3d9::k_fvf_xyz;
            break;
        case decl_usage::k_position_t:
            fvf |= d3d9::k_fvf_xyzrhw;
            break;
        case decl_usage::k_blend_weight:
            // XYZB1 to XYZB3: the weights follow the position.
            if (e.m_type < decl_type::k_float1 || e.m_type > decl_type::k_float4 || (fvf & d3d9::k_fvf_position_mask) != d3d9::k_fvf_xyz)
                return 0;
            // Replaces the plain xyz position code, which is why the position must come before the
            // weights. A k_float2 weight is one step past k_float1, so the code becomes
            // k_fvf_xyzrhw + 2 * (1 + 1), that is k_fvf_xyzrhw + 4, the two-weight position.
            fvf = (fvf & ~d3d9::k_fvf_position_mask) |
                  (d3d9::k_fvf_xyzrhw + 2 * (static_cast<std::uint32_t>(e.m_type) - static_cast<std::uint32_t>(decl_type::k_float1) + 1));
            break;
        case decl_usage::k_normal:
            fvf |= d3d9::k_fvf_normal;
            break;
        case decl_usage::k_psize:
            fvf |= d3d9::k_fvf_psize;
            break;
        case decl_usage::k_color:
            fvf |= e.m_usage_index == 0 ? d3d9::k_fvf_diffuse : d3d9::k_fvf_specular;
            break;
        case decl_usage::k_texcoord:
            if (e.m_usage_index < 8) {
                // Tracks the highest set plus one rather than a count. A lone set with index 1
                // gives 2, and the declaration expanded from that also holds set 0, so the
                // comparison below fails.
                sets = std::max<std::uint32_t>(sets, e.m_usage_index + 1u);
                // Two floats are the default size of a texture coordinate set in an FVF code, so
                // k_float2 needs no bits of its own.
                if (e.m_type == decl_type::k_float1)
                    fvf |= d3d9::fvf_texcoord_size1(e.m_usage_index);
                else if (e.m_type == decl_type::k_float3)
                    fvf |= d3d9::fvf_texcoord_size3(e.m_usage_index);
                else if (e.m_type == decl_type::k_float4)
                    fvf |= d3d9::fvf_texcoord_size4(e.m_usage_index);
            }
            break;
        default:
            return 0;
        }
    }
    fvf |= d3d9::fvf_tex(sets);
    // Expands the candidate back into a declaration and demands equality element by element. This
    // catches wrong types, unusual order, gaps and repeated elements without separate tests in the
    // loop. The terminator is part of both lists.
    const std::vector<d3d9::vertex_element> expected = d3d9::fvf_declaration(fvf);
    if (expected.size() != elements.size() ||
        !std::equal(expected.begin(), expected.end(), elements.begin(), same_element))
        return 0;
    return fvf;
}

// The usage flags and memory pool passed to the device when a buffer is created; the default is
// the default pool with no usage flags.
struct buffer_setup {
    std::uint32_t m_usage = 0;
    d3d9::pool m_pool = d3d9::pool::k_default;
};

// systemmem, managed, writeonly, dynamic and software-processing bits of one buffer,
// given in the vertex buffer's positions.
buffer_setup setup_of(std::uint32_t options, std::uint32_t bits)
{
    buffer_setup s;
    // System memory wins when both pool bits are set, and neither bit leaves the default pool.
    if (bits & k_mesh_vb_systemmem)
        s.m_pool = d3d9::pool::k_system_mem;
    else if (bits & k_mesh_vb_managed)
        s.m_pool = d3d9::pool::k_managed;
    if (bits & k_mesh_vb_writeonly)
        s.m_usage |= d3d9::k_usage_write_only;
    if (bits & k_mesh_vb_dynamic)
        s.m_usage |= d3d9::k_usage_dynamic;
    if (bits & k_mesh_vb_software_processing)
        s.m_usage |= d3d9::k_usage_software_processing;
    // These two come from options rather than bits because they have no separate vertex and index
    // forms; they apply to both buffers.
    if (options & k_mesh_do_not_clip)
        s.m_usage |= d3d9::k_usage_dont_clip;
    if (options & k_mesh_points)
        s.m_usage |= d3d9::k_usage_points;
    return s;
}

buffer_setup vertex_setup(std::uint32_t options)
{
    return setup_of(options, options & (k_mesh_vb_systemmem | k_mesh_vb_managed | k_mesh_vb_writeonly |
                                        k_mesh_vb_dynamic | k_mesh_vb_software_processing));
}

// Moves each index buffer bit to the position of its vertex buffer counterpart, so that setup_of
// can serve both kinds of buffer.
buffer_setup index_setup(std::uint32_t options)
{
    std::uint32_t bits = 0;
    if (options & k_mesh_ib_systemmem)
        bits |= k_mesh_vb_systemmem;
    if (options & k_mesh_ib_managed)
        bits |= k_mesh_vb_managed;
    if (options & k_mesh_ib_writeonly)
        bits |= k_mesh_vb_writeonly;
    if (options & k_mesh_ib_dynamic)
        bits |= k_mesh_vb_dynamic;
    if (options & k_mesh_ib_software_processing)
        bits |= k_mesh_vb_software_processing;
    return setup_of(options, bits);
}

// Accepts null and leaves null behind, so cleanup paths can call it on objects that may not have
// been made.
template <class T>
void release_and_clear(T*& p)
{
    if (p)
        p->release();
    p = nullptr;
}

// The mesh behind the interface. It holds one reference to the device and to each object it
// creates. m_attributes has exactly one entry per face, and m_table is either empty or describes
// ranges of the current faces. Construction has two steps, because create can fail and a
// constructor has no result to report that with.
class basic_mesh final : public win32::ref_counted<mesh> {
public:
    // m_fvf is computed from the member m_elements, not from the parameter, which has been moved
    // from by then. This depends on m_elements being declared before m_fvf.
    basic_mesh(d3d9::device* device, std::uint32_t options, std::vector<d3d9::vertex_element> elements,
               std::uint32_t stride)
        : m_device(device), m_options(options), m_elements(std::move(elements)), m_stride(stride),
          m_fvf(fvf_of(m_elements))
    {
        m_device->add_ref();
    }

    ~basic_mesh() override
    {
        // Any of the three may still be null if create stopped early. The device goes last, after
        // the objects made from it.
        release_and_clear(m_declaration);
        release_and_clear(m_indices);
        release_and_clear(m_vertices);
        m_device->release();
    }

    // Returns at the first failure and leaves what was already made to the destructor. The counts
    // are set only once all objects exist.
    hresult create(std::uint32_t faces, std::uint32_t vertices)
    {
        if (const hresult hr = m_device->create_vertex_declaration(m_elements.data(), &m_declaration);
            d3d9::failed(hr))
            return hr;
        if (const hresult hr = make_vertex_buffer(vertices, &m_vertices); d3d9::failed(hr))
            return hr;
        const buffer_setup ib = index_setup(m_options);
        // The product is formed in 64 bits; create_mesh has already checked that it fits 32, so
        // the cast below loses nothing. With 16-bit indices, 1000 faces take 1000 * 3 * 2 = 6000
        // bytes.
        const std::uint64_t index_bytes = std::uint64_t{faces} * 3 * index_size();
        if (const hresult hr = m_device->create_index_buffer(static_cast<std::uint32_t>(index_bytes), ib.m_usage,
                                                             is_32bit() ? d3d9::format::k_index32
                                                                        : d3d9::format::k_index16,
                                                             ib.m_pool, &m_indices);
            d3d9::failed(hr))
            return hr;
        m_face_count = faces;
        m_vertex_count = vertices;
        // All faces start in attribute 0 with no table, so draw_subset(0) on a new mesh draws
        // everything in one call.
        m_attributes.assign(faces, 0);
        return d3d9::k_ok;
    }

    hresult draw_subset(std::uint32_t attrib_id) override
    {
        // With a table, only the first range of the attribute is drawn and m_attributes is not
        // consulted.
        if (!m_table.empty()) {
            const auto range = std::find_if(m_table.begin(), m_table.end(),
                                            [&](const attribute_range& r) { return r.m_attrib_id == attrib_id; });
            // An attribute without faces is not an error, so callers may loop over material
            // numbers that the mesh does not use.
            if (range == m_table.end() || range->m_face_count == 0)
                return d3d9::k_ok;
            return draw(range->m_face_start, range->m_face_count, range->m_vertex_start, range->m_vertex_count);
        }
        // Without a table every run of faces of the attribute is its own draw.
        for (std::uint32_t f = 0; f < m_face_count;) {
            if (m_attributes[f] != attrib_id) {
                ++f;
                continue;
            }
            // Extends the run to the first face of another attribute. With attributes 0, 0, 1, 0,
            // drawing 0 issues faces 0 to 1 and then face 3. The vertices a run touches are not
            // known here, so the whole vertex range is passed to draw.
            std::uint32_t end = f;
            while (end < m_face_count && m_attributes[end] == attrib_id)
                ++end;
            if (const hresult hr = draw(f, end - f, 0, m_vertex_count); d3d9::failed(hr))
                return hr;
            f = end;
        }
        return d3d9::k_ok;
    }

    std::uint32_t get_num_faces() override { return m_face_count; }
    std::uint32_t get_num_vertices() override { return m_vertex_count; }
    std::uint32_t get_fvf() override { return m_fvf; }

    hresult get_declaration(d3d9::vertex_element* out) override
    {
        if (!out)
            return d3d9::k_err_invalid_call;
        // The terminator is copied too, so the caller's array needs room for it. create_mesh caps
        // the list at k_max_fvf_decl_size elements, terminator included.
        std::copy(m_elements.begin(), m_elements.end(), out);
        return d3d9::k_ok;
    }

    std::uint32_t get_num_bytes_per_vertex() override { return m_stride; }
    std::uint32_t get_options() override { return m_options; }

    hresult get_device(d3d9::device** out) override { return hand_out(m_device, out); }
    hresult get_vertex_buffer(d3d9::vertex_buffer** out) override { return hand_out(m_vertices, out); }
    hresult get_index_buffer(d3d9::index_buffer** out) override { return hand_out(m_indices, out); }

    hresult lock_vertex_buffer(std::uint32_t flags, void** out) override
    {
        if (!out)
            return d3d9::k_err_invalid_call;
        // Offset and size of zero lock the whole buffer.
        return m_vertices->lock(0, 0, out, flags);
    }
    hresult unlock_vertex_buffer() override { return m_vertices->unlock(); }

    hresult lock_index_buffer(std::uint32_t flags, void** out) override
    {
        if (!out)
            return d3d9::k_err_invalid_call;
        return m_indices->lock(0, 0, out, flags);
    }
    hresult unlock_index_buffer() override { return m_indices->unlock(); }

    // On entry size holds the capacity of table in entries, on success the number of ranges. A
    // null table asks for the number alone, so a caller can size its array first.
    hresult get_attribute_table(attribute_range* table, std::uint32_t* size) override
    {
        if (!size)
            return d3d9::k_err_invalid_call;
        const auto count = static_cast<std::uint32_t>(m_table.size());
        if (table) {
            if (*size < count)
                return d3d9::k_err_more_data;
            std::copy(m_table.begin(), m_table.end(), table);
        }
        *size = count;
        return d3d9::k_ok;
    }

    hresult lock_attribute_buffer(std::uint32_t flags, std::uint32_t** out) override
    {
        // One lock at a time: the flags below describe a single lock, and the pointer handed out
        // leads straight into m_attributes. optimize_inplace replaces that vector, which is why it
        // refuses to run while the lock is held.
        if (!out || m_attributes_locked)
            return d3d9::k_err_invalid_call;
        m_attributes_locked = true;
        m_attributes_read_only = (flags & d3d9::k_lock_read_only) != 0;
        *out = m_attributes.data();
        return d3d9::k_ok;
    }

    hresult unlock_attribute_buffer() override
    {
        if (!m_attributes_locked)
            return d3d9::k_err_invalid_call;
        m_attributes_locked = false;
        // A writer may have moved faces to other attributes, which would make the ranges stale.
        // Without a table draw_subset falls back to scanning the attributes; a read-only lock
        // keeps the table.
        if (!m_attributes_read_only)
            m_table.clear();
        return d3d9::k_ok;
    }

    hresult optimize_inplace(std::uint32_t flags, const std::uint32_t* adjacency_in, std::uint32_t* adjacency_out,
                             std::uint32_t* face_remap, buffer** vertex_remap) override;

    // Replaces the table as a whole, and only after every range has passed, so a rejected call
    // leaves the old one in place. A size of zero clears it.
    hresult set_attribute_table(const attribute_range* table, std::uint32_t size) override
    {
        if (!table && size > 0)
            return d3d9::k_err_invalid_call;
        for (std::uint32_t i = 0; i < size; ++i) {
            const attribute_range& r = table[i];
            // Summed in 64 bits so that a large start cannot wrap: 0xFFFFFFFF + 2 would be 1 in 32
            // bits and pass the test.
            if (std::uint64_t{r.m_face_start} + r.m_face_count > m_face_count ||
                std::uint64_t{r.m_vertex_start} + r.m_vertex_count > m_vertex_count)
                return d3d9::k_err_invalid_call;
        }
        m_table.assign(table, table + size);
        return d3d9::k_ok;
    }

    hresult generate_adjacency(float epsilon, std::uint32_t* adjacency) override;
    hresult clone_mesh_fvf(std::uint32_t options, std::uint32_t fvf, d3d9::device* device, mesh** out) override;

private:
    bool is_32bit() const { return (m_options & k_mesh_32bit) != 0; }
    std::uint32_t index_size() const { return is_32bit() ? 4 : 2; }

    // The caller receives a reference of its own and must release it.
    template <class T, class U>
    static hresult hand_out(T* object, U** out)
    {
        if (!out)
            return d3d9::k_err_invalid_call;
        object->add_ref();
        *out = object;
        return d3d9::k_ok;
    }

    // Used by create and again when compaction needs a smaller buffer. The 32-bit product cannot
    // overflow, since create_mesh checked the first count and later ones are lower.
    hresult make_vertex_buffer(std::uint32_t vertices, d3d9::vertex_buffer** out)
    {
        const buffer_setup vb = vertex_setup(m_options);
        return m_device->create_vertex_buffer(vertices * m_stride, vb.m_usage, m_fvf, vb.m_pool, out);
    }

    hresult draw(std::uint32_t face_start, std::uint32_t face_count, std::uint32_t vertex_start,
                 std::uint32_t vertex_count)
    {
        // Binds declaration, stream and indices on each call, because other drawing may have
        // changed them in between. The previous bindings are not restored.
        if (const hresult hr = m_device->set_vertex_declaration(m_declaration); d3d9::failed(hr))
            return hr;
        if (const hresult hr = m_device->set_stream_source(0, m_vertices, 0, m_stride); d3d9::failed(hr))
            return hr;
        if (const hresult hr = m_device->set_indices(m_indices); d3d9::failed(hr))
            return hr;
        // Indices count from the start of the vertex buffer, so the base vertex is 0. Faces become
        // index positions by a factor of 3: a range starting at face 10 begins at index 30.
        return m_device->draw_indexed_primitive(d3d9::primitive_type::k_triangle_list, 0, vertex_start, vertex_count,
                                                face_start * 3, face_count);
    }

    // Gives a copy widened to 32 bits and has the buffer unlocked again on return, so callers may
    // lock it afterwards.
    hresult read_indices(std::vector<std::uint32_t>& out)
    {
        void* data = nullptr;
        if (const hresult hr = m_indices->lock(0, 0, &data, d3d9::k_lock_read_only); d3d9::failed(hr))
            return hr;
        out.resize(std::size_t{m_face_count} * 3);
        if (is_32bit()) {
            std::memcpy(out.data(), data, out.size() * 4);
        } else {
            const auto* in = static_cast<const std::uint16_t*>(data);
            std::copy(in, in + out.size(), out.begin());
        }
        return m_indices->unlock();
    }

    // Expects exactly three indices per face, since it writes as many as it is given. For a 16-bit
    // mesh the narrowing keeps any index below the vertex count, because that count is at most
    // 65535.
    hresult write_indices(const std::vector<std::uint32_t>& indices)
    {
        void* data = nullptr;
        if (const hresult hr = m_indices->lock(0, 0, &data, 0); d3d9::failed(hr))
            return hr;
        if (is_32bit()) {
            std::memcpy(data, indices.data(), indices.size() * 4);
        } else {
            auto* out = static_cast<std::uint16_t*>(data);
            for (std::size_t i = 0; i < indices.size(); ++i)
                out[i] = static_cast<std::uint16_t>(indices[i]);
        }
        return m_indices->unlock();
    }

    d3d9::device* m_device;
    std::uint32_t m_options;
    // Ends with the terminator element, as create_vertex_declaration requires.
    std::vector<d3d9::vertex_element> m_elements;
    std::uint32_t m_stride;
    // Zero when no FVF code describes the declaration exactly.
    std::uint32_t m_fvf;
    d3d9::vertex_declaration* m_declaration = nullptr;
    d3d9::vertex_buffer* m_vertices = nullptr;
    d3d9::index_buffer* m_indices = nullptr;
    std::uint32_t m_face_count = 0;
    std::uint32_t m_vertex_count = 0;
    std::vector<std::uint32_t> m_attributes;
    // Empty means unknown, not that there is nothing to draw; draw_subset then scans m_attributes.
    std::vector<attribute_range> m_table;
    bool m_attributes_locked = false;
    // Meaningful only while m_attributes_locked is set.
    bool m_attributes_read_only = false;
};

// Works out the new face order first, then the vertex order that follows from it, and last
// rewrites buffers, attributes and table. Both orders are lists from new to old position; where
// old numbers must be translated, an inverse list is built.
hresult basic_mesh::optimize_inplace(std::uint32_t flags, const std::uint32_t* adjacency_in,
                                     std::uint32_t* adjacency_out, std::uint32_t* face_remap,
                                     buffer** vertex_remap)
{
    // Cleared before any check, so that a failing call leaves null here.
    if (vertex_remap)
        *vertex_remap = nullptr;
    if ((adjacency_out && !adjacency_in) || m_attributes_locked)
        return d3d9::k_err_invalid_call;
    std::vector<std::uint32_t> indices;
    if (const hresult hr = read_indices(indices); d3d9::failed(hr))
        return hr;
    // The indices are used below as positions in arrays of m_vertex_count entries, so a bad one
    // must stop the work here.
    for (const std::uint32_t i : indices) {
        if (i >= m_vertex_count)
            return k_err_invalid_mesh;
    }

    // new face -> old face
    std::vector<std::uint32_t> faces(m_face_count);
    std::iota(faces.begin(), faces.end(), 0u);
    const bool sort = (flags & k_meshopt_attr_sort) != 0;
    // The stable sort keeps the faces of one attribute in their old order. Attributes 1, 0, 1, 0
    // give the face list 1, 3, 0, 2.
    if (sort)
        std::stable_sort(faces.begin(), faces.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return m_attributes[a] < m_attributes[b]; });

    // new vertex -> old vertex; vertices no face uses go last unless compacted away
    std::vector<std::uint32_t> vertices;
    const bool compact = (flags & k_meshopt_compact) != 0;
    // Numbers vertices by first use in the new face order. If the first face reads vertices 4, 2,
    // 0, these become 0, 1, 2, so neighbouring draws fetch neighbouring memory.
    if (compact || (flags & k_meshopt_vertex_cache) != 0) {
        std::vector<bool> used(m_vertex_count, false);
        for (const std::uint32_t f : faces) {
            for (std::uint32_t k = 0; k < 3; ++k) {
                const std::uint32_t v = indices[std::size_t{f} * 3 + k];
                if (!used[v]) {
                    used[v] = true;
                    vertices.push_back(v);
                }
            }
        }
        // Without compaction the unused vertices must be kept, so the count and the existing
        // vertex buffer stay valid.
        if (!compact) {
            for (std::uint32_t v = 0; v < m_vertex_count; ++v) {
                if (!used[v])
                    vertices.push_back(v);
            }
        }
    } else {
        vertices.resize(m_vertex_count);
        std::iota(vertices.begin(), vertices.end(), 0u);
    }
    if (vertices.empty())
        return k_err_invalid_mesh;
    // The inverse of vertices. A vertex dropped by compaction keeps the filler 0, which does no
    // harm because no face refers to it.
    std::vector<std::uint32_t> new_of_old(m_vertex_count, 0);
    for (std::uint32_t v = 0; v < vertices.size(); ++v)
        new_of_old[vertices[v]] = v;

    std::vector<std::uint32_t> new_indices(indices.size());
    std::vector<std::uint32_t> new_attributes(m_face_count);
    for (std::uint32_t f = 0; f < m_face_count; ++f) {
        // Faces move as a whole and their three corners keep their order, so winding is preserved.
        // If new face 0 is old face 1 with indices 4, 2, 0 and these were renumbered 0, 1, 2, it
        // is stored as 0, 1, 2.
        for (std::uint32_t k = 0; k < 3; ++k)
            new_indices[std::size_t{f} * 3 + k] = new_of_old[indices[std::size_t{faces[f]} * 3 + k]];
        new_attributes[f] = m_attributes[faces[f]];
    }

    // New objects are made before the mesh changes; the locks below were just taken
    // and given back by the reads above.
    buffer* remap = nullptr;
    if (vertex_remap) {
        if (const hresult hr = create_buffer(static_cast<std::uint32_t>(vertices.size() * 4), &remap);
            d3d9::failed(hr))
            return hr;
        std::memcpy(remap->get_buffer_pointer(), vertices.data(), vertices.size() * 4);
    }
    d3d9::vertex_buffer* new_vertices = nullptr;
    const auto new_count = static_cast<std::uint32_t>(vertices.size());
    // Only compaction can lower the count. Otherwise the vertices are rearranged inside the
    // existing buffer.
    if (new_count != m_vertex_count) {
        if (const hresult hr = make_vertex_buffer(new_count, &new_vertices); d3d9::failed(hr)) {
            release_and_clear(remap);
            return hr;
        }
    }
    void* old_data = nullptr;
    if (const hresult hr = m_vertices->lock(0, 0, &old_data, 0); d3d9::failed(hr)) {
        release_and_clear(remap);
        release_and_clear(new_vertices);
        return hr;
    }
    // A full copy is needed because the vertices are permuted: writing straight from the locked
    // memory would overwrite some that had yet to be moved.
    const std::vector<std::byte> old_bytes(static_cast<const std::byte*>(old_data),
                                           static_cast<const std::byte*>(old_data) + std::size_t{m_vertex_count} * m_stride);
    void* target = old_data;
    if (new_vertices) {
        // The contents are already in old_bytes, so the old buffer need not stay locked.
        m_vertices->unlock();
        if (const hresult hr = new_vertices->lock(0, 0, &target, 0); d3d9::failed(hr)) {
            release_and_clear(remap);
            release_and_clear(new_vertices);
            return hr;
        }
    }
    for (std::uint32_t v = 0; v < new_count; ++v)
        std::memcpy(static_cast<std::byte*>(target) + std::size_t{v} * m_stride,
                    old_bytes.data() + std::size_t{vertices[v]} * m_stride, m_stride);
    if (new_vertices) {
        new_vertices->unlock();
        // Gives up the mesh's reference to the old buffer and takes over the one that came with
        // the new. Whoever obtained the old buffer from get_vertex_buffer still holds the old
        // vertices.
        release_and_clear(m_vertices);
        m_vertices = new_vertices;
    } else {
        m_vertices->unlock();
    }
    m_vertex_count = new_count;
    if (const hresult hr = write_indices(new_indices); d3d9::failed(hr)) {
        release_and_clear(remap);
        return hr;
    }
    m_attributes = std::move(new_attributes);

    // The old ranges refer to the old numbering. Without sorting the table stays empty, as an
    // attribute's faces need not be contiguous.
    m_table.clear();
    if (sort) {
        for (std::uint32_t f = 0; f < m_face_count; ++f) {
            // Opens a range with a count of zero, which the line below raises once per face.
            // Sorted attributes 0, 0, 1 give one range from face 0 with 2 faces and one from face
            // 2 with 1 face.
            if (m_table.empty() || m_table.back().m_attrib_id != m_attributes[f])
                m_table.push_back({m_attributes[f], f, 0, 0, 0});
            ++m_table.back().m_face_count;
        }
        for (attribute_range& r : m_table) {
            const auto first = new_indices.begin() + std::ptrdiff_t{r.m_face_start} * 3;
            // The vertex range spans the lowest to the highest index used, including any unused
            // ones between. Indices 4, 7, 5 give start 4 and count 7 - 4 + 1 = 4.
            const auto [low, high] = std::minmax_element(first, first + std::ptrdiff_t{r.m_face_count} * 3);
            r.m_vertex_start = *low;
            r.m_vertex_count = *high - *low + 1;
        }
    }

    if (face_remap)
        std::copy(faces.begin(), faces.end(), face_remap);
    if (adjacency_out) {
        // Adjacency needs two translations: rows are fetched by the new face's old number, and the
        // neighbour inside is turned from old to new. With faces swapped to 1, 0, a neighbour
        // stored as 1 becomes 0. The edge position k is unchanged because corners keep their
        // order. The output must not overlap the input, which is read in a different order.
        std::vector<std::uint32_t> new_of_old_face(m_face_count);
        for (std::uint32_t f = 0; f < m_face_count; ++f)
            new_of_old_face[faces[f]] = f;
        for (std::uint32_t f = 0; f < m_face_count; ++f) {
            for (std::uint32_t k = 0; k < 3; ++k) {
                const std::uint32_t n = adjacency_in[std::size_t{faces[f]} * 3 + k];
                adjacency_out[std::size_t{f} * 3 + k] = n < m_face_count ? new_of_old_face[n] : k_no_neighbour;
            }
        }
    }
    // Handed over only on success; from here the caller owns the buffer.
    if (vertex_remap)
        *vertex_remap = remap;
    return d3d9::k_ok;
}

hresult basic_mesh::generate_adjacency(float epsilon, std::uint32_t* adjacency)
{
    // Written as a negated comparison so that NaN is refused along with negative values.
    if (!adjacency || !(epsilon >= 0))
        return d3d9::k_err_invalid_call;
    // Needs an untransformed position of at least three floats; pre-transformed vertices do not
    // qualify.
    const auto position = std::find_if(m_elements.begin(), m_elements.end(), [](const d3d9::vertex_element& e) {
        return e.m_usage == d3d9::decl_usage::k_position && e.m_usage_index == 0 &&
               (e.m_type == d3d9::decl_type::k_float3 || e.m_type == d3d9::decl_type::k_float4);
    });
    if (position == m_elements.end())
        return d3d9::k_err_invalid_call;
    std::vector<std::uint32_t> indices;
    if (const hresult hr = read_indices(indices); d3d9::failed(hr))
        return hr;
    for (const std::uint32_t i : indices) {
        if (i >= m_vertex_count)
            return k_err_invalid_mesh;
    }
    void* data = nullptr;
    if (const hresult hr = m_vertices->lock(0, 0, &data, d3d9::k_lock_read_only); d3d9::failed(hr))
        return hr;
    std::vector<vector3> positions(m_vertex_count);
    // Copies x, y and z only, so the w of a four-float position is ignored. The offset and stride
    // come from the declaration, wherever the position lies in the vertex.
    for (std::uint32_t v = 0; v < m_vertex_count; ++v)
        std::memcpy(&positions[v], static_cast<const std::byte*>(data) + std::size_t{v} * m_stride + position->m_offset,
                    sizeof(vector3));
    m_vertices->unlock();
    const std::vector<std::uint32_t> adjacent =
        d3dx::generate_adjacency(indices, point_representatives(positions, epsilon));
    std::copy(adjacent.begin(), adjacent.end(), adjacency);
    return d3d9::k_ok;
}

// Makes a mesh of the same size through create_mesh and copies indices, matching vertex elements,
// attributes and table. Face and vertex order do not change.
hresult basic_mesh::clone_mesh_fvf(std::uint32_t options, std::uint32_t fvf, d3d9::device* device, mesh** out)
{
    if (!out)
        return d3d9::k_err_invalid_call;
    *out = nullptr;
    const std::vector<d3d9::vertex_element> elements = d3d9::fvf_declaration(fvf);
    if (!device || elements.empty())
        return d3d9::k_err_invalid_call;
    mesh* made = nullptr;
    // Also applies the size rules to the new options: a mesh of 70000 vertices cannot be cloned
    // without k_mesh_32bit.
    if (const hresult hr = create_mesh(m_face_count, m_vertex_count, options, elements.data(), device, &made);
        d3d9::failed(hr))
        return hr;
    // Valid because create_mesh makes nothing but basic_mesh, and it gives access to the private
    // members of the copy.
    auto* copy = static_cast<basic_mesh*>(made);
    std::vector<std::uint32_t> indices;
    // From here hr carries the first failure: later steps are skipped, but each successful vertex
    // lock is still undone and the copy is released at one place.
    hresult hr = read_indices(indices);
    if (d3d9::succeeded(hr))
        hr = copy->write_indices(indices);
    void* source = nullptr;
    if (d3d9::succeeded(hr))
        hr = m_vertices->lock(0, 0, &source, d3d9::k_lock_read_only);
    if (d3d9::succeeded(hr)) {
        void* target = nullptr;
        hr = copy->m_vertices->lock(0, 0, &target, 0);
        if (d3d9::succeeded(hr)) {
            for (const d3d9::vertex_element& e : copy->m_elements) {
                if (d3d9::is_decl_end(e))
                    break;
                // Elements must agree in type as well as usage, since the bytes are copied without
                // conversion.
                const auto from = std::find_if(m_elements.begin(), m_elements.end(), [&](const d3d9::vertex_element& s) {
                    return !d3d9::is_decl_end(s) && s.m_usage == e.m_usage && s.m_usage_index == e.m_usage_index &&
                           s.m_type == e.m_type;
                });
                // An element the source lacks is not written, and the clone still succeeds.
                if (from == m_elements.end())
                    continue;
                const std::uint32_t size = d3d9::decl_type_size(e.m_type);
                // Each side uses its own stride and offset. Going from position, normal and two
                // texture floats (32 bytes) to position and texture (20 bytes), the texture
                // coordinate of vertex 2 moves from 2 * 32 + 24 = 88 to 2 * 20 + 12 = 52.
                for (std::uint32_t v = 0; v < m_vertex_count; ++v)
                    std::memcpy(static_cast<std::byte*>(target) + std::size_t{v} * copy->m_stride + e.m_offset,
                                static_cast<const std::byte*>(source) + std::size_t{v} * m_stride + from->m_offset,
                                size);
            }
            copy->m_vertices->unlock();
        }
        m_vertices->unlock();
    }
    if (d3d9::failed(hr)) {
        copy->release();
        return hr;
    }
    // Both remain true for the copy because its faces and vertices are numbered the same way.
    copy->m_attributes = m_attributes;
    copy->m_table = m_table;
    *out = copy;
    return d3d9::k_ok;
}

}  // namespace

// The gate for new meshes: the members rely on the limits checked here and do not repeat them. On
// failure out is null and nothing is left for the caller to release.
hresult create_mesh(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                    const d3d9::vertex_element* declaration, d3d9::device* device, mesh** out)
{
    if (!out)
        return d3d9::k_err_invalid_call;
    *out = nullptr;
    if (!device || !declaration || faces == 0 || vertices == 0)
        return d3d9::k_err_invalid_call;
    if ((options & k_mesh_32bit) == 0 && vertices > k_max_16bit_vertices)
        return d3d9::k_err_invalid_call;
    std::vector<d3d9::vertex_element> elements;
    for (std::uint32_t i = 0;; ++i) {
        // Stops reading a list that has no terminator within the permitted length.
        if (i == k_max_fvf_decl_size)
            return d3d9::k_err_invalid_call;
        elements.push_back(declaration[i]);
        if (d3d9::is_decl_end(declaration[i]))
            break;
        // draw binds stream 0 alone, so an element from another stream would have no data.
        if (declaration[i].m_stream != 0)
            return d3d9::k_err_invalid_call;
    }
    const std::uint32_t stride = d3d9::declaration_vertex_size(elements, 0);
    // Buffer sizes are passed to the device as 32-bit values, so they are computed in 64 and
    // compared first. With 32-bit indices 400 million faces would need 4.8 billion bytes, above
    // the limit of about 4.29 billion. A stride of 0 comes from a declaration with no elements
    // before its terminator.
    const std::uint64_t index_bytes = std::uint64_t{faces} * 3 * ((options & k_mesh_32bit) ? 4 : 2);
    const std::uint64_t vertex_bytes = std::uint64_t{vertices} * stride;
    constexpr std::uint64_t k_limit = std::numeric_limits<std::uint32_t>::max();
    if (stride == 0 || index_bytes > k_limit || vertex_bytes > k_limit)
        return d3d9::k_err_invalid_call;
    auto* m = new basic_mesh(device, options, std::move(elements), stride);
    if (const hresult hr = m->create(faces, vertices); d3d9::failed(hr)) {
        // Runs the destructor, which frees whatever create had finished.
        m->release();
        return hr;
    }
    *out = m;
    return d3d9::k_ok;
}

// Merges the meshes of the document into one geometry and builds a single mesh from it. Adjacency,
// materials, effect instances and the material count are optional outputs.
hresult load_mesh_from_x_in_memory(const void* data, std::uint32_t size, std::uint32_t options,
                                   d3d9::device* device, buffer** adjacency, buffer** materials,
                                   buffer** effect_instances, std::uint32_t* material_count, mesh** out)
{
    // Clearing comes before the argument checks, so each exit leaves the outputs defined. The
    // cleanup further down also relies on it, as it releases whatever is not null.
    for (buffer** b : {adjacency, materials, effect_instances}) {
        if (b)
            *b = nullptr;
    }
    if (material_count)
        *material_count = 0;
    if (!out)
        return d3d9::k_err_invalid_call;
    *out = nullptr;
    if (!data || !device)
        return d3d9::k_err_invalid_call;

    xfile::document doc;
    if (const hresult hr = xfile::parse_document(std::string_view(static_cast<const char*>(data), size), doc);
        d3d9::failed(hr))
        return hr;
    // Shared by all meshes of the document: append_mesh adds to it, so one unreadable mesh fails
    // the whole load before any device object exists.
    mesh_geometry geometry;
    for (const xfile::object& o : doc.m_objects) {
        if (o.m_type != "Mesh")
            continue;
        xfile::mesh_data mesh_data;
        if (const hresult hr = xfile::read_mesh(doc, o, mesh_data); d3d9::failed(hr))
            return hr;
        append_mesh(mesh_data, geometry);
    }
    // Tested after the loop, so a mesh without faces is accepted as long as another one supplies
    // some.
    if (geometry.face_count() == 0) {
        xfile::report("the file holds no mesh with faces");
        return k_err_loaded_mesh_has_no_data;
    }

    mesh* m = nullptr;
    if (const hresult hr = create_mesh_from_geometry(geometry, options, device, &m); d3d9::failed(hr))
        return hr;
    hresult hr = d3d9::k_ok;
    if (adjacency) {
        // Uses the point representatives gathered with the geometry instead of comparing positions
        // with an epsilon, as the mesh's own generate_adjacency does.
        const std::vector<std::uint32_t> adjacent = generate_adjacency(geometry.m_indices, geometry.m_point_reps);
        hr = create_buffer(static_cast<std::uint32_t>(adjacent.size() * 4), adjacency);
        if (d3d9::succeeded(hr))
            std::memcpy((*adjacency)->get_buffer_pointer(), adjacent.data(), adjacent.size() * 4);
    }
    if (d3d9::succeeded(hr))
        hr = make_material_buffers(geometry.m_materials, materials, effect_instances);
    // Loading is all or nothing: buffers already handed out are taken back and nulled, and the
    // mesh is released with them.
    if (d3d9::failed(hr)) {
        for (buffer** b : {adjacency, materials, effect_instances}) {
            if (b)
                release_and_clear(*b);
        }
        m->release();
        return hr;
    }
    // The count and the mesh are written last, once nothing can fail any more.
    if (material_count)
        *material_count = static_cast<std::uint32_t>(geometry.m_materials.size());
    *out = m;
    return d3d9::k_ok;
}

}  // namespace d3dx
