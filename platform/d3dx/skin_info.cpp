/*
 * Stores each bone's name, offset matrix and vertex weights, and rewrites a mesh so that vertex
 * blending can draw it with few bones at a time. The conversion trims the weights of each vertex,
 * picks the bones of each face, and packs faces of one attribute into combinations that share a
 * small bone set. Each combination then gets its own vertices, face range and bone list, so it can
 * be drawn in one call. The plan is worked out in local vectors before the new mesh is created,
 * and the results are handed over once every step has succeeded.
 */
#include "platform/d3dx/skin_info.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

#include "platform/d3d9/fvf.h"
#include "platform/d3dx/errors.h"
#include "platform/win32/detail/ref_counted.h"

namespace d3dx {

namespace {

// The first-fit search for a face's combination looks this far back only, so that a
// mesh whose faces share no bones stays linear in its faces.
constexpr std::size_t k_combination_search = 64;

// m_vertices and m_weights run in parallel: entry i of one belongs to entry i of the other.
// set_bone_influence replaces both together.
struct bone_data {
    std::string m_name;
    matrix m_offset = matrix::identity();
    std::vector<std::uint32_t> m_vertices;
    std::vector<float> m_weights;
};

// One bone's share, used both for a single vertex and for the sums over a face's three corners.
struct influence {
    std::uint32_t m_bone = 0;
    float m_weight = 0;
};

// Larger weights first; equal ones by bone.
bool heavier(const influence& a, const influence& b)
{
    // The tie-break gives one fixed order for lists that hold each bone once, so equal weights are
    // cut the same way every time. NaN would break the ordering; set_bone_influence refuses it.
    return a.m_weight != b.m_weight ? a.m_weight > b.m_weight : a.m_bone < b.m_bone;
}

void add_influence(std::vector<influence>& list, std::uint32_t bone, float weight)
{
    const auto found = std::find_if(list.begin(), list.end(), [&](const influence& i) { return i.m_bone == bone; });
    if (found != list.end())
        found->m_weight += weight;
    else
        list.push_back({bone, weight});
}

// A bone missing from the list weighs 0, so callers can ask for any bone of a combination.
float weight_of(const std::vector<influence>& list, std::uint32_t bone)
{
    const auto found = std::find_if(list.begin(), list.end(), [&](const influence& i) { return i.m_bone == bone; });
    return found == list.end() ? 0.0f : found->m_weight;
}

// Faces that are drawn together: one attribute, and a bone set that grows as faces join. m_faces
// holds face numbers of the input mesh.
struct combination {
    std::uint32_t m_attribute = 0;
    std::vector<std::uint32_t> m_bones;  // ascending
    std::vector<std::uint32_t> m_faces;
};

// Counts the merged set without building it. The first list must be ascending for the binary
// search, and the second free of duplicates: {1, 4} and {2, 4} give 3.
std::size_t union_size(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    std::size_t extra = 0;
    for (const std::uint32_t x : b)
        extra += std::binary_search(a.begin(), a.end(), x) ? 0 : 1;
    return a.size() + extra;
}

// Widens 16-bit indices to 32 bits, so the conversion handles one format whatever the mesh uses.
hresult read_indices(mesh& m, std::vector<std::uint32_t>& out)
{
    void* data = nullptr;
    if (const hresult hr = m.lock_index_buffer(d3d9::k_lock_read_only, &data); d3d9::failed(hr))
        return hr;
    out.resize(std::size_t{m.get_num_faces()} * 3);
    if (m.get_options() & k_mesh_32bit) {
        std::memcpy(out.data(), data, out.size() * 4);
    } else {
        const auto* in = static_cast<const std::uint16_t*>(data);
        std::copy(in, in + out.size(), out.begin());
    }
    return m.unlock_index_buffer();
}

hresult read_attributes(mesh& m, std::vector<std::uint32_t>& out)
{
    std::uint32_t* data = nullptr;
    if (const hresult hr = m.lock_attribute_buffer(d3d9::k_lock_read_only, &data); d3d9::failed(hr))
        return hr;
    out.assign(data, data + m.get_num_faces());
    return m.unlock_attribute_buffer();
}

// The number of bones and vertices is fixed at construction. The setters check the bone number
// against the first, and vertex numbers are checked against the second.
class basic_skin_info final : public win32::ref_counted<skin_info> {
public:
    basic_skin_info(std::uint32_t vertices, std::uint32_t bones) : m_num_vertices(vertices), m_bones(bones) {}

