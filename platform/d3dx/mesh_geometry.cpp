/*
 * Turns parsed mesh data into device buffers and works out which faces touch. append_mesh merges
 * one parsed mesh at a time into a shared mesh_geometry, splitting vertices where normals differ
 * and fanning polygons into triangles. create_mesh_from_geometry then derives a declaration from
 * what was gathered, creates the mesh and copies vertices, indices and attributes into it through
 * fill_mesh. generate_adjacency pairs triangle edges by point rather than by vertex, using a table
 * that maps each vertex to the one standing for its point; append_mesh builds such a table as it
 * goes, and point_representatives computes one from bare positions.
 */
#include "platform/d3dx/detail/mesh_geometry.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <cmath>
#include <unordered_map>

#include "platform/d3dx/mesh.h"
#include "platform/d3d9/fvf.h"

namespace d3dx {

namespace {

// Identifies a split vertex: a position number local to the mesh being appended plus the raw bits
// of a normal. Comparing bits gives an exact match in which even a NaN component equals itself,
// which a float comparison would not.
struct corner_key {
    std::uint32_t m_position;
    std::uint32_t m_x, m_y, m_z;
    friend bool operator==(const corner_key&, const corner_key&) = default;
};

struct corner_key_hash {
    std::size_t operator()(const corner_key& k) const
    {
        std::size_t h = k.m_position;
        for (std::uint32_t part : {k.m_x, k.m_y, k.m_z})
            h = h * 0x9E3779B97F4A7C15ull + part;
        // Multiplication carries differences towards the high bits, so they are folded back down
        // for tables that pick buckets from the low ones.
        return h ^ (h >> 29);
    }
};

corner_key key_of(std::uint32_t position, const vector3& n)
{
    return {position, std::bit_cast<std::uint32_t>(n.x), std::bit_cast<std::uint32_t>(n.y),
            std::bit_cast<std::uint32_t>(n.z)};
}

struct cell_key {
    double m_x, m_y, m_z;
    friend bool operator==(const cell_key&, const cell_key&) = default;
};

// Hashes the bits of the doubles while equality compares their values, so a key holding -0 would
// equal one holding 0 yet hash differently. Keys therefore have to pass through key_part first.
struct cell_key_hash {
    std::size_t operator()(const cell_key& k) const
    {
        std::size_t h = 0;
        for (double part : {k.m_x, k.m_y, k.m_z})
            h = (h ^ std::bit_cast<std::uint64_t>(part)) * 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 31);
    }
};

// -0 and 0 are one key; NaN, which matches no point anyway, is kept as 0 so that
// keys always equal themselves.
double key_part(double v)
{
    // Adding 0.0 turns -0 into 0 and leaves other values as they are.
    return std::isnan(v) ? 0.0 : v + 0.0;
}


// Writes the geometry into a mesh already created with matching face and vertex counts. Each
// buffer is locked, filled and unlocked before the next one, and the first lock that fails ends
// the work with its code; the mesh stays the caller's to release.
hresult fill_mesh(mesh& m, const mesh_geometry& g)
{
    d3d9::vertex_element elements[k_max_fvf_decl_size];
    m.get_declaration(elements);
    const std::uint32_t stride = m.get_num_bytes_per_vertex();
    void* data = nullptr;
    if (const hresult hr = m.lock_vertex_buffer(0, &data); d3d9::failed(hr))
        return hr;
    auto* bytes = static_cast<std::byte*>(data);
    for (const mesh_vertex& v : g.m_vertices) {
        for (const d3d9::vertex_element* e = elements; !d3d9::is_decl_end(*e); ++e) {
            // The usage picks the source and the element's type decides how many bytes follow from
            // x: 12 for a float3, 8 for a float2. Anything that is neither position nor normal is
            // taken as the texture coordinate, which holds for the declarations
            // create_mesh_from_geometry builds.
            const float* source = e->m_usage == d3d9::decl_usage::k_position ? &v.m_position.x
                                  : e->m_usage == d3d9::decl_usage::k_normal ? &v.m_normal.x
                                                                             : &v.m_texcoord.x;
            std::memcpy(bytes + e->m_offset, source, d3d9::decl_type_size(e->m_type));
        }
        bytes += stride;
    }
    m.unlock_vertex_buffer();
    if (const hresult hr = m.lock_index_buffer(0, &data); d3d9::failed(hr))
        return hr;
    if (m.get_options() & k_mesh_32bit) {
        std::memcpy(data, g.m_indices.data(), g.m_indices.size() * 4);
    } else {
        // Narrowing loses nothing, because more than 65535 vertices force k_mesh_32bit before the
        // mesh is created.
        auto* out = static_cast<std::uint16_t*>(data);
        for (std::size_t i = 0; i < g.m_indices.size(); ++i)
            out[i] = static_cast<std::uint16_t>(g.m_indices[i]);
    }
    m.unlock_index_buffer();
    std::uint32_t* attributes = nullptr;
    if (const hresult hr = m.lock_attribute_buffer(0, &attributes); d3d9::failed(hr))
        return hr;
    std::copy(g.m_attributes.begin(), g.m_attributes.end(), attributes);
    return m.unlock_attribute_buffer();
}

}  // namespace

