#pragma once

// ID3DXMesh over the d3d9 device's vertex and index buffers, D3DXCreateMesh and
// D3DXLoadMeshFromXInMemory (text ".x" files; see platform/README.md for what is read).

#include <cstdint>

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/buffer.h"

namespace d3dx {

// D3DXMESH option bits.
constexpr std::uint32_t k_mesh_32bit = 0x001;
constexpr std::uint32_t k_mesh_do_not_clip = 0x002;
constexpr std::uint32_t k_mesh_points = 0x004;
constexpr std::uint32_t k_mesh_rt_patches = 0x008;
constexpr std::uint32_t k_mesh_vb_systemmem = 0x010;
constexpr std::uint32_t k_mesh_vb_managed = 0x020;
constexpr std::uint32_t k_mesh_vb_writeonly = 0x040;
constexpr std::uint32_t k_mesh_vb_dynamic = 0x080;
constexpr std::uint32_t k_mesh_ib_systemmem = 0x100;
constexpr std::uint32_t k_mesh_ib_managed = 0x200;
constexpr std::uint32_t k_mesh_ib_writeonly = 0x400;
constexpr std::uint32_t k_mesh_ib_dynamic = 0x800;
constexpr std::uint32_t k_mesh_vb_share = 0x1000;
constexpr std::uint32_t k_mesh_use_hw_only = 0x2000;
constexpr std::uint32_t k_mesh_npatches = 0x4000;
constexpr std::uint32_t k_mesh_vb_software_processing = 0x8000;
constexpr std::uint32_t k_mesh_ib_software_processing = 0x10000;
constexpr std::uint32_t k_mesh_systemmem = 0x110;
constexpr std::uint32_t k_mesh_managed = 0x220;
constexpr std::uint32_t k_mesh_writeonly = 0x440;
constexpr std::uint32_t k_mesh_dynamic = 0x880;
constexpr std::uint32_t k_mesh_software_processing = 0x18000;

// D3DXMESHOPT flags of optimize_inplace.
constexpr std::uint32_t k_meshopt_device_independent = 0x00400000;
constexpr std::uint32_t k_meshopt_compact = 0x01000000;
constexpr std::uint32_t k_meshopt_attr_sort = 0x02000000;
constexpr std::uint32_t k_meshopt_vertex_cache = 0x04000000;
constexpr std::uint32_t k_meshopt_strip_reorder = 0x08000000;
constexpr std::uint32_t k_meshopt_ignore_verts = 0x10000000;
constexpr std::uint32_t k_meshopt_do_not_split = 0x20000000;

// MAX_FVF_DECL_SIZE: the elements of a mesh declaration, end element included.
constexpr std::uint32_t k_max_fvf_decl_size = 65;

// An adjacency entry without a neighbour.
constexpr std::uint32_t k_no_neighbour = 0xFFFFFFFFu;

// D3DXATTRIBUTERANGE: the faces and vertices of one attribute.
struct attribute_range {
    std::uint32_t m_attrib_id = 0;
    std::uint32_t m_face_start = 0;
    std::uint32_t m_face_count = 0;
    std::uint32_t m_vertex_start = 0;
    std::uint32_t m_vertex_count = 0;
    friend bool operator==(const attribute_range&, const attribute_range&) = default;
};

// D3DXMATERIAL: the name points into the same material buffer, null without a texture.
struct material {
    d3d9::material m_mat_d3d;
    char* m_texture_filename = nullptr;
};

// D3DXEFFECTDEFAULT and D3DXEFFECTINSTANCE. Files read here name no effects: every
// material's instance has a null file name and no defaults.
struct effect_default {
    char* m_param_name = nullptr;
    std::uint32_t m_type = 0;
    std::uint32_t m_num_bytes = 0;
    void* m_value = nullptr;
};

struct effect_instance {
    char* m_effect_filename = nullptr;
    std::uint32_t m_num_defaults = 0;
    effect_default* m_defaults = nullptr;
};

class mesh : public d3d9::unknown {
public:
    // Draws the faces of one attribute (one range of the attribute table after an
    // attribute sort) with the mesh's declaration and the device's other state.
    virtual hresult draw_subset(std::uint32_t attrib_id) = 0;
    virtual std::uint32_t get_num_faces() = 0;
    virtual std::uint32_t get_num_vertices() = 0;
    // The FVF code of the declaration, 0 when no FVF code describes it.
    virtual std::uint32_t get_fvf() = 0;
    // Writes the elements with the end element; out holds k_max_fvf_decl_size.
    virtual hresult get_declaration(d3d9::vertex_element* out) = 0;
    virtual std::uint32_t get_num_bytes_per_vertex() = 0;
    virtual std::uint32_t get_options() = 0;
    virtual hresult get_device(d3d9::device** out) = 0;
    virtual hresult get_vertex_buffer(d3d9::vertex_buffer** out) = 0;
    virtual hresult get_index_buffer(d3d9::index_buffer** out) = 0;
    virtual hresult lock_vertex_buffer(std::uint32_t flags, void** out) = 0;
    virtual hresult unlock_vertex_buffer() = 0;
    virtual hresult lock_index_buffer(std::uint32_t flags, void** out) = 0;
    virtual hresult unlock_index_buffer() = 0;
    // With a null table only the count is given; otherwise size holds the table's
    // room (D3DERR_MOREDATA when it is too small) and receives the count.
    virtual hresult get_attribute_table(attribute_range* table, std::uint32_t* size) = 0;
    // One attribute per face. Writing it drops the attribute table until the next
    // attribute sort.
    virtual hresult lock_attribute_buffer(std::uint32_t flags, std::uint32_t** out) = 0;
    virtual hresult unlock_attribute_buffer() = 0;
    // COMPACT drops vertices no face uses; ATTRSORT orders the faces by attribute
    // (stable) and builds the attribute table; VERTEXCACHE numbers the vertices in
    // the order the faces first use them. adjacency_out needs adjacency_in;
    // face_remap receives each new face's old index, vertex_remap a buffer of each
    // new vertex's old index.
    virtual hresult optimize_inplace(std::uint32_t flags, const std::uint32_t* adjacency_in,
                                     std::uint32_t* adjacency_out, std::uint32_t* face_remap,
                                     buffer** vertex_remap) = 0;
    // Replaces the attribute table; draw_subset then draws the ranges given.
    virtual hresult set_attribute_table(const attribute_range* table, std::uint32_t size) = 0;
    // Three entries per face, the face across its edges v0-v1, v1-v2 and v2-v0 or
    // k_no_neighbour. Vertices whose positions differ by at most epsilon on every
    // axis are one point (the first of them, in vertex order, stands for the rest).
    virtual hresult generate_adjacency(float epsilon, std::uint32_t* adjacency) = 0;
    // A copy in the FVF's layout with the given options: every element of the new
    // layout that this mesh has (same usage, index and type) is copied, the others
    // are zero. Faces, attributes and the attribute table are kept.
    virtual hresult clone_mesh_fvf(std::uint32_t options, std::uint32_t fvf, d3d9::device* device, mesh** out) = 0;
};

// An empty mesh of one stream: the declaration must close with the end element
// within k_max_fvf_decl_size and use stream 0 only. Without k_mesh_32bit at most
// 65535 vertices. Vertex and index buffers take their pool and usage from the
// option bits.
hresult create_mesh(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                    const d3d9::vertex_element* declaration, d3d9::device* device, mesh** out);

// Reads a text ".x" file: every Mesh at the file's top level, merged, with the
// declaration position [+ normal] [+ texcoord0] that its data calls for, vertices
// split where a position's corners have different normals, polygons fanned into
// triangles, 32-bit indices only when more than 65535 vertices need them. The
// adjacency (3 entries per face), materials and effect instances come out as
// buffers when asked for; a mesh without a MeshMaterialList has no materials (count
// 0, null buffers). On failure every out is null and the code is a D3DXFERR or
// D3DXERR one.
hresult load_mesh_from_x_in_memory(const void* data, std::uint32_t size, std::uint32_t options,
                                   d3d9::device* device, buffer** adjacency, buffer** materials,
                                   buffer** effect_instances, std::uint32_t* material_count, mesh** out);

}  // namespace d3dx