    std::uint32_t get_num_bones() override { return static_cast<std::uint32_t>(m_bones.size()); }
    std::uint32_t get_num_vertices() override { return m_num_vertices; }

    // The pointer leads into the stored string, so it goes stale once set_bone_name changes that
    // bone or the object is destroyed.
    const char* get_bone_name(std::uint32_t bone) override
    {
        return bone < m_bones.size() ? m_bones[bone].m_name.c_str() : nullptr;
    }

    hresult set_bone_name(std::uint32_t bone, const char* name) override
    {
        if (bone >= m_bones.size() || !name)
            return d3d9::k_err_invalid_call;
        m_bones[bone].m_name = name;
        return d3d9::k_ok;
    }

    const matrix* get_bone_offset_matrix(std::uint32_t bone) override
    {
        return bone < m_bones.size() ? &m_bones[bone].m_offset : nullptr;
    }

    hresult set_bone_offset_matrix(std::uint32_t bone, const matrix* offset) override
    {
        if (bone >= m_bones.size() || !offset)
            return d3d9::k_err_invalid_call;
        m_bones[bone].m_offset = *offset;
        return d3d9::k_ok;
    }

    hresult set_bone_influence(std::uint32_t bone, std::uint32_t count, const std::uint32_t* vertices,
                               const float* weights) override
    {
        if (bone >= m_bones.size() || (count > 0 && (!vertices || !weights)))
            return d3d9::k_err_invalid_call;
        // Everything is checked before anything is stored, so a refused call leaves the bone's
        // earlier influences whole. vertex_influences relies on this when it indexes by these
        // vertices.
        for (std::uint32_t i = 0; i < count; ++i) {
            if (vertices[i] >= m_num_vertices || !std::isfinite(weights[i]))
                return d3d9::k_err_invalid_call;
        }
        // Replaces the bone's list rather than adding to it. A count of 0 clears it.
        m_bones[bone].m_vertices.assign(vertices, vertices + count);
        m_bones[bone].m_weights.assign(weights, weights + count);
        return d3d9::k_ok;
    }

    std::uint32_t get_num_bone_influences(std::uint32_t bone) override
    {
        return bone < m_bones.size() ? static_cast<std::uint32_t>(m_bones[bone].m_vertices.size()) : 0;
    }

    // Copies the whole list without taking a size, so both arrays need room for
    // get_num_bone_influences entries.
    hresult get_bone_influence(std::uint32_t bone, std::uint32_t* vertices, float* weights) override
    {
        if (bone >= m_bones.size() || !vertices || !weights)
            return d3d9::k_err_invalid_call;
        std::copy(m_bones[bone].m_vertices.begin(), m_bones[bone].m_vertices.end(), vertices);
        std::copy(m_bones[bone].m_weights.begin(), m_bones[bone].m_weights.end(), weights);
        return d3d9::k_ok;
    }

    hresult convert_to_blended_mesh(mesh* in, std::uint32_t options, const std::uint32_t* adjacency_in,
                                    std::uint32_t* adjacency_out, std::uint32_t* face_remap, buffer** vertex_remap,
                                    std::uint32_t* max_face_influences, std::uint32_t* num_bone_combinations,
                                    buffer** bone_combination_table, mesh** out) override;

private:
    // Each vertex's four largest positive weights, scaled to sum 1.
    std::vector<std::vector<influence>> vertex_influences() const
    {
        std::vector<std::vector<influence>> per_vertex(m_num_vertices);
        for (std::uint32_t b = 0; b < m_bones.size(); ++b) {
            const bone_data& bone = m_bones[b];
            for (std::size_t i = 0; i < bone.m_vertices.size(); ++i) {
                // Zero and negative weights are dropped. A vertex that one bone lists twice gets
                // the sum of both.
                if (bone.m_weights[i] > 0)
                    add_influence(per_vertex[bone.m_vertices[i]], b, bone.m_weights[i]);
            }
        }
        for (std::vector<influence>& list : per_vertex) {
            std::sort(list.begin(), list.end(), heavier);
            if (list.size() > k_max_face_influences)
                list.resize(k_max_face_influences);
            // The kept weights are positive, so the sum is above 0 wherever there is something to
            // divide; a vertex without weights keeps an empty list. Weights 0.4, 0.3, 0.2, 0.05
            // and 0.05 lose the last, and the first becomes 0.4 / 0.95, about 0.42.
            float sum = 0;
            for (const influence& i : list)
                sum += i.m_weight;
            for (influence& i : list)
                i.m_weight /= sum;
        }
        return per_vertex;
    }

