/*
 * Reads meshes, materials and skin weights from parsed .x objects into plain arrays. read_mesh
 * takes positions and faces first, because the normals, texture coordinates and material list in
 * the child objects are checked against them. Faces of any corner count are kept as one flat
 * corner list plus start offsets, and nothing is triangulated. read_skin is a separate pass that
 * needs the mesh's vertex count from the caller. The first error ends a read, and what was stored
 * before it stays in the output.
 */
#include "platform/d3dx/detail/xfile_mesh.h"

#include "platform/d3dx/errors.h"

namespace d3dx::xfile {

namespace {

// An index array entry: one integer per corner.
constexpr std::size_t k_min_face_values = 4;

hresult invalid(const object& o, const std::string& what)
{
    report(std::string(o.m_type) + " at line " + std::to_string(o.m_line) + ": " + what);
    return k_err_invalid_data;
}

// Reads a count and then that many x, y, z triples. read_count has checked that the values exist
// before the resize, so a bad count cannot cause a huge allocation.
hresult read_vectors(value_reader& r, std::vector<vector3>& out)
{
    std::uint32_t count = 0;
    if (const hresult hr = r.read_count(3, count); d3d9::failed(hr))
        return hr;
    out.resize(count);
    for (vector3& v : out) {
        for (float* f : {&v.x, &v.y, &v.z}) {
            if (const hresult hr = r.read_float(*f); d3d9::failed(hr))
                return hr;
        }
    }
    return d3d9::k_ok;
}

// nFaces; then per face nIndices; indices. Every index below limit.
hresult read_faces(const object& o, value_reader& r, std::uint32_t limit, std::vector<std::uint32_t>& starts,
                   std::vector<std::uint32_t>& corners)
{
    std::uint32_t faces = 0;
    // The smallest face takes four values, its corner count and three indices, so 12 remaining
    // values allow at most 3 faces. Larger faces are checked by the read_count for each face.
    if (const hresult hr = r.read_count(k_min_face_values, faces); d3d9::failed(hr))
        return hr;
    // starts holds one entry more than there are faces, and face f covers corners[starts[f]] up
    // to, but not including, corners[starts[f + 1]]. A quad followed by a triangle gives starts
    // {0, 4, 7} and seven corners.
    starts.assign(1, 0);
    starts.reserve(std::size_t{faces} + 1);
    corners.clear();
    for (std::uint32_t f = 0; f < faces; ++f) {
        std::uint32_t n = 0;
        if (const hresult hr = r.read_count(1, n); d3d9::failed(hr))
            return hr;
        if (n < 3)
            return invalid(o, "a face with fewer than three corners");
        for (std::uint32_t c = 0; c < n; ++c) {
            std::uint32_t index = 0;
            if (const hresult hr = r.read_dword(index); d3d9::failed(hr))
                return hr;
            // With a limit of 0 every index fails, so an empty vertex array can only go with an
            // empty face list.
            if (index >= limit)
                return invalid(o, "a face index past the end of its array");
            corners.push_back(index);
        }
        starts.push_back(static_cast<std::uint32_t>(corners.size()));
    }
    return d3d9::k_ok;
}

hresult read_normals(const object& o, mesh_data& out)
{
    value_reader r(o);
    if (const hresult hr = read_vectors(r, out.m_normals); d3d9::failed(hr))
        return hr;
    std::vector<std::uint32_t> starts;
    if (const hresult hr = read_faces(o, r, static_cast<std::uint32_t>(out.m_normals.size()), starts,
                                      out.m_normal_corners);
        d3d9::failed(hr))
        return hr;
    // Equal offsets mean that each face has the same number of corners in both lists, so one
    // corner position serves m_corners and m_normal_corners alike. The number of normals may still
    // differ from the number of positions. m_face_starts must be filled before this call.
    if (starts != out.m_face_starts)
        return invalid(o, "the normal faces do not match the mesh's faces");
    out.m_has_normals = true;
    return d3d9::k_ok;
}

hresult read_texcoords(const object& o, mesh_data& out)
{
    value_reader r(o);
    std::uint32_t count = 0;
    if (const hresult hr = r.read_count(2, count); d3d9::failed(hr))
        return hr;
    // Texture coordinates have no index list of their own; they go by vertex, so the counts must
    // be equal.
    if (count != out.m_positions.size())
        return invalid(o, "not one texture coordinate pair per vertex");
    out.m_texcoords.resize(count);
    for (vector2& t : out.m_texcoords) {
        for (float* f : {&t.x, &t.y}) {
            if (const hresult hr = r.read_float(*f); d3d9::failed(hr))
                return hr;
        }
    }
    out.m_has_texcoords = true;
    return d3d9::k_ok;
}

// nMaterials; nFaceIndexes; faceIndexes; then the materials, inline or referenced.
// A shorter face index list repeats its last entry over the remaining faces.
hresult read_material_list(const document& doc, const object& o, mesh_data& out)
{
    value_reader r(o);
    std::uint32_t material_count = 0;
    std::uint32_t index_count = 0;
    if (const hresult hr = r.read_dword(material_count); d3d9::failed(hr))
        return hr;
    if (const hresult hr = r.read_count(1, index_count); d3d9::failed(hr))
        return hr;
    const std::uint32_t faces = out.face_count();
    // Faces start with material 0, which is what they keep if the index list is empty.
    out.m_face_materials.assign(faces, 0);
    for (std::uint32_t i = 0; i < index_count; ++i) {
        std::uint32_t m = 0;
        if (const hresult hr = r.read_dword(m); d3d9::failed(hr))
            return hr;
        if (m >= material_count)
            return invalid(o, "a face material past the material count");
        // Entries beyond the last face are still read and checked, but not stored.
        if (i < faces)
            out.m_face_materials[i] = m;
    }
    if (index_count > 0) {
        // For 5 faces and the list 0, 2 the result is 0, 2, 2, 2, 2. If the list is as long as the
        // faces or longer, the loop does not run.
        for (std::uint32_t f = index_count; f < faces; ++f)
            out.m_face_materials[f] = out.m_face_materials[index_count - 1];
    }
    for (const object& child : o.m_children) {
        // Further children are ignored once the count is reached, so a dangling reference after
        // that point is no error.
        if (out.m_materials.size() == material_count)
            break;
        const object* m = &child;
        if (child.is_reference()) {
            m = doc.resolve(child);
            if (!m) {
                report("MeshMaterialList at line " + std::to_string(o.m_line) + ": no material named " +
                       std::string(child.m_name));
                return k_err_bad_data_reference;
            }
        }
        // A reference that leads to some other type is skipped as well and does not count as a
        // material.
        if (m->m_type != "Material")
            continue;
        material_data data;
        if (const hresult hr = read_material(*m, data); d3d9::failed(hr))
            return hr;
        // The order of the list is what the face indices refer to, so a material referenced twice
        // is stored twice.
        out.m_materials.push_back(std::move(data));
    }
    if (out.m_materials.size() < material_count)
        return invalid(o, "fewer materials than the material count");
    return d3d9::k_ok;
}

}  // namespace

hresult read_material(const object& o, material_data& out)
{
    value_reader r(o);
    out = {};
    d3d9::material& m = out.m_material;
    // The order of the pointers is the order of the numbers in the file: four for diffuse, one for
    // power, then three each for specular and emissive.
    float* const fields[] = {&m.m_diffuse.r,  &m.m_diffuse.g,  &m.m_diffuse.b,  &m.m_diffuse.a,
                             &m.m_power,      &m.m_specular.r, &m.m_specular.g, &m.m_specular.b,
                             &m.m_emissive.r, &m.m_emissive.g, &m.m_emissive.b};
    for (float* f : fields) {
        if (const hresult hr = r.read_float(*f); d3d9::failed(hr))
            return hr;
    }
    // The file gives no alpha for these two colours, so it is set to 1.
    m.m_specular.a = 1;
    m.m_emissive.a = 1;
    for (const object& child : o.m_children) {
        if (child.m_type != "TextureFilename")
            continue;
        value_reader name(child);
        std::string_view text;
        if (const hresult hr = name.read_string(text); d3d9::failed(hr))
            return hr;
        out.m_texture_filename = text;
        // Only the first TextureFilename is used; without one the file name stays empty.
        break;
    }
    return d3d9::k_ok;
}

hresult read_mesh(const document& doc, const object& o, mesh_data& out)
{
    out = {};
    value_reader r(o);
    if (const hresult hr = read_vectors(r, out.m_positions); d3d9::failed(hr))
        return hr;
    if (const hresult hr =
            read_faces(o, r, static_cast<std::uint32_t>(out.m_positions.size()), out.m_face_starts, out.m_corners);
        d3d9::failed(hr))
        return hr;
    // Only the first child of each kind is read. Repeated ones and unknown types are skipped
    // without looking at their values.
    bool normals = false, texcoords = false, materials = false;
    for (const object& child : o.m_children) {
        hresult hr = d3d9::k_ok;
        if (child.m_type == "MeshNormals" && !normals) {
            normals = true;
            hr = read_normals(child, out);
        } else if (child.m_type == "MeshTextureCoords" && !texcoords) {
            texcoords = true;
            hr = read_texcoords(child, out);
        } else if (child.m_type == "MeshMaterialList" && !materials) {
            materials = true;
            hr = read_material_list(doc, child, out);
        }
        if (d3d9::failed(hr))
            return hr;
    }
    return d3d9::k_ok;
}

hresult read_skin(const object& o, std::uint32_t position_count, skin_data& out)
{
    out = {};
    const object* header = nullptr;
    for (const object& child : o.m_children) {
        if (child.m_type == "XSkinMeshHeader" && !header) {
            header = &child;
            continue;
        }
        if (child.m_type != "SkinWeights")
            continue;
        value_reader r(child);
        skin_weights_data bone;
        std::string_view name;
        std::uint32_t count = 0;
        if (const hresult hr = r.read_string(name); d3d9::failed(hr))
            return hr;
        // Each influence needs a vertex index and a weight, so a count of 3 needs 6 values. The 16
        // matrix values after them are not part of this check; if they are missing, read_float
        // fails.
        if (const hresult hr = r.read_count(2, count); d3d9::failed(hr))
            return hr;
        bone.m_transform_node_name = name;
        bone.m_vertices.resize(count);
        bone.m_weights.resize(count);
        // All the indices come first and then all the weights, so entry i of one array belongs to
        // entry i of the other.
        for (std::uint32_t& v : bone.m_vertices) {
            if (const hresult hr = r.read_dword(v); d3d9::failed(hr))
                return hr;
            if (v >= position_count)
                return invalid(child, "a weight of a vertex past the mesh's vertices");
        }
        for (float& w : bone.m_weights) {
            if (const hresult hr = r.read_float(w); d3d9::failed(hr))
                return hr;
        }
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                if (const hresult hr = r.read_float(bone.m_matrix_offset.m[row][column]); d3d9::failed(hr))
                    return hr;
            }
        }
        out.m_bones.push_back(std::move(bone));
    }
    // The header may stand before or after the SkinWeights objects, so its bone count can be
    // compared only once all children are read. The other two numbers must be valid integers but
    // are not kept.
    if (header) {
        value_reader r(*header);
        std::uint32_t per_vertex = 0, per_face = 0, bones = 0;
        for (std::uint32_t* v : {&per_vertex, &per_face, &bones}) {
            if (const hresult hr = r.read_dword(*v); d3d9::failed(hr))
                return hr;
        }
        if (bones != out.m_bones.size())
            return invalid(*header, "a bone count other than the number of SkinWeights");
    }
    // A header with a bone count of 0 and no SkinWeights still counts as a skin.
    out.m_present = header || !out.m_bones.empty();
    return d3d9::k_ok;
}

}  // namespace d3dx::xfile