// A buffer of count records followed by the NUL-ended texts they point at.
hresult make_material_buffers(const std::vector<xfile::material_data>& materials, buffer** materials_out,
                              buffer** instances_out)
{
    // Without materials both outs are left untouched, so the caller must have set them to null
    // beforehand.
    if (materials.empty())
        return d3d9::k_ok;
    if (materials_out) {
        // Room for all records comes first, then each non-empty name with its NUL. Two materials,
        // one of them naming "a.bmp", take two records plus 6 bytes.
        std::size_t size = materials.size() * sizeof(material);
        for (const xfile::material_data& m : materials)
            size += m.m_texture_filename.empty() ? 0 : m.m_texture_filename.size() + 1;
        // The buffer's size is 32 bits wide; a larger total would be cut down by the cast and the
        // copies below would run past the end.
        if (size > std::numeric_limits<std::uint32_t>::max())
            return d3d9::k_e_outofmemory;
        if (const hresult hr = create_buffer(static_cast<std::uint32_t>(size), materials_out); d3d9::failed(hr))
            return hr;
        auto* records = static_cast<material*>((*materials_out)->get_buffer_pointer());
        char* text = reinterpret_cast<char*>(records + materials.size());
        for (std::size_t i = 0; i < materials.size(); ++i) {
            records[i].m_mat_d3d = materials[i].m_material;
            const std::string& name = materials[i].m_texture_filename;
            if (name.empty())
                continue;
            std::memcpy(text, name.c_str(), name.size() + 1);
            // The pointer is an absolute address inside this same buffer, so it is valid only as
            // long as the buffer lives.
            records[i].m_texture_filename = text;
            text += name.size() + 1;
        }
    }
    if (instances_out) {
        // A failure here leaves any material buffer made above in *materials_out, still to be
        // released by the caller.
        if (const hresult hr =
                create_buffer(static_cast<std::uint32_t>(materials.size() * sizeof(effect_instance)), instances_out);
            d3d9::failed(hr))
            return hr;
        auto* records = static_cast<effect_instance*>((*instances_out)->get_buffer_pointer());
        std::fill(records, records + materials.size(), effect_instance{});
    }
    return d3d9::k_ok;
}


hresult create_mesh_from_geometry(const mesh_geometry& g, std::uint32_t options, d3d9::device* device, mesh** out)
{
    std::vector<d3d9::vertex_element> elements{{0, 0, d3d9::decl_type::k_float3, d3d9::decl_method::k_default,
                                                d3d9::decl_usage::k_position, 0}};
    // Offsets are packed in declaration order: the normal sits at 12, and the texture coordinate
    // at 24 after a normal or at 12 without one.
    std::uint16_t offset = 12;
    if (g.m_has_normals) {
        elements.push_back({0, offset, d3d9::decl_type::k_float3, d3d9::decl_method::k_default,
                            d3d9::decl_usage::k_normal, 0});
        offset += 12;
    }
    if (g.m_has_texcoords)
        elements.push_back({0, offset, d3d9::decl_type::k_float2, d3d9::decl_method::k_default,
                            d3d9::decl_usage::k_texcoord, 0});
    elements.push_back(d3d9::k_decl_end);

    const auto vertex_count = static_cast<std::uint32_t>(g.m_vertices.size());
    // Added on top of the caller's options, since create_mesh accepts at most 65535 vertices
    // without it.
    if (vertex_count > 0xFFFF)
        options |= k_mesh_32bit;
    mesh* m = nullptr;
    if (const hresult hr = create_mesh(g.face_count(), vertex_count, options, elements.data(), device, &m);
        d3d9::failed(hr))
        return hr;
    // The new mesh is released on failure, and *out is written only once everything has been
    // copied.
    if (const hresult hr = fill_mesh(*m, g); d3d9::failed(hr)) {
        m->release();
        return hr;
    }
    *out = m;
    return d3d9::k_ok;
}