    std::uint32_t m_num_vertices;
    std::vector<bone_data> m_bones;
};

// In the mesh made here a face's attribute is the number of its combination; the attribute it had
// before moves to the combination's record in the table. Vertices used by several combinations are
// duplicated, so the new mesh may have more of them than the input, and input vertices that no
// face uses are left out.
hresult basic_skin_info::convert_to_blended_mesh(mesh* in, std::uint32_t options, const std::uint32_t* adjacency_in,
                                                 std::uint32_t* adjacency_out, std::uint32_t* face_remap,
                                                 buffer** vertex_remap, std::uint32_t* max_face_influences,
                                                 std::uint32_t* num_bone_combinations,
                                                 buffer** bone_combination_table, mesh** out)
{
    if (vertex_remap)
        *vertex_remap = nullptr;
    if (bone_combination_table)
        *bone_combination_table = nullptr;
    if (out)
        *out = nullptr;
    // The vertex counts must agree because the bones address vertices by number. New adjacency can
    // only be derived from the old, so asking for it without giving any is refused.
    if (!in || !out || (adjacency_out && !adjacency_in) || in->get_num_vertices() != m_num_vertices)
        return d3d9::k_err_invalid_call;
    d3d9::vertex_element elements[k_max_fvf_decl_size];
    if (const hresult hr = in->get_declaration(elements); d3d9::failed(hr))
        return hr;
    const d3d9::vertex_element* position = nullptr;
    for (const d3d9::vertex_element* e = elements; !d3d9::is_decl_end(*e); ++e) {
        if (e->m_usage == d3d9::decl_usage::k_position && e->m_usage_index == 0 && e->m_stream == 0 &&
            e->m_type == d3d9::decl_type::k_float3)
            position = e;
    }
    // The new layout gives the position 12 bytes at the start of the vertex, so three floats in
    // stream 0 are required.
    if (!position)
        return d3d9::k_err_invalid_call;

    const std::uint32_t face_count = in->get_num_faces();
    std::vector<std::uint32_t> indices, attributes;
    if (const hresult hr = read_indices(*in, indices); d3d9::failed(hr))
        return hr;
    if (const hresult hr = read_attributes(*in, attributes); d3d9::failed(hr))
        return hr;
    // Checked once here; below, the indices address per_vertex, stamp and local without further
    // tests.
    for (const std::uint32_t i : indices) {
        if (i >= m_num_vertices)
            return k_err_invalid_mesh;
    }
    const std::vector<std::vector<influence>> per_vertex = vertex_influences();

    // The bones of every face, ascending, at most four: those of the largest weight sums.
    std::vector<std::vector<std::uint32_t>> face_bones(face_count);
    // The largest bone count of any face, which also becomes the size limit for combinations. It
    // starts at 1, so a mesh without weights still converts, with no blend weights stored.
    std::uint32_t influences = 1;
    for (std::uint32_t f = 0; f < face_count; ++f) {
        std::vector<influence> sums;
        for (std::uint32_t k = 0; k < 3; ++k) {
            // Corners weighing (bone 0: 0.6, bone 1: 0.4), (bone 1: 1) and (bone 2: 1) sum to 1.4
            // for bone 1, 1.0 for bone 2 and 0.6 for bone 0.
            for (const influence& i : per_vertex[indices[std::size_t{f} * 3 + k]])
                add_influence(sums, i.m_bone, i.m_weight);
        }
        std::sort(sums.begin(), sums.end(), heavier);
        if (sums.size() > k_max_face_influences)
            sums.resize(k_max_face_influences);
        for (const influence& i : sums)
            face_bones[f].push_back(i.m_bone);
        // Back from weight order to bone order, which union_size and set_union need.
        std::sort(face_bones[f].begin(), face_bones[f].end());
        influences = std::max(influences, static_cast<std::uint32_t>(face_bones[f].size()));
    }

    // Groups the faces by attribute; the stable sort keeps the input order inside each group.
    std::vector<std::uint32_t> order(face_count);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return attributes[a] < attributes[b]; });
    std::vector<combination> combinations;
    // The first combination of the current attribute. The search does not start before it, so
    // faces of different attributes cannot end up together.
    std::size_t attribute_first = 0;
    for (const std::uint32_t f : order) {
        if (combinations.empty() || combinations.back().m_attribute != attributes[f])
            attribute_first = combinations.size();
        // The inner minimum keeps the unsigned subtraction from wrapping while there are few
        // combinations. With 100 of them and attribute_first at 20 the search starts at 36; with
        // 10 and attribute_first at 0 it starts at 0.
        const std::size_t from =
            std::max(attribute_first, combinations.size() - std::min(combinations.size(), k_combination_search));
        std::size_t chosen = combinations.size();
        for (std::size_t c = from; c < combinations.size(); ++c) {
            // With a limit of 3, {1, 2} takes a face with {2, 5} and becomes {1, 2, 5}; a face
            // with {4} would make it 4 and has to look further.
            if (union_size(combinations[c].m_bones, face_bones[f]) <= influences) {
                chosen = c;
                break;
            }
        }
        // A new combination fits its face, as no face has more bones than influences.
        if (chosen == combinations.size())
            combinations.push_back({attributes[f], {}, {}});
        // Taken after the push_back, which may move the elements and would leave an earlier
        // reference dangling.
        combination& c = combinations[chosen];
        // set_union may not write over its inputs, hence the separate vector.
        std::vector<std::uint32_t> merged;
        std::set_union(c.m_bones.begin(), c.m_bones.end(), face_bones[f].begin(), face_bones[f].end(),
                       std::back_inserter(merged));
        c.m_bones = std::move(merged);
        c.m_faces.push_back(f);
    }

    // The new layout: position, the blend weights, then the mesh's other elements.
    std::vector<d3d9::vertex_element> layout{*position};
    layout[0].m_offset = 0;
    std::uint16_t offset = 12;
    // Vertex blending stores one weight fewer than there are bones: the last is 1 minus the
    // others.
    const std::uint32_t weights = influences - 1;
    if (weights > 0) {
        // Counts up from the one-float type, so 3 weights become the three-float type.
        layout.push_back({0, offset,
                          static_cast<d3d9::decl_type>(static_cast<std::uint32_t>(d3d9::decl_type::k_float1) + weights - 1),
                          d3d9::decl_method::k_default, d3d9::decl_usage::k_blend_weight, 0});
        offset = static_cast<std::uint16_t>(offset + 4 * weights);
    }
    // One run of bytes to move from an old vertex to a new one. The list is built once from the
    // layout and then applied to each vertex.
    struct element_copy {
        std::uint32_t m_to, m_from, m_size;
    };
    std::vector<element_copy> copies{{0, position->m_offset, 12}};
    for (const d3d9::vertex_element* e = elements; !d3d9::is_decl_end(*e); ++e) {
        // Old blend data gives way to the new weights, the position is placed already, and
        // elements of other streams are not carried over.
        if (e == position || e->m_usage == d3d9::decl_usage::k_blend_weight ||
            e->m_usage == d3d9::decl_usage::k_blend_indices || e->m_stream != 0)
            continue;
        // Elements are packed in their old order without gaps. Position, normal and a two-float
        // texture coordinate with 3 influences end up at 0, 20 and 32, with the weights at 12.
        d3d9::vertex_element moved = *e;
        moved.m_offset = offset;
        copies.push_back({offset, e->m_offset, d3d9::decl_type_size(e->m_type)});
        layout.push_back(moved);
        offset = static_cast<std::uint16_t>(offset + d3d9::decl_type_size(e->m_type));
    }
    layout.push_back(d3d9::k_decl_end);

    // Every combination's own vertices, in the order its faces first use them.
    std::vector<std::uint32_t> vertex_old;
    // Parallel to vertex_old: for new vertex v they give the input vertex it copies and the
    // combination it belongs to. face_old does the same for faces.
    std::vector<std::uint32_t> vertex_combination;
    std::vector<std::uint32_t> face_old;
    std::vector<std::uint32_t> new_indices;
    // stamp[v] == c + 1 means that vertex v already has a copy in combination c, whose number is
    // in local[v]. The + 1 keeps the initial 0 free for unseen vertices, and nothing needs
    // clearing between combinations.
    std::vector<std::uint32_t> stamp(m_num_vertices, 0), local(m_num_vertices, 0);
    std::vector<attribute_range> table;
    for (std::uint32_t c = 0; c < combinations.size(); ++c) {
        // Opened with the current totals as its starts; the counts follow once the combination's
        // faces have been added. The ranges therefore lie back to back and cover all faces.
        attribute_range r{c, static_cast<std::uint32_t>(face_old.size()), 0,
                          static_cast<std::uint32_t>(vertex_old.size()), 0};
        for (const std::uint32_t f : combinations[c].m_faces) {
            for (std::uint32_t k = 0; k < 3; ++k) {
                const std::uint32_t v = indices[std::size_t{f} * 3 + k];
                if (stamp[v] != c + 1) {
                    stamp[v] = c + 1;
                    local[v] = static_cast<std::uint32_t>(vertex_old.size());
                    vertex_old.push_back(v);
                    vertex_combination.push_back(c);
                }
                new_indices.push_back(local[v]);
            }
            face_old.push_back(f);
        }
        r.m_face_count = static_cast<std::uint32_t>(face_old.size()) - r.m_face_start;
        r.m_vertex_count = static_cast<std::uint32_t>(vertex_old.size()) - r.m_vertex_start;
        table.push_back(r);
    }