// Gives for each position the lowest-numbered representative within epsilon on every axis, or its
// own number if there is none. Points are compared with representatives, not with each other, so
// closeness does not chain: with epsilon 0.5 and x values 0, 0.4 and 0.8, the second joins the
// first but the third stands alone.
std::vector<std::uint32_t> point_representatives(const std::vector<vector3>& positions, float epsilon)
{
    // Cells of side epsilon hold the representatives found so far; two points in one
    // cell are within epsilon, so every cell holds at most one and a point looks at
    // the 27 cells around it, whatever the data.
    std::unordered_map<cell_key, std::uint32_t, cell_key_hash> cells;
    std::vector<std::uint32_t> reps(positions.size());
    const double side = epsilon;
    for (std::uint32_t i = 0; i < positions.size(); ++i) {
        const vector3& p = positions[i];
        // With epsilon 0.5, x values 0.9 and 1.1 fall in cells 1 and 2, which is why neighbouring
        // cells are searched too. An epsilon of 0 would divide by zero, so the coordinates
        // themselves become the key and one lookup is enough.
        const cell_key key = side > 0 ? cell_key{key_part(std::floor(p.x / side)), key_part(std::floor(p.y / side)),
                                                 key_part(std::floor(p.z / side))}
                                      : cell_key{key_part(p.x), key_part(p.y), key_part(p.z)};
        std::uint32_t found = i;
        const int reach = side > 0 ? 1 : 0;
        for (int dx = -reach; dx <= reach; ++dx) {
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dz = -reach; dz <= reach; ++dz) {
                    const auto cell = cells.find({key.m_x + dx, key.m_y + dy, key.m_z + dz});
                    // Starting from i, found can only go down, so the result doesn't depend on the
                    // order in which the cells are visited.
                    if (cell == cells.end() || cell->second >= found)
                        continue;
                    const vector3& q = positions[cell->second];
                    if (std::fabs(p.x - q.x) <= epsilon && std::fabs(p.y - q.y) <= epsilon &&
                        std::fabs(p.z - q.z) <= epsilon)
                        found = cell->second;
                }
            }
        }
        reps[i] = found;
        if (found == i)
            cells.emplace(key, i);
    }
    return reps;
}