    const auto vertex_count = static_cast<std::uint32_t>(vertex_old.size());
    // Duplicated vertices can take the count past the reach of 16-bit indices even when the input
    // mesh stayed within it.
    if (vertex_count > 0xFFFF)
        options |= k_mesh_32bit;
    d3d9::device* device = nullptr;
    if (const hresult hr = in->get_device(&device); d3d9::failed(hr))
        return hr;
    mesh* made = nullptr;
    const hresult created = create_mesh(face_count, vertex_count, options, layout.data(), device, &made);
    // Gives back the reference from get_device, whether or not the mesh could be made.
    device->release();
    if (d3d9::failed(created))
        return created;

    const std::uint32_t old_stride = in->get_num_bytes_per_vertex();
    const std::uint32_t new_stride = made->get_num_bytes_per_vertex();
    void* source = nullptr;
    void* target = nullptr;
    // From here on failures collect in hr, so that each successful lock meets its unlock and made
    // is released in one place further down.
    hresult hr = in->lock_vertex_buffer(d3d9::k_lock_read_only, &source);
    if (d3d9::succeeded(hr)) {
        hr = made->lock_vertex_buffer(0, &target);
        if (d3d9::succeeded(hr)) {
            for (std::uint32_t v = 0; v < vertex_count; ++v) {
                const auto* from = static_cast<const std::byte*>(source) + std::size_t{vertex_old[v]} * old_stride;
                auto* to = static_cast<std::byte*>(target) + std::size_t{v} * new_stride;
                for (const element_copy& e : copies)
                    std::memcpy(to + e.m_to, from + e.m_from, e.m_size);
                // With one bone per face the layout has no weights, and the copied elements are
                // the whole vertex.
                if (weights == 0)
                    continue;
                const std::vector<std::uint32_t>& bones = combinations[vertex_combination[v]].m_bones;
                std::array<float, k_max_face_influences> w{};
                float total = 0;
                for (std::size_t j = 0; j < bones.size(); ++j) {
                    // Weights follow the order of the combination's bones, because slot j of the
                    // vertex is blended with bone j of the table. A vertex with 0.5 on bones 1 and
                    // 3 in combination {1, 2} gets {0.5, 0}, scaled to {1, 0}.
                    w[j] = weight_of(per_vertex[vertex_old[v]], bones[j]);
                    total += w[j];
                }
                // A vertex none of whose bones made it into the combination follows its first bone.
                if (total > 0) {
                    for (float& x : w)
                        x /= total;
                } else {
                    // Also taken by vertices without any weight, and it avoids a division by 0.
                    w = {1, 0, 0, 0};
                }
                // Writes influences - 1 floats behind the position. With 3 influences and weights
                // {0.7, 0.3, 0} the first two are stored and the third follows as 0.
                std::memcpy(to + 12, w.data(), 4 * weights);
            }
            made->unlock_vertex_buffer();
        }
        in->unlock_vertex_buffer();
    }
    if (d3d9::succeeded(hr)) {
        void* data = nullptr;
        hr = made->lock_index_buffer(0, &data);
        if (d3d9::succeeded(hr)) {
            // Asks the mesh that was made, whose index format decides how its buffer must be
            // filled.
            if (made->get_options() & k_mesh_32bit) {
                std::memcpy(data, new_indices.data(), new_indices.size() * 4);
            } else {
                auto* to = static_cast<std::uint16_t*>(data);
                for (std::size_t i = 0; i < new_indices.size(); ++i)
                    to[i] = static_cast<std::uint16_t>(new_indices[i]);
            }
            made->unlock_index_buffer();
        }
    }
    if (d3d9::succeeded(hr)) {
        std::uint32_t* data = nullptr;
        hr = made->lock_attribute_buffer(0, &data);
        if (d3d9::succeeded(hr)) {
            for (const attribute_range& r : table)
                std::fill(data + r.m_face_start, data + r.m_face_start + r.m_face_count, r.m_attrib_id);
            made->unlock_attribute_buffer();
        }
    }
    // The faces already lie grouped by combination, so the table is set directly. A sorting pass
    // could reorder faces and vertices and put face_old and vertex_old out of step.
    if (d3d9::succeeded(hr))
        hr = made->set_attribute_table(table.data(), static_cast<std::uint32_t>(table.size()));