// Appends one mesh, moving its vertex and material numbers past those already gathered. The
// vertices, m_point_reps, indices and attributes grow together: one representative per vertex, one
// attribute per three indices.
void append_mesh(const xfile::mesh_data& data, mesh_geometry& geometry)
{
    // Both bases must be read before anything is appended. With two materials already present,
    // this mesh's material 1 becomes attribute 3.
    const auto base = static_cast<std::uint32_t>(geometry.m_vertices.size());
    const auto material_base = static_cast<std::uint32_t>(geometry.m_materials.size());
    geometry.m_has_normals = geometry.m_has_normals || data.m_has_normals;
    geometry.m_has_texcoords = geometry.m_has_texcoords || data.m_has_texcoords;

    // All positions go in before any split copy, so position p is found at base + p and the copies
    // follow behind.
    for (std::size_t i = 0; i < data.m_positions.size(); ++i) {
        mesh_vertex v;
        v.m_position = data.m_positions[i];
        if (data.m_has_texcoords)
            v.m_texcoord = data.m_texcoords[i];
        geometry.m_vertices.push_back(v);
        geometry.m_point_reps.push_back(base + static_cast<std::uint32_t>(i));
    }

    // The vertex of every corner: without normals the position's own, otherwise the
    // position's own for its first normal and a split copy for each further one.
    std::vector<std::uint32_t> corner_vertex(data.m_corners.size());
    if (!data.m_has_normals) {
        for (std::size_t c = 0; c < data.m_corners.size(); ++c)
            corner_vertex[c] = base + data.m_corners[c];
    } else {
        std::vector<bool> taken(data.m_positions.size(), false);
        std::unordered_map<corner_key, std::uint32_t, corner_key_hash> seen;
        for (std::size_t c = 0; c < data.m_corners.size(); ++c) {
            const std::uint32_t p = data.m_corners[c];
            const vector3& n = data.m_normals[data.m_normal_corners[c]];
            const corner_key key = key_of(p, n);
            if (!taken[p]) {
                taken[p] = true;
                geometry.m_vertices[base + p].m_normal = n;
                seen.emplace(key, base + p);
                corner_vertex[c] = base + p;
                continue;
            }
            // The number offered is the one the copy gets if it is appended now. In a mesh of 8
            // positions appended first, corners of position 0 with normals A, B, A get vertices 0,
            // 8 and 0 when no other split comes earlier.
            const auto [found, added] = seen.emplace(key, static_cast<std::uint32_t>(geometry.m_vertices.size()));
            if (added) {
                mesh_vertex v = geometry.m_vertices[base + p];
                v.m_normal = n;
                geometry.m_vertices.push_back(v);
                // The copy keeps the original as its point, so faces on either side of a hard edge
                // still count as neighbours.
                geometry.m_point_reps.push_back(base + p);
            }
            corner_vertex[c] = found->second;
        }
    }

    for (std::uint32_t f = 0; f < data.face_count(); ++f) {
        const std::uint32_t first = data.m_face_starts[f];
        const std::uint32_t end = data.m_face_starts[f + 1];
        const std::uint32_t attribute = material_base + (data.m_face_materials.empty() ? 0 : data.m_face_materials[f]);
        // A quad with corners 0 to 3 yields (0, 1, 2) and (0, 2, 3); a face of fewer than three
        // corners yields nothing.
        for (std::uint32_t c = first + 1; c + 1 < end; ++c) {
            geometry.m_indices.insert(geometry.m_indices.end(),
                                      {corner_vertex[first], corner_vertex[c], corner_vertex[c + 1]});
            geometry.m_attributes.push_back(attribute);
        }
    }
    geometry.m_materials.insert(geometry.m_materials.end(), data.m_materials.begin(), data.m_materials.end());
}

// Entry 3 * f + k of the result is the face across edge k of face f. Triangles (0, 1, 2) and (0,
// 2, 3) share edge 0-2 at slots 2 and 3, so entry 2 becomes 1 and entry 3 becomes 0.
std::vector<std::uint32_t> generate_adjacency(const std::vector<std::uint32_t>& indices,
                                              const std::vector<std::uint32_t>& point_reps)
{
    struct edge {
        std::uint32_t m_low, m_high, m_slot;
    };
    std::vector<edge> edges;
    edges.reserve(indices.size());
    for (std::size_t slot = 0; slot < indices.size(); ++slot) {
        const std::size_t face = slot / 3;
        const std::uint32_t a = point_reps[indices[slot]];
        // The edge's end wraps within its face: slot 5 runs to slot 3. Edges whose ends are one
        // point are dropped and keep k_no_neighbour.
        const std::uint32_t b = point_reps[indices[face * 3 + (slot + 1) % 3]];
        if (a != b)
            edges.push_back({std::min(a, b), std::max(a, b), static_cast<std::uint32_t>(slot)});
    }
    // Ordering the ends low to high ignores winding, and sorting puts equal edges side by side;
    // the slot as last criterion makes the pairing repeatable.
    std::sort(edges.begin(), edges.end(), [](const edge& l, const edge& r) {
        return l.m_low != r.m_low ? l.m_low < r.m_low : l.m_high != r.m_high ? l.m_high < r.m_high : l.m_slot < r.m_slot;
    });
    // Edges met by more than two faces pair up in face order; a face never neighbours itself.
    std::vector<std::uint32_t> adjacency(indices.size(), k_no_neighbour);
    for (std::size_t i = 0; i + 1 < edges.size();) {
        const edge& l = edges[i];
        const edge& r = edges[i + 1];
        if (l.m_low == r.m_low && l.m_high == r.m_high && l.m_slot / 3 != r.m_slot / 3) {
            adjacency[l.m_slot] = r.m_slot / 3;
            adjacency[r.m_slot] = l.m_slot / 3;
            // Both edges are used up, so of three faces on one edge the first two pair and the
            // third gets no neighbour. Without a match just one is skipped, as the second may
            // still pair with the next.
            i += 2;
        } else {
            ++i;
        }
    }
    return adjacency;
}

}  // namespace d3dx