    buffer* combination_buffer = nullptr;
    buffer* remap = nullptr;
    if (d3d9::succeeded(hr) && bone_combination_table) {
        // One buffer holds all the records followed by all the bone slots. Each record points at
        // its slots in the same buffer, so those pointers last as long as the buffer does.
        const std::size_t records = combinations.size() * sizeof(bone_combination);
        hr = create_buffer(static_cast<std::uint32_t>(records + combinations.size() * k_combination_slots * 4),
                           &combination_buffer);
        if (d3d9::succeeded(hr)) {
            auto* base = static_cast<std::byte*>(combination_buffer->get_buffer_pointer());
            auto* records_out = reinterpret_cast<bone_combination*>(base);
            auto* ids = reinterpret_cast<std::uint32_t*>(base + records);
            for (std::size_t c = 0; c < combinations.size(); ++c) {
                const attribute_range& r = table[c];
                std::uint32_t* slots = ids + c * k_combination_slots;
                // Filled with the unused mark first, so a combination with fewer bones than slots
                // shows where its list ends.
                std::fill(slots, slots + k_combination_slots, k_unused_bone);
                std::copy(combinations[c].m_bones.begin(), combinations[c].m_bones.end(), slots);
                records_out[c] = {combinations[c].m_attribute, r.m_face_start, r.m_face_count, r.m_vertex_start,
                                  r.m_vertex_count, slots};
            }
        }
    }
    // One entry for each new vertex: the input vertex it was copied from.
    if (d3d9::succeeded(hr) && vertex_remap) {
        hr = create_buffer(vertex_count * 4, &remap);
        if (d3d9::succeeded(hr))
            std::memcpy(remap->get_buffer_pointer(), vertex_old.data(), std::size_t{vertex_count} * 4);
    }
    // remap needs no release here, since making it is the last step that can fail. The caller's
    // remap, table and mesh outs are still null.
    if (d3d9::failed(hr)) {
        if (combination_buffer)
            combination_buffer->release();
        made->release();
        return hr;
    }

    // For each new face its number in the input mesh; the array needs room for every face.
    if (face_remap)
        std::copy(face_old.begin(), face_old.end(), face_remap);
    if (adjacency_out) {
        // The inverse of face_old, needed because adjacency_in names faces by their old numbers.
        // face_old {2, 0, 1} gives {1, 2, 0}, so old neighbour 2 becomes face 0.
        std::vector<std::uint32_t> new_of_old(face_count);
        for (std::uint32_t f = 0; f < face_count; ++f)
            new_of_old[face_old[f]] = f;
        for (std::uint32_t f = 0; f < face_count; ++f) {
            for (std::uint32_t k = 0; k < 3; ++k) {
                // Corners keep their order within a face, so edge k stays edge k. An entry that is
                // not a face number, such as the mark for no neighbour, comes out as
                // k_no_neighbour.
                const std::uint32_t n = adjacency_in[std::size_t{face_old[f]} * 3 + k];
                adjacency_out[std::size_t{f} * 3 + k] = n < face_count ? new_of_old[n] : k_no_neighbour;
            }
        }
    }
    if (vertex_remap)
        *vertex_remap = remap;
    if (max_face_influences)
        *max_face_influences = influences;
    if (num_bone_combinations)
        *num_bone_combinations = static_cast<std::uint32_t>(combinations.size());
    if (bone_combination_table)
        *bone_combination_table = combination_buffer;
    *out = made;
    return d3d9::k_ok;
}

}  // namespace

// The new skin has unnamed bones with identity offsets and no influences, to be filled through the
// setters. The caller gives it up with release, as make_skin does when a bone is refused.
hresult create_skin_info(std::uint32_t num_vertices, std::uint32_t num_bones, skin_info** out)
{
    if (!out)
        return d3d9::k_err_invalid_call;
    *out = new basic_skin_info(num_vertices, num_bones);
    return d3d9::k_ok;
}

}  // namespace d3dx
